#pragma once

#include <string>
#include <string_view>

namespace pkigen::credentials {

// The characters of command-line bytes in the character set of the program's locale (as set by
// setlocale). A byte that does not decode becomes the lone surrogate U+DC00 plus the byte, so
// that nothing of what was passed is lost; isSurrogate (utf8.h) tells these escapes apart.
std::u32string decodeLocaleText(std::string_view bytes);

}  // namespace pkigen::credentials
