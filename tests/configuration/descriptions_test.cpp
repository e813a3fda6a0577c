/*
 * Checks fromConfiguration, which turns a decoded TLSConfiguration, output directories, a key-pair
 * generator and the CA's key pair into certificate descriptions. The result holds one description
 * for the CA and a list of leaves: the server first, then the clients in configuration order. Each
 * description carries its configuration, serial, extensions, issuer and subject names, signing
 * key, output directory, base file name, validation checks and a deferred key-pair operation. A
 * toy RSA key and a counting generator let the tests see which operation each description holds
 * and when it runs.
 */
#include "configuration/descriptions.h"

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "configuration/extensions.h"
#include "test_support.h"

namespace pkigen::configuration {
namespace {

using credentials::DistinguishedName;
using credentials::NameAttribute;
using credentials::PrivateKey;
using credentials::RSAKeyPair;

// A toy key (p 61, q 53): descriptions only carry keys, they never compute with them.
RSAKeyPair smallKeyPair(long e, long d) {
  // n is 61 × 53 = 3233. dP and dQ reduce d modulo p - 1 = 60 and q - 1 = 52, and 38 is the
  // inverse of 53 modulo 61, since 53 × 38 = 2014 = 33 × 61 + 1.
  credentials::PublicKey publicKey{2, 3233, e};
  return {publicKey, {publicKey, d, 61, 53, d % 60, d % 52, 38}};
}

const RSAKeyPair caKeyPair = smallKeyPair(17, 2753);
const RSAKeyPair generatedKeyPair = smallKeyPair(7, 1783);

// Compares field by field, so a mismatch names the field that differs.
void expectSameKey(const PrivateKey& actual, const PrivateKey& expected) {
  EXPECT_EQ(actual.publicKey.size, expected.publicKey.size);
  EXPECT_EQ(actual.publicKey.n, expected.publicKey.n);
  EXPECT_EQ(actual.publicKey.e, expected.publicKey.e);
  EXPECT_EQ(actual.d, expected.d);
  EXPECT_EQ(actual.p, expected.p);
  EXPECT_EQ(actual.q, expected.q);
  EXPECT_EQ(actual.dP, expected.dP);
  EXPECT_EQ(actual.dQ, expected.dQ);
  EXPECT_EQ(actual.qInv, expected.qInv);
}

DistinguishedName nameOf(const std::string& organization, const std::string& commonName) {
  return {{{credentials::oids::organizationName, organization}, {credentials::oids::commonName, commonName}}};
}

// Client i gets common name 'client i' and expiry 30 + i days, so each description can be matched
// to its entry.
TLSConfiguration configurationWith(std::size_t clients) {
  TLSConfiguration configuration{
      .tlsCa = {"Acme", "Acme Root", 3650},
      .tlsServer = {{"Acme", "server.acme", 365}, {"server.acme", "10.0.0.1"}},
      .tlsClients = {},
  };
  for (std::size_t i = 0; i < clients; ++i) {
    configuration.tlsClients.push_back({"Clients", "client " + std::to_string(i), static_cast<std::int64_t>(30 + i)});
  }
  return configuration;
}

const DirConfiguration directories{"out/server", "out/clients", "out/ca"};
const DistinguishedName caName = nameOf("Acme", "Acme Root");

// Counts its runs, so a test can tell that fromConfiguration only stores it.
struct CountingGenerator {
  // Shared, so every copy of the operation counts into the one integer the test reads.
  std::shared_ptr<int> runs = std::make_shared<int>(0);
  credentials::KeyPairOperation operation() const {
    // The lambda copies the pointer, which keeps the count alive after the generator object is
    // gone.
    return [runs = runs] {
      ++*runs;
      return generatedKeyPair;
    };
  }
};

TEST(DistinguishedNameFor, OrganizationThenCommonNameTakenUnchanged) {
  // Organization comes before common name, and values keep their blanks, accents and emptiness.
  EXPECT_EQ(distinguishedNameFor({"Acme", "www.acme", 1}),
            (DistinguishedName{{NameAttribute{{2, 5, 4, 10}, "Acme"}, NameAttribute{{2, 5, 4, 3}, "www.acme"}}}));
  EXPECT_EQ(distinguishedNameFor({"  Caf\xC3\xA9 ", "", 1}),
            (DistinguishedName{{NameAttribute{{2, 5, 4, 10}, "  Caf\xC3\xA9 "}, NameAttribute{{2, 5, 4, 3}, ""}}}));
}

TEST(ClientBaseName, ClientThenIndexedFromOne) {
  // The first client has no suffix; later clients carry their zero-based position, so the second
  // client is client_1.
  EXPECT_EQ(clientBaseName(0), "client");
  EXPECT_EQ(clientBaseName(1), "client_1");
  EXPECT_EQ(clientBaseName(2), "client_2");
  EXPECT_EQ(clientBaseName(10), "client_10");
  EXPECT_EQ(clientBaseName(1000), "client_1000");
}

TEST(FromConfiguration, CaDescription) {
  TLSConfiguration configuration = configurationWith(2);
  CertDescription ca = fromConfiguration(configuration, directories, CountingGenerator{}.operation(), caKeyPair).ca;
  EXPECT_EQ(ca.descConfiguration, configuration.tlsCa);
  // Serial 1 belongs to the CA, which is its own issuer and subject.
  EXPECT_EQ(ca.descSerial, 1);
  EXPECT_EQ(ca.descExtensions, caExtensions(caName));
  EXPECT_EQ(ca.descIssuerDN, caName);
  EXPECT_EQ(ca.descSubjectDN, caName);
  expectSameKey(ca.descSigningKey, caKeyPair.privateKey);
  EXPECT_EQ(ca.descOutputDir, std::optional<std::string>("out/ca"));
  EXPECT_EQ(ca.descBaseName, "ca");
  EXPECT_EQ(ca.descChecks, credentials::defaultChecks);
  // The CA's operation yields the pair that was passed in, and calling it again yields the same
  // pair.
  RSAKeyPair yielded = ca.descKeyPair();
  expectSameKey(yielded.privateKey, caKeyPair.privateKey);
  EXPECT_EQ(yielded.publicKey.e, caKeyPair.publicKey.e);
  EXPECT_EQ(ca.descKeyPair().privateKey.d, caKeyPair.privateKey.d);  // the same pair every run
}

TEST(FromConfiguration, WithoutCaDirectoryOnlyTheCaLacksOne) {
  // Leaving out the CA directory changes only the CA's output directory. Its base name and
  // extensions stay the same, and so does every leaf.
  DirConfiguration noCa{"out/server", "out/clients", std::nullopt};
  CountingGenerator generator;
  CertDescriptions with = fromConfiguration(configurationWith(1), directories, generator.operation(), caKeyPair);
  CertDescriptions without = fromConfiguration(configurationWith(1), noCa, generator.operation(), caKeyPair);
  EXPECT_FALSE(without.ca.descOutputDir.has_value());
  EXPECT_EQ(without.ca.descBaseName, "ca");
  EXPECT_EQ(without.ca.descExtensions, with.ca.descExtensions);
  ASSERT_EQ(without.leaves.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(without.leaves[i].descOutputDir, with.leaves[i].descOutputDir);
    EXPECT_EQ(without.leaves[i].descBaseName, with.leaves[i].descBaseName);
    EXPECT_EQ(without.leaves[i].descExtensions, with.leaves[i].descExtensions);
  }
}

TEST(FromConfiguration, ServerAndClientsForZeroOneFourAndElevenClients) {
  struct Case { std::size_t clients; std::vector<std::string> baseNames; };
  const Case cases[] = {
      {0, {"server"}},
      {1, {"server", "client"}},
      {4, {"server", "client", "client_1", "client_2", "client_3"}},
      {11, {"server", "client", "client_1", "client_2", "client_3", "client_4", "client_5", "client_6", "client_7",
            "client_8", "client_9", "client_10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clients);
    TLSConfiguration configuration = configurationWith(c.clients);
    std::vector<CertDescription> leaves =
        fromConfiguration(configuration, directories, CountingGenerator{}.operation(), caKeyPair).leaves;
    ASSERT_EQ(leaves.size(), c.clients + 1);

    const CertDescription& server = leaves[0];
    DistinguishedName serverName = nameOf("Acme", "server.acme");
    EXPECT_EQ(server.descConfiguration, configuration.tlsServer.serverCert);
    // Serials follow position: the server gets 2 and client i gets 3 + i, so with eleven clients
    // the last serial is 13.
    EXPECT_EQ(server.descSerial, 2);
    EXPECT_EQ(server.descExtensions, serverExtensions({"server.acme", "10.0.0.1"}, serverName, caName));
    EXPECT_EQ(server.descIssuerDN, caName);
    EXPECT_EQ(server.descSubjectDN, serverName);
    EXPECT_EQ(server.descOutputDir, std::optional<std::string>("out/server"));
    EXPECT_EQ(server.descChecks, credentials::defaultChecks);
    // The server keeps host-name checking, while clients use clientValidationChecks, which turns
    // it off.
    EXPECT_TRUE(server.descChecks.checkHostName);
    expectSameKey(server.descSigningKey, caKeyPair.privateKey);

    for (std::size_t i = 0; i < leaves.size(); ++i) EXPECT_EQ(leaves[i].descBaseName, c.baseNames[i]) << i;
    for (std::size_t i = 0; i < c.clients; ++i) {
      const CertDescription& client = leaves[i + 1];
      DistinguishedName clientName = nameOf("Clients", "client " + std::to_string(i));
      EXPECT_EQ(client.descConfiguration, configuration.tlsClients[i]);
      EXPECT_EQ(client.descSerial, static_cast<std::int64_t>(3 + i));
      EXPECT_EQ(client.descExtensions, clientExtensions(clientName, caName));
      EXPECT_EQ(client.descIssuerDN, caName);
      EXPECT_EQ(client.descSubjectDN, clientName);
      EXPECT_EQ(client.descOutputDir, std::optional<std::string>("out/clients"));
      EXPECT_EQ(client.descChecks, credentials::clientValidationChecks);
      EXPECT_FALSE(client.descChecks.checkHostName);
      expectSameKey(client.descSigningKey, caKeyPair.privateKey);
    }
  }
  std::vector<CertDescription> eleven =
      fromConfiguration(configurationWith(11), directories, CountingGenerator{}.operation(), caKeyPair).leaves;
  EXPECT_EQ(eleven.back().descBaseName, "client_10");
  EXPECT_EQ(eleven.back().descSerial, 13);
}

TEST(FromConfiguration, StoresTheGeneratorWithoutRunningIt) {
  CountingGenerator generator;
  CertDescriptions descriptions = fromConfiguration(configurationWith(3), directories, generator.operation(), caKeyPair);
  EXPECT_EQ(*generator.runs, 0);

  // The CA's operation returns the stored pair, so the generator count stays at zero.
  descriptions.ca.descKeyPair();  // the CA's pair exists already
  EXPECT_EQ(*generator.runs, 0);

  for (std::size_t i = 0; i < descriptions.leaves.size(); ++i) {
    // Each leaf runs the generator once, when its operation is called, and not during
    // fromConfiguration.
    RSAKeyPair pair = descriptions.leaves[i].descKeyPair();
    EXPECT_EQ(*generator.runs, static_cast<int>(i + 1));
    EXPECT_EQ(pair.privateKey.d, generatedKeyPair.privateKey.d);
  }
}

TEST(FromConfiguration, EqualNamesAreNotObjectedTo) {
  TLSConfiguration configuration = configurationWith(0);
  configuration.tlsClients = {{"Twin", "twin", 1}, {"Twin", "twin", 1}, {"Acme", "Acme Root", 1}};
  std::vector<CertDescription> leaves =
      fromConfiguration(configuration, directories, CountingGenerator{}.operation(), caKeyPair).leaves;
  ASSERT_EQ(leaves.size(), 4u);
  const CertDescription& first = leaves[1];
  const CertDescription& second = leaves[2];
  EXPECT_EQ(first.descSubjectDN, second.descSubjectDN);
  // Index 3 of a client's list is the subject key identifier, which is derived from the name
  // alone, so equal names give equal identifiers.
  EXPECT_EQ(first.descExtensions[3], second.descExtensions[3]);  // equal subject key identifiers
  EXPECT_NE(first.descSerial, second.descSerial);
  EXPECT_NE(first.descBaseName, second.descBaseName);
  // A client named like the CA: its own identifier is its authority's.
  EXPECT_EQ(leaves[3].descSubjectDN, leaves[3].descIssuerDN);
  // A client named like the CA gets the CA's identifier, and nothing rejects the clash.
  EXPECT_EQ(leaves[3].descExtensions[3], subjectKeyIdentifierFor(caName));
}

}  // namespace
}  // namespace pkigen::configuration
