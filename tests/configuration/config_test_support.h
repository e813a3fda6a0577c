#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "configuration/config_file.h"
#include "configuration/yaml_reader.h"
#include "credentials/failures.h"
#include "test_support.h"

namespace pkigen::configuration::testing {

using pkigen::testing::Utf8Locale;

// A YAML text in a file of its own, for as long as the value lives.
class YamlFile {
 public:
  explicit YamlFile(std::string_view text) : path_(dir_.file("config.yaml")) {
    pkigen::testing::writeFile(path_, text);
  }
  const std::string& path() const { return path_; }

 private:
  pkigen::testing::TempDir dir_;
  std::string path_;
};

// The message of the run's failure that action raises, or "(no failure)".
inline std::string failureMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const credentials::UserError& failure) {
    return failure.message();
  }
  return "(no failure)";
}

inline ConfigValue readYamlText(std::string_view text) { return readYamlFile(YamlFile(text).path()); }

inline std::string readFailure(std::string_view text) {
  return failureMessage([&] { readYamlText(text); });
}

inline TLSConfiguration decodeText(std::string_view text, const std::string& key = "dev") {
  return decodeConfigFile(key, YamlFile(text).path());
}

inline std::string decodeFailure(std::string_view text, const std::string& key = "dev") {
  return failureMessage([&] { decodeText(text, key); });
}

}  // namespace pkigen::configuration::testing
