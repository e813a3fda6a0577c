/*
 * Checks how the server entry of the tls configuration is decoded. Each test builds YAML text for
 * the configuration dev, with valid ca and clients around a chosen server value. It then compares
 * either the first failure text from decodeFailure or the ServerConfiguration from decodeText.
 * withAltDNS builds on withServer, so altDNS cases vary only that one key. pathOf cuts the path
 * out of a failure text, so a test can check where a failure was reported.
 */
#include <gtest/gtest.h>

#include "config_test_support.h"
#include "configuration/tls_configuration.h"

namespace pkigen::configuration {
namespace {

using testing::decodeFailure;
using testing::decodeText;

// Valid values for the three certificate keys. withAltDNS adds altDNS to them; the cases below
// also use them alone to build a server mapping that lacks altDNS.
const std::string certKeys = "organization: Acme, commonName: server, expiryDays: 365";

// A configuration dev whose "tls" mapping holds valid "ca" and "clients" around the given server value.
std::string withServer(std::string_view server) {
  // The server value is written on the same line as "server:". An empty argument therefore leaves
  // the key without a value, which YAML reads as null, as the "" case expects.
  return "dev:\n  tls:\n    ca: {organization: Acme, commonName: CA, expiryDays: 3650}\n    server: " +
         std::string(server) + "\n    clients: []\n";
}

std::string withAltDNS(std::string_view altDNS) { return withServer("{" + certKeys + ", altDNS: " + std::string(altDNS) + "}"); }

// The path part of a failure text, between "Error in " and ": ".
std::string pathOf(const std::string& failure) {
  // start is the length of "Error in ", which is 9.
  const std::size_t start = std::string("Error in ").size();
  // Cuts up to the first ": ". For example, "Error in $.server[1]: expected String, encountered
  // Number" gives "$.server[1]".
  return failure.substr(start, failure.find(": ") - start);
}

TEST(ServerConfigurationParser, TellingInputs) {
  struct Case { std::string server; const char* failure; };
  // Values that are not mappings fail with the kind found. Mappings are checked for certificate
  // keys before altDNS, and keys match only in their exact case, so AltDNS and altdns count as
  // missing.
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
  // Streaming c.server names the input of a case that fails.
  for (const Case& c : cases) EXPECT_EQ(decodeFailure(withServer(c.server)), c.failure) << c.server;
}

TEST(AltDNSParser, TellingInputs) {
  struct Case { const char* altDNS; const char* failure; };
  // altDNS failures are reported at $.server or at $.server[index], which keeps the altDNS key out
  // of the path.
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
    // pathOf must never contain altDNS, whichever element or shape failed.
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
  // Entries keep their file order and their duplicates. Quoted and !!str entries stay strings even
  // when they look like numbers or booleans.
  for (const Case& c : cases) EXPECT_EQ(decodeText(withAltDNS(c.altDNS)).tlsServer.serverAltDNS, c.entries) << c.altDNS;
}

TEST(ServerConfigurationParser, TheCertificateComesFromTheServerMappingItself) {
  const ServerConfiguration server =
      decodeText(withServer("{altDNS: [h], expiryDays: 7, other: [1], commonName: srv, organization: Org}")).tlsServer;
  // Key order in the mapping does not matter, and the unknown key "other" is ignored.
  EXPECT_EQ(server, (ServerConfiguration{CertConfiguration{"Org", "srv", 7}, {"h"}}));
}

}  // namespace
}  // namespace pkigen::configuration
