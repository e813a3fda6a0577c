#include "configuration/config_file.h"

#include <algorithm>
#include <utility>

#include "configuration/decoding.h"
#include "configuration/yaml_reader.h"
#include "credentials/locale_text.h"
#include "credentials/utf8.h"

namespace pkigen::configuration {

namespace {

const std::string tlsKey = "tls";

// Choosing the configuration fails at the root of the file, as a decoding failure would there.
[[noreturn]] void failSelection(std::string message) { failDecoding(DecodePath{}, std::move(message)); }

std::string notFoundMessage(const std::string& key) {
  return "Invalid TLS Configuration: property '" + key + "' not found in configuration file.";
}

// The key as the characters it is compared by: what the locale could not decode counts as U+FFFD.
std::string keyText(const std::string& keyBytes) {
  std::u32string characters = credentials::decodeLocaleText(keyBytes);
  std::replace_if(characters.begin(), characters.end(), credentials::isSurrogate, credentials::replacementCharacter);
  return credentials::encodeUtf8(characters);
}

}  // namespace

TLSConfiguration decodeConfigFile(const std::string& key, const std::string& path) {
  const ConfigValue file = readYamlFile(path);
  if (file.kind() != ValueKind::Object) failSelection(kindMismatchMessage("TLS Configuration", file));
  const std::optional<ConfigValue> configuration = lookupMember(file.asMapping(), keyText(key));
  if (!configuration) failSelection(notFoundMessage(key));
  if (configuration->kind() != ValueKind::Object) {
    failSelection(kindMismatchMessage("HashMap ~Text v", *configuration));
  }
  const std::optional<ConfigValue> tls = lookupMember(configuration->asMapping(), tlsKey);
  if (!tls) failSelection(notFoundMessage(tlsKey));
  return decodeTLSConfiguration(*tls, DecodePath{});
}

}  // namespace pkigen::configuration
