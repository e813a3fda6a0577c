// Faults from outside the tool: entropy that runs dry, a full device, a directory where a file
// belongs, a missing directory. Each ends the run with one exact line and status 1, and every
// credential completed before the fault stays on disk, whole and valid.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "credentials/random_source.h"
#include "driver/run.h"
#include "test_support.h"

namespace pkigen::driver {
namespace {

namespace fs = std::filesystem;
using credentials::Bytes;
using credentials::EntropySources;
using credentials::ScopedRandomSource;
using testing::readFile;
using testing::runProcess;
using testing::TempDir;

const char* const configurationText =
    "faults:\n"
    "  tls:\n"
    "    ca: {organization: Fault Org, commonName: Fault CA, expiryDays: 30}\n"
    "    server: {organization: Fault Org, commonName: server.test, expiryDays: 30, altDNS: [server.test]}\n"
    "    clients:\n"
    "      - {organization: Fault Org, commonName: first, expiryDays: 30}\n"
    "      - {organization: Fault Org, commonName: second, expiryDays: 30}\n";

// A CA directory, a server directory and a clients directory, all existing and empty.
struct Workspace {
  TempDir root;
  std::string ca = root.file("ca");
  std::string server = root.file("server");
  std::string clients = root.file("clients");
  std::string configuration = root.file("pki.yaml");

  Workspace() {
    for (const std::string& directory : {ca, server, clients}) fs::create_directory(directory);
    testing::writeFile(configuration, configurationText);
  }

  std::vector<std::string> arguments() const {
    return {"--ca-out-dir", ca, "--server-out-dir", server, "--clients-out-dir", clients, "-k", "faults", "-c",
            configuration};
  }
};

struct Outcome {
  int status;
  std::string err;
};

// The tool's whole life in this process, with its standard error captured.
Outcome runInProcess(const Workspace& workspace) {
  std::ostringstream captured;
  std::streambuf* const previous = std::cerr.rdbuf(captured.rdbuf());
  const int status = runMain(workspace.arguments(), "/usr/local/bin/pkigen");
  std::cerr.rdbuf(previous);
  return {status, captured.str()};
}

// Under the C locale: the tool takes its system error texts from the user's locale, and the
// expected lines are the C locale's. `setup` runs in bash before the tool starts.
Outcome runTool(const Workspace& workspace, const std::string& setup = "") {
  std::vector<std::string> argv{"bash", "-c", setup + "LC_ALL=C exec \"$0\" \"$@\"", testing::pkigenBinary()};
  for (const std::string& argument : workspace.arguments()) argv.push_back(argument);
  const testing::ProcessResult result = runProcess(argv);
  EXPECT_EQ(result.out, "");
  return {result.status, result.err};
}

std::vector<std::string> entriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

// The key and the certificate that `certificatePath` holds belong together and the certificate
// is issued by the CA certificate in `caPath`, as openssl sees them.
void expectKeyAndCertificateAgree(const std::string& keyPath, const std::string& certificatePath,
                                  const std::string& caPath) {
  const auto verified = runProcess({"openssl", "verify", "-CAfile", caPath, certificatePath});
  EXPECT_EQ(verified.status, 0) << certificatePath << ": " << verified.out << verified.err;
  const auto keyModulus = runProcess({"openssl", "rsa", "-noout", "-modulus", "-in", keyPath});
  const auto certificateModulus = runProcess({"openssl", "x509", "-noout", "-modulus", "-in", certificatePath});
  EXPECT_EQ(keyModulus.status, 0) << keyPath << ": " << keyModulus.err;
  EXPECT_EQ(certificateModulus.status, 0) << certificatePath << ": " << certificateModulus.err;
  EXPECT_EQ(keyModulus.out, certificateModulus.out) << keyPath << " against " << certificatePath;
}

// The three files of one credential are whole: the ".pem" is the ".key", a line feed and the
// ".crt", and the key and certificate belong together under the CA.
void expectCompleteCredential(const std::string& directory, const std::string& base, const std::string& caPath) {
  const std::string path = directory + "/" + base;
  ASSERT_TRUE(fs::is_regular_file(path + ".pem") && fs::is_regular_file(path + ".key") &&
              fs::is_regular_file(path + ".crt"))
      << path;
  EXPECT_EQ(readFile(path + ".pem"), readFile(path + ".key") + "\n" + readFile(path + ".crt")) << path;
  expectKeyAndCertificateAgree(path + ".key", path + ".crt", caPath);
}

// A ".pem" whose ".key" or ".crt" could not be written still holds the whole key and
// certificate of the credential.
void expectWholeCombinedFile(const std::string& pemPath, const std::string& caPath) {
  const std::string pem = readFile(pemPath);
  const std::string keyEnd = "-----END RSA PRIVATE KEY-----\n";
  const std::size_t split = pem.find(keyEnd);
  ASSERT_NE(split, std::string::npos) << pemPath;
  const TempDir scratch;
  testing::writeFile(scratch.file("key"), pem.substr(0, split + keyEnd.size() - 1));
  testing::writeFile(scratch.file("crt"), pem.substr(split + keyEnd.size()));
  expectKeyAndCertificateAgree(scratch.file("key"), scratch.file("crt"), caPath);
}

// --- entropy -------------------------------------------------------------------------------

const EntropySources missingSources{false, {"/nonexistent/dev/random", "/nonexistent/dev/urandom"}};
const std::string noSourceLine =
    "pkigen: no entropy source is available: no usable RDRAND instruction, and cannot open "
    "\"/nonexistent/dev/random\", \"/nonexistent/dev/urandom\"\n";
const EntropySources systemSources{true, {"/dev/random", "/dev/urandom"}};

void expectNothingWritten(const Workspace& workspace) {
  EXPECT_EQ(entriesOf(workspace.ca), Names{});
  EXPECT_EQ(entriesOf(workspace.server), Names{});
  EXPECT_EQ(entriesOf(workspace.clients), Names{});
}

TEST(EntropyFault, NoSourceThatOpensEndsTheRunBeforeAnyFile) {
  const Workspace workspace;
  const ScopedRandomSource source([](std::size_t n) { return credentials::randomBytesFrom(n, missingSources); });
  const Outcome outcome = runInProcess(workspace);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, noSourceLine);
  expectNothingWritten(workspace);
}

TEST(EntropyFault, SourcesThatRunDryEndTheRunBeforeAnyFile) {
  const Workspace workspace;
  const std::string empty = workspace.root.file("empty-device");
  testing::writeFile(empty, "");
  const ScopedRandomSource source([&](std::size_t n) { return credentials::randomBytesFrom(n, {false, {empty}}); });
  const Outcome outcome = runInProcess(workspace);
  EXPECT_EQ(outcome.status, 1);
  // The first request is the 128 bytes of the CA key's first prime candidate.
  EXPECT_EQ(outcome.err, "pkigen: the entropy sources cannot supply enough random bytes: 0 of 128 after 4 passes\n");
  expectNothingWritten(workspace);
}

TEST(EntropyFault, AFailureWhileSigningTheCaCertificateWritesNothing) {
  const Workspace workspace;
  // Prime candidates take 128 bytes each; the first request of another size is the blinding of
  // the CA certificate's signature, after the CA key exists.
  int otherRequests = 0;
  const ScopedRandomSource source([&](std::size_t n) {
    if (n == 128) return credentials::randomBytesFrom(n, systemSources);
    ++otherRequests;
    return credentials::randomBytesFrom(n, missingSources);
  });
  const Outcome outcome = runInProcess(workspace);
  EXPECT_EQ(otherRequests, 1);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, noSourceLine);
  expectNothingWritten(workspace);
}

TEST(EntropyFault, AFailureAtTheFirstClientKeepsTheCaAndServerFiles) {
  const Workspace workspace;
  const std::string serverDone = workspace.server + "/ca.crt";  // the server's last file
  const ScopedRandomSource source([&](std::size_t n) {
    return credentials::randomBytesFrom(n, fs::exists(serverDone) ? missingSources : systemSources);
  });
  const Outcome outcome = runInProcess(workspace);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, noSourceLine);
  EXPECT_EQ(entriesOf(workspace.clients), Names{});
  const std::string caPath = workspace.ca + "/ca.crt";
  expectCompleteCredential(workspace.ca, "ca", caPath);
  expectCompleteCredential(workspace.server, "server", caPath);
  EXPECT_EQ(readFile(serverDone), readFile(caPath));
}

// --- the file system -----------------------------------------------------------------------

const Names wholeCa = {"ca.crt", "ca.key", "ca.pem"};

struct FileFault {
  const char* name;
  std::function<void(const Workspace&)> arrange;
  std::function<std::string(const Workspace&)> expectedLine;
  Names serverEntries;   // what the server directory holds afterwards
  Names clientEntries;   // what the clients directory holds afterwards
  Names completeLeaves;  // credentials that must be whole: "server", "client", ...
  std::function<void(const Workspace&)> alsoCheck = [](const Workspace&) {};
  std::string setup = "";  // shell commands before the tool starts (limits)
  Names caEntries = wholeCa;
};

void linkToFullDevice(const std::string& path) { fs::create_symlink("/dev/full", path); }

const std::vector<FileFault> fileFaults{
    {"a full device under the server's certificate",
     [](const Workspace& w) { linkToFullDevice(w.server + "/server.crt"); },
     [](const Workspace& w) {
       return "pkigen: " + w.server + "/server.crt: hClose: resource exhausted (No space left on device)\n";
     },
     {"server.crt", "server.key", "server.pem"},
     {},
     {},
     [](const Workspace& w) {
       // The ".pem" and ".key" were closed before the ".crt" was opened.
       expectWholeCombinedFile(w.server + "/server.pem", w.ca + "/ca.crt");
       EXPECT_EQ(readFile(w.server + "/server.pem").rfind(readFile(w.server + "/server.key") + "\n", 0), 0u);
     }},
    {"a full device under the CA certificate's copy beside the first client",
     [](const Workspace& w) { linkToFullDevice(w.clients + "/ca.crt"); },
     [](const Workspace& w) {
       return "pkigen: " + w.clients + "/ca.crt: hClose: resource exhausted (No space left on device)\n";
     },
     {"ca.crt", "server.crt", "server.key", "server.pem"},
     {"ca.crt", "client.crt", "client.key", "client.pem"},
     {"server", "client"}},
    {"a directory in place of the server's key file",
     [](const Workspace& w) { fs::create_directory(w.server + "/server.key"); },
     [](const Workspace& w) {
       return "pkigen: " + w.server + "/server.key: openBinaryFile: inappropriate type (Is a directory)\n";
     },
     {"server.key", "server.pem"},
     {},
     {},
     [](const Workspace& w) { expectWholeCombinedFile(w.server + "/server.pem", w.ca + "/ca.crt"); }},
    {"a directory in place of the second client's combined file",
     [](const Workspace& w) { fs::create_directory(w.clients + "/client_1.pem"); },
     [](const Workspace& w) {
       return "pkigen: " + w.clients + "/client_1.pem: openBinaryFile: inappropriate type (Is a directory)\n";
     },
     {"ca.crt", "server.crt", "server.key", "server.pem"},
     {"ca.crt", "client.crt", "client.key", "client.pem", "client_1.pem"},
     {"server", "client"}},
    {"a clients directory that does not exist, after the server was written",
     [](const Workspace& w) { fs::remove(w.clients); },
     [](const Workspace& w) {
       return "pkigen: " + w.clients + "/client.pem: openBinaryFile: does not exist (No such file or directory)\n";
     },
     {"ca.crt", "server.crt", "server.key", "server.pem"},
     {},
     {"server"}},
    {"a file-size limit of 2 KiB, which the CA's combined file passes first",
     [](const Workspace&) {},
     [](const Workspace& w) { return "pkigen: " + w.ca + "/ca.pem: hClose: permission denied (File too large)\n"; },
     {},
     {},
     {},
     // The write stops at the limit and fails there; no signal ends the process first.
     [](const Workspace& w) { EXPECT_EQ(fs::file_size(w.ca + "/ca.pem"), 2048u); },
     // No core file should the signal still end the process.
     "ulimit -c 0; ulimit -f 2; ",
     {"ca.pem"}},
};

TEST(FileFault, EachEndsWithItsLineAndKeepsWhatWasWritten) {
  for (const FileFault& fault : fileFaults) {
    SCOPED_TRACE(fault.name);
    const Workspace workspace;
    fault.arrange(workspace);
    const Outcome outcome = runTool(workspace, fault.setup);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, fault.expectedLine(workspace));

    const std::string caPath = workspace.ca + "/ca.crt";
    EXPECT_EQ(entriesOf(workspace.ca), fault.caEntries);
    if (fault.caEntries == wholeCa) expectCompleteCredential(workspace.ca, "ca", caPath);
    EXPECT_EQ(entriesOf(workspace.server), fault.serverEntries);
    if (fs::exists(workspace.clients)) {
      EXPECT_EQ(entriesOf(workspace.clients), fault.clientEntries);
    }
    for (const std::string& leaf : fault.completeLeaves) {
      const std::string& directory = leaf == "server" ? workspace.server : workspace.clients;
      expectCompleteCredential(directory, leaf, caPath);
      const std::string copy = directory + "/ca.crt";
      if (!fs::is_symlink(copy)) {
        EXPECT_EQ(readFile(copy), readFile(caPath)) << leaf;
      }
    }
    fault.alsoCheck(workspace);
  }
}

}  // namespace
}  // namespace pkigen::driver
