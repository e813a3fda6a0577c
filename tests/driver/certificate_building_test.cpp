/*
 * Tests genCertificate, which turns a certificate description into a private key and a signed
 * certificate. A ScopedClock fixes the clock reading, so each validity period can be checked
 * exactly. notBefore is one minute before the reading and notAfter is expiryDays calendar days
 * after it. Both keep their nanoseconds in the structure but are encoded in whole seconds, as
 * UTCTime before 2050 and as GeneralizedTime from 2050 on. Ends outside the years 1950 to 9999 are
 * refused with a UserError, and the key pair operation runs before the single clock read.
 */
#include "driver/certificate_building.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "credentials/failures.h"
#include "credentials/pem.h"
#include "credentials/signing.h"
#include "driver/clock.h"
#include "test_keys.h"
#include "test_support.h"

namespace pkigen::driver {
namespace {

using credentials::Bytes;
using credentials::DateTime;

credentials::DistinguishedName nameOf(const std::string& organization, const std::string& commonName) {
  return {{{credentials::oids::organizationName, organization}, {credentials::oids::commonName, commonName}}};
}

// A leaf description signed by key pair 0, with a basic-constraints extension to see it carried.
configuration::CertDescription leafDescription(std::int64_t expiryDays) {
  // The subject key comes from an operation yielding test pair 1 while pair 0 signs, so the
  // signature checks can tell the two apart.
  return configuration::CertDescription{
      .descConfiguration = {"Org", "leaf", expiryDays},
      .descSerial = 300,
      .descExtensions = {{{2, 5, 29, 19}, true, testing::fromHex("30 00")}},
      .descIssuerDN = nameOf("Org", "ca"),
      .descSubjectDN = nameOf("Org", "leaf"),
      .descKeyPair = testkeys::yielding(1),
      .descSigningKey = testkeys::keyPair(0).privateKey,
      .descOutputDir = "out",
      .descBaseName = "leaf",
      .descChecks = credentials::defaultChecks,
  };
}

ClockReading readingAt(const DateTime& time) {
  // Splits a date into seconds since the epoch and nanoseconds, the two parts of a clock reading.
  return ClockReading{credentials::secondsSinceEpoch(time), time.nanosecond};
}

// The DER of a validity SEQUENCE from the two times' texts: 13 characters make a UTCTime,
// 15 a GeneralizedTime.
Bytes encodedValidity(const std::string& notBefore, const std::string& notAfter) {
  Bytes content;
  for (const std::string& text : {notBefore, notAfter}) {
    // 0x17 is the DER tag of UTCTime, 0x18 that of GeneralizedTime.
    content.push_back(text.size() == 13 ? 0x17 : 0x18);
    // Short-form lengths suffice: two 15-character times make at most 34 content octets, below
    // 128.
    content.push_back(static_cast<std::uint8_t>(text.size()));
    content.insert(content.end(), text.begin(), text.end());
  }
  Bytes out;
  out.push_back(0x30);
  out.push_back(static_cast<std::uint8_t>(content.size()));
  for (std::uint8_t byte : content) out.push_back(byte);
  return out;
}

bool contains(const Bytes& haystack, const Bytes& needle) {
  // Looking for the encoded validity anywhere in tbsDER saves parsing the certificate.
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

credentials::SignedCertificate buildAt(const DateTime& clock, std::int64_t expiryDays) {
  // The clock stays replaced for this scope, which covers the genCertificate call; second is the
  // signed certificate.
  ScopedClock fixed{[clock] { return readingAt(clock); }};
  return genCertificate(leafDescription(expiryDays)).second;
}

struct WorkedExample {
  DateTime clock;
  std::int64_t expiryDays;
  DateTime notBefore;
  DateTime notAfter;
  std::string encodedNotBefore;
  std::string encodedNotAfter;
};

TEST(GenCertificate, WorkedExamplesOfTheValidityPeriod) {
  // First row: 2024-01-31 plus 30 days passes through leap February's 29 days to 03-01, while the
  // 2023 row ends on 03-02, and notBefore is 60 seconds earlier. 9330 days still end in 2049 as a
  // 13-character UTCTime, and 9331 reach 2050 as GeneralizedTime. Negative counts put the end
  // before the start.
  const WorkedExample examples[] = {
      {{2024, 1, 31, 10, 20, 30, 123456789}, 30, {2024, 1, 31, 10, 19, 30, 123456789},
       {2024, 3, 1, 10, 20, 30, 123456789}, "240131101930Z", "240301102030Z"},
      {{2024, 1, 31, 10, 20, 30, 0}, 29, {2024, 1, 31, 10, 19, 30, 0}, {2024, 2, 29, 10, 20, 30, 0},
       "240131101930Z", "240229102030Z"},
      {{2023, 1, 31, 10, 20, 30, 0}, 30, {2023, 1, 31, 10, 19, 30, 0}, {2023, 3, 2, 10, 20, 30, 0},
       "230131101930Z", "230302102030Z"},
      {{2024, 2, 29, 8, 0, 0, 0}, 365, {2024, 2, 29, 7, 59, 0, 0}, {2025, 2, 28, 8, 0, 0, 0}, "240229075900Z",
       "250228080000Z"},
      {{2024, 2, 29, 8, 0, 0, 0}, 366, {2024, 2, 29, 7, 59, 0, 0}, {2025, 3, 1, 8, 0, 0, 0}, "240229075900Z",
       "250301080000Z"},
      {{2024, 12, 31, 23, 59, 59, 0}, 1, {2024, 12, 31, 23, 58, 59, 0}, {2025, 1, 1, 23, 59, 59, 0},
       "241231235859Z", "250101235959Z"},
      {{2024, 3, 1, 0, 0, 59, 0}, 1, {2024, 2, 29, 23, 59, 59, 0}, {2024, 3, 2, 0, 0, 59, 0}, "240229235959Z",
       "240302000059Z"},
      {{2024, 1, 1, 0, 0, 30, 0}, 0, {2023, 12, 31, 23, 59, 30, 0}, {2024, 1, 1, 0, 0, 30, 0}, "231231235930Z",
       "240101000030Z"},
      {{2024, 3, 1, 12, 0, 0, 0}, -1, {2024, 3, 1, 11, 59, 0, 0}, {2024, 2, 29, 12, 0, 0, 0}, "240301115900Z",
       "240229120000Z"},
      {{2024, 3, 1, 12, 0, 0, 0}, -366, {2024, 3, 1, 11, 59, 0, 0}, {2023, 3, 1, 12, 0, 0, 0}, "240301115900Z",
       "230301120000Z"},
      {{2023, 3, 31, 6, 0, 0, 0}, -31, {2023, 3, 31, 5, 59, 0, 0}, {2023, 2, 28, 6, 0, 0, 0}, "230331055900Z",
       "230228060000Z"},
      {{2100, 2, 28, 0, 0, 0, 0}, 1, {2100, 2, 27, 23, 59, 0, 0}, {2100, 3, 1, 0, 0, 0, 0}, "21000227235900Z",
       "21000301000000Z"},
      {{2024, 6, 15, 9, 0, 0, 0}, 3650, {2024, 6, 15, 8, 59, 0, 0}, {2034, 6, 13, 9, 0, 0, 0}, "240615085900Z",
       "340613090000Z"},
      {{2024, 6, 15, 9, 0, 0, 0}, 9330, {2024, 6, 15, 8, 59, 0, 0}, {2049, 12, 31, 9, 0, 0, 0}, "240615085900Z",
       "491231090000Z"},
      {{2024, 6, 15, 9, 0, 0, 0}, 9331, {2024, 6, 15, 8, 59, 0, 0}, {2050, 1, 1, 9, 0, 0, 0}, "240615085900Z",
       "20500101090000Z"},
      {{2024, 6, 15, 9, 0, 0, 0}, 36500, {2024, 6, 15, 8, 59, 0, 0}, {2124, 5, 22, 9, 0, 0, 0}, "240615085900Z",
       "21240522090000Z"},
  };
  for (const WorkedExample& example : examples) {
    // On failure the trace names the row by its notBefore text and day count.
    SCOPED_TRACE(testing::toHex(credentials::bytesOf(example.encodedNotBefore)) + " + " +
                 std::to_string(example.expiryDays));
    const credentials::SignedCertificate certificate = buildAt(example.clock, example.expiryDays);
    EXPECT_EQ(certificate.certificate.certValidity.notBefore, example.notBefore);
    EXPECT_EQ(certificate.certificate.certValidity.notAfter, example.notAfter);
    EXPECT_TRUE(contains(certificate.tbsDER, encodedValidity(example.encodedNotBefore, example.encodedNotAfter)));
  }
}

TEST(GenCertificate, SwitchesToGeneralizedTimeAt2050AndDropsNanoseconds) {
  // The last instant that is a UTCTime, nanoseconds never rounded up into the next second.
  const auto last = buildAt({2049, 12, 31, 23, 59, 59, 999999999}, 0);
  EXPECT_EQ(last.certificate.certValidity.notAfter, (DateTime{2049, 12, 31, 23, 59, 59, 999999999}));
  // The 999999999 nanoseconds are cut off, so the end encodes as 235959 in 2049 and not as the
  // first second of 2050.
  EXPECT_TRUE(contains(last.tbsDER, encodedValidity("491231235859Z", "491231235959Z")));

  const auto first = buildAt({2050, 1, 1, 0, 0, 0, 0}, 0);
  // One validity may mix both encodings: the start in 2049 is a UTCTime and the end in 2050 a
  // GeneralizedTime.
  EXPECT_TRUE(contains(first.tbsDER, encodedValidity("491231235900Z", "20500101000000Z")));

  // A peer reads the same times.
  testing::TempDir dir;
  for (const auto* certificate : {&last, &first}) {
    // The same path is overwritten for each certificate before openssl reads it.
    const std::string path = dir.file("c.crt");
    testing::writeFile(path, credentials::textOf(credentials::encodePEMRaw(*certificate)));
    const auto result = testing::runProcess({"openssl", "x509", "-noout", "-enddate", "-in", path});
    ASSERT_EQ(result.status, 0) << result.err;
    // openssl shows both encodings with four-digit years, one second apart across the switch.
    EXPECT_EQ(result.out, certificate == &last ? "notAfter=Dec 31 23:59:59 2049 GMT\n"
                                               : "notAfter=Jan  1 00:00:00 2050 GMT\n");
  }
}

TEST(GenCertificate, RunsTheKeyPairOperationBeforeReadingTheClockOnce) {
  bool keyPairMade = false;
  // One entry per clock read, recording whether the key pair operation had already run.
  std::vector<bool> readsAfterKeyPair;
  configuration::CertDescription description = leafDescription(30);
  description.descKeyPair = [&keyPairMade] {
    keyPairMade = true;
    return testkeys::keyPair(1);
  };
  ScopedClock clock{[&] {
    readsAfterKeyPair.push_back(keyPairMade);
    return readingAt({2024, 6, 15, 9, 0, 0, 0});
  }};
  genCertificate(description);
  // Exactly one read, and it came after the key pair was made.
  EXPECT_EQ(readsAfterKeyPair, std::vector<bool>{true});
}

TEST(GenCertificate, FillsInTheDescriptionAndSignsWithTheSigningKey) {
  const configuration::CertDescription description = leafDescription(30);
  ScopedClock clock{[] { return readingAt({2024, 6, 15, 9, 0, 0, 0}); }};
  // First is the private key of the new pair, second the signed certificate.
  const auto [privateKey, signedCertificate] = genCertificate(description);
  const credentials::Certificate& certificate = signedCertificate.certificate;

  EXPECT_EQ(certificate.certVersion, 2);
  EXPECT_EQ(certificate.certSerial, 300);
  EXPECT_EQ(certificate.certSignatureAlg, credentials::signAlgRSA256);
  EXPECT_EQ(certificate.certIssuerDN, description.descIssuerDN);
  EXPECT_EQ(certificate.certSubjectDN, description.descSubjectDN);
  EXPECT_EQ(certificate.certExtensions, description.descExtensions);
  // The public key and the returned private key are the two halves of the pair the operation yielded.
  EXPECT_EQ(certificate.certPubKey.n, testkeys::keyPair(1).publicKey.n);
  EXPECT_EQ(certificate.certPubKey.e, testkeys::keyPair(1).publicKey.e);
  EXPECT_EQ(privateKey.d, testkeys::keyPair(1).privateKey.d);
  EXPECT_EQ(privateKey.publicKey.n, testkeys::keyPair(1).publicKey.n);
  EXPECT_TRUE(credentials::verifyRsaSha256(testkeys::keyPair(0).publicKey, signedCertificate.tbsDER,
                                           signedCertificate.signature));
  // The signature fails under the new pair's key, so it was made with descSigningKey.
  EXPECT_FALSE(credentials::verifyRsaSha256(testkeys::keyPair(1).publicKey, signedCertificate.tbsDER,
                                            signedCertificate.signature));
}

TEST(GenCertificate, EncodesEndsFrom1950To9999) {
  const DateTime clock{2024, 6, 15, 9, 0, 0, 0};
  // 2913007 days from 2024-06-15 reach 9999-12-31, written as GeneralizedTime.
  const auto certificate = buildAt(clock, 2913007);
  EXPECT_EQ(certificate.certificate.certValidity.notAfter, (DateTime{9999, 12, 31, 9, 0, 0, 0}));
  EXPECT_TRUE(contains(certificate.tbsDER, encodedValidity("240615085900Z", "99991231090000Z")));

  // The first day whose UTCTime peers read as that day and not as one a century later.
  const auto earliest = buildAt(clock, -27194);
  EXPECT_EQ(earliest.certificate.certValidity.notAfter, (DateTime{1950, 1, 1, 9, 0, 0, 0}));
  // -27194 days lands on 1950-01-01, whose two-digit year 50 is read as 1950.
  EXPECT_TRUE(contains(earliest.tbsDER, encodedValidity("240615085900Z", "500101090000Z")));
}

TEST(GenCertificate, RefusesAnExpiryWhoseEndHasNoEncoding) {
  // 2913008 and -27195 are each one day past the limits; the int64 extremes must get the same
  // message.
  const std::int64_t refused[] = {2913008, -27195, -45457, std::numeric_limits<std::int64_t>::max(),
                                  std::numeric_limits<std::int64_t>::min()};
  for (std::int64_t expiryDays : refused) {
    try {
      buildAt({2024, 6, 15, 9, 0, 0, 0}, expiryDays);
      ADD_FAILURE() << "built a certificate for " << expiryDays;
    } catch (const credentials::UserError& error) {
      // The message ends with the expiryDays value as given.
      EXPECT_EQ(error.message(), "expiryDays puts the end of validity outside the years 1950 to 9999: " +
                                     std::to_string(expiryDays));
    }
  }
}

TEST(GenCertificate, RefusesAClockWhoseStartOfValidityHasNoEncoding) {
  // A minute after the first encodable second, the not-before time is that second itself.
  const auto earliest = buildAt({1950, 1, 1, 0, 1, 0, 0}, 0);
  // Both ends fall on encodable seconds: the first one and a minute later.
  EXPECT_TRUE(contains(earliest.tbsDER, encodedValidity("500101000000Z", "500101000100Z")));
  try {
    // One second earlier, the start would fall in 1949, so the build must throw.
    buildAt({1950, 1, 1, 0, 0, 59, 0}, 0);
    ADD_FAILURE() << "built a certificate valid from 1949";
  } catch (const credentials::UserError& error) {
    // The message gives the clock reading and the refused start as UTC times.
    EXPECT_EQ(error.message(),
              "the clock reads 1950-01-01T00:00:59Z: a certificate made now would be valid from "
              "1949-12-31T23:59:59Z, outside the years 1950 to 9999");
  }
}

TEST(CurrentDateTime, BreaksDownTheReadingKeepingItsNanoseconds) {
  // Second 0 is the epoch; 1709251199 is the last second of 2024-02-29, and the 5 nanoseconds pass
  // through unchanged.
  EXPECT_EQ(currentDateTime({0, 0}), (DateTime{1970, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(currentDateTime({1709251199, 5}), (DateTime{2024, 2, 29, 23, 59, 59, 5}));
}

}  // namespace
}  // namespace pkigen::driver
