#include <clocale>
#include <csignal>
#include <string>
#include <vector>

#include "driver/run.h"

int main(int argc, char** argv) {
  // Messages and the configuration key use the character set of the user's locale.
  std::setlocale(LC_ALL, "");
  // Past a file-size limit the kernel's default is to kill the process with a core dump and a
  // file cut short; ignored, the write fails with EFBIG and is reported like any other.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::string invokedAs = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return pkigen::driver::runMain(args, invokedAs);
}
