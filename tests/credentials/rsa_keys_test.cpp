#include "credentials/rsa_keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <memory>

#include "credentials/failures.h"
#include "credentials/pem.h"
#include "credentials/random_source.h"
#include "test_support.h"

namespace pkigen::credentials {
namespace {

using testing::toHex;

// Key generation takes tens of milliseconds: the tests of one process share one pair.
const RSAKeyPair& sharedKeyPair() {
  static const RSAKeyPair pair = genRSA256KeyPair();
  return pair;
}

std::size_t bits(const mpz_class& value) { return mpz_sizeinbase(value.get_mpz_t(), 2); }

bool topTwoBitsSet(const mpz_class& value) {
  std::size_t b = bits(value);
  return mpz_tstbit(value.get_mpz_t(), b - 1) && mpz_tstbit(value.get_mpz_t(), b - 2);
}

mpz_class hexInteger(const std::string& hex) { return mpz_class(hex, 16); }

// Hands out prepared chunks in order and records the size of every request.
struct ScriptedSource {
  std::deque<Bytes> chunks;
  std::vector<std::size_t> requests;

  Bytes operator()(std::size_t n) {
    requests.push_back(n);
    if (chunks.empty()) throw EntropyError("script exhausted");
    Bytes chunk = chunks.front();
    chunks.pop_front();
    return chunk;
  }
};

// What the prime step must make of a chunk: top two bits and the low bit set, next prime.
mpz_class primeFrom(const Bytes& chunk) {
  mpz_class candidate;
  mpz_import(candidate.get_mpz_t(), chunk.size(), 1, 1, 1, 0, chunk.data());
  std::size_t top = 8 * chunk.size() - 1;
  mpz_setbit(candidate.get_mpz_t(), top);
  mpz_setbit(candidate.get_mpz_t(), top - 1);
  mpz_setbit(candidate.get_mpz_t(), 0);
  mpz_class prime;
  mpz_nextprime(prime.get_mpz_t(), candidate.get_mpz_t());
  return prime;
}

TEST(RsaKeyGeneration, KeyInvariants) {
  const RSAKeyPair& pair = sharedKeyPair();
  const PrivateKey& key = pair.privateKey;
  const mpz_class& n = pair.publicKey.n;

  EXPECT_EQ(pair.publicKey.size, 256);
  EXPECT_EQ(pair.publicKey.e, 65537);
  EXPECT_EQ(key.publicKey.size, pair.publicKey.size);
  EXPECT_EQ(key.publicKey.n, n);
  EXPECT_EQ(key.publicKey.e, pair.publicKey.e);

  EXPECT_EQ(bits(n), 2048u);
  EXPECT_EQ(n, key.p * key.q);
  EXPECT_NE(key.p, key.q);
  for (const mpz_class* prime : {&key.p, &key.q}) {
    EXPECT_EQ(bits(*prime), 1024u);
    EXPECT_TRUE(topTwoBitsSet(*prime));
    EXPECT_NE(mpz_probab_prime_p(prime->get_mpz_t(), 30), 0);
  }

  // d is the inverse of e modulo phi itself, not modulo lcm(p - 1, q - 1).
  mpz_class phi = (key.p - 1) * (key.q - 1);
  mpz_class product = pair.publicKey.e * key.d % phi;
  EXPECT_EQ(product, 1);
  EXPECT_GT(key.d, 0);
  EXPECT_LT(key.d, phi);

  EXPECT_EQ(key.dP, mpz_class(key.d % (key.p - 1)));
  EXPECT_EQ(key.dQ, mpz_class(key.d % (key.q - 1)));
  mpz_class qqInv = key.q * key.qInv % key.p;
  EXPECT_EQ(qqInv, 1);
  EXPECT_GT(key.qInv, 0);
  EXPECT_LT(key.qInv, key.p);
}

TEST(RsaKeyGeneration, TwoRunsGiveDifferentKeys) {
  RSAKeyPair other = genRSA256KeyPair();
  EXPECT_NE(other.publicKey.n, sharedKeyPair().publicKey.n);
  EXPECT_NE(other.privateKey.p, sharedKeyPair().privateKey.p);
}

TEST(RsaKeyGeneration, FollowsThePrimeStepsAndRedraws) {
  // A 16-byte modulus: primes of 64 bits drawn from 8-byte chunks.
  const Bytes first = testing::fromHex("00 00 00 00 00 00 00 00");
  const Bytes tooLarge = testing::fromHex("FF FF FF FF FF FF FF FF");  // next prime is beyond 2^64
  const Bytes second = testing::fromHex("12 34 56 78 9A BC DE F0");

  auto script = std::make_shared<ScriptedSource>();
  // p from the first chunk; q drawn equal to p, then too large, then from the second chunk.
  script->chunks = {first, first, tooLarge, second};
  RSAKeyPair pair;
  {
    ScopedRandomSource source([script](std::size_t n) { return (*script)(n); });
    pair = generateRSAKeyPair(16, 65537);
  }
  EXPECT_EQ(script->requests, (std::vector<std::size_t>{8, 8, 8, 8}));
  EXPECT_TRUE(script->chunks.empty());
  EXPECT_EQ(pair.privateKey.p, primeFrom(first));
  EXPECT_EQ(pair.privateKey.q, primeFrom(second));
  EXPECT_GT(pair.privateKey.p, hexInteger("C000000000000001"));
  EXPECT_EQ(pair.publicKey.size, 16);
  EXPECT_EQ(bits(pair.publicKey.n), 128u);

  // p = C000000000000011 and q = D23456789ABCDEF5 share the factor 28 in p - 1 and q - 1, so the
  // inverse of e modulo phi and the one modulo lcm(p - 1, q - 1) differ; the key holds the first.
  EXPECT_EQ(pair.privateKey.p, hexInteger("C000000000000011"));
  EXPECT_EQ(pair.privateKey.q, hexInteger("D23456789ABCDEF5"));
  EXPECT_EQ(pair.privateKey.d, mpz_class("192399220945163845703319649371752499137"));
  EXPECT_NE(pair.privateKey.d, mpz_class("5294556395629973253811760829150350737"));
}

TEST(RsaKeyGeneration, ExponentWithoutInverseDiscardsBothPrimes) {
  // With e = 3, a prime p = 1 mod 3 leaves e without an inverse modulo phi.
  auto chunkFor = [](bool wantOneModThree, std::uint8_t start) {
    for (unsigned i = start;; ++i) {
      Bytes chunk{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(i), 0x00};
      mpz_class prime = primeFrom(chunk);
      if ((prime % 3 == 1) == wantOneModThree) return chunk;
    }
  };
  Bytes badP = chunkFor(true, 0x10);
  Bytes firstQ = chunkFor(false, 0x40);
  Bytes goodP = chunkFor(false, 0x80);
  Bytes goodQ = chunkFor(false, 0xA0);
  ASSERT_NE(primeFrom(goodP), primeFrom(goodQ));

  auto script = std::make_shared<ScriptedSource>();
  script->chunks = {badP, firstQ, goodP, goodQ};
  RSAKeyPair pair;
  {
    ScopedRandomSource source([script](std::size_t n) { return (*script)(n); });
    pair = generateRSAKeyPair(16, 3);
  }
  EXPECT_TRUE(script->chunks.empty());
  EXPECT_EQ(pair.privateKey.p, primeFrom(goodP));
  EXPECT_EQ(pair.privateKey.q, primeFrom(goodQ));
  mpz_class product = 3 * pair.privateKey.d % ((pair.privateKey.p - 1) * (pair.privateKey.q - 1));
  EXPECT_EQ(product, 1);
}

TEST(RsaKeyGeneration, EntropyFailureRaisesAndYieldsNoKey) {
  ScopedRandomSource failing([](std::size_t) -> Bytes { throw EntropyError("no entropy here"); });
  EXPECT_THROW(genRSA256KeyPair(), EntropyError);

  ScopedRandomSource shortChanged([](std::size_t n) { return Bytes(n / 2, 0x42); });
  EXPECT_THROW(genRSA256KeyPair(), EntropyError);
}

TEST(RsaPrivateKeyDer, NineIntegersInOrder) {
  const PrivateKey& key = sharedKeyPair().privateKey;
  Bytes der = encodeDERRSAPrivateKey(key);
  auto slice = [&der](std::size_t from, std::size_t count) {
    return toHex(Bytes(der.begin() + static_cast<long>(from), der.begin() + static_cast<long>(from + count)));
  };
  EXPECT_EQ(slice(0, 2), "30 82");
  EXPECT_EQ(slice(4, 3), "02 01 00");                 // version 0
  EXPECT_EQ(slice(7, 5), "02 82 01 01 00");           // n: 2048 bits, top bit set
  EXPECT_EQ(slice(7 + 5 + 256, 5), "02 03 01 00 01"); // e = 65537
  EXPECT_EQ(der, der::seq({der::integer(std::int64_t{0}), der::integer(key.publicKey.n), der::integer(key.publicKey.e),
                           der::integer(key.d), der::integer(key.p), der::integer(key.q), der::integer(key.dP),
                           der::integer(key.dQ), der::integer(key.qInv)}));
  // p directly after d: 1024 bits with the top bit set take a leading 00.
  std::size_t pAt = 7 + 5 + 256 + 5 + der::integer(key.d).size();
  EXPECT_EQ(slice(pAt, 4), "02 81 81 00");
  EXPECT_EQ(slice(pAt + 4 + 128, 4), "02 81 81 00");  // q
}

TEST(RsaPrivateKeyDer, OpensslChecksTheKeyAndReadsTheSameModulus) {
  const PrivateKey& key = sharedKeyPair().privateKey;
  testing::TempDir dir;
  testing::writeFile(dir.file("key.pem"), textOf(encodePEMRaw(key)));

  auto check = testing::runProcess({"openssl", "rsa", "-check", "-noout", "-in", dir.file("key.pem")});
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("RSA key ok"), std::string::npos) << check.out;

  auto modulus = testing::runProcess({"openssl", "rsa", "-noout", "-modulus", "-in", dir.file("key.pem")});
  ASSERT_EQ(modulus.status, 0) << modulus.err;
  std::string hex = key.publicKey.n.get_str(16);
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(modulus.out, "Modulus=" + hex + "\n");
}

}  // namespace
}  // namespace pkigen::credentials
