#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "credentials/bytes.h"
#include "credentials/date_time.h"
#include "credentials/rsa_keys.h"
#include "credentials/x509.h"

namespace pkigen::credentials {

// One attribute of a name; every value of this system is a UTF8String holding UTF-8 text.
struct NameAttribute {
  Oid type;
  std::string value;

  auto operator<=>(const NameAttribute&) const = default;
};

struct DistinguishedName {
  std::vector<NameAttribute> attributes;

  auto operator<=>(const DistinguishedName&) const = default;
};

struct ExtensionRaw {
  Oid extRawOID;
  bool extRawCritical;
  Bytes extRawContent;

  bool operator==(const ExtensionRaw&) const = default;
};

enum class HashAlgorithm { sha256 };
enum class PubKeyAlgorithm { rsa };

struct SignatureAlgorithm {
  HashAlgorithm hash;
  PubKeyAlgorithm pubKey;

  bool operator==(const SignatureAlgorithm&) const = default;
};

// SHA-256 with RSA, the one signature algorithm of the system.
inline constexpr SignatureAlgorithm signAlgRSA256{HashAlgorithm::sha256, PubKeyAlgorithm::rsa};

struct Validity {
  DateTime notBefore;
  DateTime notAfter;
};

// The to-be-signed certificate.
struct Certificate {
  std::int64_t certVersion;  // 2 means X.509 version 3
  mpz_class certSerial;
  SignatureAlgorithm certSignatureAlg;
  DistinguishedName certIssuerDN;
  Validity certValidity;
  DistinguishedName certSubjectDN;
  PublicKey certPubKey;
  std::vector<ExtensionRaw> certExtensions;
};

struct SignedCertificate {
  Certificate certificate;         // as signed, validity times with nanoseconds
  SignatureAlgorithm signatureAlg;
  Bytes signature;                 // 256 big-endian bytes
  Bytes tbsDER;                    // the bytes that were hashed and signed
  Bytes signedDER;                 // the whole certificate, as every file carries it
};

Bytes encodeDERAlgorithmIdentifier(const SignatureAlgorithm& algorithm);
Bytes encodeDERName(const DistinguishedName& name);
Bytes encodeDERSubjectPublicKeyInfo(const PublicKey& key);
Bytes encodeDERExtension(const ExtensionRaw& extension);
Bytes encodeDERCertificate(const Certificate& certificate);
Bytes encodeDERSignedCertificate(const Bytes& tbsDER, const SignatureAlgorithm& algorithm, const Bytes& signature);

}  // namespace pkigen::credentials
