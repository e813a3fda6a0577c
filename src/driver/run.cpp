#include "driver/run.h"

#include <exception>
#include <iostream>
#include <variant>

#include "configuration/config_file.h"
#include "configuration/descriptions.h"
#include "credentials/credential_files.h"
#include "credentials/rsa_keys.h"
#include "credentials/validation.h"
#include "driver/certificate_building.h"
#include "driver/encodability_check.h"
#include "driver/leaf_validation.h"

namespace pkigen::driver {

using configuration::CertDescription;

std::string outputBasePath(const std::string& directory, const std::string& baseName) {
  if (directory.empty()) return baseName;
  if (directory.back() == '/') return directory + baseName;
  return directory + "/" + baseName;
}

std::string validationHostName(const configuration::ServerConfiguration& server) { return server.serverAltDNS.front(); }

void run(const Command& command) {
  const configuration::TLSConfiguration configuration =
      configuration::decodeConfigFile(command.configurationKey, command.configurationFile);
  refuseUnencodableConfiguration(configuration);

  const credentials::RSAKeyPair caKeyPair = credentials::genRSA256KeyPair();
  const configuration::CertDescriptions descriptions = configuration::fromConfiguration(
      configuration, command.outputDirectories, credentials::genRSA256KeyPair, caKeyPair);
  const CertDescription& ca = descriptions.ca;

  const auto [caPrivateKey, caCertificate] = genCertificate(ca);
  if (ca.descOutputDir) {
    credentials::writeCredentials(outputBasePath(*ca.descOutputDir, ca.descBaseName), caPrivateKey, caCertificate);
  }

  const ServiceID service{validationHostName(configuration.tlsServer), emptyServiceSuffix};
  const CertificateStore store = caCertificateStore(caCertificate);

  // One leaf at a time: nothing of a leaf is written before it has validated, and at most one
  // leaf's key is held besides the CA's.
  for (const CertDescription& leaf : descriptions.leaves) {
    const auto [privateKey, certificate] = genCertificate(leaf);
    credentials::failIfReasons(validateLeafCertificate({certificate}, leaf.descChecks, store, service));
    const std::string& directory = *leaf.descOutputDir;
    credentials::writeCredentials(outputBasePath(directory, leaf.descBaseName), privateKey, certificate);
    credentials::writeCertificate(outputBasePath(directory, ca.descBaseName), caCertificate);
  }
}

int runMain(const std::vector<std::string>& args, const std::string& invokedAs) {
  try {
    const auto parsed = parseCommandLine(args, invokedAs);
    if (const auto* exit = std::get_if<options::ParseExit>(&parsed)) {
      // A help screen or completion script that does not arrive is a failure, not a success:
      // standard output is written unbuffered and every error reported.
      if (exit->stream == options::Stream::standardOutput) {
        credentials::writeStandardOutput(exit->text);
      } else {
        std::cerr << exit->text << std::flush;
      }
      return exit->status;
    }
    run(std::get<Command>(parsed));
    return 0;
  } catch (const std::exception& failure) {
    // Our own failures carry their final text; anything else (out of memory, say) still ends
    // with one clear line and status 1.
    std::cout.flush();
    std::cerr << programName(invokedAs) << ": " << failure.what() << '\n' << std::flush;
    return 1;
  }
}

}  // namespace pkigen::driver
