/*
 * Each test builds a small PKI from a TLS configuration through Pki, turns its leaf descriptions
 * into signed certificates on demand, and compares the failure reasons from
 * validateLeafCertificate with an expected list. The checks are either those that
 * fromConfiguration put into each leaf description or a hand-edited copy of a library default. The
 * trust store holds only the CA, keyed by its subject name, and the host name comes from the
 * server's configuration. Tests that depend on time install a ScopedClock around building or
 * validating, and the last test checks the same certificates with the openssl command.
 */
#include "driver/leaf_validation.h"

#include <gtest/gtest.h>

#include "configuration/descriptions.h"
#include "configuration/tls_configuration.h"
#include "credentials/pem.h"
#include "driver/certificate_building.h"
#include "driver/clock.h"
#include "driver/run.h"
#include "test_keys.h"
#include "test_support.h"

namespace pkigen::driver {
namespace {

using credentials::DateTime;
using credentials::FailedReason;
using credentials::SignedCertificate;
using Kind = FailedReason::Kind;
using Reasons = std::vector<FailedReason>;

const FailedReason expired{Kind::Expired, {}};
const FailedReason inFuture{Kind::InFuture, {}};
// Unlike the other reasons, an invalid signature also carries a SignatureFailure detail, so
// expected lists must include it to compare equal.
const FailedReason badSignature{Kind::InvalidSignature, {}, credentials::SignatureFailure::SignatureInvalid};
FailedReason nameMismatch(const std::string& host) { return {Kind::NameMismatch, host}; }

// 2024-06-15 09:00:00 UTC
constexpr std::int64_t buildSecond = 1718442000;

// leafExpiryDays applies to the server and to both clients, so a negative value makes every leaf
// expired while the CA keeps its 3650 days.
configuration::TLSConfiguration configurationWith(std::vector<std::string> altDNS, std::string serverName = "server",
                                                  std::int64_t leafExpiryDays = 365) {
  return configuration::TLSConfiguration{
      .tlsCa = {"Example", "Example CA", 3650},
      .tlsServer = {{"Example", std::move(serverName), leafExpiryDays}, std::move(altDNS)},
      .tlsClients = {{"Example", "alice", leafExpiryDays}, {"Example", "bob", leafExpiryDays}},
  };
}

// A PKI as a run makes it: descriptions from the configuration, the CA certificate, its store,
// and the service identification; the leaves are built on demand. Keys are the shared test pairs.
struct Pki {
  // The initializers run in field declaration order (descriptions, ca, store, service): the CA is
  // built from descriptions and the store from the CA, so reordering the fields would read members
  // that are not yet built.
  explicit Pki(const configuration::TLSConfiguration& configuration)
      : descriptions(configuration::fromConfiguration(configuration, {"server-dir", "clients-dir", std::nullopt},
                                                      testkeys::yielding(1), testkeys::keyPair(0))),
        ca(genCertificate(descriptions.ca).second),
        store(caCertificateStore(ca)),
        service{validationHostName(configuration.tlsServer), emptyServiceSuffix} {}

  // Leaf 0 is the server, then the clients.
  SignedCertificate build(std::size_t leaf) const { return genCertificate(descriptions.leaves.at(leaf)).second; }

  // Uses the checks that the leaf's own description carries, so the server and the clients are
  // validated under different rules, for example only the server is held to a host name.
  Reasons validate(std::size_t leaf, const SignedCertificate& certificate) const {
    return validateLeafCertificate({certificate}, descriptions.leaves.at(leaf).descChecks, store, service);
  }
  Reasons validate(const SignedCertificate& certificate, const credentials::ValidationChecks& checks) const {
    return validateLeafCertificate({certificate}, checks, store, service);
  }

  configuration::CertDescriptions descriptions;
  SignedCertificate ca;
  CertificateStore store;
  ServiceID service;
};

ClockReading at(std::int64_t second, std::int64_t nanosecond = 0) { return {second, nanosecond}; }

TEST(LeafValidation, ServerAndClientsOfAFreshPkiPass) {
  const Pki pki(configurationWith({"localhost", "10.0.0.1", "www.example.com"}));
  for (std::size_t leaf = 0; leaf < 3; ++leaf) EXPECT_EQ(pki.validate(leaf, pki.build(leaf)), Reasons{}) << leaf;
}

// The host name is the first alternative DNS entry as written, and the service suffix stays empty.
TEST(LeafValidation, TheCaStoreHoldsTheCaUnderItsSubjectName) {
  const Pki pki(configurationWith({"localhost"}));
  ASSERT_EQ(pki.store.size(), 1u);
  EXPECT_EQ(pki.store.begin()->first, pki.ca.certificate.certSubjectDN);
  EXPECT_EQ(pki.store.begin()->second.signedDER, pki.ca.signedDER);
  EXPECT_EQ(pki.service.hostName, "localhost");
  EXPECT_TRUE(pki.service.serviceSuffix.empty());
}

TEST(LeafValidation, ChecksTheServerNameAgainstTheFirstAltDnsEntry) {
  struct Case {
    std::vector<std::string> altDNS;
    std::string commonName;
    bool passes;
  };
  const Case cases[] = {
      {{"LocalHost", "other.example"}, "server", true},
      // An address first, names after it: the address text is the host name, and address
      // entries are never compared.
      {{"10.0.0.1", "localhost", "www.example.com"}, "server", false},
      // Only addresses: the common name is the one candidate.
      {{"10.0.0.1", "::1"}, "10.0.0.1", true},
      {{"10.0.0.1", "::1"}, "server", false},
      {{"*.example.com", "localhost"}, "server", true},
      {{".example.com", "localhost"}, "server", false},
      {{"example..com"}, "server", false},
      {{"example.com."}, "server", false},
  };
  for (const Case& c : cases) {
    const Pki pki(configurationWith(c.altDNS, c.commonName));
    const Reasons expected = c.passes ? Reasons{} : Reasons{nameMismatch(c.altDNS.front())};
    EXPECT_EQ(pki.validate(0, pki.build(0)), expected) << c.altDNS.front();
    // Clients are never held to a host name.
    EXPECT_EQ(pki.validate(1, pki.build(1)), Reasons{}) << c.altDNS.front();
  }
}

// Without collectAllFailures only the first failure is reported, and the name check comes before
// the validity check, so the mismatched server never reports expired.
TEST(LeafValidation, NegativeExpiryIsExpiredUnlessTheNameFailsFirst) {
  {
    const Pki pki(configurationWith({"localhost"}, "server", -1));
    EXPECT_EQ(pki.validate(0, pki.build(0)), Reasons{expired});
    EXPECT_EQ(pki.validate(1, pki.build(1)), Reasons{expired});
  }
  const Pki mismatched(configurationWith({"10.0.0.1", "localhost"}, "server", -1));
  EXPECT_EQ(mismatched.validate(0, mismatched.build(0)), Reasons{nameMismatch("10.0.0.1")});
}

TEST(LeafValidation, BothBoundsOfTheValidityPeriodBelongToIt) {
  const Pki pki(configurationWith({"localhost"}, "server", 0));
  SignedCertificate certificate;
  {
    ScopedClock clock{[] { return at(buildSecond, 500'000'000); }};
    certificate = pki.build(1);
  }
  struct Case {
    std::int64_t second;
    Reasons expected;
  };
  // Leaf 1 was built at buildSecond + 0.5 s with 0 days of validity, so not-after is buildSecond.5
  // and not-before is (buildSecond - 60).5. The clock's 999999999 ns are dropped, so buildSecond
  // is not after buildSecond.5 and passes, and buildSecond - 60 lies before (buildSecond - 60).5
  // and is in the future.
  const Case cases[] = {
      // The validation reads whole seconds: in the not-after second itself, it lies before
      // the not-after time's nanoseconds.
      {buildSecond, {}},
      {buildSecond + 1, {expired}},
      // The not-before time is 60 seconds before the reading, nanoseconds kept: a clock set
      // back 60 seconds reads a time just before it.
      {buildSecond - 59, {}},
      {buildSecond - 60, {inFuture}},
  };
  for (const Case& c : cases) {
    ScopedClock clock{[&c] { return at(c.second, 999'999'999); }};
    EXPECT_EQ(pki.validate(1, certificate), c.expected) << c.second - buildSecond;
  }
}

TEST(LeafValidation, AGivenValidationTimeIsUsedToTheNanosecond) {
  const Pki pki(configurationWith({"localhost"}, "server", 0));
  SignedCertificate certificate;
  {
    ScopedClock clock{[] { return at(buildSecond, 500'000'000); }};
    certificate = pki.build(1);
  }
  // A clock at second 0 would make the certificate not yet valid, so each pass below shows that
  // checks.validationTime is used in place of the clock.
  ScopedClock unused{[] { return at(0); }};
  credentials::ValidationChecks checks = credentials::clientValidationChecks;
  const DateTime notAfter = credentials::utcDateTime(buildSecond, 500'000'000);
  checks.validationTime = notAfter;
  EXPECT_EQ(pki.validate(certificate, checks), Reasons{});
  // One nanosecond past not-after (buildSecond.5) is enough to fail, because a given time keeps
  // its nanoseconds.
  checks.validationTime->nanosecond += 1;
  EXPECT_EQ(pki.validate(certificate, checks), Reasons{expired});
  checks.validationTime = credentials::utcDateTime(buildSecond - 60, 500'000'000);
  EXPECT_EQ(pki.validate(certificate, checks), Reasons{});
  checks.validationTime->nanosecond -= 1;
  EXPECT_EQ(pki.validate(certificate, checks), Reasons{inFuture});
}

TEST(LeafValidation, OneFlippedSignatureByteIsAnInvalidSignature) {
  const Pki pki(configurationWith({"localhost"}));
  for (std::size_t leaf : {0, 1}) {
    SignedCertificate certificate = pki.build(leaf);
    certificate.signature[100] ^= 0x01;
    EXPECT_EQ(pki.validate(leaf, certificate), Reasons{badSignature});
  }
}

// The forged leaf keeps the CA as its issuer name, so the store lookup succeeds and only the
// signature made with key pair 2 fails.
TEST(LeafValidation, ASignatureByAnotherKeyUnderTheCaNameIsInvalid) {
  const Pki pki(configurationWith({"localhost"}));
  configuration::CertDescription forged = pki.descriptions.leaves.at(1);
  forged.descSigningKey = testkeys::keyPair(2).privateKey;
  EXPECT_EQ(pki.validate(1, genCertificate(forged).second), Reasons{badSignature});
}

TEST(LeafValidation, EachSwitchOfTheChecksIsHonoured) {
  const Pki pki(configurationWith({"10.0.0.1", "localhost"}, "server", -1));
  const SignedCertificate server = pki.build(0);
  SignedCertificate tampered = server;
  tampered.signature[0] ^= 0x80;
  tampered.certificate.certVersion = 0;  // in memory only; the signed bytes still say version 3

  credentials::ValidationChecks checks = credentials::defaultChecks;
  // The server config puts an address first and has negative expiry, so tampered fails the name,
  // version, validity and signature checks. defaultChecks reports only the name mismatch and
  // LeafNotV3, and collecting all failures adds expired and then badSignature, in that order.
  EXPECT_EQ(pki.validate(tampered, checks), (Reasons{nameMismatch("10.0.0.1"), {Kind::LeafNotV3, {}}}));

  checks.collectAllFailures = true;
  EXPECT_EQ(pki.validate(tampered, checks),
            (Reasons{nameMismatch("10.0.0.1"), {Kind::LeafNotV3, {}}, expired, badSignature}));

  checks.checkHostName = false;
  checks.checkLeafVersion3 = false;
  checks.checkValidityPeriod = false;
  // With the name, version and validity switches off, the signature check still runs, so only the
  // flipped signature byte separates tampered from server.
  EXPECT_EQ(pki.validate(tampered, checks), Reasons{badSignature});
  EXPECT_EQ(pki.validate(server, checks), Reasons{});

  // The server may be used for digitalSignature and serverAuth only.
  checks.requiredLeafKeyUsages = {credentials::KeyUsageFlag::digitalSignature,
                                  credentials::KeyUsageFlag::keyEncipherment};
  checks.requiredLeafKeyPurposes = {credentials::KeyPurpose::serverAuth};
  EXPECT_EQ(pki.validate(server, checks), Reasons{});
  // Adding one usage and one purpose that the server lacks gives one reason for each list, and
  // both appear because collectAllFailures is still on.
  checks.requiredLeafKeyUsages.push_back(credentials::KeyUsageFlag::keyCertSign);
  checks.requiredLeafKeyPurposes.push_back(credentials::KeyPurpose::clientAuth);
  EXPECT_EQ(pki.validate(server, checks),
            (Reasons{{Kind::LeafKeyUsageNotAllowed, {}}, {Kind::LeafKeyPurposeNotAllowed, {}}}));
}

TEST(LeafValidation, IssuersAreLookedUpInTheTrustStoreOnly) {
  const Pki pki(configurationWith({"localhost"}));
  const credentials::ValidationChecks& checks = credentials::clientValidationChecks;
  EXPECT_EQ(validateLeafCertificate({}, checks, pki.store, pki.service), (Reasons{{Kind::EmptyChain, {}}}));
  // Even a chain that includes the CA gives UnknownCA with an empty store, so issuers are looked
  // up only in the store.
  EXPECT_EQ(validateLeafCertificate({pki.build(1)}, checks, {}, pki.service), (Reasons{{Kind::UnknownCA, {}}}));
  EXPECT_EQ(validateLeafCertificate({pki.build(1), pki.ca}, checks, {}, pki.service),
            (Reasons{{Kind::UnknownCA, {}}}));

  // The CA itself, without a store to find it in, is self-signed; its own signature holds.
  EXPECT_EQ(validateLeafCertificate({pki.ca}, checks, {}, pki.service), (Reasons{{Kind::SelfSigned, {}}}));
  // The self-signed CA's signature is checked against its own key: intact it adds nothing beyond
  // SelfSigned, and with one flipped bit it adds badSignature.
  credentials::ValidationChecks all = checks;
  all.collectAllFailures = true;
  SignedCertificate tamperedCa = pki.ca;
  tamperedCa.signature[5] ^= 0x04;
  EXPECT_EQ(validateLeafCertificate({tamperedCa}, all, {}, pki.service),
            (Reasons{{Kind::SelfSigned, {}}, badSignature}));
}

TEST(LeafValidation, OpensslAgreesThatTheLeavesVerifyAgainstTheCa) {
  const Pki pki(configurationWith({"localhost", "10.0.0.1"}));
  testing::TempDir dir;
  testing::writeFile(dir.file("ca.crt"), credentials::textOf(credentials::encodePEMRaw(pki.ca)));
  for (std::size_t leaf : {0, 1}) {
    // Each pass overwrites the same leaf.crt, and openssl verify prints the path followed by ":
    // OK" when the chain is accepted.
    const std::string path = dir.file("leaf.crt");
    testing::writeFile(path, credentials::textOf(credentials::encodePEMRaw(pki.build(leaf))));
    const auto result = testing::runProcess({"openssl", "verify", "-CAfile", dir.file("ca.crt"), path});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, path + ": OK\n");
  }
}

}  // namespace
}  // namespace pkigen::driver
