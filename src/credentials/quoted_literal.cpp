#include "credentials/quoted_literal.h"

#include <array>
#include <cstdint>

#include "credentials/utf8.h"

namespace pkigen::credentials {

namespace {

// The ASCII names of the control characters that have no one-letter escape.
constexpr std::array<const char*, 32> controlNames{
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",   "t",   "n",   "v",   "f",  "r",  "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS", "GS", "RS", "US",
};

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

std::string quotedLiteral(std::u32string_view text) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    const bool nextIsDigit = i + 1 < text.size() && isDigit(text[i + 1]);
    const bool nextIsH = i + 1 < text.size() && text[i + 1] == U'H';
    if (c == U'"') {
      quoted += "\\\"";
    } else if (c == U'\\') {
      quoted += "\\\\";
    } else if (c >= 32 && c <= 126) {
      quoted += static_cast<char>(c);
    } else if (c < 32) {
      quoted += '\\';
      quoted += controlNames[c];
      // "\SOH" would read back as one character, so an H after \SO is set off.
      if (c == 14 && nextIsH) quoted += "\\&";
    } else if (c == 127) {
      quoted += "\\DEL";
    } else {
      quoted += '\\';
      quoted += std::to_string(static_cast<std::uint32_t>(c));
      // A digit right after the number would read back as part of it.
      if (nextIsDigit) quoted += "\\&";
    }
  }
  quoted += '"';
  return quoted;
}

std::string quotedLiteral(std::string_view utf8) { return quotedLiteral(decodeUtf8(utf8)); }

}  // namespace pkigen::credentials
