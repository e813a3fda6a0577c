/*
 * Checks the X.509 extensions built for the CA, the server and the clients down to their DER
 * bytes, and the name-based key identifier that links a leaf to its CA. caExtensions,
 * serverExtensions and clientExtensions assemble fixed lists from builders for key usage, extended
 * key usage, basic constraints and identifiers, with the server's alternative names placed first.
 * nameKeyIdentifier hashes the canonical name encoding produced by keyIdentifierInput. Several
 * tests run the openssl command to check that hash independently and to read back a certificate
 * carrying the extensions.
 */
#include "configuration/extensions.h"

#include <gtest/gtest.h>

#include "configuration/alt_names.h"
#include "credentials/der.h"
#include "test_support.h"

namespace pkigen::configuration {
namespace {

using credentials::Bytes;
using credentials::DistinguishedName;
using credentials::ExtensionRaw;
using credentials::KeyPurpose;
using credentials::KeyUsageFlag;
using testing::fromHex;
using testing::toHex;

DistinguishedName nameOf(const std::string& organization, const std::string& commonName) {
  return {{{credentials::oids::organizationName, organization}, {credentials::oids::commonName, commonName}}};
}

const DistinguishedName abc = nameOf("abc", "abc");

TEST(Extensions, ValuesByteForByte) {
  struct Case { const char* what; ExtensionRaw extension; const char* oid; bool critical; const char* value; };
  // Key usage is written with 9 bits, and a leaf's basicConstraints states cA FALSE explicitly, so
  // the values differ from the shorter forms noted beside them.
  const Case cases[] = {
      {"caKeyUsage", caKeyUsage(), "06 03 55 1D 0F", true, "03 03 07 06 00"},  // 9-bit form, not 03 02 01 06
      {"caBasicConstraints", caBasicConstraints(), "06 03 55 1D 13", true, "30 06 01 01 FF 02 01 00"},
      {"leafKeyUsage", leafKeyUsage(), "06 03 55 1D 0F", true, "03 03 07 A0 00"},  // not 03 02 05 A0
      {"leafBasicConstraints", leafBasicConstraints(), "06 03 55 1D 13", false, "30 03 01 01 00"},  // not 30 00
      {"serverAuth", extendedKeyUsageFor(KeyPurpose::serverAuth), "06 03 55 1D 25", false,
       "30 0A 06 08 2B 06 01 05 05 07 03 01"},
      {"clientAuth", extendedKeyUsageFor(KeyPurpose::clientAuth), "06 03 55 1D 25", false,
       "30 0A 06 08 2B 06 01 05 05 07 03 02"},
      {"subjectKeyIdentifier", subjectKeyIdentifierFor(abc), "06 03 55 1D 0E", false, "04 04 5A FA 35 6E"},
      {"authorityKeyIdentifier", authorityKeyIdentifierFor(abc), "06 03 55 1D 23", false, "30 06 80 04 5A FA 35 6E"},
      {"subjectAltName", subjectAltNames({"localhost"}), "06 03 55 1D 11", false, "30 0B 82 09 6C 6F 63 61 6C 68 6F 73 74"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toHex(credentials::der::oid(c.extension.extRawOID)), c.oid) << c.what;
    EXPECT_EQ(c.extension.extRawCritical, c.critical) << c.what;
    EXPECT_EQ(toHex(c.extension.extRawContent), c.value) << c.what;
  }
}

TEST(KeyUsageValue, SetsEachFlagsBitInNineBits) {
  // The BIT STRING has 7 unused bits and two content bytes. Flags fill the first byte from its top
  // bit down, and decipherOnly, the ninth flag, takes the top bit of the second byte.
  EXPECT_EQ(toHex(keyUsageValue({})), "03 03 07 00 00");
  EXPECT_EQ(toHex(keyUsageValue({KeyUsageFlag::digitalSignature})), "03 03 07 80 00");
  EXPECT_EQ(toHex(keyUsageValue({KeyUsageFlag::encipherOnly})), "03 03 07 01 00");
  EXPECT_EQ(toHex(keyUsageValue({KeyUsageFlag::decipherOnly})), "03 03 07 00 80");
  EXPECT_EQ(toHex(keyUsageValue({KeyUsageFlag::keyCertSign, KeyUsageFlag::cRLSign})), "03 03 07 06 00");
}

TEST(ExtensionLists, CaLeafServerAndClientInCertificateOrder) {
  DistinguishedName ca = nameOf("Acme", "Acme CA");
  DistinguishedName server = nameOf("Acme", "server.acme");
  DistinguishedName client = nameOf("Acme", "client one");

  // The CA list runs key usage, basic constraints, then the subject and authority identifiers,
  // both built from the CA's own name.
  EXPECT_EQ(caExtensions(ca), (std::vector<ExtensionRaw>{caKeyUsage(), caBasicConstraints(),
                                                         subjectKeyIdentifierFor(ca), authorityKeyIdentifierFor(ca)}));
  // The leaf order is key usage, extended key usage, basic constraints, subject identifier, then
  // the authority identifier built from the CA's name.
  std::vector<ExtensionRaw> leaf = {leafKeyUsage(), extendedKeyUsageFor(KeyPurpose::serverAuth),
                                    leafBasicConstraints(), subjectKeyIdentifierFor(server),
                                    authorityKeyIdentifierFor(ca)};
  EXPECT_EQ(leafExtensions(KeyPurpose::serverAuth, server, ca), leaf);

  std::vector<ExtensionRaw> serverList = serverExtensions({"server.acme", "10.0.0.1"}, server, ca);
  // The server list is the leaf list with subjectAltName in front, which moves every later
  // extension up one index.
  leaf.insert(leaf.begin(), subjectAltNames({"server.acme", "10.0.0.1"}));
  EXPECT_EQ(serverList, leaf);

  EXPECT_EQ(clientExtensions(client, ca),
            (std::vector<ExtensionRaw>{leafKeyUsage(), extendedKeyUsageFor(KeyPurpose::clientAuth),
                                       leafBasicConstraints(), subjectKeyIdentifierFor(client),
                                       authorityKeyIdentifierFor(ca)}));
}

TEST(ExtensionLists, IdentifiersTieLeavesToTheirCa) {
  DistinguishedName ca = nameOf("Acme", "Acme CA");
  Bytes k = nameKeyIdentifier(ca);
  std::vector<ExtensionRaw> caList = caExtensions(ca);
  // The CA's own two identifiers carry the same 4 bytes.
  EXPECT_EQ(caList[2].extRawContent, credentials::der::concat({fromHex("04 04"), k}));
  EXPECT_EQ(caList[3].extRawContent, credentials::der::concat({fromHex("30 06 80 04"), k}));
  // Every leaf names the CA's subject key identifier as its authority.
  EXPECT_EQ(clientExtensions(nameOf("Acme", "c"), ca)[4], caList[3]);
  // Index 5 rather than 4, because of the leading subjectAltName.
  EXPECT_EQ(serverExtensions({"s"}, nameOf("Acme", "s"), ca)[5], caList[3]);
  // A client named like its CA identifies itself as the CA does.
  EXPECT_EQ(clientExtensions(ca, ca)[3], caList[2]);
}

TEST(NameKeyIdentifier, WorkedExample) {
  // Each attribute forms its own SET holding a SEQUENCE of OID and UTF8String, and the SETs are
  // joined in name order with no outer SEQUENCE.
  EXPECT_EQ(toHex(keyIdentifierInput(abc)),
            toHex(fromHex("31 0C 30 0A 06 03 55 04 0A 0C 03 61 62 63"    // SET { SEQUENCE { O, "abc" } }
                          " 31 0C 30 0A 06 03 55 04 03 0C 03 61 62 63")));  // SET { SEQUENCE { CN, "abc" } }
  EXPECT_EQ(toHex(nameKeyIdentifier(abc)), "5A FA 35 6E");
}

TEST(NameKeyIdentifier, LowersOnlyAsciiCapitals) {
  // Only A to Z are lowered before hashing.
  EXPECT_EQ(keyIdentifierInput(nameOf("ABC", "Abc")), keyIdentifierInput(abc));
  EXPECT_EQ(nameKeyIdentifier(nameOf("ABC", "Abc")), nameKeyIdentifier(abc));
  // U+00C9 (C3 89) against U+00E9 (C3 A9): non-ASCII letters keep their case.
  EXPECT_NE(nameKeyIdentifier(nameOf("\xC3\x89t\xC3\xA9", "x")), nameKeyIdentifier(nameOf("\xC3\xA9t\xC3\xA9", "x")));
  // Blanks are neither trimmed nor collapsed.
  EXPECT_NE(nameKeyIdentifier(nameOf("a  b", "x")), nameKeyIdentifier(nameOf("a b", "x")));
  EXPECT_NE(nameKeyIdentifier(nameOf(" ab", "x")), nameKeyIdentifier(nameOf("ab", "x")));
}

// SHA-1 by openssl, to check our digest without our own hashing: d3 d2 d1 d0.
std::string opensslKeyIdentifier(const Bytes& input) {
  // Hashes the bytes with openssl, apart from the code under test, and keeps the first four digest
  // bytes in reverse. The reverse iterators from rend() - 4 to rend() visit indices 3, 2, 1, 0.
  testing::TempDir dir;
  testing::writeFile(dir.file("input"), credentials::textOf(input));
  testing::ProcessResult result = testing::runProcess({"openssl", "dgst", "-sha1", "-r", dir.file("input")});
  EXPECT_EQ(result.status, 0) << result.err;
  Bytes digest = fromHex(result.out.substr(0, 40));
  return toHex(Bytes(digest.rend() - 4, digest.rend()));
}

TEST(NameKeyIdentifier, EmptyValuesStillFormBothSets) {
  DistinguishedName empty = nameOf("", "");
  // Each SEQUENCE holds the 5-byte OBJECT IDENTIFIER and the 2-byte empty UTF8String.
  EXPECT_EQ(toHex(keyIdentifierInput(empty)),
            toHex(fromHex("31 09 30 07 06 03 55 04 0A 0C 00"
                          " 31 09 30 07 06 03 55 04 03 0C 00")));
  EXPECT_EQ(toHex(nameKeyIdentifier(empty)), opensslKeyIdentifier(keyIdentifierInput(empty)));
}

TEST(NameKeyIdentifier, LongValueUsesLongFormLengths) {
  DistinguishedName name = nameOf(std::string(128, 'X'), "abc");
  // Worked lengths: 128 bytes need 81 80. The SEQUENCE then holds 5 + 3 + 128 = 136 bytes, 0x88,
  // and the SET holds 3 + 136 = 139, 0x8B.
  Bytes expected = fromHex("31 81 8B 30 81 88 06 03 55 04 0A 0C 81 80");  // 128-byte UTF8String
  expected.insert(expected.end(), 128, 'x');                               // lowered
  Bytes commonName = fromHex("31 0C 30 0A 06 03 55 04 03 0C 03 61 62 63");
  expected.insert(expected.end(), commonName.begin(), commonName.end());
  EXPECT_EQ(toHex(keyIdentifierInput(name)), toHex(expected));
  EXPECT_EQ(toHex(nameKeyIdentifier(name)), opensslKeyIdentifier(expected));
}

// openssl's subject hash is the same four bytes, printed as eight hex digits, for names
// without leading, trailing or repeated blanks.
TEST(NameKeyIdentifier, MatchesOpensslSubjectHash) {
  struct Case { const char* subject; DistinguishedName name; };
  const Case cases[] = {
      {"/O=abc/CN=abc", abc},
      {"/O=Example Org/CN=www.Example.COM", nameOf("Example Org", "www.Example.COM")},
      {"/O=Soci\xC3\xA9t\xC3\xA9 \xC3\x89/CN=Z\xC3\xBCrich 1", nameOf("Soci\xC3\xA9t\xC3\xA9 \xC3\x89", "Z\xC3\xBCrich 1")},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    // Creates a self-signed certificate carrying the subject; only its subject name is used
    // afterwards.
    testing::ProcessResult made = testing::runProcess(
        {"openssl", "req", "-x509", "-utf8", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
         "-subj", c.subject, "-days", "1", "-keyout", dir.file("key.pem"), "-out", dir.file("cert.pem")});
    ASSERT_EQ(made.status, 0) << made.err;
    testing::ProcessResult hash =
        testing::runProcess({"openssl", "x509", "-noout", "-subject_hash", "-in", dir.file("cert.pem")});
    ASSERT_EQ(hash.status, 0) << hash.err;
    std::string expected = toHex(nameKeyIdentifier(c.name));
    // openssl prints the hash as lowercase hex without separators, so both sides are brought to
    // uppercase with no spaces.
    std::erase(expected, ' ');
    std::string printed = hash.out.substr(0, hash.out.find('\n'));
    for (char& ch : printed) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(printed, expected) << c.subject;
  }
}

// A certificate around the extensions, with a toy key and a signature of zeros: openssl prints
// what it reads from the extensions without checking the signature.
std::string opensslReading(const std::vector<ExtensionRaw>& extensions, const DistinguishedName& issuer,
                           const DistinguishedName& subject) {
  credentials::Certificate certificate{
      .certVersion = 2,
      .certSerial = 2,
      .certSignatureAlg = credentials::signAlgRSA256,
      .certIssuerDN = issuer,
      .certValidity = {{2025, 1, 1, 0, 0, 0, 0}, {2026, 1, 1, 0, 0, 0, 0}},
      .certSubjectDN = subject,
      .certPubKey = {2, 3233, 17},
      .certExtensions = extensions,
  };
  // The 256 zero bytes only fill the signature so the DER is complete.
  Bytes der = credentials::encodeDERSignedCertificate(credentials::encodeDERCertificate(certificate),
                                                      credentials::signAlgRSA256, Bytes(256, 0));
  testing::TempDir dir;
  testing::writeFile(dir.file("cert.der"), credentials::textOf(der));
  testing::ProcessResult result = testing::runProcess(
      {"openssl", "x509", "-inform", "DER", "-in", dir.file("cert.der"), "-noout", "-ext",
       "subjectAltName,keyUsage,extendedKeyUsage,basicConstraints,subjectKeyIdentifier,authorityKeyIdentifier"});
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

TEST(ExtensionLists, OpensslReadsWhatTheyMean) {
  DistinguishedName ca = nameOf("abc", "abc");
  // The server is given the CA's name, so its subject and authority identifiers match.
  std::string server = opensslReading(serverExtensions({"localhost", "10.0.0.1", "::1"}, ca, ca), ca, ca);
  // ABC and Abc lower to abc, so the client's subject identifier equals the CA's.
  std::string client = opensslReading(clientExtensions(nameOf("ABC", "Abc"), ca), ca, nameOf("ABC", "Abc"));
  std::string root = opensslReading(caExtensions(ca), ca, ca);
  // openssl prints ::1 fully expanded, and the extensions appear in the same order as the list
  // built here.
  EXPECT_EQ(server,
            "X509v3 Subject Alternative Name: \n"
            "    DNS:localhost, IP Address:10.0.0.1, IP Address:0:0:0:0:0:0:0:1\n"
            "X509v3 Key Usage: critical\n"
            "    Digital Signature, Key Encipherment\n"
            "X509v3 Extended Key Usage: \n"
            "    TLS Web Server Authentication\n"
            "X509v3 Basic Constraints: \n"
            "    CA:FALSE\n"
            "X509v3 Subject Key Identifier: \n"
            "    5A:FA:35:6E\n"
            "X509v3 Authority Key Identifier: \n"
            "    5A:FA:35:6E\n");
  EXPECT_EQ(client,
            "X509v3 Key Usage: critical\n"
            "    Digital Signature, Key Encipherment\n"
            "X509v3 Extended Key Usage: \n"
            "    TLS Web Client Authentication\n"
            "X509v3 Basic Constraints: \n"
            "    CA:FALSE\n"
            "X509v3 Subject Key Identifier: \n"
            "    5A:FA:35:6E\n"
            "X509v3 Authority Key Identifier: \n"
            "    5A:FA:35:6E\n");
  // Only the CA marks basic constraints critical, with a path length of 0.
  EXPECT_EQ(root,
            "X509v3 Key Usage: critical\n"
            "    Certificate Sign, CRL Sign\n"
            "X509v3 Basic Constraints: critical\n"
            "    CA:TRUE, pathlen:0\n"
            "X509v3 Subject Key Identifier: \n"
            "    5A:FA:35:6E\n"
            "X509v3 Authority Key Identifier: \n"
            "    5A:FA:35:6E\n");
}

}  // namespace
}  // namespace pkigen::configuration
