#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace pkigen::configuration
