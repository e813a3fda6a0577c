#pragma once

#include <string>
#include <string_view>

#include "credentials/certificate.h"
#include "credentials/rsa_keys.h"

namespace pkigen::credentials {

// Writes basePath + ".pem" (key, line feed, certificate), ".key" and ".crt", in this order,
// each opened, written whole and closed before the next; raises FileSystemError at the first failure.
void writeCredentials(const std::string& basePath, const PrivateKey& key, const SignedCertificate& certificate);

// Writes basePath + ".crt" alone.
void writeCertificate(const std::string& basePath, const SignedCertificate& certificate);

// Writes text whole to standard output. A text that does not arrive is lost output reported as
// success otherwise, so its failure is raised like a file's, naming "<stdout>".
void writeStandardOutput(std::string_view text);

}  // namespace pkigen::credentials
