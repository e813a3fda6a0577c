#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pkigen::credentials {

// The replacement character that stands for whatever could not be decoded or encoded.
inline constexpr char32_t replacementCharacter = U'\uFFFD';

// Whether a code point is a surrogate: half of a UTF-16 pair, never a character of its own.
constexpr bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Whether a code point is a character that UTF-8 can encode: no surrogate, at most U+10FFFF.
constexpr bool isScalarValue(char32_t c) { return c <= 0x10FFFF && !isSurrogate(c); }

// The code points of UTF-8 text (RFC 3629). Every byte that does not begin a well-formed
// sequence becomes one U+FFFD and decoding goes on at the next byte; overlong forms, surrogates
// and values above U+10FFFF are not well-formed.
std::u32string decodeUtf8(std::string_view bytes);

// The UTF-8 form of code points; a surrogate or a value above U+10FFFF, which has none,
// is written as U+FFFD.
std::string encodeUtf8(std::u32string_view text);

// How many bytes the first `count` code points of UTF-8 text take; all of them when it holds
// fewer. A code point starts at each byte that is not a continuation byte (10xxxxxx), so a
// cut there never splits a sequence, and a malformed byte counts as a code point of its own.
std::size_t utf8PrefixLength(std::string_view utf8, std::size_t count);

}  // namespace pkigen::credentials
