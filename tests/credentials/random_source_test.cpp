#include "credentials/random_source.h"

#include <gtest/gtest.h>

#include "credentials/failures.h"
#include "test_support.h"

namespace pkigen::credentials {
namespace {

bool cpuinfoListsRdrand() {
  std::string cpuinfo = testing::readFile("/proc/cpuinfo");
  return cpuinfo.find(" rdrand") != std::string::npos;
}

TEST(RandomBytes, FillsTheRequestWithFreshBytes) {
  Bytes first = randomBytes(128);
  Bytes second = randomBytes(128);
  EXPECT_EQ(first.size(), 128u);
  EXPECT_EQ(second.size(), 128u);
  EXPECT_NE(first, second);
  EXPECT_EQ(randomBytes(0), Bytes{});
}

TEST(RandomBytes, RdrandIsUsedWhereTheProcessorHasIt) {
  // The kernel lists the flag from the same CPUID bit and withdraws it on known-faulty parts.
  EXPECT_EQ(rdrandAvailable(), cpuinfoListsRdrand());
  if (rdrandAvailable()) {
    EXPECT_EQ(randomBytesFrom(61, {true, {}}).size(), 61u);
  } else {
    EXPECT_THROW(randomBytesFrom(61, {true, {}}), EntropyError);
  }
}

TEST(RandomBytesFrom, SourcesInTurnAndUnopenableOnesLeftOut) {
  testing::TempDir dir;
  testing::writeFile(dir.file("a"), "0123456789");
  testing::writeFile(dir.file("b"), "abcdefghij");

  EXPECT_EQ(textOf(randomBytesFrom(6, {false, {dir.file("a"), dir.file("b")}})), "012345");
  EXPECT_EQ(textOf(randomBytesFrom(15, {false, {dir.file("missing"), dir.file("a"), dir.file("b")}})),
            "0123456789abcde");
}

TEST(RandomBytesFrom, NoSourceAtAll) {
  testing::TempDir dir;
  try {
    randomBytesFrom(8, {false, {dir.file("missing"), dir.file("gone")}});
    FAIL() << "bytes without a source";
  } catch (const EntropyError& error) {
    std::string text = error.what();
    EXPECT_EQ(text.rfind("no entropy source is available", 0), 0u) << text;
    EXPECT_NE(text.find(dir.file("gone")), std::string::npos) << text;
    EXPECT_EQ(text.find("user error"), std::string::npos);
  }
}

TEST(RandomBytesFrom, SourcesThatRunDryLeaveTheRequestShort) {
  testing::TempDir dir;
  testing::writeFile(dir.file("a"), "0123");
  testing::writeFile(dir.file("b"), "4567");
  try {
    randomBytesFrom(10, {false, {dir.file("a"), dir.file("b")}});
    FAIL() << "a short request was filled";
  } catch (const EntropyError& error) {
    EXPECT_STREQ(error.what(), "the entropy sources cannot supply enough random bytes: 8 of 10 after 4 passes");
  }
}

TEST(ScopedRandomSource, ReplacesTheSourceWhileItLivesAndNests) {
  {
    ScopedRandomSource outer([](std::size_t n) { return Bytes(n, 0x11); });
    EXPECT_EQ(randomBytes(3), (Bytes{0x11, 0x11, 0x11}));
    {
      ScopedRandomSource inner([](std::size_t n) { return Bytes(n, 0x22); });
      EXPECT_EQ(randomBytes(2), (Bytes{0x22, 0x22}));
    }
    EXPECT_EQ(randomBytes(1), Bytes{0x11});

    ScopedRandomSource shortChanged([](std::size_t n) { return Bytes(n - 1, 0x33); });
    EXPECT_THROW(randomBytes(4), EntropyError);
  }
  EXPECT_NE(randomBytes(32), Bytes(32, 0x11));
}

}  // namespace
}  // namespace pkigen::credentials
