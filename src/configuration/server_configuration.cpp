/*
 * Decodes the server entry of the configuration: its certificate fields and its DNS alternative
 * names, both read from the same mapping. The altDNS member must be a non-empty sequence of
 * strings. Each failure is raised through failDecoding at the given path. For an element that is
 * not a string, the element's index is appended to that path.
 */
#include "configuration/tls_configuration.h"

namespace pkigen::configuration {

namespace {

const std::string altDNSKey = "altDNS";

}  // namespace

ServerConfiguration serverConfigurationParser(const ConfigValue& value, const DecodePath& path) {
  CertConfiguration certificate = decodeCertConfiguration(value, path);
  return ServerConfiguration{std::move(certificate), altDNSParser(value, path)};
}

std::vector<std::string> altDNSParser(const ConfigValue& value, const DecodePath& path) {
  if (value.kind() != ValueKind::Object) failDecoding(path, kindMismatchMessage("record (:*:)", value));
  const std::optional<ConfigValue> names = lookupMember(value.asMapping(), altDNSKey);
  if (!names) failDecoding(path, "Invalid Server Configuration: missing property '" + altDNSKey + "'");
  if (names->kind() != ValueKind::Array) failDecoding(path, kindMismatchMessage("NonEmpty a", *names));
  const std::vector<ConfigValue>& elements = names->asSequence();
  std::vector<std::string> entries;
  entries.reserve(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (elements[index].kind() != ValueKind::String) {
      failDecoding(pathTo(path, index), kindMismatchMessage("String", elements[index]));
    }
    entries.push_back(elements[index].asString());
  }
  // An empty sequence passes the element loop and is rejected only here.
  if (entries.empty()) failDecoding(path, "Expected a NonEmpty but got an empty list");
  return entries;
}

}  // namespace pkigen::configuration
