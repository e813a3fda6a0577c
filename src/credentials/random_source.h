#pragma once

#include <cstddef>
#include <functional>

#include "credentials/bytes.h"

namespace pkigen::credentials {

// n bytes from the operating system's entropy: RDRAND when the processor has it, then
// "/dev/random", then "/dev/urandom", each giving what it can, up to four passes.
// Raises EntropyError when no source can be opened or the passes leave the request short.
Bytes randomBytes(std::size_t n);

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
