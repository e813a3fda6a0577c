#pragma once

#include <stdexcept>
#include <string>

namespace pkigen::credentials {

// Every failure of the run; what() is already the final text the top level prints
// after the program name and ": ".
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure the system raises itself: a configuration error, a failed validation,
// a signing error. Renders as "user error (<message>)".
class UserError : public Failure {
 public:
  explicit UserError(const std::string& message);
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// A file that could not be opened, written or closed:
// "<path>: <operation>: <kind> (<system error text>)".
class FileSystemError : public Failure {
 public:
  FileSystemError(const std::string& path, const std::string& operation, int errorNumber);
  const std::string& path() const { return path_; }
  const std::string& operation() const { return operation_; }
  int errorNumber() const { return errorNumber_; }

 private:
  std::string path_;
  std::string operation_;
  int errorNumber_;
};

// The operating system's entropy sources could not supply the bytes asked for.
class EntropyError : public Failure {
 public:
  using Failure::Failure;
};

// The kind text of a file-system error code ("does not exist", "permission denied", ...).
std::string ioErrorKind(int errorNumber);

}  // namespace pkigen::credentials
