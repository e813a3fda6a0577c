#pragma once

#include <cstdint>
#include <functional>

#include <gmpxx.h>

#include "credentials/bytes.h"

namespace pkigen::credentials {

struct PublicKey {
  std::int64_t size;  // modulus size in bytes
  mpz_class n;
  mpz_class e;
};

struct PrivateKey {
  PublicKey publicKey;
  mpz_class d;
  mpz_class p;
  mpz_class q;
  mpz_class dP;
  mpz_class dQ;
  mpz_class qInv;
};

struct RSAKeyPair {
  PublicKey publicKey;
  PrivateKey privateKey;
};

// An operation that yields a key pair each time it runs; handed around unrun.
using KeyPairOperation = std::function<RSAKeyPair()>;

// A fresh 2048-bit key pair with e = 65537, from the operating system's entropy.
RSAKeyPair genRSA256KeyPair();

// The general generator behind genRSA256KeyPair: modulus of sizeBytes bytes, exponent e.
RSAKeyPair generateRSAKeyPair(std::int64_t sizeBytes, const mpz_class& e);

// PKCS#1 RSAPrivateKey: SEQUENCE of version 0, n, e, d, p, q, dP, dQ, qInv.
Bytes encodeDERRSAPrivateKey(const PrivateKey& key);

// RSAPublicKey: SEQUENCE { n, e }.
Bytes encodeDERRSAPublicKey(const PublicKey& key);

}  // namespace pkigen::credentials
