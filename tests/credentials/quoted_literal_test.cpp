#include "credentials/quoted_literal.h"

#include <gtest/gtest.h>

namespace pkigen::credentials {
namespace {

TEST(QuotedLiteralTest, EscapesEachCharacterAsTheMessagesShowIt) {
  struct Case {
    std::u32string text;
    std::string quoted;
  };
  const Case cases[] = {
      {U"\\", R"("\\")"},
      {U"\"", R"("\"")"},
      {U"\t", R"("\t")"},
      {U"\u00E91", R"("\233\&1")"},
      {U"\u00E9x", R"("\233x")"},
      {U"\x0EH", R"("\SO\&H")"},
      {U"\x0EI", R"("\SOI")"},
      {U"\x7F", R"("\DEL")"},
      {std::u32string(1, U'\0'), R"("\NUL")"},
      {U"\x1B", R"("\ESC")"},
      // the remaining one-letter escapes and named controls
      {U"\a\b\n\v\f\r", R"("\a\b\n\v\f\r")"},
      {U"\x01\x06\x0F\x10\x1F", R"("\SOH\ACK\SI\DLE\US")"},
      // a named control before a digit or an H needs no separator, only \SO before H does
      {U"\x01H\x1B" U"1", R"("\SOHH\ESC1")"},
      // printable ASCII stands for itself, from the blank to the tilde
      {U" az~{}'", R"(" az~{}'")"},
      {U"", R"("")"},
      // code points count, not bytes: one escape per character of any plane
      {U"\u20AC\U0001F600", R"("\8364\128512")"},
      {U"\U0001F600" U"0", R"("\128512\&0")"},
      {U"\u00E9\u00E9", R"("\233\233")"},
      {U"\u0080", R"("\128")"},
  };
  for (const Case& c : cases) EXPECT_EQ(quotedLiteral(std::u32string_view(c.text)), c.quoted) << c.quoted;
}

TEST(QuotedLiteralTest, ReadsUtf8TextAsCodePoints) {
  EXPECT_EQ(quotedLiteral(std::string_view("caf\xC3\xA9" "1")), R"("caf\233\&1")");
  EXPECT_EQ(quotedLiteral(std::string_view("10.0.0.1")), R"("10.0.0.1")");
  // a malformed byte counts as U+FFFD (65533)
  EXPECT_EQ(quotedLiteral(std::string_view("a\xFF" "b")), R"("a\65533b")");
}

}  // namespace
}  // namespace pkigen::credentials
