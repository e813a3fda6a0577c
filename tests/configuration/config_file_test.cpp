/*
 * Exercises decodeConfigFile, which reads a YAML file, picks the top-level entry named by the key
 * and decodes that entry's 'tls' mapping into a TLSConfiguration. The whole file must parse, but
 * only the selected entry is decoded. Failures name a path that starts at '$' beneath that 'tls'
 * mapping. Each test writes its text to a temporary file and compares the failure message exactly.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "config_test_support.h"
#include "configuration/config_file.h"

namespace pkigen::configuration {
namespace {

using testing::decodeFailure;
using testing::Utf8Locale;
using testing::decodeText;

// A minimal configuration that decodes: a CA, a server with one DNS name and no clients.
const std::string validTls =
    "{ca: {organization: Acme, commonName: CA, expiryDays: 3650}, "
    "server: {organization: Acme, commonName: srv, expiryDays: 365, altDNS: [localhost]}, clients: []}";

// Builds one top-level entry in block style, with tls as a flow mapping, so that several entries
// can be joined into one file.
std::string config(std::string_view name, std::string_view tls = validTls) {
  return std::string(name) + ":\n  tls: " + std::string(tls) + "\n";
}

// The message for a key absent from its mapping, whether the key is the selection key or 'tls'.
std::string notFound(std::string_view key) {
  return "Error in $: Invalid TLS Configuration: property '" + std::string(key) + "' not found in configuration file.";
}

TEST(DecodeConfigFile, SelectionFailures) {
  struct Case { std::string yaml; std::string key; std::string failure; };
  // Four kinds of failure are covered in turn. The top level is not a mapping. The selection key
  // matches no key exactly, where case and a trailing space count. The selected value is not a
  // mapping. The selected mapping has no lowercase 'tls'.
  const Case cases[] = {
      {"", "dev", "Error in $: expected TLS Configuration, encountered Null"},
      {"# nothing but a comment\n", "dev", "Error in $: expected TLS Configuration, encountered Null"},
      {"- dev\n", "dev", "Error in $: expected TLS Configuration, encountered Array"},
      {"42\n", "dev", "Error in $: expected TLS Configuration, encountered Number"},
      {"yes\n", "dev", "Error in $: expected TLS Configuration, encountered Boolean"},
      {"hello\n", "dev", "Error in $: expected TLS Configuration, encountered String"},
      {config("dev"), "Dev", notFound("Dev")},
      {config("dev"), "dev ", notFound("dev ")},
      {config("dev"), "", notFound("")},
      {"dev: [tls]\n", "dev", "Error in $: expected HashMap ~Text v, encountered Array"},
      {"dev: 5\n", "dev", "Error in $: expected HashMap ~Text v, encountered Number"},
      {"dev: text\n", "dev", "Error in $: expected HashMap ~Text v, encountered String"},
      {"dev:\n", "dev", "Error in $: expected HashMap ~Text v, encountered Null"},
      {"dev: {other: 1}\n", "dev", notFound("tls")},
      {"dev: {TLS: " + validTls + "}\n", "dev", notFound("tls")},
      {"Dev: {TLS: 1}\n", "Dev", notFound("tls")},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeFailure(c.yaml, c.key), c.failure) << c.yaml;
}

TEST(DecodeConfigFile, KeysAreNotTypedAndTheLaterOfTwoWins) {
  // Keys are matched as text, so plain scalars that would read as a number, a boolean or null
  // still select by their spelling.
  EXPECT_EQ(decodeText(config("1"), "1").tlsCa.certCommonName, "CA");
  EXPECT_EQ(decodeText(config("true"), "true").tlsCa.certCommonName, "CA");
  EXPECT_EQ(decodeText(config("~"), "~").tlsCa.certCommonName, "CA");
  const std::string twice =
      config("dev") + config("dev", "{ca: {organization: Later, commonName: CA, expiryDays: 1}, "
                                    "server: {organization: Acme, commonName: srv, expiryDays: 365, altDNS: [h]}, "
                                    "clients: []}");
  // When the same key appears twice, the second entry's tls is the one decoded.
  EXPECT_EQ(decodeText(twice).tlsCa.certOrganization, "Later");
}

TEST(DecodeConfigFile, OnlyTheSelectedConfigurationIsDecoded) {
  // The other configuration misses fields and is not even a mapping of the right shape; the
  // notes nest as deep as the file may, below the top-level mapping.
  const std::string notes = "notes: " + std::string(maxNestingDepth - 1, '[') + std::string(maxNestingDepth - 1, ']');
  const std::string yaml = config("test", "{ca: {}}") + "prod: [1, 2]\n" + notes + "\n" + config("dev");
  EXPECT_EQ(decodeText(yaml).tlsServer.serverAltDNS, std::vector<std::string>{"localhost"});
  // Selecting the broken entry shows its own failure, reported beneath tls as $.ca.
  EXPECT_EQ(decodeFailure(yaml, "test"), "Error in $.ca: key \"organization\" not present");
}

TEST(DecodeConfigFile, TheWholeFileMustBeWellFormed) {
  // A syntax error, a second document, or an alias used before its anchor each fails the whole
  // file, even though the selected entry is fine.
  EXPECT_TRUE(decodeFailure(config("dev") + "test:\n  tls: [unclosed\n")
                  .starts_with("InvalidYaml (Just (YamlParseException {yamlProblem = "));
  EXPECT_EQ(decodeFailure(config("dev") + "---\n" + config("test")),
            "UnexpectedEvent {_received = Just EventDocumentStart, _expected = Just EventStreamEnd}");
  EXPECT_EQ(decodeFailure(config("dev") + "test: *base\nbase: &base {tls: 1}\n"), "UnknownAlias {_anchorName = \"base\"}");
}

TEST(DecodeConfigFile, AConfigurationMayTakeItsTlsByMerge) {
  const std::string base = "base: &base\n  tls: " + validTls + "\n";
  EXPECT_EQ(decodeText(base + "dev:\n  <<: *base\n  note: merged\n").tlsCa.certCommonName, "CA");

  const std::string own = "{ca: {organization: Own, commonName: CA, expiryDays: 1}, "
                          "server: {organization: Acme, commonName: srv, expiryDays: 365, altDNS: [h]}, clients: []}";
  // A tls key written in the entry itself wins over one brought in by '<<', whichever side of the
  // merge it stands on.
  EXPECT_EQ(decodeText(base + "dev:\n  tls: " + own + "\n  <<: *base\n").tlsCa.certOrganization, "Own");
  EXPECT_EQ(decodeText(base + "dev:\n  <<: *base\n  tls: " + own + "\n").tlsCa.certOrganization, "Own");
  // A failure in merged content is still reported beneath the "tls" mapping of the selection.
  EXPECT_EQ(decodeFailure("base: &base {tls: {ca: 5}}\ndev: {<<: *base}\n"),
            "Error in $.ca: expected record (:*:), encountered Number");
}

TEST(DecodeConfigFile, NonAsciiKeysMatchExactly) {
  // Keys passed in are decoded through the C locale, so the test sets a UTF-8 locale for its
  // lifetime.
  const Utf8Locale locale;
  const std::string yaml = config("d\xc3\xa9veloppement") + config("d\xef\xbf\xbdv");
  EXPECT_EQ(decodeText(yaml, "d\xc3\xa9veloppement").tlsCa.certCommonName, "CA");
  // No normalisation takes place: an unaccented spelling does not match the accented key.
  EXPECT_EQ(decodeFailure(yaml, "developpement"), notFound("developpement"));
  // A byte that the locale cannot decode counts as U+FFFD, and the message shows it as passed.
  EXPECT_EQ(decodeText(yaml, "d\xffv").tlsCa.certCommonName, "CA");
  EXPECT_EQ(decodeFailure(yaml, "x\xff"), notFound("x\xff"));
  // Bytes past U+10FFFF, which some C libraries decode all the same, are four undecodable bytes.
  const std::string beyondUnicode = "d\xf4\x90\x80\x80v";
  // Four undecodable bytes become four replacement characters, so the key matches a file key
  // holding four U+FFFD in a row.
  EXPECT_EQ(decodeText(config("d\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdv"), beyondUnicode)
                .tlsCa.certCommonName,
            "CA");
  EXPECT_EQ(decodeFailure(yaml, beyondUnicode), notFound(beyondUnicode));
}

TEST(DecodeConfigFile, AMissingFileIsNamedAsPassed) {
  const pkigen::testing::TempDir dir;
  const std::string path = dir.file("missing.yaml");
  // The path appears in the message as given, not made absolute.
  EXPECT_EQ(testing::failureMessage([&] { decodeConfigFile("dev", path); }),
            "InvalidYaml (Just (YamlException \"Yaml file not found: " + path + "\"))");
}

}  // namespace
}  // namespace pkigen::configuration
