// The built tool from the outside: what a user sees and what a run leaves on disk. The parser's
// rules are tested in depth at unit level; here a few rows show that they reach the process.
#include "driver/run.h"

#include <gtest/gtest.h>

#include "expected_help.h"
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace pkigen::driver {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::readFile;
using testing::runProcess;
using testing::TempDir;
using testing::writeFile;
using Args = std::vector<std::string>;
using Files = std::set<std::string>;

// The example configuration is taken from the source tree, so the tests work from any working
// directory. Its "dev" key yields a server and two clients, and its "test" key yields a server and
// no clients.
const std::string examplePki = std::string(testing::sourceDir()) + "/examples/pki.yaml";

// The tool under the umask the file modes are stated for, and with the C locale's error texts.
ProcessResult pkigen(const Args& args, const fs::path& workDir = {}) {
  // The shell is the program that runs. "$0" is the tool's binary and "$@" the test's arguments,
  // so the umask and locale apply to that one exec. Because of exec, the tool's own exit status
  // becomes the result's status.
  Args argv = {"sh", "-c", "umask 022 && LC_ALL=C exec \"$0\" \"$@\"", testing::pkigenBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, {}, workDir);
}

// Status and both streams together, appended to failed expectations so a wrong run can be read in
// the test log.
std::string show(const ProcessResult& result) {
  return "status " + std::to_string(result.status) + "\nstdout:\n" + result.out + "\nstderr:\n" + result.err;
}

// Every file and directory under root, as paths relative to it.
Files filesUnder(const fs::path& root) {
  // A set keeps the listing sorted and free of order effects, so the whole tree can be compared
  // with a single EXPECT_EQ.
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Directories get a trailing "/" so an empty output directory shows up as "ca/" and never
    // collides with a file of the same name.
    files.insert(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
  }
  return files;
}

// Each credential is three files sharing one base path: for example "server/server" gives
// server.pem, server.key and server.crt.
Files credentialFiles(const std::string& basePath) { return {basePath + ".pem", basePath + ".key", basePath + ".crt"}; }

// Duplicates collapse because Files is a set, so overlapping parts may be united without double
// counting.
Files unite(std::initializer_list<Files> parts) {
  Files all;
  for (const Files& part : parts) all.insert(part.begin(), part.end());
  return all;
}

// Output directories ca/, server/ and clients/ in a fresh directory.
struct Pki {
  // root is declared before the path members on purpose: members are initialized in declaration
  // order, and the paths below call root.file().
  TempDir root;
  std::string ca = root.file("ca"), server = root.file("server"), clients = root.file("clients");
  // The directories are created up front, so a fresh Pki lists exactly as emptyDirectories and the
  // tool never has to create them.
  Pki() {
    for (const std::string& dir : {ca, server, clients}) fs::create_directory(dir);
  }
  std::string file(const std::string& relative) const { return root.file(relative); }
  // The three directories and the given configuration.
  Args arguments(const std::string& key = "dev", const std::string& file = examplePki, bool withCa = true) const {
    // With withCa false, --ca-out-dir is left out entirely, which the run accepts; the CA's own
    // files are then written nowhere.
    Args args = {"--server-out-dir", server, "--clients-out-dir", clients};
    if (withCa) args.insert(args.end(), {"--ca-out-dir", ca});
    args.insert(args.end(), {"-k", key, "-c", file});
    return args;
  }
};

// What filesUnder reports for a fresh Pki before any run.
const Files emptyDirectories = {"ca/", "server/", "clients/"};

// ---------------------------------------------------------------------------------------------
// The command line through the process.

const std::string& usageLines = expected::usageLines;

const std::string helpHead = "X.509 Certificates Generation\n\n" + usageLines;

const std::string& optionList = expected::optionList;

// The description lines of the help screen: whatever its wording, each line is indented by two
// blanks and fits the 80 columns. Empty when the screen around them is not the expected one.
std::string descriptionOf(const std::string& help) {
  // The size check keeps the head and the option list from overlapping and keeps substr in range.
  // A screen of the wrong shape returns empty, and callers assert that it is non-empty.
  if (help.size() < helpHead.size() + optionList.size() || !help.starts_with(helpHead) || !help.ends_with(optionList)) {
    return {};
  }
  return help.substr(helpHead.size(), help.size() - helpHead.size() - optionList.size());
}

const std::string& description() {
  // Run once per test program and cached; the error tests expect this same text after the usage
  // lines.
  static const std::string text = descriptionOf(pkigen({"--help"}).out);
  return text;
}

TEST(RunCommandLine, HelpScreenOnStandardOutput) {
  // The second row shows that -h still yields the help screen with status 0 when a stray argument
  // follows it.
  for (const Args& args : {Args{"--help"}, Args{"-k", "dev", "-h", "stray"}}) {
    ProcessResult result = pkigen(args);
    EXPECT_EQ(result.status, 0) << show(result);
    EXPECT_EQ(result.err, "");
    const std::string text = descriptionOf(result.out);
    ASSERT_FALSE(text.empty()) << result.out;
    EXPECT_EQ(result.out, helpHead + text + optionList);
    // Each description line must end in '\n'. The ASSERT catches a last line without one, which
    // would otherwise make find return npos.
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      ASSERT_NE(end, std::string::npos);
      const std::string line = text.substr(start, end - start);
      // line[2] != ' ' means the indent is exactly two blanks, not more.
      EXPECT_TRUE(line.size() > 2 && line.starts_with("  ") && line[2] != ' ') << line;
      EXPECT_LE(line.size(), 80u) << line;
      start = end + 1;
    }
  }
}

// Lost output is no success: a help screen, a completion script or a completion answer that
// cannot be written ends with the failure line and status 1, like a file that cannot be written.
TEST(RunCommandLine, StandardOutputThatCannotBeWrittenIsAFailure) {
  struct Row {
    std::string redirection;
    std::string line;
  };
  // /dev/full accepts the open but fails every write with "no space". ">&-" closes standard
  // output, so the first write hits a bad descriptor.
  const Row rows[] = {
      {">/dev/full", "pkigen: <stdout>: hPutBuf: resource exhausted (No space left on device)\n"},
      {">&-", "pkigen: <stdout>: hPutBuf: invalid argument (Bad file descriptor)\n"},
  };
  // Every request here only writes to standard output: the help screen, the two completion scripts
  // and one completion answer.
  const Args requests[] = {
      {"--help"},
      {"--bash-completion-script", "/usr/local/bin/pkigen"},
      {"--fish-completion-script", "/usr/local/bin/pkigen"},
      {"--bash-completion-index", "0", "--bash-completion-word", "--c"},
  };
  for (const Row& row : rows) {
    for (const Args& request : requests) {
      // No umask is needed because nothing is written to disk. The shell applies the redirection
      // to the exec'd tool, after "$@" is expanded.
      Args argv = {"sh", "-c", "LC_ALL=C exec \"$0\" \"$@\" " + row.redirection, testing::pkigenBinary()};
      argv.insert(argv.end(), request.begin(), request.end());
      const ProcessResult result = runProcess(argv);
      EXPECT_EQ(result.status, 1) << row.redirection << " " << request[0] << "\n" << show(result);
      EXPECT_EQ(result.err, row.line) << row.redirection << " " << request[0];
    }
  }
}

TEST(RunCommandLine, EmptyCommandLineListsWhatIsMissing) {
  // Without a well-formed help screen, the expected text below would be meaningless, so the test
  // stops first.
  ASSERT_FALSE(description().empty());
  ProcessResult result = pkigen({});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // Standard output stays empty. The missing required options are listed, then the usage and the
  // same description as in --help.
  EXPECT_EQ(result.err,
            "Missing: --server-out-dir FILEPATH --clients-out-dir FILEPATH\n"
            "(-k|--configuration-key KEY) (-c|--configuration-file FILEPATH)\n"
            "\n" +
                usageLines + description());
}

TEST(RunCommandLine, ErrorsShowTheErrorThenTheUsage) {
  ASSERT_FALSE(description().empty());
  struct Row {
    Args args;
    std::string error;
  };
  // The rows include a repeated option, whose second occurrence is refused. An unknown option
  // placed before --help is reported. "--" turns "-k" into a plain argument. A trailing -k lacks
  // its value. Near misses come with suggestions.
  const Row rows[] = {
      {{"--server"}, "Invalid option `--server'\n"},
      {{"--server-out-dir", "s", "--server-out-dir=t"}, "Invalid option `--server-out-dir=t'\n"},
      {{"--bogus", "--help"}, "Invalid option `--bogus'\n"},
      {{"-k", "dev", "stray"}, "Invalid argument `stray'\n"},
      {{"--", "-k"}, "Invalid argument `-k'\n"},
      {{"-c", "pki.yaml", "-k"}, "The option `-k` expects an argument.\n"},
      {{"--server-out-di", "s"}, "Invalid option `--server-out-di'\n\nDid you mean this?\n    --server-out-dir\n"},
      {{"-x"}, "Invalid option `-x'\n\nDid you mean one of these?\n    -k\n    -c\n    -h\n"},
  };
  for (const Row& row : rows) {
    ProcessResult result = pkigen(row.args);
    EXPECT_EQ(result.status, 1) << row.error;
    EXPECT_EQ(result.out, "") << row.error;
    EXPECT_EQ(result.err, row.error + "\n" + usageLines + description());
  }
}

TEST(RunCommandLine, EverySpellingOfAnOptionGivesAWorkingRun) {
  // A short option with its value attached, a long option with its value as a separate word, a
  // long option with "=", and a trailing "--" that ends option parsing with nothing after it.
  const Args spellings[] = {
      {"-kdev", "-c", examplePki},
      {"-k", "dev", "--configuration-file", examplePki},
      {"--configuration-key=dev", "-c" + examplePki},
      {"--configuration-file=" + examplePki, "-k", "dev", "--"},
  };
  for (const Args& spelling : spellings) {
    Pki pki;
    Args args = spelling;
    // The output directories go in front, one in the "=" form and one in the separate form. No CA
    // directory is given.
    args.insert(args.begin(), {"--clients-out-dir=" + pki.clients, "--server-out-dir", pki.server});
    ProcessResult result = pkigen(args);
    EXPECT_EQ(result.status, 0) << show(result);
    EXPECT_EQ(result.out + result.err, "");
    // The "dev" configuration, not "test", which has no clients.
    EXPECT_TRUE(fs::exists(pki.file("clients/client_1.crt"))) << spelling[0];
  }
}

// ---------------------------------------------------------------------------------------------
// A complete run.

std::int64_t modifiedNanoseconds(const std::string& path) {
  // A missing file is a non-fatal failure. The zeroed info then yields 0, so the test goes on and
  // reports it.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) ADD_FAILURE() << "no " << path;
  // st_mtim gives nanoseconds, fine enough to order files written one key generation apart.
  return std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
}

unsigned modeOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) ADD_FAILURE() << "no " << path;
  // The 07777 mask drops the file-type bits and keeps the permission bits, so the result compares
  // directly with 0644 or 0600.
  return info.st_mode & 07777;
}

// When the files were written, earliest and latest.
struct Span {
  std::int64_t first, last;
};

// The paths must not be empty: min_element on an empty vector returns end, and dereferencing that
// is undefined. Every call site passes at least one path.
Span writtenDuring(const Files& paths) {
  std::vector<std::int64_t> times;
  for (const std::string& path : paths) times.push_back(modifiedNanoseconds(path));
  return {*std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end())};
}

std::string modulusOf(const std::string& tool, const std::string& path) {
  // openssl prints one "Modulus=..." line, using x509 for certificates and rsa for keys. Equal
  // lines mean the key and the certificate share one RSA modulus.
  ProcessResult result = runProcess({"openssl", tool, "-noout", "-modulus", "-in", path});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with("Modulus=")) << result.out;
  return result.out;
}

// Each output directory also receives a copy of the CA certificate as ca.crt. The dev clients have
// the base names client and client_1.
const Files serverFiles = unite({credentialFiles("server/server"), {"server/ca.crt"}});
const Files clientFiles =
    unite({credentialFiles("clients/client"), credentialFiles("clients/client_1"), {"clients/ca.crt"}});

TEST(Run, CompleteRunWritesExactlyTheCredentialFiles) {
  // The run is made both without and with a CA directory. Only the CA's three files depend on that
  // choice.
  for (bool withCa : {false, true}) {
    Pki pki;
    ProcessResult result = pkigen(pki.arguments("dev", examplePki, withCa));
    EXPECT_EQ(result.status, 0) << show(result);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    // Without a CA directory the CA's private key is written nowhere.
    const Files caFiles = withCa ? credentialFiles("ca/ca") : Files{};
    // This is an exact comparison: a stray temporary or an extra file fails the test as surely as
    // a missing one.
    EXPECT_EQ(filesUnder(pki.root.path()), unite({emptyDirectories, caFiles, serverFiles, clientFiles}));
    // The same CA certificate must reach every directory that receives a copy.
    const std::string caCertificate = readFile(pki.file("server/ca.crt"));
    EXPECT_EQ(readFile(pki.file("clients/ca.crt")), caCertificate);
    if (withCa) {
      EXPECT_EQ(readFile(pki.file("ca/ca.crt")), caCertificate);
    }
  }
}

TEST(Run, FilesAreWrittenCredentialByCredential) {
  Pki pki;
  ASSERT_EQ(pkigen(pki.arguments()).status, 0);
  auto paths = [&](const Files& relative) {
    Files absolute;
    for (const std::string& path : relative) absolute.insert(pki.file(path));
    return absolute;
  };
  // Each credential costs a key generation, so files written in the wrong order would show
  // timestamps in the wrong order; files written within one clock tick may share a timestamp.
  const Span ca = writtenDuring(paths(credentialFiles("ca/ca")));
  const Span server = writtenDuring(paths(credentialFiles("server/server")));
  const Span serverCaCopy = writtenDuring(paths({"server/ca.crt"}));
  const Span client = writtenDuring(paths(credentialFiles("clients/client")));
  const Span secondClient = writtenDuring(paths(credentialFiles("clients/client_1")));
  // Rewritten after every client: what is seen is the copy after the last one.
  const Span clientsCaCopy = writtenDuring(paths({"clients/ca.crt"}));
  // EXPECT_LE, not EXPECT_LT, so files written within one clock tick may share a timestamp; each
  // step must still not start before the previous one ended.
  EXPECT_LE(ca.last, server.first);
  EXPECT_LE(server.last, serverCaCopy.first);
  EXPECT_LE(serverCaCopy.last, client.first);
  EXPECT_LE(client.last, secondClient.first);
  EXPECT_LE(secondClient.last, clientsCaCopy.first);
}

TEST(Run, OpensslAcceptsTheCertificatesAndEveryKeyMatchesItsCertificate) {
  Pki pki;
  ASSERT_EQ(pkigen(pki.arguments()).status, 0);
  const std::string caFile = pki.file("ca/ca.crt");

  // The server certificate must chain to the CA, be fit for the server purpose, and carry the
  // hostname of the dev configuration.
  ProcessResult server = runProcess({"openssl", "verify", "-CAfile", caFile, "-purpose", "sslserver",
                                     "-verify_hostname", "dev.example.test", pki.file("server/server.crt")});
  EXPECT_EQ(server.status, 0) << show(server);
  EXPECT_EQ(server.out, pki.file("server/server.crt") + ": OK\n");
  for (const std::string client : {"clients/client.crt", "clients/client_1.crt"}) {
    ProcessResult result =
        runProcess({"openssl", "verify", "-CAfile", caFile, "-purpose", "sslclient", pki.file(client)});
    EXPECT_EQ(result.status, 0) << show(result);
    EXPECT_EQ(result.out, pki.file(client) + ": OK\n");
  }

  // Every credential, the CA's included, is checked across all three of its files.
  for (const std::string base : {"ca/ca", "server/server", "clients/client", "clients/client_1"}) {
    const std::string modulus = modulusOf("x509", pki.file(base + ".crt"));
    EXPECT_EQ(modulusOf("rsa", pki.file(base + ".key")), modulus) << base;
    // The .pem holds both: the key, then the certificate.
    EXPECT_EQ(modulusOf("rsa", pki.file(base + ".pem")), modulus) << base;
    EXPECT_EQ(modulusOf("x509", pki.file(base + ".pem")), modulus) << base;
  }
}

TEST(Run, KeyBearingFilesArePrivate) {
  Pki pki;
  ASSERT_EQ(pkigen(pki.arguments()).status, 0);  // under umask 022
  for (const std::string& file : unite({credentialFiles("ca/ca"), serverFiles, clientFiles})) {
    // A file created with mode 0666 would end up 0644 under umask 022. So 0600 on .key and .pem
    // files shows that the tool narrows those modes itself.
    EXPECT_EQ(modeOf(pki.file(file)), file.ends_with(".crt") ? 0644u : 0600u) << file;
  }
}

TEST(Run, ExistingFilesAreReplaced) {
  Pki pki;
  // The stale content is far larger than any certificate. If the file were overwritten without
  // truncation, its tail would remain, and the size limit below would catch that.
  const std::string stale(100'000, 'x');
  for (const char* file : {"server/server.crt", "server/ca.crt", "clients/client.key"}) {
    writeFile(pki.file(file), stale);
  }
  // The run is made without a CA directory, so the CA certificate reaches only the server and
  // client copies.
  ASSERT_EQ(pkigen(pki.arguments("dev", examplePki, false)).status, 0);
  EXPECT_EQ(readFile(pki.file("server/ca.crt")), readFile(pki.file("clients/ca.crt")));
  const std::string certificate = readFile(pki.file("server/server.crt"));
  EXPECT_TRUE(certificate.starts_with("-----BEGIN CERTIFICATE-----\n")) << certificate.substr(0, 40);
  EXPECT_TRUE(certificate.ends_with("\n-----END CERTIFICATE-----")) << certificate.substr(certificate.size() - 40);
  EXPECT_LT(certificate.size(), 4000u);
  // The stale key is replaced too: it now matches the newly written certificate.
  EXPECT_EQ(modulusOf("rsa", pki.file("clients/client.key")), modulusOf("x509", pki.file("clients/client.crt")));
}

// ---------------------------------------------------------------------------------------------
// Failures: one line on standard error, status 1, and what was written before stays.

const std::string threeClients =
    "pki:\n"
    "  tls:\n"
    "    ca: {organization: Org, commonName: CA, expiryDays: 30}\n"
    "    server: {organization: Org, commonName: server.test, expiryDays: 30, altDNS: [server.test]}\n"
    "    clients:\n"
    "      - {organization: Org, commonName: first, expiryDays: 30}\n"
    "      - {organization: Org, commonName: second, expiryDays: -1}\n"
    "      - {organization: Org, commonName: third, expiryDays: 30}\n";

// A validity end past the last year a certificate can encode.
const std::string farFuture =
    "pki:\n"
    "  tls:\n"
    "    ca: {organization: Org, commonName: CA, expiryDays: 30}\n"
    "    server: {organization: Org, commonName: server.test, expiryDays: 30, altDNS: [server.test]}\n"
    "    clients: [{organization: Org, commonName: far, expiryDays: 3000000}]\n";

// A DNS name outside ASCII, which no dNSName can hold.
const std::string international =
    "pki:\n"
    "  tls:\n"
    "    ca: {organization: Org, commonName: CA, expiryDays: 30}\n"
    "    server: {organization: Org, commonName: server.test, expiryDays: 30,\n"
    "             altDNS: [server.test, \"b\u00FCcher.example\"]}\n"
    "    clients: []\n";

TEST(RunFailure, BadConfigurationEndsTheRunBeforeAnythingIsWritten) {
  Pki pki;
  // The three bad configurations are written inside root, so the expected tree below lists them.
  // missing.yaml is never created.
  writeFile(pki.file("no-tls.yaml"), "pki:\n  other: 1\n");
  writeFile(pki.file("far.yaml"), farFuture);
  writeFile(pki.file("idn.yaml"), international);
  const std::string missing = pki.file("missing.yaml");
  struct Row {
    std::string key, file, message;
  };
  // The file rows give a missing file, a key absent at the top level, a missing "tls" section, an
  // expiry past the last encodable year, and a non-ASCII DNS name.
  const Row rows[] = {
      {"dev", missing, "InvalidYaml (Just (YamlException \"Yaml file not found: " + missing + "\"))"},
      {"Dev", examplePki, "Error in $: Invalid TLS Configuration: property 'Dev' not found in configuration file."},
      {"pki", pki.file("no-tls.yaml"),
       "Error in $: Invalid TLS Configuration: property 'tls' not found in configuration file."},
      // Refused before any key is made, not after the CA's and the server's files.
      {"pki", pki.file("far.yaml"),
       "Error in $.clients[0].expiryDays: expiryDays puts the end of validity outside the years 1950 to 9999: "
       "3000000"},
      {"pki", pki.file("idn.yaml"),
       "Error in $.server[1]: altDNS entry \"b\\252cher.example\" is not ASCII: an international name must be "
       "written in its ASCII (xn--) form"},
  };
  for (const Row& row : rows) {
    ProcessResult result = pkigen(pki.arguments(row.key, row.file));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "pkigen: user error (" + row.message + ")\n");
    // The check runs after every row: a refused configuration leaves no files at all, not even the
    // CA's.
    EXPECT_EQ(filesUnder(pki.root.path()), unite({emptyDirectories, {"no-tls.yaml", "far.yaml", "idn.yaml"}}));
  }
}

TEST(RunFailure, MissingDirectoryEndsTheRunAtItsFirstFile) {
  struct Row {
    std::string missingOption, firstFile;
    Files written;  // besides the output directories
  };
  // The CA's files come first, then the server's, then the clients'. So each missing directory
  // fails at its .pem, and "written" lists what the earlier steps left behind.
  const Row rows[] = {
      {"--ca-out-dir", "ca.pem", {}},
      {"--server-out-dir", "server.pem", credentialFiles("ca/ca")},
      {"--clients-out-dir", "client.pem", unite({credentialFiles("ca/ca"), serverFiles})},
  };
  for (const Row& row : rows) {
    Pki pki;
    const std::string missing = pki.file("missing");
    // Only the option named by the row gets the nonexistent path; the other two get their real
    // directories.
    auto directory = [&](const std::string& option, const std::string& existing) {
      return option == row.missingOption ? missing : existing;
    };
    ProcessResult result = pkigen({"--ca-out-dir", directory("--ca-out-dir", pki.ca), "--server-out-dir",
                                   directory("--server-out-dir", pki.server), "--clients-out-dir",
                                   directory("--clients-out-dir", pki.clients), "-k", "dev", "-c", examplePki});
    EXPECT_EQ(result.status, 1) << row.missingOption;
    EXPECT_EQ(result.out, "");
    // The error names the missing directory joined with the file the tool tried first.
    EXPECT_EQ(result.err, "pkigen: " + missing + "/" + row.firstFile +
                              ": openBinaryFile: does not exist (No such file or directory)\n");
    EXPECT_EQ(filesUnder(pki.root.path()), unite({emptyDirectories, row.written})) << row.missingOption;
  }
}

TEST(RunFailure, UnusableLeafFileEndsTheRunBeforeTheCaCertificateCopy) {
  Pki pki;
  // A directory where the server's certificate should go: its .pem and .key are written, then
  // the run ends, before the CA certificate copy that follows them.
  fs::create_directory(pki.file("server/server.crt"));
  ProcessResult result = pkigen(pki.arguments());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "pkigen: " + pki.file("server/server.crt") + ": openBinaryFile: inappropriate type (Is a directory)\n");
  // The server's .pem and .key remain, and the blocking directory is listed with its "/". No
  // server/ca.crt and nothing for the clients appear.
  EXPECT_EQ(filesUnder(pki.root.path()), unite({emptyDirectories,
                                                credentialFiles("ca/ca"),
                                                {"server/server.pem", "server/server.key", "server/server.crt/"}}));
}

TEST(RunFailure, InvalidClientStopsTheRunBeforeAnyOfItsFiles) {
  Pki pki;
  // In this configuration, the second of the three clients has expiryDays -1, so the certificate
  // made for it is already expired.
  writeFile(pki.file("pki.yaml"), threeClients);
  ProcessResult result = pkigen(pki.arguments("pki", pki.file("pki.yaml")));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // This failure comes from the certificate the tool makes for the second client, whereas the
  // refused configurations above failed while their input was checked.
  EXPECT_EQ(result.err, "pkigen: user error (Generated invalid certificate: Expired)\n");
  // The first client and its CA certificate copy stay; nothing of the second or the third.
  EXPECT_EQ(filesUnder(pki.root.path()), unite({emptyDirectories,
                                                {"pki.yaml"},
                                                credentialFiles("ca/ca"),
                                                serverFiles,
                                                credentialFiles("clients/client"),
                                                {"clients/ca.crt"}}));
  // The clients' CA copy written after the first client matches the CA's own certificate.
  EXPECT_EQ(readFile(pki.file("clients/ca.crt")), readFile(pki.file("ca/ca.crt")));
}

TEST(RunFailure, ProgramNameIsTheLastPartOfTheInvokedName) {
  // Without a -c file that can be found, the run fails early, and its message starts with the
  // program name.
  const Args args = {testing::pkigenBinary(), "--server-out-dir", "s", "--clients-out-dir", "c", "-k", "dev", "-c",
                     "/nonexistent/pki.yaml"};
  const std::string line =
      ": user error (InvalidYaml (Just (YamlException \"Yaml file not found: /nonexistent/pki.yaml\")))\n";
  for (const std::string invokedAs : {"/x/y/mytool", "mytool", "bin/mytool"}) {
    // argv0 replaces only the name the child sees; the binary is still looked up through args[0].
    ProcessResult result = runProcess(args, {}, {}, invokedAs);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "mytool" + line) << invokedAs;
    // The usage line names the program the same way.
    EXPECT_TRUE(runProcess({testing::pkigenBinary()}, {}, {}, invokedAs).err.find("\nUsage: mytool --server-out-dir") !=
                std::string::npos);
  }
  // Started with an empty name, the line begins with ": ".
  Args viaShell = {"bash", "-c", "exec -a '' \"$@\"", "bash"};
  viaShell.insert(viaShell.end(), args.begin(), args.end());
  ProcessResult nameless = runProcess(viaShell);
  EXPECT_EQ(nameless.status, 1);
  EXPECT_EQ(nameless.err, line);
}

// ---------------------------------------------------------------------------------------------
// Directories as typed.

TEST(OutputBasePath, JoinsWithOneSlashUnlessTheDirectoryIsEmptyOrEndsWithOne) {
  struct Row {
    std::string directory, baseName, path;
  };
  // The rows show that an empty directory gives the bare name, that a single trailing "/" is not
  // doubled, and that "d//" and a name with a blank are kept as typed.
  const Row rows[] = {
      {"", "server", "server"}, {"d/", "server", "d/server"},       {"d", "server", "d/server"},
      {"/", "ca", "/ca"},       {"d//", "client_1", "d//client_1"}, {"./d e", "ca", "./d e/ca"},
  };
  for (const Row& row : rows) EXPECT_EQ(outputBasePath(row.directory, row.baseName), row.path) << row.directory;
}

TEST(RunDirectories, EmptyDirectoryMeansTheWorkingDirectory) {
  TempDir root;
  fs::create_directory(root.file("clients"));
  // An empty value typed apart and one typed after "=", and a relative directory with a trailing "/".
  ProcessResult result =
      pkigen({"--server-out-dir", "", "--ca-out-dir=", "--clients-out-dir", "clients/", "-k", "dev", "-c", examplePki},
             root.path());
  EXPECT_EQ(result.status, 0) << show(result);
  // The CA's and the server's files sit directly in root; only "clients/" is a directory.
  EXPECT_EQ(filesUnder(root.path()),
            unite({{"clients/"}, credentialFiles("ca"), credentialFiles("server"), clientFiles}));
}

TEST(RunDirectories, TrailingSlashGivesOneSlash) {
  TempDir root;
  const std::string missing = root.file("missing");
  struct Row {
    std::string directory, path;
  };
  // Only the single-slash row differs in what it typed from the path the tool opened: that one "/"
  // is absorbed. Two slashes stay as typed.
  const Row rows[] = {
      {missing, missing + "/server.pem"},
      {missing + "/", missing + "/server.pem"},
      {missing + "//", missing + "//server.pem"},
  };
  for (const Row& row : rows) {
    // No CA directory is given, and the error names server.pem, the first file the run tries to
    // open.
    ProcessResult result =
        pkigen({"--server-out-dir", row.directory, "--clients-out-dir", root.file("c"), "-k", "dev", "-c", examplePki});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "pkigen: " + row.path + ": openBinaryFile: does not exist (No such file or directory)\n");
  }
}

TEST(RunDirectories, NoClientsWritesNothingForClients) {
  TempDir root;
  fs::create_directory(root.file("server"));
  // The clients directory does not exist, and the run still succeeds, because "test" has no
  // clients to write.
  ProcessResult result = pkigen({"--server-out-dir", root.file("server"), "--clients-out-dir", root.file("absent"),
                                 "-k", "test", "-c", examplePki});
  EXPECT_EQ(result.status, 0) << show(result);
  EXPECT_EQ(filesUnder(root.path()), unite({{"server/"}, serverFiles}));
}

TEST(RunDirectories, OneDirectoryForTheCaAndTheServer) {
  Pki pki;
  // The CA and the server share one directory, so the CA's ca.crt and the server's CA copy are the
  // same file.
  ProcessResult result = pkigen({"--ca-out-dir", pki.server, "--server-out-dir", pki.server, "--clients-out-dir",
                                 pki.clients, "-k", "dev", "-c", examplePki});
  EXPECT_EQ(result.status, 0) << show(result);
  EXPECT_EQ(filesUnder(pki.root.path()),
            unite({emptyDirectories, {"server/ca.pem", "server/ca.key"}, serverFiles, clientFiles}));
  // Written by the CA step, then again after the server's files, with the same content.
  EXPECT_LE(modifiedNanoseconds(pki.file("server/server.crt")), modifiedNanoseconds(pki.file("server/ca.crt")));
  EXPECT_EQ(readFile(pki.file("server/ca.crt")), readFile(pki.file("clients/ca.crt")));
  EXPECT_EQ(modulusOf("rsa", pki.file("server/ca.key")), modulusOf("x509", pki.file("server/ca.crt")));
}

// ---------------------------------------------------------------------------------------------
// Shell completion with the real tool answering.

TEST(RunCompletion, BashCompletesTheLongOptions) {
  TempDir dir;
  // The script is generated for the binary's path, so the completion function it defines calls the
  // real tool for its answers.
  ProcessResult script = pkigen({"--bash-completion-script", testing::pkigenBinary()});
  ASSERT_EQ(script.status, 0) << show(script);
  writeFile(dir.file("pkigen.bash"), script.out);
  // The script is sourced, then a completion request for the partial word "--c" is simulated by
  // setting COMP_WORDS and COMP_CWORD by hand. Its function is called, and each COMPREPLY entry is
  // printed on its own line.
  ProcessResult result =
      runProcess({"bash", "-c",
                  "source \"$1\" && COMP_WORDS=(pkigen \"$2\") && COMP_CWORD=1 && _pkigen_completion && "
                  "printf '%s\\n' \"${COMPREPLY[@]}\"",
                  "bash", dir.file("pkigen.bash"), "--c"});
  ASSERT_EQ(result.status, 0) << show(result);
  // The matches come in the tool's own order, and only long options that start with "--c" are
  // offered.
  EXPECT_EQ(result.out, "--clients-out-dir\n--ca-out-dir\n--configuration-key\n--configuration-file\n");
}

}  // namespace
}  // namespace pkigen::driver
