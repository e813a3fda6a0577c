#pragma once

#include <clocale>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "credentials/bytes.h"

namespace pkigen::testing {

using credentials::Bytes;

// Hex with any blanks or line breaks between the digit pairs: "30 03 01 01 00".
Bytes fromHex(std::string_view hex);
// Upper-case pairs separated by single blanks.
std::string toHex(const Bytes& bytes);

// A fresh directory under /tmp, removed with everything in it when the value goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view content);

struct ProcessResult {
  int status;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

// Runs argv[0] (searched on PATH) with the given standard input, in workDir when not empty;
// argv0 overrides the name the program sees as argv[0].
ProcessResult runProcess(const std::vector<std::string>& argv, std::string_view input = {},
                         const std::filesystem::path& workDir = {}, const std::string& argv0 = {});

// Wall-clock bounds in tests are set for the optimized build; a build with the address and
// undefined-behaviour sanitizers runs several times slower, so its bounds stretch by this factor.
#ifdef PKIGEN_SANITIZED
inline constexpr double timeBoundScale = 10.0;
#else
inline constexpr double timeBoundScale = 1.0;
#endif

// Runs a test under the named locale, the previous one restored afterwards.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    std::setlocale(LC_ALL, name);
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  std::string previous_;
};

// The locale's character set UTF-8, as a user's shell would have it.
class Utf8Locale : public ScopedLocale {
 public:
  Utf8Locale() : ScopedLocale("C.UTF-8") {}
};

// The built tool and the source tree.
inline const char* pkigenBinary() { return PKIGEN_BINARY; }
inline const char* sourceDir() { return PKIGEN_SOURCE_DIR; }

}  // namespace pkigen::testing
