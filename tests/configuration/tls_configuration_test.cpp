/*
 * Checks decodeText and decodeFailure on the whole tls mapping. The Tls struct holds the YAML text
 * of each part, and configText joins the parts under dev.tls. Each test changes one part of a
 * valid default and expects either a record or a single failure text. The tests cover the full
 * record, failures with their paths, the order in which failures are reported, exact key matching,
 * the integer forms of expiryDays, YAML boolean and null words, client order, and the decoding of
 * the server and its altDNS.
 */
#include "configuration/tls_configuration.h"

#include <gtest/gtest.h>

#include <optional>

#include "config_test_support.h"

namespace pkigen::configuration {
namespace {

using testing::decodeFailure;
using testing::decodeText;

// The "tls" mapping of the configuration dev, one line per key; an absent part leaves its key
// out, an empty one writes the key without a value.
struct Tls {
  // Set a part to std::nullopt to leave its key out. Set it to "" to write the key with nothing
  // after it, which reads as null.
  std::optional<std::string> ca = "{organization: Acme, commonName: Acme CA, expiryDays: 3650}";
  std::optional<std::string> server =
      "{organization: Acme, commonName: server, expiryDays: 365, altDNS: [localhost, 127.0.0.1]}";
  std::optional<std::string> clients = "[{organization: Acme, commonName: alice, expiryDays: 30}]";
  // Appended as it stands after the three keys, so each line here must carry its own four-space
  // indent and line break.
  std::string extra = "";  // further lines of the "tls" mapping
};

// Writes ca, server, clients and then extra, in that order. For example, Tls{.clients = ""} writes
// "    clients: " followed by a line break, which reads as null.
std::string configText(const Tls& tls) {
  std::string text = "dev:\n  tls:\n";
  if (tls.ca) text += "    ca: " + *tls.ca + "\n";
  if (tls.server) text += "    server: " + *tls.server + "\n";
  if (tls.clients) text += "    clients: " + *tls.clients + "\n";
  return text + tls.extra;
}

// The values are pasted in unquoted, so YAML types them: ca("42", "CA", "365") gives a numeric
// organization, and "'365'" gives a string expiryDays.
std::string ca(std::string_view organization, std::string_view commonName, std::string_view expiryDays) {
  return "{organization: " + std::string(organization) + ", commonName: " + std::string(commonName) +
         ", expiryDays: " + std::string(expiryDays) + "}";
}

TEST(DecodeTLSConfiguration, AValidConfigurationGivesTheWholeRecord) {
  Tls tls;
  // The second client writes its keys in another order, with an empty organization and a negative
  // expiryDays, and both are accepted.
  tls.clients = "[{organization: Acme, commonName: alice, expiryDays: 30}, "
                "{commonName: bob, expiryDays: -1, organization: ''}]";
  const TLSConfiguration expected{
      CertConfiguration{"Acme", "Acme CA", 3650},
      ServerConfiguration{CertConfiguration{"Acme", "server", 365}, {"localhost", "127.0.0.1"}},
      {CertConfiguration{"Acme", "alice", 30}, CertConfiguration{"", "bob", -1}}};
  EXPECT_EQ(decodeText(configText(tls)), expected);
}

TEST(DecodeTLSConfiguration, TellingInputs) {
  struct Case { const char* what; Tls tls; const char* failure; };
  const std::string floating = "Int is either floating or will cause over or underflow: ";
  // A key that differs only in case counts as absent. Such failures are reported at $, the tls
  // mapping itself. Number texts in failures are normalized, so 1e30 appears as 1.0e30, and
  // 9223372036854775808, one past the largest int64, appears as 9.223372036854775808e18.
  const Case cases[] = {
      {"ca is a key of other case", Tls{.ca = std::nullopt, .extra = "    CA: " + ca("a", "b", "1") + "\n"},
       "Error in $: key \"ca\" not present"},
      {"ca holds null", Tls{.ca = ""}, "Error in $.ca: expected record (:*:), encountered Null"},
      {"ca lacks organization and commonName", Tls{.ca = "{expiryDays: 365}"},
       "Error in $.ca: key \"organization\" not present"},
      {"organization is a number", Tls{.ca = ca("42", "CA", "365")},
       "Error in $.ca.organization: expected String, encountered Number"},
      {"expiryDays is a quoted number", Tls{.ca = ca("O", "CA", "'365'")},
       "Error in $.ca.expiryDays: expected Int, encountered String"},
      {"expiryDays is a fraction", Tls{.ca = ca("O", "CA", "365.5")},
       "Error in $.ca.expiryDays: Int is either floating or will cause over or underflow: 365.5"},
      {"expiryDays is huge", Tls{.ca = ca("O", "CA", "1e30")},
       "Error in $.ca.expiryDays: Int is either floating or will cause over or underflow: 1.0e30"},
      {"expiryDays is just too big", Tls{.ca = ca("O", "CA", "9223372036854775808")},
       "Error in $.ca.expiryDays: Int is either floating or will cause over or underflow: 9.223372036854775808e18"},
      {"server is absent", Tls{.server = std::nullopt}, "Error in $: key \"server\" not present"},
      {"clients is absent", Tls{.clients = std::nullopt}, "Error in $: key \"clients\" not present"},
      {"clients holds null", Tls{.clients = ""}, "Error in $.clients: expected [a], encountered Null"},
      {"clients holds a mapping", Tls{.clients = "{alice: 1}"},
       "Error in $.clients: expected [a], encountered Object"},
      {"the second client lacks commonName",
       Tls{.clients = "[" + ca("O", "a", "1") + ", {organization: O, expiryDays: 1}]"},
       "Error in $.clients[1]: key \"commonName\" not present"},
      {"the first client's expiryDays is a boolean", Tls{.clients = "[" + ca("O", "a", "yes") + "]"},
       "Error in $.clients[0].expiryDays: expected Int, encountered Boolean"},
      {"organization is a number and clients a mapping", Tls{.ca = ca("42", "CA", "365"), .clients = "{a: 1}"},
       "Error in $.ca.organization: expected String, encountered Number"},
  };
  // Each case gets its own fresh Tls, so the parts it does not set keep their valid defaults.
  for (const Case& c : cases) EXPECT_EQ(decodeFailure(configText(c.tls)), c.failure) << c.what;

  // A tls value that is not a mapping fails at $, which shows that paths are relative to the tls
  // mapping.
  EXPECT_EQ(decodeFailure("dev:\n  tls: [ca, server]\n"), "Error in $: expected record (:*:), encountered Array");
  EXPECT_EQ(decodeFailure("dev:\n  tls: 7\n"), "Error in $: expected record (:*:), encountered Number");
}

TEST(DecodeTLSConfiguration, OnlyTheFirstFailureInFieldOrderIsReported) {
  struct Case { const char* what; Tls tls; const char* failure; };
  // Fields are checked as organization, commonName, expiryDays, and parts as ca, server, clients.
  // Clients are checked by index, so the bad expiryDays at [1] is reported and the 5 at [2] is
  // never reached.
  const Case cases[] = {
      {"commonName missing before a bad expiryDays", Tls{.ca = "{expiryDays: x, organization: O}"},
       "Error in $.ca: key \"commonName\" not present"},
      {"a bad organization before a missing commonName", Tls{.ca = "{organization: [], expiryDays: x}"},
       "Error in $.ca.organization: expected String, encountered Array"},
      {"ca before server and clients", Tls{.ca = "{}", .server = "5", .clients = "5"},
       "Error in $.ca: key \"organization\" not present"},
      {"server before clients", Tls{.server = "5", .clients = "5"},
       "Error in $.server: expected record (:*:), encountered Number"},
      {"clients by index", Tls{.clients = "[" + ca("O", "a", "1") + ", " + ca("O", "b", "x") + ", 5]"},
       "Error in $.clients[1].expiryDays: expected Int, encountered String"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeFailure(configText(c.tls)), c.failure) << c.what;
}

TEST(DecodeCertConfiguration, KeysAreExactOtherKeysIgnoredEmptyStringsAccepted) {
  Tls tls;
  // CommonName does not match commonName, so the key counts as missing.
  tls.ca = "{CommonName: CA, organization: O, expiryDays: 1}";
  EXPECT_EQ(decodeFailure(configText(tls)), "Error in $.ca: key \"commonName\" not present");
  // ' organization', with a leading space, is a separate key and is ignored beside the real one.
  tls.ca = "{' organization': O, organization: O, commonName: CA, expiryDays: 1}";
  EXPECT_EQ(decodeText(configText(tls)).tlsCa, (CertConfiguration{"O", "CA", 1}));

  // Unknown keys of any shape, even ones with a !!binary tag, are ignored. Empty strings and a
  // zero expiryDays are accepted.
  tls.ca = "{comment: [any, {thing: ~}], organization: '', commonName: \"\", expiryDays: 0, tag: !!binary x}";
  EXPECT_EQ(decodeText(configText(tls)).tlsCa, (CertConfiguration{"", "", 0}));
  // Unknown keys in the tls mapping itself are ignored as well.
  tls.extra = "    note: whatever\n    ca2: 5\n";
  EXPECT_EQ(decodeText(configText(tls)).tlsCa, (CertConfiguration{"", "", 0}));
}

TEST(DecodeCertConfiguration, ExpiryDaysAcceptsEveryWritingOfAnInteger) {
  struct Case { const char* written; std::int64_t days; };
  // Any number whose value is a whole number is accepted, for example 3.65e2 and 36500e-2, which
  // both equal 365. Both int64 limits are accepted.
  const Case cases[] = {{"365", 365}, {"+365", 365}, {"365.0", 365}, {"3.65e2", 365}, {"36500e-2", 365},
                        {"0", 0}, {"-30", -30}, {"9223372036854775807", INT64_MAX},
                        {"-9223372036854775808", INT64_MIN}};
  for (const Case& c : cases) {
    Tls tls;
    tls.ca = ca("O", "CA", c.written);
    EXPECT_EQ(decodeText(configText(tls)).tlsCa.certExpiryDays, c.days) << c.written;
  }
  Tls tls;
  // One past the smallest int64 fails, and its text is normalized like the other number texts.
  tls.ca = ca("O", "CA", "-9223372036854775809");
  EXPECT_EQ(decodeFailure(configText(tls)),
            "Error in $.ca.expiryDays: Int is either floating or will cause over or underflow: "
            "-9.223372036854775809e18");
  // Exponents far outside any integer range fail in both directions, and the failure repeats the
  // exponent as written. 1e-1000000000 is not rounded to 0.
  tls.ca = ca("O", "CA", "1e1000000000");
  EXPECT_EQ(decodeFailure(configText(tls)),
            "Error in $.ca.expiryDays: Int is either floating or will cause over or underflow: 1.0e1000000000");
  tls.ca = ca("O", "CA", "1e-1000000000");
  EXPECT_EQ(decodeFailure(configText(tls)),
            "Error in $.ca.expiryDays: Int is either floating or will cause over or underflow: 1.0e-1000000000");
  tls.ca = ca("O", "CA", "1e123456789012345678901234567890");
  EXPECT_EQ(decodeFailure(configText(tls)),
            "Error in $.ca.expiryDays: Int is either floating or will cause over or underflow: "
            "1.0e123456789012345678901234567890");
}

TEST(DecodeCertConfiguration, BooleanAndNullWordsAreNoStrings) {
  struct Case { const char* organization; const char* failure; };
  // Plain yes, on and y are booleans, and ~ is null. Quoted or !!str forms stay strings, and for
  // these decodeFailure returns "(no failure)".
  const Case cases[] = {
      {"yes", "Error in $.ca.organization: expected String, encountered Boolean"},
      {"on", "Error in $.ca.organization: expected String, encountered Boolean"},
      {"y", "Error in $.ca.organization: expected String, encountered Boolean"},
      {"~", "Error in $.ca.organization: expected String, encountered Null"},
      {"'yes'", "(no failure)"},
      {"!!str 42", "(no failure)"},
  };
  for (const Case& c : cases) {
    Tls tls;
    tls.ca = ca(c.organization, "CA", "1");
    EXPECT_EQ(decodeFailure(configText(tls)), c.failure) << c.organization;
  }
}

TEST(DecodeClientList, AnEmptySequenceMeansNoClientsAndOrderIsKept) {
  Tls tls;
  // An empty flow sequence decodes to an empty client list rather than a failure.
  tls.clients = "[]";
  EXPECT_TRUE(decodeText(configText(tls)).tlsClients.empty());
  // Block sequence form, starting on the next line with a six-space indent. The order c, a, b is
  // kept, not sorted.
  tls.clients = "\n      - " + ca("O", "c", "1") + "\n      - " + ca("O", "a", "2") + "\n      - " + ca("O", "b", "3");
  const auto clients = decodeText(configText(tls)).tlsClients;
  ASSERT_EQ(clients.size(), 3u);
  EXPECT_EQ(clients[0].certCommonName, "c");
  EXPECT_EQ(clients[1].certCommonName, "a");
  EXPECT_EQ(clients[2].certCommonName, "b");
}

// Valid certificate keys, to which withAltDNS adds altDNS. The server cases below also use them
// alone to build a server mapping without altDNS.
const std::string certKeys = "organization: Acme, commonName: server, expiryDays: 365";

// A configuration dev whose "tls" mapping holds valid "ca" and "clients" around the given server value.
std::string withServer(std::string_view server) { return configText(Tls{.server = std::string(server), .clients = "[]"}); }

// Builds on withServer, so only altDNS varies. ca keeps its default, and clients is set to an
// empty list.
std::string withAltDNS(std::string_view altDNS) { return withServer("{" + certKeys + ", altDNS: " + std::string(altDNS) + "}"); }

// The path part of a failure text, between "Error in " and ": ".
std::string pathOf(const std::string& failure) {
  // start is the length of "Error in ", which is 9.
  const std::size_t start = std::string("Error in ").size();
  // For example, "Error in $.server[1]: expected String, encountered Number" gives "$.server[1]".
  return failure.substr(start, failure.find(": ") - start);
}

TEST(ServerConfigurationParser, TellingInputs) {
  struct Case { std::string server; const char* failure; };
  // Kinds that are not mappings fail at $.server. Certificate keys are checked before altDNS, and
  // key case must match exactly.
  const Case cases[] = {
      {"[a, b]", "Error in $.server: expected record (:*:), encountered Array"},
      {"srv", "Error in $.server: expected record (:*:), encountered String"},
      {"5", "Error in $.server: expected record (:*:), encountered Number"},
      {"true", "Error in $.server: expected record (:*:), encountered Boolean"},
      {"", "Error in $.server: expected record (:*:), encountered Null"},
      {"{commonName: s, expiryDays: 1}", "Error in $.server: key \"organization\" not present"},
      {"{}", "Error in $.server: key \"organization\" not present"},
      {"{" + certKeys + "}", "Error in $.server: Invalid Server Configuration: missing property 'altDNS'"},
      {"{" + certKeys + ", AltDNS: [a], altdns: [a]}",
       "Error in $.server: Invalid Server Configuration: missing property 'altDNS'"},
      {"{organization: 1, commonName: s, expiryDays: 1}",
       "Error in $.server.organization: expected String, encountered Number"},
      {"{organization: o, commonName: s, expiryDays: 1.5, altDNS: 5}",
       "Error in $.server.expiryDays: Int is either floating or will cause over or underflow: 1.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeFailure(withServer(c.server)), c.failure) << c.server;
}

TEST(AltDNSParser, TellingInputs) {
  struct Case { const char* altDNS; const char* failure; };
  // altDNS failures are reported at $.server, or at $.server[index] for an element, never at a
  // path naming altDNS.
  const Case cases[] = {
      {"a.example", "Error in $.server: expected NonEmpty a, encountered String"},
      {"", "Error in $.server: expected NonEmpty a, encountered Null"},
      {"{a: b}", "Error in $.server: expected NonEmpty a, encountered Object"},
      {"5", "Error in $.server: expected NonEmpty a, encountered Number"},
      {"no", "Error in $.server: expected NonEmpty a, encountered Boolean"},
      {"[]", "Error in $.server: Expected a NonEmpty but got an empty list"},
      {"[a, 5]", "Error in $.server[1]: expected String, encountered Number"},
      {"[[a], b]", "Error in $.server[0]: expected String, encountered Array"},
      {"[{a: 1}, b, ~]", "Error in $.server[0]: expected String, encountered Object"},
      {"[a, true, b, false]", "Error in $.server[1]: expected String, encountered Boolean"},
      {"[a, b, ~]", "Error in $.server[2]: expected String, encountered Null"},
  };
  for (const Case& c : cases) {
    const std::string failure = decodeFailure(withAltDNS(c.altDNS));
    EXPECT_EQ(failure, c.failure) << c.altDNS;
    // Checks that no path, for any case, contains altDNS.
    EXPECT_EQ(pathOf(failure).find("altDNS"), std::string::npos) << failure;
  }
  // An element with nothing after its dash is null.
  EXPECT_EQ(decodeFailure(withServer("\n      organization: Acme\n      commonName: server\n      expiryDays: 365\n"
                                    "      altDNS:\n        - a\n        -\n")),
            "Error in $.server[1]: expected String, encountered Null");
}

TEST(AltDNSParser, EntriesAsWrittenInFileOrder) {
  struct Case { const char* altDNS; std::vector<std::string> entries; };
  const Case cases[] = {
      {"[only.example]", {"only.example"}},
      {"[b, a, b]", {"b", "a", "b"}},
      {"['', ' Spaced ', \"10.0.0.1\", '::1']", {"", " Spaced ", "10.0.0.1", "::1"}},
      {"['5', \"yes\", !!str 1.5]", {"5", "yes", "1.5"}},
  };
  // Order and duplicates are kept, and quoted or !!str entries stay strings.
  for (const Case& c : cases) EXPECT_EQ(decodeText(withAltDNS(c.altDNS)).tlsServer.serverAltDNS, c.entries) << c.altDNS;
}

TEST(ServerConfigurationParser, TheCertificateComesFromTheServerMappingItself) {
  const ServerConfiguration server =
      decodeText(withServer("{altDNS: [h], expiryDays: 7, other: [1], commonName: srv, organization: Org}")).tlsServer;
  // The certificate fields are read from the server mapping itself. Key order does not matter, and
  // "other" is ignored.
  EXPECT_EQ(server, (ServerConfiguration{CertConfiguration{"Org", "srv", 7}, {"h"}}));
}

}  // namespace
}  // namespace pkigen::configuration
