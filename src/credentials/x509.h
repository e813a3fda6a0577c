#pragma once

#include <cstdint>

#include "credentials/der.h"

// The X.509 names and numbers of the system, in one place so that the code writing certificates
// and the code checking them cannot come to disagree.
namespace pkigen::credentials {

using Oid = der::Oid;

namespace oids {

// Name attributes.
inline const Oid organizationName{2, 5, 4, 10};
inline const Oid commonName{2, 5, 4, 3};

// Algorithms.
inline const Oid sha256WithRSAEncryption{1, 2, 840, 113549, 1, 1, 11};
inline const Oid rsaEncryption{1, 2, 840, 113549, 1, 1, 1};

// Extensions.
inline const Oid subjectKeyIdentifier{2, 5, 29, 14};
inline const Oid keyUsage{2, 5, 29, 15};
inline const Oid subjectAltName{2, 5, 29, 17};
inline const Oid basicConstraints{2, 5, 29, 19};
inline const Oid authorityKeyIdentifier{2, 5, 29, 35};
inline const Oid extKeyUsage{2, 5, 29, 37};

// Extended key purposes.
inline const Oid serverAuth{1, 3, 6, 1, 5, 5, 7, 3, 1};
inline const Oid clientAuth{1, 3, 6, 1, 5, 5, 7, 3, 2};

}  // namespace oids

// Certificates of this system are X.509 version 3, whose version field holds 2.
inline constexpr std::int64_t x509Version3 = 2;

// The identifier octets of the two GeneralName alternatives the system writes: context-specific
// and primitive, [2] an IMPLICIT IA5String, [7] an IMPLICIT OCTET STRING.
inline constexpr std::uint8_t dNSNameTag = 0x82;
inline constexpr std::uint8_t iPAddressTag = 0x87;

// Key-usage bits, numbered as in RFC 5280 (bit 0 is the most significant bit of the first byte).
enum class KeyUsageFlag {
  digitalSignature = 0,
  nonRepudiation = 1,
  keyEncipherment = 2,
  dataEncipherment = 3,
  keyAgreement = 4,
  keyCertSign = 5,
  cRLSign = 6,
  encipherOnly = 7,
  decipherOnly = 8,
};

// The extended key purpose of a server or client certificate.
enum class KeyPurpose { serverAuth, clientAuth };

// The identifier a purpose is written as in, and looked for in, an extKeyUsage extension.
const Oid& keyPurposeOid(KeyPurpose purpose);

}  // namespace pkigen::credentials
