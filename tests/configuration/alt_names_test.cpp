/*
 * Checks how one alternative-name entry becomes an X.509 GeneralName, and how a list of entries
 * becomes the subjectAltName extension. altNameFor first tries the entry as an IPv4 or IPv6
 * address and yields an iPAddress of 4 or 16 bytes. Otherwise it falls back to a dNSName of the
 * entry's own characters, which fitsDnsName guards, and it throws for entries beyond ASCII.
 * subjectAltNames encodes each entry in the given order inside one DER SEQUENCE, and the tests
 * compare those bytes exactly.
 */
#include "configuration/alt_names.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "test_support.h"

namespace pkigen::configuration {
namespace {

using testing::fromHex;
using testing::toHex;
using Kind = GeneralName::Kind;

// Widens each byte to one code point, so only ASCII text gives the characters it shows; the tables
// below hold nothing else.
std::u32string ascii(std::string_view text) { return std::u32string(text.begin(), text.end()); }

TEST(AltNameFor, TellsAddressesFromDnsNames) {
  // ip: the iPAddress bytes, or nullptr when the entry is a dNSName of its own characters.
  struct Case { const char* entry; const char* ip; };
  // IPv4 parts accept any number of leading zeros, but the value must stay within 255, and a part
  // long enough to overflow 64 bits is refused rather than wrapped. Surrounding blanks, a sign, a
  // prefix length, a port, a zone or brackets turn the entry into a dNSName. In IPv6 an embedded
  // IPv4 part fills the last two of the eight groups, and '::' must stand for at least one group.
  // A group may carry extra leading zeros but no value above FFFF.
  const Case cases[] = {
      {"10.0.0.1", "0A 00 00 01"},
      {"010.1.1.1", "0A 01 01 01"},
      {"0000000010.1.1.1", "0A 01 01 01"},
      {"0000000000000000000000010.1.1.1", "0A 01 01 01"},  // 25 digits, value 10
      {"255.255.255.255", "FF FF FF FF"},
      {"256.1.1.1", nullptr},
      {"1.2.3", nullptr},
      {"1.2.3.4.5", nullptr},
      {"1..2.3", nullptr},
      {" 10.0.0.1", nullptr},
      {"10.0.0.1 ", nullptr},
      {"+1.2.3.4", nullptr},
      {"1.2.3.4/24", nullptr},
      {"1.2.3.4:80", nullptr},
      {"000000000000000000000256.1.1.1", nullptr},     // 24 digits, value above 255
      {"123456789012345678901234567.1.1.1", nullptr},  // would overflow 64 bits
      {"::", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"::1", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
      {"1::", "00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"1:2:3:4:5:6:7:8", "00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08"},
      {"1:2:3:4:5:6:7", nullptr},
      {"1:2:3:4:5:6:7:8:9", nullptr},
      {"1:2:3:4:5:6:7::", "00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 00"},
      {"::1:2:3:4:5:6:7", "00 00 00 01 00 02 00 03 00 04 00 05 00 06 00 07"},
      {"1:2:3:4:5:6:7:8::", nullptr},
      {"1::2:3:4:5:6:7:8", nullptr},
      {"1::2::3", nullptr},
      {"::1:", nullptr},
      {"1::2:", nullptr},
      {":1::", nullptr},
      {"1:::2", nullptr},
      {"1:2:3:4:5:6:7:8:", nullptr},
      {"FE80::1", "FE 80 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
      {"fe80::1", "FE 80 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
      {"fe80::1%en0", nullptr},
      {"[::1]", nullptr},
      {"::ffff:1.2.3.4", "01 02 03 04"},
      {"::FFFF:10.0.0.1", "0A 00 00 01"},
      {"::ffff:a00:1", "0A 00 00 01"},
      {"0:0:0:0:0:ffff:a00:1", "0A 00 00 01"},
      {"::1.2.3.4", "00 00 00 00 00 00 00 00 00 00 00 00 01 02 03 04"},
      {"1:2:3:4:5:6:1.2.3.4", "00 01 00 02 00 03 00 04 00 05 00 06 01 02 03 04"},
      {"1:2:3:4:5:1.2.3.4", nullptr},
      {"1:2:3:4:5:6:7:1.2.3.4", nullptr},
      {"1:2:3:4:5::1.2.3.4", "00 01 00 02 00 03 00 04 00 05 00 00 01 02 03 04"},
      {"::1:2:3:4:5:1.2.3.4", "00 00 00 01 00 02 00 03 00 04 00 05 01 02 03 04"},
      {"1:2:3:4:5:6::1.2.3.4", nullptr},
      {"1.2.3.4::", nullptr},
      {"::1.2.3.4:1", nullptr},
      {"::ffff:1.2.3.256", nullptr},
      {"12345::", nullptr},
      {"ABCDE::", nullptr},
      {"00001::", "00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"0x1::", nullptr},
      {"localhost", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    GeneralName name = altNameFor(ascii(c.entry));
    if (c.ip != nullptr) {
      EXPECT_EQ(name.kind, Kind::iPAddress) << c.entry;
      EXPECT_EQ(toHex(name.bytes), c.ip) << c.entry;
    } else {
      EXPECT_EQ(name.kind, Kind::dNSName) << c.entry;
      // A rejected address is still a name: its bytes are the entry exactly as written.
      EXPECT_EQ(name.bytes, credentials::bytesOf(c.entry)) << c.entry;
    }
  }
}

TEST(AltNameFor, DnsNameIsTheAsciiEntryAsWritten) {
  EXPECT_EQ(toHex(encodeDERGeneralName(altNameFor(U"localhost"))), "82 09 6C 6F 63 61 6C 68 6F 73 74");
  // An empty entry is not refused; it yields a dNSName of length zero.
  EXPECT_EQ(toHex(encodeDERGeneralName(altNameFor(U""))), "82 00");
  // Nothing is case-folded or converted: an IDNA label, capitals and DEL (0x7F) pass through as
  // written.
  EXPECT_EQ(toHex(altNameFor(U"xn--bcher-kva.EX\x7F").bytes), "78 6E 2D 2D 62 63 68 65 72 2D 6B 76 61 2E 45 58 7F");
}

TEST(AltNameFor, DnsNameOutsideAsciiDoesNotFit) {
  // Their low bytes would be FC, 8B, E3 and E3: names nobody wrote, two of them alike.
  std::u32string surrogate = U"::1";
  // A lone surrogate after an address makes the entry neither an address nor an ASCII name.
  surrogate.push_back(char32_t{0xD801});
  for (std::u32string entry : {std::u32string(U"b\u00FCcher"), std::u32string(U"\u4F8B.example"),
                               std::u32string(U"\u00E3.example"), std::u32string(U"\u01E3.example"), surrogate}) {
    // Each entry reaches the dNSName fallback, which accepts code points up to 0x7F only, so
    // altNameFor throws instead of truncating.
    EXPECT_FALSE(fitsDnsName(entry));
    EXPECT_THROW(altNameFor(entry), std::invalid_argument);
  }
  EXPECT_TRUE(fitsDnsName(U"\x7F"));
  EXPECT_FALSE(fitsDnsName(U"\x80"));
}

TEST(IpAddressBytes, DependsOnTheValueNotTheSpelling) {
  // optional::value throws when parsing failed, so a bad spelling fails the test rather than
  // comparing garbage.
  auto value = [](std::u32string_view text) { return parseIpAddress(text).value(); };
  EXPECT_EQ(value(U"::ffff:10.0.0.1"), value(U"::ffff:a00:1"));
  EXPECT_EQ(value(U"10.0.0.1"), (IpAddress{0, 0x0000FFFF0A000001}));
  EXPECT_EQ(value(U"fe80::1"), (IpAddress{0xFE80000000000000, 1}));
  EXPECT_EQ(value(U"FE80::ABCD"), value(U"fe80::abcd"));
  // Four bytes come out only when the high half is zero and the upper 32 bits of the low half are
  // 0000FFFF.
  EXPECT_EQ(toHex(ipAddressBytes({0, 0x0000FFFF0A000001})), "0A 00 00 01");
  // One bit off the mapped prefix, in either half, keeps all 16 bytes.
  EXPECT_EQ(ipAddressBytes({0, 0x0000FFFE0A000001}).size(), 16u);
  EXPECT_EQ(ipAddressBytes({1, 0x0000FFFF0A000001}).size(), 16u);
  EXPECT_FALSE(parseIpAddress(U"").has_value());
}

TEST(SubjectAltNames, WorkedExample) {
  credentials::ExtensionRaw extension = subjectAltNames({"localhost", "10.0.0.1", "::1"});
  EXPECT_EQ(extension.extRawOID, (credentials::Oid{2, 5, 29, 17}));
  EXPECT_FALSE(extension.extRawCritical);
  EXPECT_EQ(toHex(extension.extRawContent),
            toHex(fromHex("30 23"                             // SEQUENCE OF GeneralName, 35 bytes
                          " 82 09 6C 6F 63 61 6C 68 6F 73 74"  // dNSName localhost
                          " 87 04 0A 00 00 01"                 // iPAddress 10.0.0.1
                          " 87 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01")));  // iPAddress ::1
  EXPECT_EQ(extension.extRawContent.size(), 37u);
}

TEST(SubjectAltNames, KeepsOrderDuplicatesAndCase) {
  // Entries are neither sorted, deduplicated nor case-folded.
  credentials::ExtensionRaw extension =
      subjectAltNames({"Host.example", "host.example", "Host.example", "10.0.0.1"});
  EXPECT_EQ(toHex(extension.extRawContent),
            toHex(fromHex("30 30"
                          " 82 0C 48 6F 73 74 2E 65 78 61 6D 70 6C 65"  // Host.example
                          " 82 0C 68 6F 73 74 2E 65 78 61 6D 70 6C 65"  // host.example
                          " 82 0C 48 6F 73 74 2E 65 78 61 6D 70 6C 65"  // Host.example again
                          " 87 04 0A 00 00 01")));
  EXPECT_EQ(toHex(subjectAltNames({"::1"}).extRawContent),
            "30 12 87 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01");
}

TEST(SubjectAltNames, LongValueUsesLongFormLengths) {
  // Worked length: the long name's GeneralName is 3 + 200 = 203 bytes. With 11 for localhost the
  // contents reach 214, 0xD6, which needs the long form 81 D6.
  std::string longName(200, 'a');  // its own GeneralName needs 81 C8
  credentials::ExtensionRaw extension = subjectAltNames({"localhost", longName});
  credentials::Bytes expected = fromHex("30 81 D6 82 09 6C 6F 63 61 6C 68 6F 73 74 82 81 C8");
  expected.insert(expected.end(), longName.begin(), longName.end());
  EXPECT_EQ(toHex(extension.extRawContent), toHex(expected));

  // Each entry encodes as 6 bytes. The 600 content bytes are 0x258, so the SEQUENCE length takes
  // the two-byte long form 82 02 58, the header grows to 4 bytes, and the total is 604.
  std::vector<std::string> many(100, "10.0.0.1");  // 600 bytes of contents
  credentials::Bytes value = subjectAltNames(many).extRawContent;
  ASSERT_EQ(value.size(), 604u);
  EXPECT_EQ(toHex(credentials::Bytes(value.begin(), value.begin() + 10)), "30 82 02 58 87 04 0A 00 00 01");
}

}  // namespace
}  // namespace pkigen::configuration
