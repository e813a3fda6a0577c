#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "credentials/bytes.h"

namespace pkigen::credentials {

// n bytes from the operating system's entropy: RDRAND when the processor has it, then
// "/dev/random", then "/dev/urandom", each giving what it can, up to four passes.
// Raises EntropyError when no source can be opened or the passes leave the request short.
Bytes randomBytes(std::size_t n);

// Whether randomBytes asks RDRAND at all: the processor reports it through CPUID and a first
// pair of draws looks sound (a known fault makes it return the same value on every draw).
bool rdrandAvailable();

// The gathering behind randomBytes with its sources named, so tests can point it at
// files of their own: RDRAND first when useRdrand and available, then each path in order.
struct EntropySources {
  bool useRdrand;
  std::vector<std::string> devicePaths;
};
Bytes randomBytesFrom(std::size_t n, const EntropySources& sources);

// Replaces the random source while the value lives; for tests only.
class ScopedRandomSource {
 public:
  using Source = std::function<Bytes(std::size_t)>;
  explicit ScopedRandomSource(Source source);
  ~ScopedRandomSource();
  ScopedRandomSource(const ScopedRandomSource&) = delete;
  ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

 private:
  Source previous_;
};

}  // namespace pkigen::credentials
