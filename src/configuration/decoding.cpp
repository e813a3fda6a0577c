/*
 * Turns nodes of the configuration value tree into typed fields and reports each failure as one
 * user error that names where in the tree it happened. A path is a list of mapping keys and
 * sequence indexes, extended with pathTo as decoding descends. renderDecodePath prints it, so key
 * "a" then index 0 gives "$.a[0]". failDecoding throws that text with the message, so nothing
 * after a failing check runs. Integers are checked exactly on the decimal form, and numberText
 * shows the rejected number.
 */
#include "configuration/decoding.h"

#include <unicode/uchar.h>

#include <utility>

#include "credentials/failures.h"
#include "credentials/utf8.h"

namespace pkigen::configuration {

namespace {

bool isLetter(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER: return true;
    default: return false;
  }
}

bool isMarkOrNumber(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER: return true;
    default: return false;
  }
}

// A key that reads as a word: a letter, then letters, marks and numbers.
bool isPlainWord(std::string_view key) {
  // Categories are judged per code point, so the key is decoded from UTF-8 first. The empty key is
  // never a plain word.
  const std::u32string characters = credentials::decodeUtf8(key);
  if (characters.empty() || !isLetter(characters.front())) return false;
  for (std::size_t i = 1; i < characters.size(); ++i) {
    if (!isLetter(characters[i]) && !isMarkOrNumber(characters[i])) return false;
  }
  return true;
}

std::string renderKey(const std::string& key) {
  // A key such as "alt-dns" holds a character that is not a letter, mark or number, so it renders
  // as ['alt-dns'], while "altDNS" renders as .altDNS.
  if (isPlainWord(key)) return "." + key;
  std::string text = "['";
  for (char c : key) {
    // Quote and backslash are escaped so the bracket form stays unambiguous: the key it's renders
    // as ['it\'s'].
    if (c == '\'' || c == '\\') text += '\\';
    text += c;
  }
  return text + "']";
}

static_assert(sizeof(long) == sizeof(std::int64_t), "mpz_get_si must reach the whole signed 64-bit range");
const mpz_class int64Min("-9223372036854775808");
const mpz_class int64Max("9223372036854775807");
// Beyond this power of ten, no integer coefficient stays within the signed 64-bit range.
constexpr unsigned long largestInt64PowerOfTen = 18;

}  // namespace

std::string renderDecodePath(const DecodePath& path) {
  std::string text = "$";
  for (const PathStep& step : path) {
    if (const auto* key = std::get_if<std::string>(&step)) {
      text += renderKey(*key);
    } else {
      text += "[" + std::to_string(std::get<std::size_t>(step)) + "]";
    }
  }
  return text;
}

DecodePath pathTo(const DecodePath& path, PathStep step) {
  DecodePath longer = path;
  longer.push_back(std::move(step));
  return longer;
}

std::string formatDecodeFailure(const DecodeFailure& failure) {
  return "Error in " + renderDecodePath(failure.path) + ": " + failure.message;
}

void failDecoding(const DecodePath& path, std::string message) {
  throw credentials::UserError(formatDecodeFailure(DecodeFailure{path, std::move(message)}));
}

std::string kindMismatchMessage(std::string_view expected, const ConfigValue& value) {
  return "expected " + std::string(expected) + ", encountered " + valueKindName(value);
}

std::string missingKeyMessage(std::string_view key) { return "key \"" + std::string(key) + "\" not present"; }

std::string numberText(const DecimalNumber& number) {
  if (number.coefficient == 0) return "0.0";
  if (number.coefficient < 0) return "-" + numberText(DecimalNumber{-number.coefficient, number.exponent});
  // number = 0.d1...dn times 10^e, with d1 and dn not zero (the coefficient has no trailing zeros).
  const std::string digits = number.coefficient.get_str();
  // e is the power of ten when the digits are read as 0.d1...dn. Coefficient 3655 with exponent -1
  // gives e = 3, so three digits go before the point: "365.5". Coefficient 5 with exponent -2
  // gives e = -1 and the scientific form "5.0e-2". Coefficient 1 with exponent 6 gives e = 7 and
  // "1000000.0".
  const mpz_class e = number.exponent + digits.size();
  if (e >= 0 && e <= 7) {
    const std::size_t whole = e.get_ui();
    if (whole == 0) return "0." + digits;
    std::string text = digits.substr(0, whole);
    text.append(whole > digits.size() ? whole - digits.size() : 0, '0');
    text += '.';
    text += whole < digits.size() ? digits.substr(whole) : "0";
    return text;
  }
  const mpz_class powerOfTen = e - 1;
  return digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1) : "0") + "e" + powerOfTen.get_str();
}

std::string decodeStringField(const ConfigValue& value, const DecodePath& path) {
  if (value.kind() != ValueKind::String) failDecoding(path, kindMismatchMessage("String", value));
  return value.asString();
}

std::int64_t decodeIntField(const ConfigValue& value, const DecodePath& path) {
  if (value.kind() != ValueKind::Number) failDecoding(path, kindMismatchMessage("Int", value));
  const DecimalNumber& number = value.asNumber();
  if (number.coefficient == 0) return 0;
  // In lowest terms a negative exponent means a fraction, and a large one a large magnitude;
  // only a small coefficient with a small exponent needs computing.
  const bool candidate = number.exponent >= 0 && number.exponent <= largestInt64PowerOfTen &&
                         mpz_sizeinbase(number.coefficient.get_mpz_t(), 10) <= 20;
  if (candidate) {
    mpz_class exact;
    mpz_ui_pow_ui(exact.get_mpz_t(), 10, number.exponent.get_ui());
    exact *= number.coefficient;
    if (exact >= int64Min && exact <= int64Max) return static_cast<std::int64_t>(exact.get_si());
  }
  // Reached for fractions such as 3655e-1 and for magnitudes outside the range. failDecoding
  // throws, so no return follows.
  failDecoding(path, "Int is either floating or will cause over or underflow: " + numberText(number));
}

std::string fieldLabel(std::string_view prefix, std::string_view fieldName) {
  if (!fieldName.starts_with(prefix)) return std::string(fieldName);
  std::u32string rest = credentials::decodeUtf8(fieldName.substr(prefix.size()));
  if (rest.empty()) return {};
  // Only the first code point is lowered, using ICU's simple case mapping. With prefix "cert",
  // "certCommonName" gives "commonName".
  rest.front() = static_cast<char32_t>(u_tolower(static_cast<UChar32>(rest.front())));
  return credentials::encodeUtf8(rest);
}

}  // namespace pkigen::configuration
