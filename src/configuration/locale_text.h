#pragma once

#include <string>
#include <string_view>

namespace pkigen::configuration {

// The characters of command-line bytes in the character set of the program's locale (as set by
// setlocale). A byte that does not decode becomes the lone surrogate U+DC00 plus the byte, so
// that nothing of what was passed is lost.
std::u32string decodeLocaleText(std::string_view bytes);

// Whether a character is one of those escapes (or any other surrogate).
inline bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace pkigen::configuration
