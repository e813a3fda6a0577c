#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "configuration/tls_configuration.h"
#include "credentials/certificate.h"
#include "credentials/rsa_keys.h"
#include "credentials/validation.h"

namespace pkigen::configuration {

// Everything needed to make, check and write one certificate.
struct CertDescription {
  CertConfiguration descConfiguration;
  std::int64_t descSerial;
  std::vector<credentials::ExtensionRaw> descExtensions;
  credentials::DistinguishedName descIssuerDN;
  credentials::DistinguishedName descSubjectDN;
  credentials::KeyPairOperation descKeyPair;
  credentials::PrivateKey descSigningKey;
  std::optional<std::string> descOutputDir;  // absent only for a CA without a directory
  std::string descBaseName;
  credentials::ValidationChecks descChecks;
};

struct CertDescriptions {
  CertDescription ca;
  std::vector<CertDescription> leaves;  // the server first, then the clients in file order
};

credentials::DistinguishedName distinguishedNameFor(const CertConfiguration& configuration);
credentials::KeyPairOperation caKeyPairAction(const credentials::RSAKeyPair& caKeyPair);
std::string clientBaseName(std::size_t index);
std::vector<CertDescription> clientDescriptions(const std::vector<CertConfiguration>& clients,
                                                const std::string& dirClients,
                                                const credentials::KeyPairOperation& generator,
                                                const credentials::PrivateKey& caPrivateKey,
                                                const credentials::DistinguishedName& caName);

// The plan of the whole PKI. Runs nothing it is given and has no effects.
CertDescriptions fromConfiguration(const TLSConfiguration& configuration, const DirConfiguration& directories,
                                   const credentials::KeyPairOperation& generator,
                                   const credentials::RSAKeyPair& caKeyPair);

}  // namespace pkigen::configuration
