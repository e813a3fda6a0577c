#include "credentials/credential_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "credentials/failures.h"
#include "credentials/file_descriptor.h"
#include "credentials/pem.h"

namespace pkigen::credentials {

namespace {

// A file that holds a private key is created readable by its owner alone; the umask can only
// narrow this further.
constexpr mode_t privateFileMode = 0600;
// A certificate is public: the umask alone decides who may read it.
constexpr mode_t publicFileMode = 0666;

// Failures name the operations of a buffered file layer: contents shorter than its buffer reach
// the file only when it is closed ("hClose"), longer ones at once ("hPutBuf"). Each file gets its
// whole content in one piece right before it is closed, so writing at once and naming the
// operation by the content's size gives the same files and the same failure texts.
constexpr std::size_t writeBufferSize = 8192;
constexpr const char* openOperation = "openBinaryFile";
constexpr const char* directWriteOperation = "hPutBuf";
constexpr const char* closeOperation = "hClose";
// Standard output is not a file of ours: it has no path, and it is not closed here.
constexpr const char* standardOutputName = "<stdout>";

// Creates the file or cuts an existing one to length zero; an existing file keeps its permissions.
FileDescriptor openForWriting(const std::string& path, mode_t creationMode) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, creationMode);
  } while (fd < 0 && errno == EINTR);
  // Taken before the failure is built: allocating it may overwrite errno.
  if (fd < 0) {
    const int error = errno;
    throw FileSystemError(path, openOperation, error);
  }
  return FileDescriptor(fd);
}

// Writes every byte, going on after short writes and interruptions; 0 or the error code.
int writeAll(int fd, const Bytes& content) {
  std::size_t written = 0;
  while (written < content.size()) {
    ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

// One open-write-close sequence: the file is closed before this returns, also after a failure.
void writeFile(const std::string& path, const Bytes& content, mode_t creationMode) {
  FileDescriptor file = openForWriting(path, creationMode);
  const char* writeOperation = content.size() < writeBufferSize ? closeOperation : directWriteOperation;
  if (int error = writeAll(file.get(), content)) throw FileSystemError(path, writeOperation, error);
  if (int error = file.close()) throw FileSystemError(path, closeOperation, error);
}

Bytes joined(const Bytes& first, std::uint8_t separator, const Bytes& second) {
  Bytes bytes;
  bytes.reserve(first.size() + 1 + second.size());
  append(bytes, first);
  bytes.push_back(separator);
  append(bytes, second);
  return bytes;
}

}  // namespace

void writeCredentials(const std::string& basePath, const PrivateKey& key, const SignedCertificate& certificate) {
  const Bytes keyPem = encodePEMRaw(key);
  const Bytes certificatePem = encodePEMRaw(certificate);
  writeFile(basePath + ".pem", joined(keyPem, '\n', certificatePem), privateFileMode);
  writeFile(basePath + ".key", keyPem, privateFileMode);
  writeFile(basePath + ".crt", certificatePem, publicFileMode);
}

void writeCertificate(const std::string& basePath, const SignedCertificate& certificate) {
  writeFile(basePath + ".crt", encodePEMRaw(certificate), publicFileMode);
}

void writeStandardOutput(std::string_view text) {
  if (int error = writeAll(STDOUT_FILENO, bytesOf(text))) throw FileSystemError(standardOutputName, directWriteOperation, error);
}

}  // namespace pkigen::credentials
