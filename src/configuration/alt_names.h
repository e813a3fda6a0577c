#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "credentials/bytes.h"
#include "credentials/certificate.h"

// The server's subject alternative names: each altDNS entry is an IP address when it reads as
// one, otherwise a DNS name.
namespace pkigen::configuration {

// A 128-bit IPv6 address in network order; an IPv4 address a.b.c.d is held as ::ffff:a.b.c.d.
struct IpAddress {
  std::uint64_t high;
  std::uint64_t low;

  auto operator<=>(const IpAddress&) const = default;
};

// The address written by the whole text in IPv4 dotted-decimal or an IPv6 text form; none for
// anything else (blanks, brackets, ports, prefix lengths and zone indexes included).
std::optional<IpAddress> parseIpAddress(std::u32string_view text);

// 4 bytes for an IPv4-mapped address, else the 16 bytes of the whole value.
credentials::Bytes ipAddressBytes(const IpAddress& address);

struct GeneralName {
  enum class Kind { dNSName, iPAddress };

  Kind kind;
  credentials::Bytes bytes;  // the content octets, without tag and length

  bool operator==(const GeneralName&) const = default;
};

// Whether an entry can be written as a dNSName, an IA5String: ASCII alone. An international
// name must be given in its ASCII ("xn--") form; nothing here converts it, since writing each
// character's low byte would name a host nobody wrote.
bool fitsDnsName(std::u32string_view entry);

// An iPAddress when the entry parses as an address, else a dNSName of its characters, with no
// DNS syntax check and no change of case. Raises std::invalid_argument for a DNS name that
// does not fit (the configuration is refused for it before anything is made).
GeneralName altNameFor(std::u32string_view entry);

// The DER of one GeneralName: tag 82 (dNSName) or 87 (iPAddress), length, bytes.
credentials::Bytes encodeDERGeneralName(const GeneralName& name);

// The non-critical subjectAltName extension listing every entry (UTF-8 texts) in list order.
credentials::ExtensionRaw subjectAltNames(const std::vector<std::string>& serverAltDNS);

}  // namespace pkigen::configuration
