/*
 * Turns the decoded TLS configuration into one description per certificate to create, without
 * creating anything: the CA first, then the server, then the clients in file order. Every leaf
 * names the CA as issuer and is signed with the CA's private key. The CA description instead
 * carries the given CA key pair itself. Serials and base names are fixed by position, so the same
 * configuration always plans the same serials and file names.
 */
#include "configuration/descriptions.h"

#include "configuration/extensions.h"

namespace pkigen::configuration {

namespace {

using credentials::DistinguishedName;
using credentials::KeyPairOperation;
using credentials::PrivateKey;

const std::string caBaseName = "ca";
const std::string serverBaseName = "server";
const std::string clientBaseNamePrefix = "client";

// The CA is serial 1 and the server is 2. Client i is 3 + i, so the second client in the file gets
// serial 4.
constexpr std::int64_t caSerial = 1;
constexpr std::int64_t serverSerial = 2;
constexpr std::int64_t firstClientSerial = 3;

}  // namespace

DistinguishedName distinguishedNameFor(const CertConfiguration& configuration) {
  // Only organization and common name make up the name, in that order. The key identifiers in the
  // extensions are derived from these same attributes.
  return {{{credentials::oids::organizationName, configuration.certOrganization},
           {credentials::oids::commonName, configuration.certCommonName}}};
}

KeyPairOperation caKeyPairAction(const credentials::RSAKeyPair& caKeyPair) {
  // The pair is captured by copy, so the action returns the CA's existing pair on every call
  // instead of generating one.
  return [caKeyPair] { return caKeyPair; };
}

std::string clientBaseName(std::size_t index) {
  // Index 0 gives "client" and index 2 gives "client_2", so the first client keeps the unsuffixed
  // name.
  return index == 0 ? clientBaseNamePrefix : clientBaseNamePrefix + "_" + std::to_string(index);
}

std::vector<CertDescription> clientDescriptions(const std::vector<CertConfiguration>& clients,
                                                const std::string& dirClients, const KeyPairOperation& generator,
                                                const PrivateKey& caPrivateKey, const DistinguishedName& caName) {
  std::vector<CertDescription> descriptions;
  descriptions.reserve(clients.size());
  for (std::size_t i = 0; i < clients.size(); ++i) {
    DistinguishedName subject = distinguishedNameFor(clients[i]);
    // The same subject goes into the extensions, as the source of the subject key identifier, and
    // into descSubjectDN, so the two always agree.
    descriptions.push_back({
        .descConfiguration = clients[i],
        .descSerial = firstClientSerial + static_cast<std::int64_t>(i),
        .descExtensions = clientExtensions(subject, caName),
        .descIssuerDN = caName,
        .descSubjectDN = subject,
        .descKeyPair = generator,
        .descSigningKey = caPrivateKey,
        .descOutputDir = dirClients,
        .descBaseName = clientBaseName(i),
        .descChecks = credentials::clientValidationChecks,
    });
  }
  return descriptions;
}

CertDescriptions fromConfiguration(const TLSConfiguration& configuration, const DirConfiguration& directories,
                                   const KeyPairOperation& generator, const credentials::RSAKeyPair& caKeyPair) {
  // The CA's name serves as the issuer of every certificate and as the source of every authority
  // key identifier.
  const DistinguishedName caName = distinguishedNameFor(configuration.tlsCa);
  const PrivateKey& caPrivateKey = caKeyPair.privateKey;

  CertDescription ca{
      .descConfiguration = configuration.tlsCa,
      .descSerial = caSerial,
      .descExtensions = caExtensions(caName),
      .descIssuerDN = caName,
      .descSubjectDN = caName,  // self-signed
      .descKeyPair = caKeyPairAction(caKeyPair),
      .descSigningKey = caPrivateKey,
      .descOutputDir = directories.dirCa,
      .descBaseName = caBaseName,
      .descChecks = credentials::defaultChecks,  // carried, never applied: the CA is not validated
  };

  const ServerConfiguration& server = configuration.tlsServer;
  DistinguishedName serverName = distinguishedNameFor(server.serverCert);
  std::vector<CertDescription> leaves;
  leaves.push_back({
      .descConfiguration = server.serverCert,
      .descSerial = serverSerial,
      .descExtensions = serverExtensions(server.serverAltDNS, serverName, caName),
      .descIssuerDN = caName,
      .descSubjectDN = serverName,
      .descKeyPair = generator,
      .descSigningKey = caPrivateKey,
      .descOutputDir = directories.dirServer,
      .descBaseName = serverBaseName,
      .descChecks = credentials::defaultChecks,
  });
  for (CertDescription& client :
       clientDescriptions(configuration.tlsClients, directories.dirClients, generator, caPrivateKey, caName)) {
    leaves.push_back(std::move(client));
  }
  return {std::move(ca), std::move(leaves)};
}

}  // namespace pkigen::configuration
