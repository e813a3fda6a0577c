#include "credentials/pem.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace pkigen::credentials {
namespace {

std::vector<std::string> lines(const Bytes& text) {
  std::vector<std::string> out{""};
  for (std::uint8_t c : text) {
    if (c == '\n') out.emplace_back();
    else out.back() += static_cast<char>(c);
  }
  return out;
}

Bytes counting(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

TEST(MkGroupsOf, PiecesOfWidthWithAShorterLast) {
  struct Case { std::size_t width; std::string input; std::vector<std::string> pieces; };
  const Case cases[] = {
      {3, "abcdefg", {"abc", "def", "g"}},
      {3, "abcdef", {"abc", "def"}},
      {64, "ab", {"ab"}},
      {1, "ab", {"a", "b"}},
      {64, "", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> pieces;
    for (const Bytes& piece : mkGroupsOf(c.width, bytesOf(c.input))) pieces.push_back(textOf(piece));
    EXPECT_EQ(pieces, c.pieces) << c.input << " by " << c.width;
  }
  EXPECT_THROW(mkGroupsOf(0, bytesOf("a")), std::invalid_argument);
}

TEST(PemBody, CutsThePaddedBase64IntoLinesOf64) {
  struct Case { std::size_t derLength; std::vector<std::size_t> lineLengths; };
  const Case cases[] = {
      {48, {64}},           // exactly one full line, no empty line after it
      {96, {64, 64}},       // two full lines
      {100, {64, 64, 8}},   // 136 characters
      {1, {4}},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> lengths;
    for (const std::string& line : lines(pemBody(counting(c.derLength)))) lengths.push_back(line.size());
    EXPECT_EQ(lengths, c.lineLengths) << c.derLength;
  }
  EXPECT_EQ(pemBody({}), Bytes{});
}

TEST(PemBody, StandardAlphabetWithPadding) {
  EXPECT_EQ(textOf(pemBody(bytesOf("Man"))), "TWFu");
  EXPECT_EQ(textOf(pemBody(bytesOf("Ma"))), "TWE=");    // 2 more than a multiple of 3
  EXPECT_EQ(textOf(pemBody(bytesOf("M"))), "TQ==");     // 1 more
  EXPECT_EQ(textOf(pemBody(testing::fromHex("FB FF BF"))), "+/+/");
  // 100 bytes are 1 more than a multiple of 3: the padding ends the last line.
  EXPECT_EQ(lines(pemBody(counting(100))).back().substr(6), "==");
}

TEST(PemText, BoundariesAroundTheBodyAndNoFinalLineFeed) {
  EXPECT_EQ(textOf(encodePEMText("CERTIFICATE", bytesOf("Man"))),
            "-----BEGIN CERTIFICATE-----\nTWFu\n-----END CERTIFICATE-----");

  std::vector<std::string> text = lines(encodePEMText("RSA PRIVATE KEY", counting(100)));
  ASSERT_EQ(text.size(), 5u);
  EXPECT_EQ(text.front(), "-----BEGIN RSA PRIVATE KEY-----");
  EXPECT_EQ(text.back(), "-----END RSA PRIVATE KEY-----");
  EXPECT_EQ(text.front().size(), 31u);
  EXPECT_EQ(text.back().size(), 29u);
}

TEST(PemText, EachValueKindCarriesItsLabelAndDer) {
  SignedCertificate certificate{};
  certificate.signedDER = bytesOf("Man");
  EXPECT_EQ(textOf(encodePEMRaw(certificate)), "-----BEGIN CERTIFICATE-----\nTWFu\n-----END CERTIFICATE-----");

  PrivateKey key{PublicKey{1, 3, 5}, 7, 11, 13, 17, 19, 23};
  // SEQUENCE of nine one-octet INTEGERs: 0, n, e, d, p, q, dP, dQ, qInv.
  Bytes der = testing::fromHex("30 1B 02 01 00 02 01 03 02 01 05 02 01 07 02 01 0B 02 01 0D 02 01 11 02 01 13 02 01 17");
  EXPECT_EQ(encodePEMRaw(key), encodePEMText("RSA PRIVATE KEY", der));
}

}  // namespace
}  // namespace pkigen::credentials
