#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace pkigen::credentials {

// An open file descriptor, closed exactly once however the scope is left.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }

  // Closes now and gives the error code of the close, 0 when it succeeded. Linux releases the
  // descriptor even when close is interrupted, so retrying could close someone else's file.
  int close() {
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) == 0 || errno == EINTR) return 0;
    return errno;
  }

 private:
  int fd_;
};

}  // namespace pkigen::credentials
