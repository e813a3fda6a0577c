#include "credentials/signing.h"

#include <array>
#include <cstring>

#include <nettle/rsa.h>
#include <nettle/sha2.h>

#include "credentials/failures.h"
#include "credentials/random_source.h"

namespace pkigen::credentials {

namespace {

// The DER DigestInfo of a SHA-256 digest is 19 octets of prefix and the 32-octet digest;
// PKCS#1 v1.5 needs at least 11 more octets of padding around it.
constexpr std::int64_t digestInfoLength = 19 + SHA256_DIGEST_SIZE;
constexpr std::int64_t minimumPaddingLength = 11;

using Digest = std::array<std::uint8_t, SHA256_DIGEST_SIZE>;

Digest sha256(const std::uint8_t* data, std::size_t length) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, length, data);
  Digest digest;
  sha256_digest(&context, digest.size(), digest.data());
  return digest;
}

class NettlePublicKey {
 public:
  explicit NettlePublicKey(const PublicKey& key) {
    rsa_public_key_init(&key_);
    mpz_set(key_.n, key.n.get_mpz_t());
    mpz_set(key_.e, key.e.get_mpz_t());
    prepared_ = rsa_public_key_prepare(&key_) != 0;
  }
  ~NettlePublicKey() { rsa_public_key_clear(&key_); }
  NettlePublicKey(const NettlePublicKey&) = delete;
  NettlePublicKey& operator=(const NettlePublicKey&) = delete;

  bool prepared() const { return prepared_; }
  const rsa_public_key* get() const { return &key_; }

 private:
  rsa_public_key key_;
  bool prepared_;
};

class NettlePrivateKey {
 public:
  explicit NettlePrivateKey(const PrivateKey& key) {
    rsa_private_key_init(&key_);
    mpz_set(key_.d, key.d.get_mpz_t());
    mpz_set(key_.p, key.p.get_mpz_t());
    mpz_set(key_.q, key.q.get_mpz_t());
    mpz_set(key_.a, key.dP.get_mpz_t());
    mpz_set(key_.b, key.dQ.get_mpz_t());
    mpz_set(key_.c, key.qInv.get_mpz_t());
    prepared_ = rsa_private_key_prepare(&key_) != 0;
  }
  ~NettlePrivateKey() { rsa_private_key_clear(&key_); }
  NettlePrivateKey(const NettlePrivateKey&) = delete;
  NettlePrivateKey& operator=(const NettlePrivateKey&) = delete;

  bool prepared() const { return prepared_; }
  const rsa_private_key* get() const { return &key_; }

 private:
  rsa_private_key key_;
  bool prepared_;
};

// The randomness Nettle's blinding asks for through a callback that cannot fail. It is drawn
// from randomBytes before Nettle runs, so an entropy failure is raised here, as ours. Should
// Nettle want more (it redraws only when a blinding value is not invertible), a SHA-256
// counter stream over everything drawn extends it: never constant bytes, on which the
// blinding loop would never end.
class BlindingRandomness {
 public:
  explicit BlindingRandomness(std::size_t size) : drawn_(randomBytes(size)), seed_(sha256(drawn_.data(), drawn_.size())) {}

  static void fill(void* context, std::size_t length, std::uint8_t* out) noexcept {
    static_cast<BlindingRandomness*>(context)->take(length, out);
  }

 private:
  void take(std::size_t length, std::uint8_t* out) noexcept {
    while (length > 0) {
      if (used_ == drawn_.size()) extend();
      std::size_t chunk = std::min(length, drawn_.size() - used_);
      std::memcpy(out, drawn_.data() + used_, chunk);
      used_ += chunk;
      out += chunk;
      length -= chunk;
    }
  }

  // Overwrites the spent bytes with the next block: SHA-256(seed || counter).
  void extend() noexcept {
    std::array<std::uint8_t, sizeof seed_ + 8> input;
    std::memcpy(input.data(), seed_.data(), seed_.size());
    for (std::size_t i = 0; i < 8; ++i) input[seed_.size() + i] = static_cast<std::uint8_t>(counter_ >> (56 - 8 * i));
    ++counter_;
    Digest block = sha256(input.data(), input.size());
    used_ = drawn_.size() - block.size();
    std::memcpy(drawn_.data() + used_, block.data(), block.size());
  }

  Bytes drawn_;
  std::size_t used_ = 0;
  Digest seed_;
  std::uint64_t counter_ = 0;
};

// One blinding value is a number below n; room for a few of them before the stream is needed.
constexpr std::int64_t blindingDrawsUpFront = 4;

Bytes bigEndianOfSize(mpz_srcptr value, std::size_t size) {
  Bytes out(size, 0x00);
  std::size_t length = mpz_sizeinbase(value, 256);
  if (mpz_sgn(value) == 0) return out;
  mpz_export(out.data() + (size - length), nullptr, 1, 1, 1, 0, value);
  return out;
}

}  // namespace

std::string rsaErrorName(RSAError error) {
  switch (error) {
    case RSAError::MessageSizeIncorrect:
      return "MessageSizeIncorrect";
    case RSAError::MessageTooLong:
      return "MessageTooLong";
    case RSAError::MessageNotRecognized:
      return "MessageNotRecognized";
    case RSAError::SignatureTooLong:
      return "SignatureTooLong";
    case RSAError::InvalidParameters:
      return "InvalidParameters";
  }
  return "InvalidParameters";
}

std::pair<Bytes, SignatureAlgorithm> rsaSha256Signer(const PrivateKey& key, const Bytes& tbsDER) {
  const std::int64_t size = key.publicKey.size;
  if (size < digestInfoLength + minimumPaddingLength) throw UserError(rsaErrorName(RSAError::SignatureTooLong));

  // The size field is what the signature is written to; a modulus of another length, or
  // numbers Nettle cannot take as a key, are not a key this system made.
  NettlePublicKey publicKey(key.publicKey);
  NettlePrivateKey privateKey(key);
  if (!publicKey.prepared() || !privateKey.prepared() || publicKey.get()->size != static_cast<std::size_t>(size)) {
    throw UserError(rsaErrorName(RSAError::InvalidParameters));
  }

  BlindingRandomness randomness(static_cast<std::size_t>(blindingDrawsUpFront * size));
  Digest digest = sha256(tbsDER.data(), tbsDER.size());
  mpz_class signature;
  // Nettle blinds the private-key operation, uses the CRT values and checks the result
  // against the public key before handing it out.
  if (rsa_sha256_sign_digest_tr(publicKey.get(), privateKey.get(), &randomness, &BlindingRandomness::fill, digest.data(),
                                signature.get_mpz_t()) == 0) {
    throw UserError(rsaErrorName(RSAError::InvalidParameters));
  }
  return {bigEndianOfSize(signature.get_mpz_t(), static_cast<std::size_t>(size)), signAlgRSA256};
}

SignedCertificate signCertificate(const PrivateKey& key, const Certificate& certificate) {
  Bytes tbsDER = encodeDERCertificate(certificate);
  auto [signature, algorithm] = rsaSha256Signer(key, tbsDER);
  Bytes signedDER = encodeDERSignedCertificate(tbsDER, algorithm, signature);
  return SignedCertificate{certificate, algorithm, std::move(signature), std::move(tbsDER), std::move(signedDER)};
}

bool verifyRsaSha256(const PublicKey& key, const Bytes& data, const Bytes& signature) {
  NettlePublicKey publicKey(key);
  // RSASSA-PKCS1-v1_5 takes a signature of exactly the modulus length, leading zeros included.
  if (!publicKey.prepared() || signature.size() != publicKey.get()->size) return false;
  mpz_class value;
  mpz_import(value.get_mpz_t(), signature.size(), 1, 1, 1, 0, signature.data());
  Digest digest = sha256(data.data(), data.size());
  return rsa_sha256_verify_digest(publicKey.get(), digest.data(), value.get_mpz_t()) != 0;
}

}  // namespace pkigen::credentials
