#pragma once

#include <array>
#include <cstddef>

#include "credentials/rsa_keys.h"

namespace pkigen::driver::testkeys {

// Generating a 2048-bit pair costs tens of milliseconds; the driver tests share these three,
// made once per test program: 0 for a CA, 1 and 2 for leaves.
inline const credentials::RSAKeyPair& keyPair(std::size_t index) {
  static const std::array<credentials::RSAKeyPair, 3> pairs{
      credentials::genRSA256KeyPair(), credentials::genRSA256KeyPair(), credentials::genRSA256KeyPair()};
  return pairs.at(index);
}

// A key-pair operation that yields the same made pair every time, as the CA's does.
inline credentials::KeyPairOperation yielding(std::size_t index) {
  return [index] { return keyPair(index); };
}

}  // namespace pkigen::driver::testkeys
