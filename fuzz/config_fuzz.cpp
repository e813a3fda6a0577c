// Feeds arbitrary bytes to the configuration loader as a YAML file. Every outcome but a
// configuration or a UserError is a bug: a crash, a sanitizer report, a hang or a blow-up.
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "configuration/config_file.h"
#include "configuration/decoding.h"
#include "configuration/yaml_reader.h"
#include "credentials/failures.h"

namespace {

using namespace pkigen::configuration;

const std::string inputPath = "/tmp/pkigen_config_fuzz." + std::to_string(getpid()) + ".yaml";

bool writeInput(std::string_view bytes) {
  FILE* file = std::fopen(inputPath.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// Runs the number decoding on every number reachable through sequences, each node once (the
// tree may share nodes exponentially often).
void decodeNumbers(const ConfigValue& root) {
  std::unordered_set<const void*> seen;
  std::vector<ConfigValue> pending{root};
  while (!pending.empty()) {
    const ConfigValue value = pending.back();
    pending.pop_back();
    if (!seen.insert(value.identity()).second) continue;
    if (value.kind() == ValueKind::Number) {
      numberText(value.asNumber());
      try {
        decodeIntField(value, {"n"});
      } catch (const pkigen::credentials::UserError&) {
      }
    } else if (value.kind() == ValueKind::Array) {
      for (const ConfigValue& element : value.asSequence()) pending.push_back(element);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C.UTF-8");
  std::atexit([] { std::remove(inputPath.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!writeInput(bytes)) return 0;
  // A first line "#<key>" (a YAML comment) names the configuration to select; otherwise dev.
  std::string key = "dev";
  if (bytes.starts_with("#")) key = std::string(bytes.substr(1, bytes.find('\n') - 1));

  try {
    decodeNumbers(readYamlFile(inputPath));
  } catch (const pkigen::credentials::UserError&) {
  }
  try {
    decodeConfigFile(key, inputPath);
  } catch (const pkigen::credentials::UserError&) {
  }
  return 0;
}
