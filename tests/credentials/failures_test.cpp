#include "credentials/failures.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace pkigen::credentials {
namespace {

TEST(UserErrorTest, WrapsTheMessageInUserError) {
  UserError error("Generated invalid certificate: Expired");
  EXPECT_STREQ(error.what(), "user error (Generated invalid certificate: Expired)");
  EXPECT_EQ(error.message(), "Generated invalid certificate: Expired");
}

TEST(FileSystemErrorTest, NamesPathOperationKindAndSystemText) {
  FileSystemError missing("/no/such/dir/server.pem", "openBinaryFile", ENOENT);
  EXPECT_STREQ(missing.what(), "/no/such/dir/server.pem: openBinaryFile: does not exist (No such file or directory)");
  EXPECT_EQ(missing.path(), "/no/such/dir/server.pem");
  EXPECT_EQ(missing.operation(), "openBinaryFile");
  EXPECT_EQ(missing.errorNumber(), ENOENT);

  FileSystemError full("out/ca.crt", "hClose", ENOSPC);
  EXPECT_STREQ(full.what(), "out/ca.crt: hClose: resource exhausted (No space left on device)");
}

TEST(FileSystemErrorTest, IsAFailureButNotAUserError) {
  try {
    throw FileSystemError("d/x.key", "openBinaryFile", EISDIR);
  } catch (const UserError&) {
    FAIL() << "a file-system failure must not take the user error form";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "d/x.key: openBinaryFile: inappropriate type (Is a directory)");
  }
}

TEST(IoErrorKindTest, MapsEveryFileErrorCodeToItsKind) {
  struct Case {
    int errorNumber;
    const char* kind;
  };
  const Case cases[] = {
      {ENOENT, "does not exist"},
      {EACCES, "permission denied"},
      {EPERM, "permission denied"},
      {EROFS, "permission denied"},
      {EDQUOT, "permission denied"},
      {EFBIG, "permission denied"},
      {ENOTDIR, "inappropriate type"},
      {EISDIR, "inappropriate type"},
      {EEXIST, "already exists"},
      {ENOSPC, "resource exhausted"},
      {ENOMEM, "resource exhausted"},
      {ENFILE, "resource exhausted"},
      {EMFILE, "resource exhausted"},
      {EAGAIN, "resource exhausted"},
      {EBUSY, "resource busy"},
      {ETXTBSY, "resource busy"},
      {EINVAL, "invalid argument"},
      {ENAMETOOLONG, "invalid argument"},
      {ELOOP, "invalid argument"},
      {EBADF, "invalid argument"},
      {EIO, "hardware fault"},
      {EINTR, "interrupted"},
      {EPIPE, "resource vanished"},
      {ESTALE, "resource vanished"},
      {ENODEV, "unsupported operation"},
      {EXDEV, "unsupported operation"},
      {ENXIO, "failed"},
      {EOPNOTSUPP, "failed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ioErrorKind(c.errorNumber), c.kind) << "errno " << c.errorNumber;
  }
}

}  // namespace
}  // namespace pkigen::credentials
