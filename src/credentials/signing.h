#pragma once

#include <string>
#include <utility>

#include "credentials/bytes.h"
#include "credentials/certificate.h"
#include "credentials/rsa_keys.h"

namespace pkigen::credentials {

// The names of the signing errors, in the order of their kinds.
enum class RSAError { MessageSizeIncorrect, MessageTooLong, MessageNotRecognized, SignatureTooLong, InvalidParameters };
std::string rsaErrorName(RSAError error);

// RSASSA-PKCS1-v1_5 with SHA-256 over the bytes, with CRT and blinding: the 256 (key size)
// big-endian signature bytes and signAlgRSA256. Raises UserError(rsaErrorName(...)).
std::pair<Bytes, SignatureAlgorithm> rsaSha256Signer(const PrivateKey& key, const Bytes& tbsDER);

// Encodes the certificate once, signs those bytes and assembles the signed certificate.
SignedCertificate signCertificate(const PrivateKey& key, const Certificate& certificate);

// True when signature is a valid RSASSA-PKCS1-v1_5 SHA-256 signature of data under key.
bool verifyRsaSha256(const PublicKey& key, const Bytes& data, const Bytes& signature);

}  // namespace pkigen::credentials
