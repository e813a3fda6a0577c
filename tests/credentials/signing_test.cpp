/*
 * Tests RSA with SHA-256 signing, verification and certificate signing against one shared key pair
 * whose signatures are 256 octets. Signatures are opened by hand with GMP to check their PKCS #1
 * v1.5 encoding. A ScopedRandomSource replaces the bytes drawn for blinding, so tests can count
 * draws, feed zeros or make a draw throw. Certificates come from selfSignedCertificate and are
 * signed with signCertificate, and one test hands the result to the openssl command, which must be
 * on the path.
 */
#include "credentials/signing.h"

#include <gtest/gtest.h>

#include <chrono>

#include "credentials/failures.h"
#include "credentials/pem.h"
#include "credentials/random_source.h"
#include "test_support.h"

namespace pkigen::credentials {
namespace {

using testing::fromHex;
using testing::toHex;

// Key generation takes tens of milliseconds: the tests of one process share one pair.
const RSAKeyPair& sharedKeyPair() {
  // A function-local static is built on the first call only, so every later test reuses the same
  // pair.
  static const RSAKeyPair pair = genRSA256KeyPair();
  return pair;
}

DistinguishedName name(const std::string& organization, const std::string& commonName) {
  // Issuer and subject are both built here from the same strings, which makes the certificate
  // self-signed.
  return {{{oids::organizationName, organization}, {oids::commonName, commonName}}};
}

// A self-signed CA certificate valid from an hour ago for a day.
Certificate selfSignedCertificate(const PublicKey& key) {
  // Seconds since the epoch; notBefore is an hour back with 250000000 nanoseconds, and notAfter is
  // a day ahead, so the certificate is valid when openssl checks it.
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return Certificate{
      2,
      mpz_class(1),
      signAlgRSA256,
      name("Signing Test", "Test CA"),
      {utcDateTime(now - 3600, 250000000), utcDateTime(now + 86400)},
      name("Signing Test", "Test CA"),
      key,
      {
          {{2, 5, 29, 19}, true, fromHex("30 06 01 01 FF 02 01 00")},  // basicConstraints cA, pathLen 0
          {{2, 5, 29, 15}, true, fromHex("03 03 07 06 00")},           // keyUsage keyCertSign, cRLSign
      },
  };
}

// s^e mod n, the encoded message a signature stands for, as key-size big-endian bytes.
Bytes openSignature(const PublicKey& key, const Bytes& signature) {
  mpz_class s, m;
  // Reads the signature as an unsigned big-endian number: one-byte words, most significant first,
  // no nail bits.
  mpz_import(s.get_mpz_t(), signature.size(), 1, 1, 1, 0, signature.data());
  // Raising to the public exponent modulo n undoes the private operation and gives back the padded
  // message.
  mpz_powm(m.get_mpz_t(), s.get_mpz_t(), key.e.get_mpz_t(), key.n.get_mpz_t());
  // Zero-filled to the key size in octets, so an encoding that starts with 00 still comes out full
  // length.
  Bytes out(static_cast<std::size_t>(key.size));
  std::size_t length = mpz_sizeinbase(m.get_mpz_t(), 256);
  // Writes the significant octets right-aligned, leaving the zeros in front.
  mpz_export(out.data() + out.size() - length, nullptr, 1, 1, 1, 0, m.get_mpz_t());
  return out;
}

TEST(RsaErrorName, NamesInTheOrderOfTheKinds) {
  EXPECT_EQ(rsaErrorName(RSAError::MessageSizeIncorrect), "MessageSizeIncorrect");
  EXPECT_EQ(rsaErrorName(RSAError::MessageTooLong), "MessageTooLong");
  EXPECT_EQ(rsaErrorName(RSAError::MessageNotRecognized), "MessageNotRecognized");
  EXPECT_EQ(rsaErrorName(RSAError::SignatureTooLong), "SignatureTooLong");
  EXPECT_EQ(rsaErrorName(RSAError::InvalidParameters), "InvalidParameters");
}

TEST(RsaSha256Signer, EncodedMessageIsPkcs1V15OverTheSha256DigestInfo) {
  const RSAKeyPair& pair = sharedKeyPair();
  auto [signature, algorithm] = rsaSha256Signer(pair.privateKey, bytesOf("abc"));
  EXPECT_EQ(algorithm, signAlgRSA256);
  // 256 octets is the modulus length of the shared key.
  ASSERT_EQ(signature.size(), 256u);

  // 00 01, 202 x FF, 00, DigestInfo(SHA-256 "abc").
  Bytes expected = fromHex("00 01");
  // 2 + 202 + 52 = 256: the tail is the 00 separator, 19 octets of DigestInfo header and the
  // 32-octet digest.
  expected.insert(expected.end(), 202, 0xFF);
  Bytes tail = fromHex(
      "00 30 31 30 0D 06 09 60 86 48 01 65 03 04 02 01 05 00 04 20"
      " BA 78 16 BF 8F 01 CF EA 41 41 40 DE 5D AE 22 23 B0 03 61 A3 96 17 7A 9C B4 10 FF 61 F2 00 15 AD");
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(toHex(openSignature(pair.publicKey, signature)), toHex(expected));
}

TEST(RsaSha256Signer, SameBytesTwiceSameSignatureAlthoughBlindingDrawsAgain) {
  const RSAKeyPair& pair = sharedKeyPair();
  std::size_t draws = 0;
  // Counts each draw but still returns real random bytes, so blinding runs as usual.
  ScopedRandomSource counting([&draws](std::size_t n) {
    ++draws;
    return randomBytesFrom(n, {true, {"/dev/urandom"}});
  });
  Bytes data = bytesOf("to be signed");
  Bytes first = rsaSha256Signer(pair.privateKey, data).first;
  std::size_t drawsForFirst = draws;
  Bytes second = rsaSha256Signer(pair.privateKey, data).first;
  EXPECT_GE(drawsForFirst, 1u);
  // Both signings draw equally often, yet the signatures match because PKCS #1 v1.5 output depends
  // only on key and data.
  EXPECT_EQ(draws, 2 * drawsForFirst);
  EXPECT_EQ(first, second);
}

TEST(RsaSha256Signer, BlindingEndsEvenOnAllZeroRandomBytes) {
  // A zero blinding value is not invertible, so Nettle asks again and again; what it gets
  // beyond the drawn bytes must not repeat them, or the signing would never end.
  const RSAKeyPair& pair = sharedKeyPair();
  Bytes expected = rsaSha256Signer(pair.privateKey, bytesOf("abc")).first;
  // Comparing with the signature made under the normal source shows that the blinding value leaves
  // no trace in the result.
  ScopedRandomSource zeros([](std::size_t n) { return Bytes(n, 0x00); });
  EXPECT_EQ(rsaSha256Signer(pair.privateKey, bytesOf("abc")).first, expected);
}

TEST(RsaSha256Signer, ShortSignatureIsPaddedWithLeadingZeros) {
  const RSAKeyPair& pair = sharedKeyPair();
  // About one message in 256 has a signature below 2^2040; try until one turns up.
  for (int attempt = 0; attempt < 8192; ++attempt) {
    Bytes data = bytesOf("message " + std::to_string(attempt));
    Bytes signature = rsaSha256Signer(pair.privateKey, data).first;
    ASSERT_EQ(signature.size(), 256u);
    if (signature[0] != 0x00) continue;
    EXPECT_TRUE(verifyRsaSha256(pair.publicKey, data, signature));
    // Without the leading zero it is no longer a signature of the modulus' length.
    EXPECT_FALSE(verifyRsaSha256(pair.publicKey, data, Bytes(signature.begin() + 1, signature.end())));
    return;
  }
  FAIL() << "no signature with a leading zero octet in 8192 attempts";
}

TEST(RsaSha256Signer, KeyTooShortForTheDigestInfoIsSignatureTooLong) {
  // 51 octets of DigestInfo need a key of at least 62 octets.
  RSAKeyPair tooShort = generateRSAKeyPair(61, 65537);
  try {
    rsaSha256Signer(tooShort.privateKey, bytesOf("abc"));
    FAIL() << "signed with a 61-byte key";
  } catch (const UserError& error) {
    EXPECT_EQ(error.message(), "SignatureTooLong");
    // what() wraps the message as "user error (...)".
    EXPECT_STREQ(error.what(), "user error (SignatureTooLong)");
  }

  RSAKeyPair justLongEnough = generateRSAKeyPair(62, 65537);
  Bytes signature = rsaSha256Signer(justLongEnough.privateKey, bytesOf("abc")).first;
  // At 62 octets the padding is the minimal eight FF octets, and the signature still verifies.
  EXPECT_EQ(signature.size(), 62u);
  EXPECT_TRUE(verifyRsaSha256(justLongEnough.publicKey, bytesOf("abc"), signature));
}

TEST(RsaSha256Signer, EntropyFailureRaisesBeforeSigning) {
  // The source throws on its first draw, and both the raw signer and signCertificate must let the
  // EntropyError out.
  ScopedRandomSource failing([](std::size_t) -> Bytes { throw EntropyError("no entropy here"); });
  EXPECT_THROW(rsaSha256Signer(sharedKeyPair().privateKey, bytesOf("abc")), EntropyError);
  EXPECT_THROW(signCertificate(sharedKeyPair().privateKey, selfSignedCertificate(sharedKeyPair().publicKey)),
               EntropyError);
}

TEST(VerifyRsaSha256, AcceptsOnlyTheSignatureOfTheSameBytesUnderTheSameKey) {
  const RSAKeyPair& pair = sharedKeyPair();
  Bytes data = bytesOf("payload");
  Bytes signature = rsaSha256Signer(pair.privateKey, data).first;
  EXPECT_TRUE(verifyRsaSha256(pair.publicKey, data, signature));

  EXPECT_FALSE(verifyRsaSha256(pair.publicKey, bytesOf("payloaD"), signature));
  Bytes flipped = signature;
  flipped[100] ^= 0x01;
  EXPECT_FALSE(verifyRsaSha256(pair.publicKey, data, flipped));
  PublicKey otherModulus = pair.publicKey;
  // Adding 2 keeps the modulus odd but makes it a different key.
  otherModulus.n += 2;
  EXPECT_FALSE(verifyRsaSha256(otherModulus, data, signature));
}

TEST(SignCertificate, KeepsTheEncodedBytesItSigned) {
  const RSAKeyPair& pair = sharedKeyPair();
  Certificate certificate = selfSignedCertificate(pair.publicKey);
  SignedCertificate signedCertificate = signCertificate(pair.privateKey, certificate);

  // The kept certificate is the one passed in, with the nanoseconds of notBefore included.
  EXPECT_EQ(signedCertificate.certificate.certValidity.notBefore, certificate.certValidity.notBefore);
  EXPECT_EQ(signedCertificate.signatureAlg, signAlgRSA256);
  // tbsDER is what was signed, so it must equal a fresh encoding of the input.
  EXPECT_EQ(signedCertificate.tbsDER, encodeDERCertificate(certificate));
  EXPECT_EQ(signedCertificate.signedDER,
            encodeDERSignedCertificate(signedCertificate.tbsDER, signAlgRSA256, signedCertificate.signature));
  EXPECT_TRUE(verifyRsaSha256(pair.publicKey, signedCertificate.tbsDER, signedCertificate.signature));

  // The outer algorithm repeats the to-be-signed field 3 octet for octet.
  const Bytes& tbs = signedCertificate.tbsDER;
  const Bytes& whole = signedCertificate.signedDER;
  // Offset 4 + 5 + 3 skips the four-octet SEQUENCE header, the explicit version field and serial
  // 1; the algorithm SEQUENCE is 15 octets.
  Bytes innerAlgorithm(tbs.begin() + 4 + 5 + 3, tbs.begin() + 4 + 5 + 3 + 15);
  // In the whole certificate the outer algorithm follows a four-octet header and the full tbsDER.
  Bytes outerAlgorithm(whole.begin() + 4 + static_cast<long>(tbs.size()),
                       whole.begin() + 4 + static_cast<long>(tbs.size()) + 15);
  EXPECT_EQ(toHex(innerAlgorithm), "30 0D 06 09 2A 86 48 86 F7 0D 01 01 0B 05 00");
  EXPECT_EQ(outerAlgorithm, innerAlgorithm);
}

TEST(SignCertificate, OpensslVerifiesTheSelfSignedCertificate) {
  const RSAKeyPair& pair = sharedKeyPair();
  SignedCertificate ca = signCertificate(pair.privateKey, selfSignedCertificate(pair.publicKey));

  testing::TempDir dir;
  testing::writeFile(dir.file("ca.crt"), textOf(encodePEMRaw(ca)));
  testing::writeFile(dir.file("ca.der"), textOf(ca.signedDER));

  // The certificate is both the trusted CA and the one checked, so this passes on its own
  // signature and matching names.
  auto verified = testing::runProcess({"openssl", "verify", "-CAfile", dir.file("ca.crt"), dir.file("ca.crt")});
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
  EXPECT_EQ(verified.out, dir.file("ca.crt") + ": OK\n");

  auto parsed = testing::runProcess({"openssl", "asn1parse", "-inform", "DER", "-in", dir.file("ca.der")});
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  // asn1parse prints string contents after a colon, so the common name appears as ":Test CA".
  EXPECT_NE(parsed.out.find(":Test CA"), std::string::npos) << parsed.out;

  // The PEM file and the kept DER are the same certificate to openssl.
  auto fromPem = testing::runProcess({"openssl", "x509", "-in", dir.file("ca.crt"), "-outform", "DER", "-out",
                                      dir.file("again.der")});
  ASSERT_EQ(fromPem.status, 0) << fromPem.err;
  // Converting the PEM back to DER with openssl must yield exactly the octets kept in signedDER.
  EXPECT_EQ(testing::readFile(dir.file("again.der")), textOf(ca.signedDER));
}

}  // namespace
}  // namespace pkigen::credentials
