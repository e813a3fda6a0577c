/*
 * Produces PEM text in four steps. The DER is Base64-encoded with nettle, mkGroupsOf cuts it into
 * 64-character lines, pemBody joins them with line feeds, and encodePEMText frames the result with
 * BEGIN and END boundary lines.
 */
#include "credentials/pem.h"

#include <algorithm>
#include <stdexcept>

#include <nettle/base64.h>

namespace pkigen::credentials {

namespace {
// Every line of a PEM body but the last holds exactly this many Base64 characters.
constexpr std::size_t pemLineWidth = 64;

constexpr std::uint8_t lineFeed = 0x0A;

Bytes base64(const Bytes& data) {
  // The raw encoder writes padded output of exactly BASE64_ENCODE_RAW_LENGTH characters with no
  // terminator, so the string is sized to that length: 100 bytes give 136 characters.
  std::string text(BASE64_ENCODE_RAW_LENGTH(data.size()), '\0');
  base64_encode_raw(text.data(), data.size(), data.data());
  return bytesOf(text);
}

Bytes boundary(std::string_view word, std::string_view label) {
  return bytesOf("-----" + std::string(word) + " " + std::string(label) + "-----");
}
}  // namespace

std::vector<Bytes> mkGroupsOf(std::size_t width, const Bytes& bytes) {
  if (width == 0) throw std::invalid_argument("mkGroupsOf: the width must be at least 1");
  std::vector<Bytes> groups;
  for (std::size_t start = 0; start < bytes.size(); start += width) {
    // The last group takes what is left: 136 characters at width 64 make groups of 64, 64 and 8.
    std::size_t end = std::min(bytes.size(), start + width);
    groups.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return groups;
}

Bytes pemBody(const Bytes& der) {
  Bytes body;
  for (const Bytes& line : mkGroupsOf(pemLineWidth, base64(der))) {
    if (!body.empty()) body.push_back(lineFeed);
    append(body, line);
  }
  return body;
}

Bytes encodePEMText(std::string_view label, const Bytes& der) {
  Bytes text = boundary("BEGIN", label);
  text.push_back(lineFeed);
  append(text, pemBody(der));
  text.push_back(lineFeed);
  append(text, boundary("END", label));
  return text;
}

}  // namespace pkigen::credentials
