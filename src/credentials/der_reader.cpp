/*
 * Parses DER elements that use single-octet tags and definite lengths, and returns views into the
 * caller's bytes rather than copies. readNext consumes one element from the front of a span.
 * readSingle requires that element to fill the whole input. readSequenceOf reads a single SEQUENCE
 * and then walks its content with readNext until nothing is left.
 */
#include "credentials/der_reader.h"

#include "credentials/der.h"

namespace pkigen::credentials::der {

namespace {

constexpr std::uint8_t highTagNumber = 0x1F;
// Longer lengths than eight octets cannot describe bytes held in memory.
constexpr std::size_t maxLengthOctets = 8;

// Reads the element at the front of input and advances input past it.
std::optional<Element> readNext(std::span<const std::uint8_t>& input) {
  if (input.size() < 2) return std::nullopt;
  const std::uint8_t tag = input[0];
  // Tag number 31 in the low five bits marks a multi-octet tag, which is refused.
  if ((tag & highTagNumber) == highTagNumber) return std::nullopt;
  const std::uint8_t first = input[1];
  input = input.subspan(2);

  std::size_t length = first;
  if (first & 0x80) {
    const std::size_t octets = first & 0x7F;
    // A count of zero is the indefinite form (first octet 80). It is refused, as is a count over
    // eight or one longer than the input.
    if (octets == 0 || octets > maxLengthOctets || input.size() < octets) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | input[i];
    input = input.subspan(octets);
  }
  if (input.size() < length) return std::nullopt;
  Element element{tag, input.first(length)};
  input = input.subspan(length);
  return element;
}

}  // namespace

std::optional<Element> readSingle(std::span<const std::uint8_t> bytes) {
  std::optional<Element> element = readNext(bytes);
  if (!element || !bytes.empty()) return std::nullopt;
  return element;
}

std::optional<std::vector<Element>> readSequenceOf(std::span<const std::uint8_t> bytes) {
  const std::optional<Element> sequence = readSingle(bytes);
  if (!sequence || sequence->tag != tagSequence) return std::nullopt;
  std::vector<Element> elements;
  for (std::span<const std::uint8_t> rest = sequence->content; !rest.empty();) {
    std::optional<Element> element = readNext(rest);
    if (!element) return std::nullopt;
    elements.push_back(*element);
  }
  return elements;
}

}  // namespace pkigen::credentials::der
