#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configuration/config_value.h"
#include "configuration/decoding.h"

namespace pkigen::configuration {

// Texts are UTF-8; paths are the bytes as given on the command line.
struct CertConfiguration {
  std::string certOrganization;
  std::string certCommonName;
  std::int64_t certExpiryDays;

  bool operator==(const CertConfiguration&) const = default;
};

struct ServerConfiguration {
  CertConfiguration serverCert;
  std::vector<std::string> serverAltDNS;  // never empty

  bool operator==(const ServerConfiguration&) const = default;
};

struct TLSConfiguration {
  CertConfiguration tlsCa;
  ServerConfiguration tlsServer;
  std::vector<CertConfiguration> tlsClients;

  bool operator==(const TLSConfiguration&) const = default;
};

struct DirConfiguration {
  std::string dirServer;
  std::string dirClients;
  std::optional<std::string> dirCa;

  bool operator==(const DirConfiguration&) const = default;
};

// The record decoders. Each takes a value and the path at which it stands, and returns the
// record or raises the first failure found, at its path, as the run's failure; the fields are
// decoded in record order, and nothing is decoded after a failure. Keys are matched exactly;
// keys that no field names are ignored.
TLSConfiguration decodeTLSConfiguration(const ConfigValue& value, const DecodePath& path);
CertConfiguration decodeCertConfiguration(const ConfigValue& value, const DecodePath& path);
std::vector<CertConfiguration> decodeClientList(const ConfigValue& value, const DecodePath& path);

// The server's mapping holds its certificate's keys beside "altDNS". Failures of "altDNS" are
// reported at the server's own path (an element's with its index appended), never beneath a key
// "altDNS".
ServerConfiguration serverConfigurationParser(const ConfigValue& value, const DecodePath& path);
std::vector<std::string> altDNSParser(const ConfigValue& value, const DecodePath& path);

// The member of a mapping whose key has exactly these characters, if any.
std::optional<ConfigValue> lookupMember(const ConfigMapping& mapping, std::string_view key);

}  // namespace pkigen::configuration
