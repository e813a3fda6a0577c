#include "credentials/der_reader.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace pkigen::credentials {
namespace {

using testing::fromHex;
using testing::toHex;

std::string contentOf(const der::Element& element) { return toHex(Bytes(element.content.begin(), element.content.end())); }

TEST(DerReader, ReadsOneWholeElement) {
  struct Case { const char* bytes; std::uint8_t tag; const char* content; };
  const Case cases[] = {
      {"04 00", 0x04, ""},
      {"82 03 61 62 63", 0x82, "61 62 63"},
      {"04 81 01 FF", 0x04, "FF"},    // long form, one length octet
      {"04 82 00 01 FF", 0x04, "FF"},  // long form, two length octets
  };
  for (const Case& c : cases) {
    const Bytes bytes = fromHex(c.bytes);
    const std::optional<der::Element> element = der::readSingle(bytes);
    ASSERT_TRUE(element.has_value()) << c.bytes;
    EXPECT_EQ(element->tag, c.tag) << c.bytes;
    EXPECT_EQ(contentOf(*element), c.content) << c.bytes;
  }
}

TEST(DerReader, RefusesAnythingButOneWholeElement) {
  const char* const refused[] = {
      "",
      "04",                 // no length
      "04 03 61 62",        // content shorter than its length
      "04 81",              // length octets missing
      "04 82 01",           // one of two length octets missing
      "04 80 61 00 00",     // indefinite length
      "04 89 00 00 00 00 00 00 00 00 01 FF",  // more length octets than any size in memory
      "1F 01 01 00",        // a tag number in further octets
      "04 01 61 62",        // a byte left over
  };
  for (const char* bytes : refused) {
    const Bytes input = fromHex(bytes);
    EXPECT_FALSE(der::readSingle(input).has_value()) << bytes;
  }
}

TEST(DerReader, ReadsTheElementsOfASequence) {
  const Bytes bytes = fromHex("30 09 82 01 61 87 04 0A 00 00 01");
  const std::optional<std::vector<der::Element>> elements = der::readSequenceOf(bytes);
  ASSERT_TRUE(elements.has_value());
  ASSERT_EQ(elements->size(), 2u);
  EXPECT_EQ((*elements)[0].tag, 0x82);
  EXPECT_EQ(contentOf((*elements)[0]), "61");
  EXPECT_EQ((*elements)[1].tag, 0x87);
  EXPECT_EQ(contentOf((*elements)[1]), "0A 00 00 01");

  const Bytes empty = fromHex("30 00");
  EXPECT_EQ(der::readSequenceOf(empty).value().size(), 0u);

  const char* const refused[] = {
      "31 03 82 01 61",  // a SET, not a SEQUENCE
      "30 03 82 02 61",  // an element running past the SEQUENCE's end
      "30 01 82",        // an element cut short
      "30 03 82 01 61 00",  // a byte after the SEQUENCE
  };
  for (const char* text : refused) {
    const Bytes input = fromHex(text);
    EXPECT_FALSE(der::readSequenceOf(input).has_value()) << text;
  }
}

}  // namespace
}  // namespace pkigen::credentials
