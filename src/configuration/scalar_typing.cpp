/*
 * Decides what a YAML scalar means in the configuration: null, a boolean, an exact decimal number
 * or a string. scalarValue checks in a fixed order. Quoted, folded and string-tagged text comes
 * first, then null words, true words, false words and the number syntax. Any text that fails all
 * of these stays a string. parseDecimalNumber reads the number syntax straight into lowest terms.
 */
#include "configuration/scalar_typing.h"

#include <algorithm>
#include <utility>

namespace pkigen::configuration {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of a run of ASCII digits as an integer; leading zeros are allowed.
mpz_class digitsValue(std::string_view digits) {
  // find_first_not_of gives npos for all zeros, and min turns it into the size so the whole run is
  // dropped: "007" reads as 7 and "000" as 0.
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  digits.remove_prefix(first);
  if (digits.empty()) return 0;
  return mpz_class(std::string(digits), 10);
}

// Each word stands for itself, wholly upper case, and with only its first letter upper case.
bool isOneOf(std::string_view text, std::initializer_list<std::string_view> lowerCaseWords) {
  for (std::string_view word : lowerCaseWords) {
    std::string upper(word);
    std::string capitalised(word);
    // The words are all lower-case ASCII, so subtracting the case distance gives their capitals.
    // "yes" also matches "YES" and "Yes", but not "yEs".
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(c - 'a' + 'A'); });
    capitalised[0] = upper[0];
    if (text == word || text == upper || text == capitalised) return true;
  }
  return false;
}

bool isNullText(std::string_view text) {
  return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

}  // namespace

std::optional<DecimalNumber> parseDecimalNumber(std::string_view text) {
  std::size_t at = 0;
  const auto digitRun = [&] {
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    return text.substr(start, at - start);
  };

  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::string_view integerDigits = digitRun();
  // A text such as ".5" has no integer digits and is not a number, while "1." is a number with an
  // empty fraction.
  if (integerDigits.empty()) return std::nullopt;
  std::string_view fractionDigits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    fractionDigits = digitRun();
  }
  bool negativeExponent = false;
  std::string_view exponentDigits;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negativeExponent = text[at++] == '-';
    exponentDigits = digitRun();
    if (exponentDigits.empty()) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;

  // Trailing zeros of the digits move into the exponent before any conversion, so that a long
  // run of them costs no big-number arithmetic.
  std::string digits;
  digits.reserve(integerDigits.size() + fractionDigits.size());
  digits.append(integerDigits).append(fractionDigits);
  const std::size_t lastNonZero = digits.find_last_not_of('0');
  // Every all-zero text, including "-0.0", becomes the single zero 0e0, without a sign.
  if (lastNonZero == std::string::npos) return DecimalNumber{0, 0};
  const std::size_t trailingZeros = digits.size() - lastNonZero - 1;
  digits.resize(lastNonZero + 1);

  mpz_class exponent = digitsValue(exponentDigits);
  if (negativeExponent) exponent = -exponent;
  exponent += trailingZeros;
  // Example: "12.50" gives the digits "1250". One trailing zero is dropped, leaving "125", and the
  // exponent is 0 + 1 - 2 = -1, so the result is 125e-1.
  exponent -= fractionDigits.size();
  mpz_class coefficient = digitsValue(digits);
  if (negative) coefficient = -coefficient;
  return DecimalNumber{std::move(coefficient), std::move(exponent)};
}

ConfigValue scalarValue(std::string text, ScalarStyle style, bool taggedAsString) {
  const bool alwaysString =
      style == ScalarStyle::SingleQuoted || style == ScalarStyle::DoubleQuoted || style == ScalarStyle::Folded;
  // A literal block scalar is not in this list, so its text is typed like a plain scalar.
  if (alwaysString || taggedAsString) return ConfigValue::string(std::move(text));
  if (isNullText(text)) return ConfigValue();
  if (isOneOf(text, {"y", "yes", "on", "true"})) return ConfigValue::boolean(true);
  if (isOneOf(text, {"n", "no", "off", "false"})) return ConfigValue::boolean(false);
  if (std::optional<DecimalNumber> number = parseDecimalNumber(text)) return ConfigValue::number(std::move(*number));
  return ConfigValue::string(std::move(text));
}

}  // namespace pkigen::configuration
