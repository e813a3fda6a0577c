/*
 * Converts between UTF-8 bytes and code points, and measures UTF-8 text in code points. decodeUtf8
 * walks the bytes and asks decodeOne for one well-formed sequence at each position; when decodeOne
 * reports length 0, it writes U+FFFD and moves on one byte. encodeUtf8 first replaces any code
 * point that is not a scalar value, then writes one to four bytes for each code point.
 * utf8PrefixLength only counts bytes that start a sequence and decodes nothing. No state is kept
 * between calls.
 */
#include "credentials/utf8.h"

#include <cstddef>
#include <cstdint>

namespace pkigen::credentials {

namespace {

// A continuation byte has the form 10xxxxxx, so masking off all but the top two bits must leave
// exactly 0x80.
bool isContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The well-formed sequence that starts at bytes[at]: its code point and length, or length 0.
// The ranges are those of the table of well-formed byte sequences in RFC 3629: the bounds on
// the second byte exclude overlong forms, surrogates and values above U+10FFFF.
struct Decoded {
  char32_t codePoint;
  std::size_t length;
};

// Needs at < bytes.size(), because byte(0) is read before any bounds check; decodeUtf8's loop
// condition guarantees this.
Decoded decodeOne(std::string_view bytes, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};

  std::size_t length;
  char32_t value;
  std::uint8_t secondLow = 0x80;
  std::uint8_t secondHigh = 0xBF;
  // Some lead bytes reach the final else and fail: 0x80..0xBF (stray continuation bytes),
  // 0xC0..0xC1 (every two-byte form they start is overlong) and 0xF5..0xFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) secondLow = 0xA0;   // below: overlong
    if (lead == 0xED) secondHigh = 0x9F;  // above: surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) secondLow = 0x90;   // below: overlong
    if (lead == 0xF4) secondHigh = 0x8F;  // above: beyond U+10FFFF
  } else {
    return {0, 0};
  }
  // A sequence cut short by the end of the text fails as a whole, so its lead and each
  // continuation byte after it become separate U+FFFDs.
  if (at + length > bytes.size()) return {0, 0};
  // Both second-byte ranges lie inside 0x80..0xBF, so this check also confirms that the second
  // byte is a continuation byte.
  if (byte(1) < secondLow || byte(1) > secondHigh) return {0, 0};
  // Each byte shifts in six payload bits. For E2 82 AC: 0x2, then 0x82, then (0x82 << 6) | 0x2C =
  // 0x20AC.
  value = (value << 6) | (byte(1) & 0x3F);
  for (std::size_t i = 2; i < length; ++i) {
    if (!isContinuation(byte(i))) return {0, 0};
    value = (value << 6) | (byte(i) & 0x3F);
  }
  return {value, length};
}

}  // namespace

std::u32string decodeUtf8(std::string_view bytes) {
  std::u32string text;
  // Each step consumes at least one byte, so the text never holds more code points than there are
  // bytes.
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    Decoded decoded = decodeOne(bytes, at);
    // Advancing one byte lets a good sequence that starts inside a bad one still decode. For E2 82
    // 41: E2 fails at 0x41, 82 fails alone, then 41 gives 'A'.
    if (decoded.length == 0) {
      text += replacementCharacter;
      at += 1;
    } else {
      text += decoded.codePoint;
      at += decoded.length;
    }
  }
  return text;
}

std::string encodeUtf8(std::u32string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char32_t c : text) {
    // U+FFFD itself goes through the three-byte branch and comes out as EF BF BD.
    if (!isScalarValue(c)) c = replacementCharacter;
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(0xC0 | (c >> 6));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes += static_cast<char>(0xE0 | (c >> 12));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // After the scalar check c is at most 0x10FFFF, so c >> 18 is at most 4 and the lead is at
      // most F4.
      bytes += static_cast<char>(0xF0 | (c >> 18));
      bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return bytes;
}

// Returns the offset of the start byte numbered count + 1. For 61 C3 B1 62 with count 2: starts
// are found at offsets 0 and 1, offset 2 is skipped as a continuation byte, and offset 3 is
// returned.
std::size_t utf8PrefixLength(std::string_view utf8, std::size_t count) {
  std::size_t started = 0;
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    if (isContinuation(static_cast<std::uint8_t>(utf8[at]))) continue;
    if (started == count) return at;
    ++started;
  }
  return utf8.size();
}

}  // namespace pkigen::credentials
