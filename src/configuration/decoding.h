#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "configuration/config_value.h"

namespace pkigen::configuration {

// The steps from the decoded root to a value: mapping keys and sequence indexes (from 0).
using PathStep = std::variant<std::string, std::size_t>;
using DecodePath = std::vector<PathStep>;

// "$", then ".key" (or "['key']" for a key that is not a plain word) and "[i]" per step.
std::string renderDecodePath(const DecodePath& path);

// The path plus one step.
DecodePath pathTo(const DecodePath& path, PathStep step);

// Where decoding failed and why.
struct DecodeFailure {
  DecodePath path;
  std::string message;
};

// "Error in <path>: <message>".
std::string formatDecodeFailure(const DecodeFailure& failure);

// Ends the decoding: raises the formatted failure as the run's failure. Nothing decodes after it.
[[noreturn]] void failDecoding(const DecodePath& path, std::string message);

// "expected <expected>, encountered <kind of value>".
std::string kindMismatchMessage(std::string_view expected, const ConfigValue& value);
// "key \"<key>\" not present".
std::string missingKeyMessage(std::string_view key);

// A non-zero number as the integer field's failure shows it: fixed-point from 0.1 up to 10^7
// (365.5, 0.5), otherwise one digit, ".", the rest and the power of ten (5.0e-2, 1.0e30).
std::string numberText(const DecimalNumber& number);

// A string value unchanged; any other kind fails at path.
std::string decodeStringField(const ConfigValue& value, const DecodePath& path);
// A number whose exact value is an integer in the signed 64-bit range; any other value fails
// at path. Decided without expanding the number, so huge exponents cost nothing.
std::int64_t decodeIntField(const ConfigValue& value, const DecodePath& path);

// The key of a record field in the file: the field name without the record's prefix, its first
// character lower-cased ("certCommonName" gives "commonName"). A name without the prefix stays
// as it is; the prefix alone gives the empty key.
std::string fieldLabel(std::string_view prefix, std::string_view fieldName);
inline std::string tlsFieldLabel(std::string_view fieldName) { return fieldLabel("tls", fieldName); }
inline std::string certFieldLabel(std::string_view fieldName) { return fieldLabel("cert", fieldName); }

}  // namespace pkigen::configuration
