#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "credentials/bytes.h"

// Just enough DER reading to look inside the extension values of a certificate.
namespace pkigen::credentials::der {

struct Element {
  std::uint8_t tag;                        // the identifier octet
  std::span<const std::uint8_t> content;  // a view into the bytes read
};

// The one element that makes up the whole of bytes; nullopt when bytes hold anything else
// (a truncated or indefinite length, a multi-octet tag, bytes left over).
std::optional<Element> readSingle(std::span<const std::uint8_t> bytes);

// The elements of a SEQUENCE that makes up the whole of bytes, in order; nullopt when malformed.
std::optional<std::vector<Element>> readSequenceOf(std::span<const std::uint8_t> bytes);

}  // namespace pkigen::credentials::der
