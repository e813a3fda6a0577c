#pragma once

namespace pkigen::credentials {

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

}  // namespace pkigen::credentials
