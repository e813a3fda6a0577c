#include "credentials/der.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace pkigen::credentials {
namespace {

using testing::fromHex;
using testing::toHex;

TEST(DerLength, ShortAndLongForms) {
  struct Case { std::size_t n; const char* hex; };
  for (const Case& c : {Case{0, "00"}, Case{127, "7F"}, Case{128, "81 80"}, Case{255, "81 FF"},
                        Case{256, "82 01 00"}, Case{65535, "82 FF FF"}, Case{65536, "83 01 00 00"}}) {
    EXPECT_EQ(toHex(der::length(c.n)), c.hex) << c.n;
  }
}

TEST(DerInteger, ShortestTwosComplementOfNonNegativeValues) {
  struct Case { std::int64_t value; const char* hex; };
  for (const Case& c : {Case{0, "02 01 00"}, Case{1, "02 01 01"}, Case{127, "02 01 7F"}, Case{128, "02 02 00 80"},
                        Case{255, "02 02 00 FF"}, Case{256, "02 02 01 00"}, Case{65537, "02 03 01 00 01"}}) {
    EXPECT_EQ(toHex(der::integer(c.value)), c.hex) << c.value;
  }
}

TEST(DerInteger, BigValueWithTopBitSetGetsLeadingZero) {
  mpz_class n = (mpz_class(1) << 2047) + 5;  // 2048 bits, top bit set
  Bytes encoded = der::integer(n);
  ASSERT_EQ(encoded.size(), 4u + 1 + 256);
  EXPECT_EQ(toHex(Bytes(encoded.begin(), encoded.begin() + 6)), "02 82 01 01 00 80");
}

TEST(DerPrimitives, BooleanNullOidStrings) {
  EXPECT_EQ(toHex(der::boolean(true)), "01 01 FF");
  EXPECT_EQ(toHex(der::boolean(false)), "01 01 00");
  EXPECT_EQ(toHex(der::null()), "05 00");
  EXPECT_EQ(toHex(der::oid({1, 2, 840, 113549, 1, 1, 11})), "06 09 2A 86 48 86 F7 0D 01 01 0B");
  EXPECT_EQ(toHex(der::oid({2, 5, 29, 19})), "06 03 55 1D 13");
  EXPECT_EQ(toHex(der::oid({1, 3, 6, 1, 5, 5, 7, 3, 1})), "06 08 2B 06 01 05 05 07 03 01");
  EXPECT_EQ(toHex(der::bitString({0xAB})), "03 02 00 AB");
  EXPECT_EQ(toHex(der::octetString({0x5A, 0xFA})), "04 02 5A FA");
  EXPECT_EQ(toHex(der::utf8String("")), "0C 00");
  EXPECT_EQ(toHex(der::utf8String("\xC3\xA9")), "0C 02 C3 A9");
}

TEST(DerConstructed, NameOfAbcXyz) {
  auto rdn = [](const der::Oid& type, const char* value) { return der::set({der::seq({der::oid(type), der::utf8String(value)})}); };
  Bytes name = der::seq({rdn({2, 5, 4, 10}, "abc"), rdn({2, 5, 4, 3}, "xyz")});
  EXPECT_EQ(name, fromHex("30 1C 31 0C 30 0A 06 03 55 04 0A 0C 03 61 62 63 31 0C 30 0A 06 03 55 04 03 0C 03 78 79 7A"));
}

TEST(DerConstructed, ContextTags) {
  EXPECT_EQ(toHex(der::contextConstructed(0, {der::integer(std::int64_t{2})})), "A0 03 02 01 02");
  EXPECT_EQ(toHex(der::contextPrimitive(2, fromHex("61"))), "82 01 61");
  EXPECT_EQ(toHex(der::contextConstructed(3, {der::seq({})})), "A3 02 30 00");
}

TEST(DerTime, UtcTimeUpTo2049GeneralizedFrom2050NanosecondsDropped) {
  struct Case { DateTime time; const char* hex; };
  const Case cases[] = {
      // 240615085900Z
      {{2024, 6, 15, 8, 59, 0, 0}, "17 0D 32 34 30 36 31 35 30 38 35 39 30 30 5A"},
      // 20500101090000Z
      {{2050, 1, 1, 9, 0, 0, 0}, "18 0F 32 30 35 30 30 31 30 31 30 39 30 30 30 30 5A"},
      // 491231235959Z, the last second of UTCTime
      {{2049, 12, 31, 23, 59, 59, 999'999'999}, "17 0D 34 39 31 32 33 31 32 33 35 39 35 39 5A"},
      // 20500101000000Z
      {{2050, 1, 1, 0, 0, 0, 0}, "18 0F 32 30 35 30 30 31 30 31 30 30 30 30 30 30 5A"},
      // 1901: still UTCTime with the year's last two digits
      {{1901, 2, 3, 4, 5, 6, 0}, "17 0D 30 31 30 32 30 33 30 34 30 35 30 36 5A"},
      // 10:19:30.999999999 is second 30, never rounded
      {{2024, 1, 31, 10, 19, 30, 999'999'999}, "17 0D 32 34 30 31 33 31 31 30 31 39 33 30 5A"},
  };
  for (const Case& c : cases) EXPECT_EQ(toHex(der::time(c.time)), c.hex);
}

}  // namespace
}  // namespace pkigen::credentials
