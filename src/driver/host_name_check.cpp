#include "driver/host_name_check.h"

#include <optional>
#include <span>

#include <unicode/ustring.h>

#include "credentials/der_reader.h"
#include "credentials/utf8.h"
#include "credentials/x509.h"

namespace pkigen::driver {

using credentials::FailedReason;
namespace der = credentials::der;

namespace {

using CodePoints = std::u32string;
using Components = std::vector<CodePoints>;

// A dNSName is an IA5String, ASCII as this system writes it; should a certificate hold another
// byte, it is read as the code point of its value.
CodePoints fromByteValues(std::span<const std::uint8_t> bytes) { return CodePoints(bytes.begin(), bytes.end()); }

// Each code point on its own, so that no context-dependent rule (the final sigma) applies;
// the mapping is the full one, so U+0130 becomes two code points.
CodePoints lowerCase(const CodePoints& text) {
  // Room for the longest full lower-case mapping of one code point, in either form.
  constexpr std::int32_t capacity = 16;
  CodePoints out;
  for (char32_t c : text) {
    const auto source = static_cast<UChar32>(c);
    UChar utf16[capacity];
    UChar lowered[capacity];
    UChar32 utf32[capacity];
    std::int32_t utf16Length = 0;
    std::int32_t utf32Length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF32(utf16, capacity, &utf16Length, &source, 1, &status);
    const std::int32_t loweredLength = u_strToLower(lowered, capacity, utf16, utf16Length, "", &status);
    u_strToUTF32(utf32, capacity, &utf32Length, lowered, loweredLength, &status);
    if (U_FAILURE(status)) {
      out.push_back(c);
      continue;
    }
    for (std::int32_t i = 0; i < utf32Length; ++i) out.push_back(static_cast<char32_t>(utf32[i]));
  }
  return out;
}

Components components(const CodePoints& name) {
  Components out{CodePoints{}};
  for (char32_t c : name) {
    if (c == U'.') {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  for (CodePoints& component : out) component = lowerCase(component);
  return out;
}

bool hasEmptyComponent(const Components& name) {
  for (const CodePoints& component : name) {
    if (component.empty()) return true;
  }
  return false;
}

bool matches(const Components& candidate, const Components& host) {
  if (hasEmptyComponent(candidate)) return false;
  if (candidate.front() == U"*") {
    // Only the candidate must be free of empty components; the host's first component is
    // whatever "*" stands for, and is not compared.
    return candidate.size() >= 2 &&
           std::equal(candidate.begin() + 1, candidate.end(), host.begin() + 1, host.end());
  }
  return candidate == host;
}

// The dNSName entries of the subjectAltName extension, in order: none without the extension,
// and nullopt for an extension that cannot be read, which leaves no candidate at all.
std::optional<std::vector<CodePoints>> altDnsNames(const credentials::Certificate& certificate) {
  std::vector<CodePoints> names;
  for (const credentials::ExtensionRaw& extension : certificate.certExtensions) {
    if (extension.extRawOID != credentials::oids::subjectAltName) continue;
    const std::optional<std::vector<der::Element>> entries = der::readSequenceOf(extension.extRawContent);
    if (!entries) return std::nullopt;
    for (const der::Element& entry : *entries) {
      if (entry.tag == credentials::dNSNameTag) names.push_back(fromByteValues(entry.content));
    }
    break;
  }
  return names;
}

std::optional<CodePoints> firstCommonName(const credentials::DistinguishedName& name) {
  for (const credentials::NameAttribute& attribute : name.attributes) {
    if (attribute.type == credentials::oids::commonName) return credentials::decodeUtf8(attribute.value);
  }
  return std::nullopt;
}

}  // namespace

std::vector<FailedReason> hostNameCheck(const credentials::Certificate& certificate, std::string_view hostName) {
  std::optional<std::vector<CodePoints>> candidates = altDnsNames(certificate);
  if (candidates && candidates->empty()) {
    std::optional<CodePoints> commonName = firstCommonName(certificate.certSubjectDN);
    if (!commonName) return {FailedReason{FailedReason::Kind::NoCommonName, {}}};
    candidates->push_back(std::move(*commonName));
  }

  const Components host = components(credentials::decodeUtf8(hostName));
  for (const CodePoints& candidate : candidates.value_or(std::vector<CodePoints>{})) {
    if (matches(components(candidate), host)) return {};
  }
  return {FailedReason{FailedReason::Kind::NameMismatch, std::string(hostName)}};
}

}  // namespace pkigen::driver
