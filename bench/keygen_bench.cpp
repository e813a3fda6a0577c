// Times genRSA256KeyPair: keygen_bench [count], count defaulting to 20.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "credentials/rsa_keys.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  int count = 20;
  if (argc > 1) {
    char* end = nullptr;
    long parsed = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || parsed < 1 || parsed > 100000) {
      std::fprintf(stderr, "usage: %s [count >= 1]\n", argv[0]);
      return 1;
    }
    count = static_cast<int>(parsed);
  }

  std::vector<double> milliseconds;
  Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    Clock::time_point before = Clock::now();
    pkigen::credentials::genRSA256KeyPair();
    milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
  }
  double totalSeconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::sort(milliseconds.begin(), milliseconds.end());
  std::size_t middle = milliseconds.size() / 2;
  double median = milliseconds.size() % 2 ? milliseconds[middle] : (milliseconds[middle - 1] + milliseconds[middle]) / 2;

  std::printf("keys: %d\n", count);
  std::printf("keys per second: %.2f\n", count / totalSeconds);
  std::printf("ms per key: mean %.2f, median %.2f, min %.2f, max %.2f\n", 1000 * totalSeconds / count, median,
              milliseconds.front(), milliseconds.back());
  return 0;
}
