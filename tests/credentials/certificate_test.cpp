#include "credentials/certificate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"

namespace pkigen::credentials {
namespace {

using testing::fromHex;
using testing::toHex;

DistinguishedName name(const std::string& organization, const std::string& commonName) {
  return {{{oids::organizationName, organization}, {oids::commonName, commonName}}};
}

// A modulus of exactly 2048 bits, top bit set; the encoding does not care that it is no key.
mpz_class fake2048BitModulus() { return (mpz_class(1) << 2047) + 0xC5; }

const ExtensionRaw basicConstraintsCA{{2, 5, 29, 19}, true, fromHex("30 06 01 01 FF 02 01 00")};
const ExtensionRaw keyUsageLeaf{{2, 5, 29, 15}, false, fromHex("03 02 05 A0")};

Certificate smallCertificate() {
  return Certificate{
      2,
      mpz_class(128),
      signAlgRSA256,
      name("abc", "xyz"),
      {{2024, 6, 15, 8, 59, 0, 123456789}, {2050, 1, 1, 9, 0, 0, 0}},
      name("abc", "srv"),
      PublicKey{1, mpz_class(0xC5), mpz_class(65537)},
      {basicConstraintsCA, keyUsageLeaf},
  };
}

bool contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(CertificateName, OrganizationThenCommonNameEachInItsOwnSet) {
  EXPECT_EQ(encodeDERName(name("abc", "xyz")),
            fromHex("30 1C"                                        // Name
                    " 31 0C 30 0A 06 03 55 04 0A 0C 03 61 62 63"   // SET { SEQ { O, \"abc\" } }
                    " 31 0C 30 0A 06 03 55 04 03 0C 03 78 79 7A")); // SET { SEQ { CN, \"xyz\" } }
}

TEST(CertificateName, NonAsciiEmptyAndLongValues) {
  // U+00E9 is C3 A9 in UTF-8; an empty value is an empty UTF8String.
  EXPECT_EQ(encodeDERName(name("\xC3\xA9", "")),
            fromHex("30 18"
                    " 31 0B 30 09 06 03 55 04 0A 0C 02 C3 A9"  // O = U+00E9
                    " 31 09 30 07 06 03 55 04 03 0C 00"));     // CN = ""

  // 200 octets: the UTF8String, its SEQUENCE and SET, and the Name all switch to long lengths.
  Bytes encoded = encodeDERName(name(std::string(200, 'a'), "x"));
  EXPECT_EQ(toHex(Bytes(encoded.begin(), encoded.begin() + 17)),
            "30 81 E2 31 81 D3 30 81 D0 06 03 55 04 0A 0C 81 C8");
  EXPECT_EQ(encoded.size(), 3u + 0xE2);
}

TEST(CertificateAlgorithmIdentifier, Sha256WithRsaAndNullParameters) {
  EXPECT_EQ(toHex(encodeDERAlgorithmIdentifier(signAlgRSA256)), "30 0D 06 09 2A 86 48 86 F7 0D 01 01 0B 05 00");
}

TEST(CertificateSubjectPublicKeyInfo, Is294OctetsForA2048BitKey) {
  mpz_class n = fake2048BitModulus();
  Bytes modulus(256);
  mpz_export(modulus.data(), nullptr, 1, 1, 1, 0, n.get_mpz_t());

  Bytes expected = fromHex(
      "30 82 01 22"                                    // SubjectPublicKeyInfo
      " 30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00"  //   rsaEncryption, NULL
      " 03 82 01 0F 00"                                //   BIT STRING, no unused bits
      " 30 82 01 0A"                                   //     RSAPublicKey
      " 02 82 01 01 00");                              //       INTEGER n, leading 00
  expected.insert(expected.end(), modulus.begin(), modulus.end());
  Bytes exponent = fromHex("02 03 01 00 01");          //       INTEGER e
  expected.insert(expected.end(), exponent.begin(), exponent.end());

  Bytes encoded = encodeDERSubjectPublicKeyInfo(PublicKey{256, n, mpz_class(65537)});
  EXPECT_EQ(encoded.size(), 294u);
  EXPECT_EQ(encoded, expected);
}

TEST(CertificateExtension, CriticalFlagOnlyWhenTrue) {
  EXPECT_EQ(toHex(encodeDERExtension(basicConstraintsCA)),
            "30 12 06 03 55 1D 13 01 01 FF 04 08 30 06 01 01 FF 02 01 00");
  EXPECT_EQ(toHex(encodeDERExtension(keyUsageLeaf)), "30 0B 06 03 55 1D 0F 04 04 03 02 05 A0");
}

TEST(CertificateToBeSigned, WholeLayout) {
  EXPECT_EQ(encodeDERCertificate(smallCertificate()),
            fromHex("30 81 BA"
                    " A0 03 02 01 02"                                 // [0] version 2 (v3)
                    " 02 02 00 80"                                    // serial 128
                    " 30 0D 06 09 2A 86 48 86 F7 0D 01 01 0B 05 00"   // sha256WithRSAEncryption
                    " 30 1C 31 0C 30 0A 06 03 55 04 0A 0C 03 61 62 63"
                    "       31 0C 30 0A 06 03 55 04 03 0C 03 78 79 7A" // issuer O=abc CN=xyz
                    " 30 20"                                          // validity
                    "   17 0D 32 34 30 36 31 35 30 38 35 39 30 30 5A" //   240615085900Z
                    "   18 0F 32 30 35 30 30 31 30 31 30 39 30 30 30 30 5A"  // 20500101090000Z
                    " 30 1C 31 0C 30 0A 06 03 55 04 0A 0C 03 61 62 63"
                    "       31 0C 30 0A 06 03 55 04 03 0C 03 73 72 76" // subject O=abc CN=srv
                    " 30 1D 30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00"
                    "       03 0C 00 30 09 02 02 00 C5 02 03 01 00 01" // key n=C5 e=65537
                    " A3 23 30 21"                                    // [3] extensions
                    "   30 12 06 03 55 1D 13 01 01 FF 04 08 30 06 01 01 FF 02 01 00"
                    "   30 0B 06 03 55 1D 0F 04 04 03 02 05 A0"));
}

TEST(CertificateToBeSigned, ExtensionsArePresentEvenWhenEmpty) {
  Certificate certificate = smallCertificate();
  certificate.certExtensions.clear();
  Bytes encoded = encodeDERCertificate(certificate);
  EXPECT_EQ(toHex(Bytes(encoded.end() - 4, encoded.end())), "A3 02 30 00");
}

TEST(CertificateToBeSigned, SerialNumbers) {
  struct Case { long serial; const char* hex; };
  for (const Case& c : {Case{1, "02 01 01"}, Case{127, "02 01 7F"}, Case{128, "02 02 00 80"},
                        Case{255, "02 02 00 FF"}, Case{256, "02 02 01 00"}}) {
    Certificate certificate = smallCertificate();
    certificate.certSerial = c.serial;
    Bytes encoded = encodeDERCertificate(certificate);
    Bytes serial = fromHex(c.hex);
    // 30 81 LL, then the version's five octets, then the serial.
    EXPECT_EQ(toHex(Bytes(encoded.begin() + 8, encoded.begin() + 8 + static_cast<long>(serial.size()))), c.hex)
        << c.serial;
  }
}

TEST(CertificateToBeSigned, ValidityTimes) {
  struct Case { DateTime time; const char* hex; };
  const Case cases[] = {
      // 2024-06-15 08:59:00 UTC: UTCTime 240615085900Z
      {{2024, 6, 15, 8, 59, 0, 0}, "17 0D 32 34 30 36 31 35 30 38 35 39 30 30 5A"},
      // last UTCTime second; the nanoseconds are dropped, never rounded up into 2050
      {{2049, 12, 31, 23, 59, 59, 999999999}, "17 0D 34 39 31 32 33 31 32 33 35 39 35 39 5A"},
      // first GeneralizedTime second: 20500101000000Z
      {{2050, 1, 1, 0, 0, 0, 500000000}, "18 0F 32 30 35 30 30 31 30 31 30 30 30 30 30 30 5A"},
      // 2050-01-01 09:00:00 UTC
      {{2050, 1, 1, 9, 0, 0, 0}, "18 0F 32 30 35 30 30 31 30 31 30 39 30 30 30 30 5A"},
      // a not-after before 1950 is still a UTCTime with two year digits: 1949-03-04 05:06:07
      {{1949, 3, 4, 5, 6, 7, 0}, "17 0D 34 39 30 33 30 34 30 35 30 36 30 37 5A"},
  };
  for (const Case& c : cases) {
    Certificate certificate = smallCertificate();
    certificate.certValidity = {c.time, c.time};
    Bytes time = fromHex(c.hex);
    Bytes validity = der::seq({time, time});
    EXPECT_TRUE(contains(encodeDERCertificate(certificate), validity)) << c.hex;
  }
}

TEST(CertificateToBeSigned, SameCertificateSameBytes) {
  EXPECT_EQ(encodeDERCertificate(smallCertificate()), encodeDERCertificate(smallCertificate()));
}

TEST(SignedCertificate, OuterLayoutAroundTheToBeSignedBytes) {
  Certificate certificate = smallCertificate();
  certificate.certPubKey = PublicKey{256, fake2048BitModulus(), mpz_class(65537)};
  Bytes tbs = encodeDERCertificate(certificate);
  Bytes signature(256);
  for (std::size_t i = 0; i < signature.size(); ++i) signature[i] = static_cast<std::uint8_t>(i);

  Bytes expected = fromHex("30 82");
  std::size_t contentLength = tbs.size() + 15 + 5 + 256;
  expected.push_back(static_cast<std::uint8_t>(contentLength >> 8));
  expected.push_back(static_cast<std::uint8_t>(contentLength & 0xFF));
  expected.insert(expected.end(), tbs.begin(), tbs.end());
  for (const char* hex : {"30 0D 06 09 2A 86 48 86 F7 0D 01 01 0B 05 00", "03 82 01 01 00"}) {
    Bytes part = fromHex(hex);
    expected.insert(expected.end(), part.begin(), part.end());
  }
  expected.insert(expected.end(), signature.begin(), signature.end());

  Bytes signedDER = encodeDERSignedCertificate(tbs, signAlgRSA256, signature);
  EXPECT_EQ(signedDER, expected);
  // A certificate of this system starts with a two-octet outer and to-be-signed length,
  // the version, the serial and the inner algorithm, which the outer one repeats.
  EXPECT_EQ(toHex(Bytes(signedDER.begin(), signedDER.begin() + 2)), "30 82");
  EXPECT_EQ(toHex(Bytes(signedDER.begin() + 4, signedDER.begin() + 6)), "30 82");
  EXPECT_EQ(toHex(Bytes(signedDER.begin() + 8, signedDER.begin() + 32)),
            "A0 03 02 01 02 02 02 00 80 30 0D 06 09 2A 86 48 86 F7 0D 01 01 0B 05 00");
}

TEST(SignedCertificate, OpensslReadsTheDerBackUnchanged) {
  Certificate certificate = smallCertificate();
  certificate.certPubKey = PublicKey{256, fake2048BitModulus(), mpz_class(65537)};
  Bytes signedDER = encodeDERSignedCertificate(encodeDERCertificate(certificate), signAlgRSA256, Bytes(256, 0x5A));

  testing::TempDir dir;
  testing::writeFile(dir.file("cert.der"), textOf(signedDER));

  auto parsed = testing::runProcess({"openssl", "asn1parse", "-inform", "DER", "-in", dir.file("cert.der")});
  ASSERT_EQ(parsed.status, 0) << parsed.err;
  EXPECT_NE(parsed.out.find(":sha256WithRSAEncryption"), std::string::npos) << parsed.out;
  EXPECT_NE(parsed.out.find(":rsaEncryption"), std::string::npos);
  EXPECT_NE(parsed.out.find("UTCTIME           :240615085900Z"), std::string::npos) << parsed.out;
  EXPECT_NE(parsed.out.find("GENERALIZEDTIME   :20500101090000Z"), std::string::npos);
  EXPECT_NE(parsed.out.find(":X509v3 Basic Constraints"), std::string::npos);

  auto reencoded = testing::runProcess({"openssl", "x509", "-inform", "DER", "-in", dir.file("cert.der"), "-outform",
                                        "DER", "-out", dir.file("again.der")});
  ASSERT_EQ(reencoded.status, 0) << reencoded.err;
  EXPECT_EQ(testing::readFile(dir.file("again.der")), textOf(signedDER));
}

}  // namespace
}  // namespace pkigen::credentials
