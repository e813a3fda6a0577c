/*
 * Test helpers: hex conversion of byte buffers, temporary directories removed with all their
 * contents when destroyed, whole-file binary reads and writes, and running a child process.
 * runProcess forks a child whose standard input, output and error are pipes. It then polls to feed
 * the input and drain both outputs at once, and finally maps the child's exit or signal to one
 * status number.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pkigen::testing {

Bytes fromHex(std::string_view hex) {
  Bytes out;
  // The first hex digit of a byte waits here until its second digit arrives; -1 means no digit is
  // waiting.
  int pending = -1;
  for (char c : hex) {
    // Whitespace is skipped even between the two digits of one byte, so "A B" gives the single
    // byte 0xAB.
    if (c == ' ' || c == '\n' || c == '\t') continue;
    int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (digit < 0) throw std::invalid_argument("not a hex digit in: " + std::string(hex));
    if (pending < 0) {
      pending = digit;
    } else {
      // For example, "7f" gives 7 * 16 + 15 = 127.
      out.push_back(static_cast<std::uint8_t>(pending * 16 + digit));
      pending = -1;
    }
  }
  if (pending >= 0) throw std::invalid_argument("odd number of hex digits");
  return out;
}

std::string toHex(const Bytes& bytes) {
  // Uppercase digits, one blank between bytes. {10, 255} gives "0A FF", and an empty buffer gives
  // "". fromHex reads this form back.
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pkigen-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string itself, so pattern becomes the name of the created
  // directory.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::filesystem::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Checked after the write, this also catches a file that could not be opened.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

ProcessResult runProcess(const std::vector<std::string>& argv, std::string_view input,
                         const std::filesystem::path& workDir, const std::string& argv0) {
  // Ignoring SIGPIPE makes a write to a closed pipe return an error instead of ending the test
  // program; the input branch below then stops feeding.
  std::signal(SIGPIPE, SIG_IGN);  // a child that exits before reading its input must not kill us
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Closing the originals leaves the child only its descriptors 0 to 2. Dropping its copy of the
    // input's write end lets the child see end of input once the parent closes its own end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // 126 for a failed chdir and 127 for a failed exec keep these cases apart from the tool's own
    // statuses.
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    if (!argv0.empty()) args[0] = const_cast<char*>(argv0.c_str());
    args.push_back(nullptr);
    execvp(argv[0].c_str(), args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // The parent must drop the child's ends of the output pipes, or its reads would never see end of
  // file.
  close(err[1]);
  // Feed the input and drain both outputs together so neither side can block the other.
  std::size_t fed = 0;
  // Empty input closes standard input at once, so the child reads end of file. Otherwise the write
  // end is made non-blocking, so a full pipe never stalls the loop.
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  } else {
    fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  ProcessResult result{0, {}, {}};
  // Counts the output pipes not yet at end of file. The loop runs until both are closed and the
  // input is fully written or abandoned.
  int open = 2;
  while (open > 0 || in[1] >= 0) {
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    // poll skips negative descriptors, so closed slots drop out. A failed poll, for example after
    // a signal, is simply retried.
    if (poll(fds, 3, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        (i == 0 ? out[0] : err[0]) = -1;
        --open;
      }
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in[1], input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if (n < 0 || fed == input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports 128 plus the signal number, as shells do.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace pkigen::testing
