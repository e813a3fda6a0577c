#include "credentials/utf8.h"

#include <gtest/gtest.h>

namespace pkigen::credentials {
namespace {

TEST(DecodeUtf8Test, DecodesEveryLengthOfSequence) {
  // "a", U+00E9, U+20AC, U+1F600, U+10FFFF
  EXPECT_EQ(decodeUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"),
            (std::u32string{U'a', 0xE9, 0x20AC, 0x1F600, 0x10FFFF}));
  EXPECT_EQ(decodeUtf8(""), U"");
}

TEST(DecodeUtf8Test, EachMalformedByteBecomesOneReplacementCharacter) {
  struct Case {
    std::string_view bytes;
    std::u32string expected;
    const char* what;
  };
  const char32_t R = replacementCharacter;
  const Case cases[] = {
      {"\x80", {R}, "lone continuation byte"},
      {"a\xFFz", {U'a', R, U'z'}, "byte that never occurs"},
      {"\xC0\xAF", {R, R}, "overlong two-byte form of /"},
      {"\xC1\xBF", {R, R}, "overlong two-byte form of DEL"},
      {"\xE0\x80\xAF", {R, R, R}, "overlong three-byte form"},
      {"\xF0\x80\x80\xAF", {R, R, R, R}, "overlong four-byte form"},
      {"\xED\xA0\x80", {R, R, R}, "high surrogate U+D800"},
      {"\xED\xBF\xBF", {R, R, R}, "low surrogate U+DFFF"},
      {"\xF4\x90\x80\x80", {R, R, R, R}, "beyond U+10FFFF"},
      {"\xF5\x80\x80\x80", {R, R, R, R}, "lead byte above F4"},
      {"\xE2\x82", {R, R}, "sequence cut off at the end"},
      {"\xE2\x82X", {R, R, U'X'}, "sequence cut off by ASCII"},
      {"\xC3\xC3\xA9", {R, 0xE9}, "lead byte followed by a new sequence"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.bytes), c.expected) << c.what;
}

TEST(EncodeUtf8Test, EncodesEveryLengthAndRoundTrips) {
  const std::string bytes = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
  EXPECT_EQ(encodeUtf8(std::u32string{U'a', 0xE9, 0x20AC, 0x1F600, 0x10FFFF}), bytes);
  EXPECT_EQ(encodeUtf8(decodeUtf8(bytes)), bytes);
}

TEST(EncodeUtf8Test, WritesNonScalarValuesAsReplacementCharacter) {
  EXPECT_EQ(encodeUtf8(std::u32string{0xD800, U'x', 0x110000}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

}  // namespace
}  // namespace pkigen::credentials
