#pragma once

#include <string>
#include <string_view>

namespace pkigen::credentials {

// The replacement character that stands for whatever could not be decoded or encoded.
inline constexpr char32_t replacementCharacter = U'\uFFFD';

// The code points of UTF-8 text (RFC 3629). Every byte that does not begin a well-formed
// sequence becomes one U+FFFD and decoding goes on at the next byte; overlong forms, surrogates
// and values above U+10FFFF are not well-formed.
std::u32string decodeUtf8(std::string_view bytes);

// The UTF-8 form of code points; a surrogate or a value above U+10FFFF, which has none,
// is written as U+FFFD.
std::string encodeUtf8(std::u32string_view text);

}  // namespace pkigen::credentials
