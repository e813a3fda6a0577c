#include "credentials/credential_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "credentials/failures.h"
#include "test_support.h"

namespace pkigen::credentials {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The textbook key p = 61, q = 53, n = 3233, e = 17, d = 2753: small enough to check by hand.
PrivateKey tinyKey() {
  PrivateKey key;
  key.publicKey = PublicKey{2, mpz_class(3233), mpz_class(17)};
  key.d = 2753;
  key.p = 61;
  key.q = 53;
  key.dP = 53;   // d mod (p - 1)
  key.dQ = 49;   // d mod (q - 1)
  key.qInv = 38;  // q^-1 mod p
  return key;
}

// DER 30 1D 02 01 00 02 02 0C A1 02 01 11 02 02 0A C1 02 01 3D 02 01 35 02 01 35 02 01 31 02 01 26
// (version 0, n, e, d, p, q, dP, dQ, qInv); the text is what `openssl rsa -traditional` prints for it.
const std::string keyPem =
    "-----BEGIN RSA PRIVATE KEY-----\n"
    "MB0CAQACAgyhAgERAgIKwQIBPQIBNQIBNQIBMQIBJg==\n"
    "-----END RSA PRIVATE KEY-----";

// The files carry signedDER as it stands; 100 bytes 00..63 give a body of three lines.
SignedCertificate certificateWithDerOfSize(std::size_t size) {
  SignedCertificate certificate{};
  for (std::size_t i = 0; i < size; ++i) certificate.signedDER.push_back(static_cast<std::uint8_t>(i));
  return certificate;
}

const std::string certificatePem =
    "-----BEGIN CERTIFICATE-----\n"
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v\n"
    "MDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5f\n"
    "YGFiYw==\n"
    "-----END CERTIFICATE-----";

mode_t modeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) ADD_FAILURE() << "cannot stat " << path;
  return info.st_mode & 07777;
}

// Sets the process's umask for one test and puts the old one back.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskScope() { ::umask(previous_); }

 private:
  mode_t previous_;
};

// Lowers the process's descriptor limit so that exactly one more file can be open at a time:
// every number below the limit is taken but the lowest free one.
class OneFreeDescriptor {
 public:
  OneFreeDescriptor() {
    ::getrlimit(RLIMIT_NOFILE, &previous_);
    int lowestFree = nextFree(0);
    rlimit limit = previous_;
    limit.rlim_cur = static_cast<rlim_t>(nextFree(lowestFree + 1));
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ADD_FAILURE() << "cannot lower the descriptor limit";
  }
  ~OneFreeDescriptor() { ::setrlimit(RLIMIT_NOFILE, &previous_); }
  OneFreeDescriptor(const OneFreeDescriptor&) = delete;
  OneFreeDescriptor& operator=(const OneFreeDescriptor&) = delete;

 private:
  static int nextFree(int from) {
    int fd = from;
    while (::fcntl(fd, F_GETFD) != -1) ++fd;
    return fd;
  }
  rlimit previous_{};
};

std::ptrdiff_t openDescriptorCount() {
  return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

std::string failureText(auto&& operation) {
  try {
    operation();
  } catch (const FileSystemError& error) {
    return error.what();
  }
  ADD_FAILURE() << "expected a FileSystemError";
  return "";
}

TEST(WriteCredentialsTest, WritesKeyAndCertificateFilesByteForByte) {
  TempDir dir;
  const std::string base = dir.file("server");
  writeCredentials(base, tinyKey(), certificateWithDerOfSize(100));

  EXPECT_EQ(readFile(base + ".pem"), keyPem + "\n" + certificatePem);
  EXPECT_EQ(readFile(base + ".key"), keyPem);
  EXPECT_EQ(readFile(base + ".crt"), certificatePem);
  EXPECT_EQ(readFile(base + ".pem"), readFile(base + ".key") + "\n" + readFile(base + ".crt"));
  for (const char* extension : {".pem", ".key", ".crt"}) {
    EXPECT_NE(readFile(base + extension).back(), '\n') << extension;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

// With room for a single open file, a second file opened before the first is closed would fail.
TEST(WriteCredentialsTest, ClosesEachFileBeforeOpeningTheNext) {
  TempDir dir;
  {
    OneFreeDescriptor limit;
    writeCredentials(dir.file("server"), tinyKey(), certificateWithDerOfSize(100));
    writeCertificate(dir.file("ca"), certificateWithDerOfSize(100));
  }
  EXPECT_EQ(readFile(dir.file("server.pem")), keyPem + "\n" + certificatePem);
  EXPECT_EQ(readFile(dir.file("server.key")), keyPem);
  EXPECT_EQ(readFile(dir.file("server.crt")), certificatePem);
  EXPECT_EQ(readFile(dir.file("ca.crt")), certificatePem);
}

TEST(WriteCertificateTest, WritesTheCertificateAloneAndRewritesItTheSame) {
  TempDir dir;
  const std::string base = dir.file("ca");
  writeCertificate(base, certificateWithDerOfSize(100));
  EXPECT_EQ(readFile(base + ".crt"), certificatePem);
  writeCertificate(base, certificateWithDerOfSize(100));
  EXPECT_EQ(readFile(base + ".crt"), certificatePem);
  EXPECT_FALSE(fs::exists(base + ".pem"));
  EXPECT_FALSE(fs::exists(base + ".key"));
}

TEST(WriteCredentialsTest, CutsALongerExistingFileAndKeepsItsPermissions) {
  TempDir dir;
  const std::string base = dir.file("client");
  writeFile(base + ".key", std::string(5000, 'x'));
  fs::permissions(base + ".key", fs::perms(0640));
  writeFile(base + ".crt", std::string(5000, 'y'));
  fs::permissions(base + ".crt", fs::perms(0604));

  writeCredentials(base, tinyKey(), certificateWithDerOfSize(100));

  EXPECT_EQ(readFile(base + ".key"), keyPem);
  EXPECT_EQ(readFile(base + ".crt"), certificatePem);
  EXPECT_EQ(modeOf(base + ".key"), 0640u);
  EXPECT_EQ(modeOf(base + ".crt"), 0604u);
}

TEST(WriteCredentialsTest, CreatesKeyBearingFilesPrivateAndCertificatesByTheUmask) {
  struct Case {
    mode_t umask;
    mode_t keyBearing;
    mode_t certificate;
  };
  for (const Case& c : {Case{022, 0600, 0644}, Case{077, 0600, 0600}, Case{027, 0600, 0640}}) {
    TempDir dir;
    UmaskScope scope(c.umask);
    writeCredentials(dir.file("server"), tinyKey(), certificateWithDerOfSize(100));
    writeCertificate(dir.file("ca"), certificateWithDerOfSize(100));
    EXPECT_EQ(modeOf(dir.file("server.pem")), c.keyBearing) << "umask " << std::oct << c.umask;
    EXPECT_EQ(modeOf(dir.file("server.key")), c.keyBearing) << "umask " << std::oct << c.umask;
    EXPECT_EQ(modeOf(dir.file("server.crt")), c.certificate) << "umask " << std::oct << c.umask;
    EXPECT_EQ(modeOf(dir.file("ca.crt")), c.certificate) << "umask " << std::oct << c.umask;
  }
}

TEST(WriteCredentialsTest, FailsAtAMissingDirectoryWritingNothing) {
  TempDir dir;
  const std::string base = dir.file("missing") + "/server";
  EXPECT_EQ(failureText([&] { writeCredentials(base, tinyKey(), certificateWithDerOfSize(100)); }),
            base + ".pem: openBinaryFile: does not exist (No such file or directory)");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A directory standing where one of the files should be stops the call there: the files before
// it are complete, the ones after it are not touched.
TEST(WriteCredentialsTest, StopsAtTheFirstFileThatCannotBeOpened) {
  struct Case {
    const char* blocked;
    bool pemWritten;
    bool keyWritten;
  };
  for (const Case& c : {Case{".pem", false, false}, Case{".key", true, false}, Case{".crt", true, true}}) {
    TempDir dir;
    const std::string base = dir.file("server");
    fs::create_directory(base + c.blocked);
    EXPECT_EQ(failureText([&] { writeCredentials(base, tinyKey(), certificateWithDerOfSize(100)); }),
              base + c.blocked + ": openBinaryFile: inappropriate type (Is a directory)");
    if (c.pemWritten) {
      EXPECT_EQ(readFile(base + ".pem"), keyPem + "\n" + certificatePem) << c.blocked;
    }
    if (c.keyWritten) {
      EXPECT_EQ(readFile(base + ".key"), keyPem) << c.blocked;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              1 + c.pemWritten + c.keyWritten)
        << c.blocked;
    EXPECT_TRUE(fs::is_directory(base + c.blocked));
  }
}

TEST(WriteCredentialsTest, ReportsAFullDeviceAtCloseForSmallContent) {
  TempDir dir;
  const std::string base = dir.file("server");
  fs::create_symlink("/dev/full", base + ".crt");
  const std::ptrdiff_t descriptorsBefore = openDescriptorCount();
  EXPECT_EQ(failureText([&] { writeCredentials(base, tinyKey(), certificateWithDerOfSize(100)); }),
            base + ".crt: hClose: resource exhausted (No space left on device)");
  EXPECT_EQ(openDescriptorCount(), descriptorsBefore) << "the failed file must be closed";
  EXPECT_EQ(readFile(base + ".pem"), keyPem + "\n" + certificatePem);
  EXPECT_EQ(readFile(base + ".key"), keyPem);
}

// Below 8192 bytes of content the failure surfaces at close, from 8192 on at the write itself.
TEST(WriteCertificateTest, NamesTheFailingWriteOperationByTheContentSize) {
  struct Case {
    std::size_t derSize;
    std::size_t pemSize;
    const char* operation;
  };
  // 6009 DER bytes: 8012 Base64 characters in 126 lines, 8191 bytes with the boundaries;
  // 6010 DER bytes: 8016 characters, 8195 bytes.
  for (const Case& c : {Case{6009, 8191, "hClose"}, Case{6010, 8195, "hPutBuf"}}) {
    TempDir dir;
    writeCertificate(dir.file("real"), certificateWithDerOfSize(c.derSize));
    EXPECT_EQ(fs::file_size(dir.file("real.crt")), c.pemSize);

    fs::create_symlink("/dev/full", dir.file("ca.crt"));
    EXPECT_EQ(failureText([&] { writeCertificate(dir.file("ca"), certificateWithDerOfSize(c.derSize)); }),
              dir.file("ca.crt") + ": " + c.operation + ": resource exhausted (No space left on device)");
  }
}

}  // namespace
}  // namespace pkigen::credentials
