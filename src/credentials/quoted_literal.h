#pragma once

#include <string>
#include <string_view>

namespace pkigen::credentials {

// A double-quoted, escaped, plain-ASCII form of a text, taken as Unicode code points.
std::string quotedLiteral(std::u32string_view text);
// The same for UTF-8 text (malformed bytes count as U+FFFD).
std::string quotedLiteral(std::string_view utf8);

}  // namespace pkigen::credentials
