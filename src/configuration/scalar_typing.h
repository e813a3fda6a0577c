#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "configuration/config_value.h"

namespace pkigen::configuration {

// How a scalar was written in the file.
enum class ScalarStyle { Plain, Literal, SingleQuoted, DoubleQuoted, Folded };

// The value of a scalar in value position: quoted, folded and !!str scalars are strings;
// any other is null, a boolean, a number or a string by its text alone (any other tag, such
// as !!int, changes nothing). The text is UTF-8.
ConfigValue scalarValue(std::string text, ScalarStyle style, bool taggedAsString);

// The exact value of a whole text in the number syntax: optional sign, digits, optionally "."
// and digits, optionally "e" or "E", optional sign and digits; nothing else.
std::optional<DecimalNumber> parseDecimalNumber(std::string_view text);

}  // namespace pkigen::configuration
