#include "credentials/random_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "credentials/failures.h"
#include "credentials/file_descriptor.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace pkigen::credentials {

namespace {

// A whole request may take this many rounds over the sources before it is given up.
constexpr int maxPasses = 4;

// RDRAND may fail transiently when its conditioner is drained; ten tries per word is the
// vendor's advice before concluding the instruction is out of order for now.
constexpr int rdrandRetries = 10;

const std::vector<std::string> systemDevices{"/dev/random", "/dev/urandom"};

ScopedRandomSource::Source& replacementSource() {
  static ScopedRandomSource::Source source;
  return source;
}

#if defined(__x86_64__)
bool processorReportsRdrand() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_RDRND) != 0;
}

// One 64-bit word, or false when every retry came back without a value (carry flag clear).
__attribute__((target("rdrnd"))) bool rdrandWord(std::uint64_t& word) {
  for (int attempt = 0; attempt < rdrandRetries; ++attempt) {
    unsigned long long value = 0;
    if (_rdrand64_step(&value) != 0) {
      word = value;
      return true;
    }
  }
  return false;
}

bool rdrandLooksSound() {
  std::uint64_t first = 0, second = 0;
  return rdrandWord(first) && rdrandWord(second) && first != second;
}
#else
bool processorReportsRdrand() { return false; }
bool rdrandWord(std::uint64_t&) { return false; }
bool rdrandLooksSound() { return false; }
#endif

// Each source gives what it can into out[0, wanted) and says how much that was.
std::size_t fillFromRdrand(std::uint8_t* out, std::size_t wanted) {
  std::size_t given = 0;
  std::uint64_t word = 0;
  while (given < wanted && rdrandWord(word)) {
    std::size_t take = std::min(sizeof word, wanted - given);
    std::memcpy(out + given, &word, take);
    given += take;
  }
  return given;
}

std::size_t fillFromDevice(const FileDescriptor& device, std::uint8_t* out, std::size_t wanted) {
  std::size_t given = 0;
  while (given < wanted) {
    ssize_t got = ::read(device.get(), out + given, wanted - given);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // end of data, or the device would block or failed: move on
    given += static_cast<std::size_t>(got);
  }
  return given;
}

std::string quotedList(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += (text.empty() ? "\"" : ", \"") + path + "\"";
  return text;
}

}  // namespace

bool rdrandAvailable() {
  static const bool available = processorReportsRdrand() && rdrandLooksSound();
  return available;
}

Bytes randomBytesFrom(std::size_t n, const EntropySources& sources) {
  if (n == 0) return {};

  bool useRdrand = sources.useRdrand && rdrandAvailable();
  std::vector<FileDescriptor> devices;
  for (const std::string& path : sources.devicePaths) {
    // Non-blocking: a source gives what it has now; the next one or the next pass fills the rest.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) devices.emplace_back(fd);
  }
  if (!useRdrand && devices.empty()) {
    throw EntropyError("no entropy source is available: no usable RDRAND instruction, and " +
                       (sources.devicePaths.empty() ? std::string("no device to read") : "cannot open " + quotedList(sources.devicePaths)));
  }

  Bytes out(n);
  std::size_t filled = 0;
  for (int pass = 0; pass < maxPasses && filled < n; ++pass) {
    if (useRdrand) filled += fillFromRdrand(out.data() + filled, n - filled);
    for (const FileDescriptor& device : devices) {
      if (filled < n) filled += fillFromDevice(device, out.data() + filled, n - filled);
    }
  }
  if (filled < n) {
    throw EntropyError("the entropy sources cannot supply enough random bytes: " + std::to_string(filled) + " of " +
                       std::to_string(n) + " after " + std::to_string(maxPasses) + " passes");
  }
  return out;
}

Bytes randomBytes(std::size_t n) {
  if (!replacementSource()) return randomBytesFrom(n, {true, systemDevices});
  Bytes out = replacementSource()(n);
  if (out.size() != n) {
    throw EntropyError("the entropy sources cannot supply enough random bytes: " + std::to_string(out.size()) + " of " +
                       std::to_string(n));
  }
  return out;
}

ScopedRandomSource::ScopedRandomSource(Source source) : previous_(std::exchange(replacementSource(), std::move(source))) {}

ScopedRandomSource::~ScopedRandomSource() { replacementSource() = std::move(previous_); }

}  // namespace pkigen::credentials
