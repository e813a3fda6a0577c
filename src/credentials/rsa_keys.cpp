#include "credentials/rsa_keys.h"

#include <stdexcept>

#include "credentials/der.h"
#include "credentials/prime_search.h"
#include "credentials/random_source.h"

namespace pkigen::credentials {

namespace {

// Modulus of 256 bytes (2048 bits) and the usual public exponent F4.
constexpr std::int64_t rsa256SizeBytes = 256;
const mpz_class rsa256Exponent{65537};

mpz_class bigEndianInteger(const Bytes& bytes) {
  mpz_class value;
  mpz_import(value.get_mpz_t(), bytes.size(), 1, 1, 1, 0, bytes.data());
  return value;
}

// A probable prime of exactly `bits` bits whose two top bits are set, so that the product
// of two such primes has exactly the sum of their sizes in bits.
mpz_class randomPrime(unsigned long bits) {
  const mpz_class limit = mpz_class(1) << bits;
  for (;;) {
    mpz_class candidate = bigEndianInteger(randomBytes(bits / 8));
    mpz_setbit(candidate.get_mpz_t(), bits - 1);
    mpz_setbit(candidate.get_mpz_t(), bits - 2);
    mpz_setbit(candidate.get_mpz_t(), 0);
    mpz_class prime = nextProbablePrime(candidate);
    if (prime < limit) return prime;
  }
}

// The inverse of value modulo modulus in [1, modulus - 1], or false when there is none.
bool invert(mpz_class& inverse, const mpz_class& value, const mpz_class& modulus) {
  return mpz_invert(inverse.get_mpz_t(), value.get_mpz_t(), modulus.get_mpz_t()) != 0;
}

}  // namespace

RSAKeyPair generateRSAKeyPair(std::int64_t sizeBytes, const mpz_class& e) {
  if (sizeBytes < 2) throw std::invalid_argument("generateRSAKeyPair: a modulus needs at least 2 bytes");
  const auto pBits = static_cast<unsigned long>(8 * (sizeBytes / 2));
  const auto qBits = static_cast<unsigned long>(8 * (sizeBytes - sizeBytes / 2));
  for (;;) {
    mpz_class p = randomPrime(pBits);
    mpz_class q = randomPrime(qBits);
    while (q == p) q = randomPrime(qBits);

    // d is taken modulo phi itself, not modulo lcm(p - 1, q - 1): the key files carry this d.
    const mpz_class phi = (p - 1) * (q - 1);
    mpz_class d;
    if (!invert(d, e, phi)) continue;  // e shares a factor with phi: draw both primes again

    mpz_class qInv;
    invert(qInv, q, p);  // p and q are distinct primes, so q is invertible modulo p
    PublicKey publicKey{sizeBytes, p * q, e};
    PrivateKey privateKey{publicKey, d, p, q, mpz_class(d % (p - 1)), mpz_class(d % (q - 1)), qInv};
    return RSAKeyPair{publicKey, privateKey};
  }
}

RSAKeyPair genRSA256KeyPair() { return generateRSAKeyPair(rsa256SizeBytes, rsa256Exponent); }

Bytes encodeDERRSAPrivateKey(const PrivateKey& key) {
  constexpr std::int64_t version = 0;  // two-prime form, no otherPrimeInfos
  return der::seq({
      der::integer(version),
      der::integer(key.publicKey.n),
      der::integer(key.publicKey.e),
      der::integer(key.d),
      der::integer(key.p),
      der::integer(key.q),
      der::integer(key.dP),
      der::integer(key.dQ),
      der::integer(key.qInv),
  });
}

Bytes encodeDERRSAPublicKey(const PublicKey& key) {
  return der::seq({der::integer(key.n), der::integer(key.e)});
}

}  // namespace pkigen::credentials
