#include "driver/host_name_check.h"

#include <gtest/gtest.h>

#include <optional>

#include "credentials/der.h"
#include "test_support.h"

namespace pkigen::driver {
namespace {

using credentials::Bytes;
using credentials::FailedReason;
using Names = std::vector<Bytes>;
namespace der = credentials::der;

Bytes dns(std::string_view bytes) { return der::contextPrimitive(2, credentials::bytesOf(bytes)); }
Bytes ip(std::string_view hex) { return der::contextPrimitive(7, testing::fromHex(hex)); }

credentials::ExtensionRaw subjectAltName(const Bytes& content) {
  return credentials::ExtensionRaw{{2, 5, 29, 17}, false, content};
}

// A certificate that carries only what the host-name check reads: extensions and subject.
credentials::Certificate named(std::optional<std::vector<Bytes>> altNames, std::optional<std::string> commonName) {
  credentials::Certificate certificate{};
  certificate.certSubjectDN.attributes.push_back({credentials::oids::organizationName, "Org"});
  if (commonName) certificate.certSubjectDN.attributes.push_back({credentials::oids::commonName, *commonName});
  if (altNames) certificate.certExtensions.push_back(subjectAltName(der::seq(*altNames)));
  return certificate;
}

bool passes(const credentials::Certificate& certificate, std::string_view host) {
  const std::vector<FailedReason> reasons = hostNameCheck(certificate, host);
  if (reasons.empty()) return true;
  EXPECT_EQ(reasons, (std::vector<FailedReason>{{FailedReason::Kind::NameMismatch, std::string(host)}}));
  return false;
}

TEST(HostNameCheck, MatchesDnsEntriesComponentByComponent) {
  struct Case {
    std::string dnsName;  // the entry's bytes
    std::string host;     // UTF-8
    bool match;
  };
  const Case cases[] = {
      {"localhost", "localhost", true},
      {"LOCALHOST", "localhost", true},
      {"Server.Example.COM", "server.EXAMPLE.com", true},
      {"example.com", "www.example.com", false},
      {"www.example.com", "example.com", false},
      // "*" stands for exactly one leading label.
      {"*.example.com", "www.example.com", true},
      {"*.example.com", "WWW.Example.Com", true},
      {"*.example.com", "a.b.example.com", false},
      {"*.example.com", "example.com", false},
      // The host's own first component is never compared, even when it is empty.
      {"*.example.com", ".example.com", true},
      {"*", "localhost", false},
      {"*", "", false},
      {"*", "*", false},
      // Anywhere else "*" is an ordinary character.
      {"w*w.example.com", "w*w.example.com", true},
      {"w*w.example.com", "www.example.com", false},
      {"www.*.com", "www.example.com", false},
      {"www.*.com", "www.*.com", true},
      // A candidate with an empty component never matches, not even itself.
      {"example.com.", "example.com.", false},
      {".example.com", ".example.com", false},
      {"example..com", "example..com", false},
      {"", "", false},
      {"*..com", "a..com", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(passes(named(Names{dns(c.dnsName)}, "cn"), c.host), c.match)
        << "entry \"" << c.dnsName << "\", host \"" << c.host << "\"";
  }
}

TEST(HostNameCheck, ReadsEachEntryByteAsTheCodePointOfItsValue) {
  // b, U+00FC, c, h, e, r, ".de" one byte per character, as a certificate from elsewhere may
  // hold it (this system writes ASCII names only).
  const std::string buecher = "b\xFC" "cher.de";
  EXPECT_TRUE(passes(named(Names{dns(buecher)}, "cn"), "b\u00FCcher.de"));
  // Case-insensitive beyond ASCII: U+00DC lower-cases to U+00FC.
  EXPECT_TRUE(passes(named(Names{dns(buecher)}, "cn"), "B\u00DCCHER.DE"));
  // The byte 8B reads back as U+008B, never as a character above U+00FF that ends in it.
  EXPECT_FALSE(passes(named(Names{dns("\x8B.com")}, "cn"), "\u4F8B.com"));
}

TEST(HostNameCheck, LowerCasesWithFullMappingOneCodePointAtATime) {
  // U+0130 lower-cases to "i" followed by U+0307, not to a lone "i".
  EXPECT_TRUE(passes(named(std::nullopt, "i\u0307.example"), "\u0130.example"));
  EXPECT_FALSE(passes(named(std::nullopt, "i.example"), "\u0130.example"));
  // No final-sigma rule: a capital sigma at the end of a word lower-cases to U+03C3.
  EXPECT_TRUE(passes(named(std::nullopt, "\u03BF\u03B4\u03BF\u03C3"), "\u039F\u0394\u039F\u03A3"));
}

TEST(HostNameCheck, AnyDnsEntryMayMatchAndAddressEntriesAreIgnored) {
  const auto certificate = named(Names{dns("localhost"), ip("0A 00 00 01"), dns("www.example.com")}, "cn");
  EXPECT_TRUE(passes(certificate, "www.example.com"));
  // The address entry is never compared, so its own text does not match.
  EXPECT_FALSE(passes(certificate, "10.0.0.1"));
}

TEST(HostNameCheck, ReadsEntriesBehindLongFormLengths) {
  // 63 + 1 + 63 + 1 + 63 + 1 + 7 = 199 bytes: the entry and the SEQUENCE take 81 xx lengths.
  const std::string label(63, 'a');
  const std::string longName = label + "." + label + "." + label + ".example";
  const auto certificate = named(Names{dns("localhost"), dns(longName)}, "cn");
  ASSERT_EQ(certificate.certExtensions.front().extRawContent[1], 0x81);
  EXPECT_TRUE(passes(certificate, longName));
}

TEST(HostNameCheck, FallsBackToTheCommonNameWithoutDnsEntries) {
  EXPECT_TRUE(passes(named(Names{ip("0A 00 00 01")}, "10.0.0.1"), "10.0.0.1"));
  EXPECT_FALSE(passes(named(Names{ip("0A 00 00 01")}, "server"), "10.0.0.1"));
  EXPECT_TRUE(passes(named(std::nullopt, "Server.Example"), "server.example"));
  // With a DNS entry present, the common name is not a candidate.
  EXPECT_FALSE(passes(named(Names{dns("other")}, "server.example"), "server.example"));
}

TEST(HostNameCheck, ReportsNoCommonNameWhenTheFallbackHasNone) {
  EXPECT_EQ(hostNameCheck(named(std::nullopt, std::nullopt), "localhost"),
            (std::vector<FailedReason>{{FailedReason::Kind::NoCommonName, {}}}));
}

TEST(HostNameCheck, ReportsTheHostNameAsConfigured) {
  EXPECT_EQ(hostNameCheck(named(Names{dns("localhost")}, "cn"), "Other.Example"),
            (std::vector<FailedReason>{{FailedReason::Kind::NameMismatch, "Other.Example"}}));
}

TEST(HostNameCheck, AnUnreadableAltNameExtensionLeavesNoCandidate) {
  // The SEQUENCE claims 9 content bytes but holds 2; the common name would have matched.
  credentials::Certificate certificate = named(std::nullopt, "localhost");
  certificate.certExtensions.push_back(subjectAltName(testing::fromHex("30 09 82 00")));
  EXPECT_FALSE(passes(certificate, "localhost"));
}

}  // namespace
}  // namespace pkigen::driver
