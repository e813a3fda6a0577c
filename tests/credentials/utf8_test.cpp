/*
 * Tests the UTF-8 decoder, the encoder and utf8PrefixLength. Well-formed sequences of one to four
 * bytes round-trip. Each malformed byte decodes to its own replacement character. The prefix
 * length is the number of bytes taken up by a given number of code points.
 */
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

// Bytes of an invalid sequence are never merged: an overlong, surrogate or out-of-range form
// yields one replacement per byte.
TEST(DecodeUtf8Test, EachMalformedByteBecomesOneReplacementCharacter) {
  struct Case {
    std::string_view bytes;
    std::u32string expected;
    const char* what;
  };
  const char32_t R = replacementCharacter;
  // In the last case the first C3 has no continuation byte, so only it is replaced, and the second
  // C3 starts the é.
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
  // The surrogate D800 and 110000, past the last code point, each come out as EF BF BD, the UTF-8
  // of U+FFFD.
  EXPECT_EQ(encodeUtf8(std::u32string{0xD800, U'x', 0x110000}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST(Utf8PrefixLengthTest, CountsCodePointsAndNeverSplitsASequence) {
  struct Case {
    std::string_view bytes;
    std::size_t count;
    std::size_t length;
  };
  // A count beyond the code points present stops at the end of the string, as "abc" with 7 gives
  // 3.
  const Case cases[] = {
      {"abc", 2, 2},
      {"abc", 3, 3},
      {"abc", 7, 3},
      {"abc", 0, 0},
      {"", 1, 0},
      // "a", U+00E9, U+20AC, U+1F600: 1, 2, 3 and 4 bytes
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", 1, 1},
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", 2, 3},
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", 3, 6},
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", 4, 10},
      // continuation bytes before the first code point go with it; other bytes start one each
      {"\x80\x80" "a", 0, 2},
      {"\x80\x80" "ab", 1, 3},
      {"\xFF\xFF" "a", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8PrefixLength(c.bytes, c.count), c.length) << c.count << " of " << c.bytes.size() << " bytes";
  }
}

}  // namespace
}  // namespace pkigen::credentials
