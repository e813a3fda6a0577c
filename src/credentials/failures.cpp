/*
 * Builds the message texts of the failure types. UserError wraps its message in "user error
 * (...)". FileSystemError joins the path, the operation, a kind from ioErrorKind and the strerror
 * text, and keeps each part for callers.
 */
#include "credentials/failures.h"

#include <cerrno>
#include <cstring>

namespace pkigen::credentials {

UserError::UserError(const std::string& message) : Failure("user error (" + message + ")"), message_(message) {}

namespace {

std::string fileSystemErrorText(const std::string& path, const std::string& operation, int errorNumber) {
  // With operation "open" and ENOENT this reads like "out.crt: open: does not exist (No such file
  // or directory)".
  return path + ": " + operation + ": " + ioErrorKind(errorNumber) + " (" + std::strerror(errorNumber) + ")";
}

}  // namespace

FileSystemError::FileSystemError(const std::string& path, const std::string& operation, int errorNumber)
    : Failure(fileSystemErrorText(path, operation, errorNumber)),
      path_(path),
      operation_(operation),
      errorNumber_(errorNumber) {}

std::string ioErrorKind(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return "does not exist";
    case EACCES:
    case EPERM:
    case EROFS:
    case EDQUOT:
    case EFBIG:
      return "permission denied";
    case ENOTDIR:
    case EISDIR:
      return "inappropriate type";
    case EEXIST:
      return "already exists";
    case ENOSPC:
    case ENOMEM:
    case ENFILE:
    case EMFILE:
    case EAGAIN:
      return "resource exhausted";
    case EBUSY:
    case ETXTBSY:
      return "resource busy";
    case EINVAL:
    case ENAMETOOLONG:
    case ELOOP:
    case EBADF:
      return "invalid argument";
    case EIO:
      return "hardware fault";
    case EINTR:
      return "interrupted";
    case EPIPE:
    case ESTALE:
      return "resource vanished";
    case ENODEV:
    case EXDEV:
      return "unsupported operation";
    // Codes that are not listed, 0 among them, fall back to the generic "failed".
    default:
      return "failed";
  }
}

}  // namespace pkigen::credentials
