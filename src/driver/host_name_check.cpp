#include "driver/host_name_check.h"

#include <optional>
#include <span>

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "credentials/der_reader.h"
#include "credentials/utf8.h"
#include "credentials/x509.h"

namespace pkigen::driver {

using credentials::FailedReason;
namespace der = credentials::der;

namespace {

using CodePoints = std::u32string;
using Components = std::vector<CodePoints>;

// A dNSName was written one byte per character, the low 8 bits of its code point; reading each
// byte back as the code point of its value makes a Latin-1 name read back as itself.
CodePoints fromByteValues(std::span<const std::uint8_t> bytes) { return CodePoints(bytes.begin(), bytes.end()); }

// Each code point on its own, so that no context-dependent rule (the final sigma) applies;
// the mapping is the full one, so U+0130 becomes two code points.
CodePoints lowerCase(const CodePoints& text) {
  CodePoints out;
  for (char32_t c : text) {
    UChar source[U16_MAX_LENGTH];
    std::int32_t sourceLength = 0;
    UBool unused = false;
    U16_APPEND(source, sourceLength, U16_MAX_LENGTH, static_cast<UChar32>(c), unused);
    (void)unused;
    UChar lowered[16];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t loweredLength = u_strToLower(lowered, 16, source, sourceLength, "", &status);
    if (U_FAILURE(status)) {
      out.push_back(c);
      continue;
    }
    for (std::int32_t i = 0; i < loweredLength;) {
      UChar32 l;
      // ICU's macro masks the signed UChar32 with unsigned constants; clang leaves a system
      // header's macro alone, GCC reports it here, where it expands.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
      U16_NEXT(lowered, i, loweredLength, l);
#pragma GCC diagnostic pop
      out.push_back(static_cast<char32_t>(l));
    }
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
