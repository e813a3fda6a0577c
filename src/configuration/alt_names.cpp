/*
 * Turns the server's altDNS entries into DER GeneralNames for a non-critical subjectAltName
 * extension. Each entry is decoded from UTF-8 and tried first as an IPv4 dotted quad, then as an
 * IPv6 text form; if neither parses, it becomes a dNSName, and only if every character is ASCII.
 * Addresses are held as two 64-bit halves, with IPv4 stored in the mapped form ::ffff:a.b.c.d, and
 * ipAddressBytes shrinks that form back to 4 octets. The parsing helpers split on a separator and
 * refuse any empty, non-digit or out-of-range part, so malformed text yields no address rather
 * than a partial one.
 */
#include "configuration/alt_names.h"

#include <algorithm>
#include <stdexcept>

#include "credentials/der.h"
#include "credentials/utf8.h"
#include "credentials/x509.h"

namespace pkigen::configuration {

namespace {

using credentials::Bytes;
namespace der = credentials::der;

// Shifted left by 32 within low, this lands at bits 32..47 of low, which are bits 80..95 of the
// whole address.
constexpr std::uint64_t ipv4MappedPrefix = 0xFFFF;  // the bits 80..95 of ::ffff:a.b.c.d
constexpr unsigned groupsInAddress = 8;
constexpr char32_t lastAsciiCharacter = 0x7F;

bool isDecimalDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

std::optional<unsigned> hexDigitValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return c - U'0';
  if (c >= U'a' && c <= U'f') return c - U'a' + 10;
  if (c >= U'A' && c <= U'F') return c - U'A' + 10;
  return std::nullopt;
}

// Keeps empty parts and always returns one more part than there are separators. For example,
// "a::b" split at ':' gives "a", "" and "b", and an empty text gives a single empty part. The
// views point into text, so text must outlive them.
std::vector<std::u32string_view> splitAt(std::u32string_view text, char32_t separator) {
  std::vector<std::u32string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find(separator, start);
    if (end == std::u32string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// One or more decimal digits worth at most 255; any number of leading zeros.
std::optional<std::uint32_t> parseOctet(std::u32string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char32_t c : text) {
    if (!isDecimalDigit(c)) return std::nullopt;
    value = value * 10 + (c - U'0');
    if (value > 0xFF) return std::nullopt;  // stops before a long digit run could overflow
  }
  return value;
}

// One or more hexadecimal digits worth at most FFFF; any number of leading zeros.
std::optional<std::uint32_t> parseGroup(std::u32string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char32_t c : text) {
    std::optional<unsigned> digit = hexDigitValue(c);
    if (!digit) return std::nullopt;
    value = value * 16 + *digit;
    // Checking after every digit bounds value by 0xFFFF*16+15, so it cannot overflow. For example,
    // "10000" fails at its fifth digit.
    if (value > 0xFFFF) return std::nullopt;
  }
  return value;
}

std::optional<std::uint32_t> parseDottedQuad(std::u32string_view text) {
  std::vector<std::u32string_view> parts = splitAt(text, U'.');
  if (parts.size() != 4) return std::nullopt;
  std::uint32_t value = 0;
  for (std::u32string_view part : parts) {
    std::optional<std::uint32_t> octet = parseOctet(part);
    if (!octet) return std::nullopt;
    value = value << 8 | *octet;
  }
  return value;
}

// Colon-separated groups, the last of which may be a dotted quad when quadMayEnd; an empty
// text is no groups. Every group must be present, so a leading, trailing or doubled colon fails.
std::optional<std::vector<std::uint16_t>> parseGroups(std::u32string_view text, bool quadMayEnd) {
  std::vector<std::uint16_t> groups;
  if (text.empty()) return groups;
  std::vector<std::u32string_view> parts = splitAt(text, U':');
  for (std::size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    if (last && quadMayEnd && parts[i].find(U'.') != std::u32string_view::npos) {
      std::optional<std::uint32_t> quad = parseDottedQuad(parts[i]);
      if (!quad) return std::nullopt;
      groups.push_back(static_cast<std::uint16_t>(*quad >> 16));
      groups.push_back(static_cast<std::uint16_t>(*quad & 0xFFFF));
      return groups;
    }
    std::optional<std::uint32_t> group = parseGroup(parts[i]);
    if (!group) return std::nullopt;
    groups.push_back(static_cast<std::uint16_t>(*group));
  }
  return groups;
}

// Needs at least eight groups, and both callers pass exactly eight. Groups 0..3 are shifted into
// high and groups 4..7 into low, first group most significant.
IpAddress fromGroups(const std::vector<std::uint16_t>& groups) {
  IpAddress address{0, 0};
  for (std::size_t i = 0; i < groupsInAddress; ++i) {
    std::uint64_t& half = i < groupsInAddress / 2 ? address.high : address.low;
    half = half << 16 | groups[i];
  }
  return address;
}

std::optional<IpAddress> parseIpv6(std::u32string_view text) {
  std::size_t gap = text.find(U"::");
  if (gap == std::u32string_view::npos) {
    std::optional<std::vector<std::uint16_t>> groups = parseGroups(text, true);
    if (!groups || groups->size() != groupsInAddress) return std::nullopt;
    return fromGroups(*groups);
  }
  // A second "::" or a third colon leaves an empty group on one side, which parseGroups refuses.
  std::optional<std::vector<std::uint16_t>> before = parseGroups(text.substr(0, gap), false);
  std::optional<std::vector<std::uint16_t>> after = parseGroups(text.substr(gap + 2), true);
  // With "::" present, at most seven groups may be written, since the gap must stand for at least
  // one zero group.
  if (!before || !after || before->size() + after->size() > groupsInAddress - 1) return std::nullopt;
  std::vector<std::uint16_t> groups = *before;
  // Zero-pads so that the groups after the gap fill the final positions. For example, "1::2" has
  // before {1} and after {2}, is padded to seven entries and then gets 2 appended, giving
  // 1,0,0,0,0,0,0,2.
  groups.resize(groupsInAddress - after->size(), 0);
  groups.insert(groups.end(), after->begin(), after->end());
  return fromGroups(groups);
}

}  // namespace

std::optional<IpAddress> parseIpAddress(std::u32string_view text) {
  if (std::optional<std::uint32_t> ipv4 = parseDottedQuad(text)) return IpAddress{0, ipv4MappedPrefix << 32 | *ipv4};
  return parseIpv6(text);
}

Bytes ipAddressBytes(const IpAddress& address) {
  // Appends the lowest octets bytes of value, most significant first.
  auto bigEndian = [](Bytes& out, std::uint64_t value, int octets) {
    for (int shift = 8 * (octets - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  Bytes out;
  if (address.high == 0 && address.low >> 32 == ipv4MappedPrefix) {
    bigEndian(out, address.low, 4);
  } else {
    bigEndian(out, address.high, 8);
    bigEndian(out, address.low, 8);
  }
  return out;
}

bool fitsDnsName(std::u32string_view entry) {
  return std::all_of(entry.begin(), entry.end(), [](char32_t c) { return c <= lastAsciiCharacter; });
}

GeneralName altNameFor(std::u32string_view entry) {
  if (std::optional<IpAddress> address = parseIpAddress(entry)) {
    return {GeneralName::Kind::iPAddress, ipAddressBytes(*address)};
  }
  if (!fitsDnsName(entry)) throw std::invalid_argument("a dNSName holds ASCII characters only");
  // Every character was checked to be at most 0x7F, so narrowing each one to a byte keeps its
  // value.
  return {GeneralName::Kind::dNSName, Bytes(entry.begin(), entry.end())};
}

Bytes encodeDERGeneralName(const GeneralName& name) {
  return der::tlv(name.kind == GeneralName::Kind::dNSName ? credentials::dNSNameTag : credentials::iPAddressTag,
                  name.bytes);
}

credentials::ExtensionRaw subjectAltNames(const std::vector<std::string>& serverAltDNS) {
  std::vector<Bytes> names;
  // Entries are encoded in list order, and the first entry that fails decoding or altNameFor stops
  // the whole extension.
  for (const std::string& entry : serverAltDNS) names.push_back(encodeDERGeneralName(altNameFor(credentials::decodeUtf8(entry))));
  return {credentials::oids::subjectAltName, false, der::seq(names)};
}

}  // namespace pkigen::configuration
