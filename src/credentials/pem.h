#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "credentials/bytes.h"
#include "credentials/certificate.h"
#include "credentials/rsa_keys.h"

namespace pkigen::credentials {

// The values that can be written as PEM text supply their label and their DER.
template <typename T>
struct EncodePEM;

template <>
struct EncodePEM<PrivateKey> {
  static constexpr std::string_view label = "RSA PRIVATE KEY";
  static Bytes der(const PrivateKey& key) { return encodeDERRSAPrivateKey(key); }
};

template <>
struct EncodePEM<SignedCertificate> {
  static constexpr std::string_view label = "CERTIFICATE";
  static Bytes der(const SignedCertificate& certificate) { return certificate.signedDER; }
};

// Consecutive pieces of exactly width bytes, the last 1 to width bytes; empty input, no pieces.
std::vector<Bytes> mkGroupsOf(std::size_t width, const Bytes& bytes);

// The Base64 text of der in lines of 64 characters joined by line feeds.
Bytes pemBody(const Bytes& der);

// Boundary, line feed, body, line feed, boundary; no line feed at the end.
Bytes encodePEMText(std::string_view label, const Bytes& der);

template <typename T>
Bytes encodePEMRaw(const T& value) {
  return encodePEMText(EncodePEM<T>::label, EncodePEM<T>::der(value));
}

}  // namespace pkigen::credentials
