// Milliseconds to read a file nested exactly maxNestingDepth collections deep, and to refuse a
// hostile one nested far deeper, for each shape of nesting that costs libyaml the most:
// flow sequences "[[[...]]]", flow mappings "{a: {a: ...}}" and block sequences "- - - ...".
//
//   nesting_bench [ROUNDS [LEVELS]]      defaults: 5 rounds, 200000 levels for the hostile files
//
// libyaml's scanner cost grows with the square of the flow depth it reaches, so both figures
// are bounded by where the reader's limit stands. Printed: the median of the rounds per shape.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "configuration/yaml_reader.h"
#include "credentials/failures.h"

namespace {

using Clock = std::chrono::steady_clock;
using pkigen::configuration::maxNestingDepth;
using pkigen::configuration::readYamlFile;

struct Shape {
  const char* name;
  std::string_view open;
  std::string_view close;
};

constexpr Shape shapes[] = {
    {"flow sequences", "[", "]"},
    {"flow mappings", "{a: ", "}"},
    {"block sequences", "- ", ""},
};

std::string nested(std::size_t depth, const Shape& shape) {
  std::string text;
  text.reserve(depth * (shape.open.size() + shape.close.size()) + 1);
  for (std::size_t i = 0; i < depth; ++i) text += shape.open;
  for (std::size_t i = 0; i < depth; ++i) text += shape.close;
  return text + "\n";
}

bool writeFile(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The milliseconds one read of path takes, and whether it was refused for its nesting.
double timeRead(const std::string& path, bool& refused) {
  const std::string nestingFailure =
      "OtherParseException collections nested deeper than " + std::to_string(maxNestingDepth) + " levels";
  refused = false;
  auto begin = Clock::now();
  try {
    readYamlFile(path);
  } catch (const pkigen::credentials::UserError& failure) {
    if (failure.message() != nestingFailure) {
      std::fprintf(stderr, "nesting_bench: unexpected failure: %s\n", failure.message().c_str());
      std::exit(1);
    }
    refused = true;
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

long argument(const char* text, long least, long most) {
  char* end = nullptr;
  long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < least || parsed > most) {
    std::fprintf(stderr, "usage: nesting_bench [ROUNDS [LEVELS > %zu]]\n", maxNestingDepth);
    std::exit(2);
  }
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? static_cast<int>(argument(argv[1], 1, 1000)) : 5;
  const std::size_t levels =
      argc > 2 ? static_cast<std::size_t>(argument(argv[2], static_cast<long>(maxNestingDepth) + 1, 100000000)) : 200000;

  const std::string base =
      (std::filesystem::temp_directory_path() / ("pkigen_nesting_bench." + std::to_string(getpid()))).string();
  const std::string atLimitPath = base + ".limit.yaml", hostilePath = base + ".hostile.yaml";

  std::printf("limit %zu levels; hostile files %zu levels; %d rounds\n", maxNestingDepth, levels, rounds);
  std::printf("%-18s %22s %22s\n", "", "read at the limit", "refuse hostile file");
  int status = 0;
  for (const Shape& shape : shapes) {
    if (!writeFile(atLimitPath, nested(maxNestingDepth, shape)) || !writeFile(hostilePath, nested(levels, shape))) {
      std::fprintf(stderr, "nesting_bench: cannot write %s.*.yaml\n", base.c_str());
      status = 1;
      break;
    }
    std::vector<double> atLimit, hostile;
    for (int round = 0; round < rounds; ++round) {
      bool refused = false;
      atLimit.push_back(timeRead(atLimitPath, refused));
      if (refused) {
        std::fprintf(stderr, "nesting_bench: %s %zu deep were refused\n", shape.name, maxNestingDepth);
        status = 1;
      }
      hostile.push_back(timeRead(hostilePath, refused));
      if (!refused) {
        std::fprintf(stderr, "nesting_bench: %s %zu deep were read\n", shape.name, levels);
        status = 1;
      }
    }
    std::printf("%-18s %19.3f ms %19.3f ms\n", shape.name, median(atLimit), median(hostile));
  }
  std::remove(atLimitPath.c_str());
  std::remove(hostilePath.c_str());
  return status;
}
