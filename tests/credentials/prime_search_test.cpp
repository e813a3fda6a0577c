#include "credentials/prime_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pkigen::credentials {
namespace {

mpz_class gmpNextPrime(const mpz_class& candidate) {
  mpz_class prime;
  mpz_nextprime(prime.get_mpz_t(), candidate.get_mpz_t());
  return prime;
}

mpz_class powerOfTwo(unsigned long exponent) { return mpz_class(1) << exponent; }

// A key-generation candidate: 1024 random bits with bits 1023, 1022 and 0 set.
mpz_class shapedCandidate(gmp_randclass& random) {
  mpz_class candidate = random.get_z_bits(1024);
  mpz_setbit(candidate.get_mpz_t(), 1023);
  mpz_setbit(candidate.get_mpz_t(), 1022);
  mpz_setbit(candidate.get_mpz_t(), 0);
  return candidate;
}

// The random candidates come in batches so that the comparisons run in parallel.
constexpr int batches = 8;
constexpr int candidatesPerBatch = 32;

class RandomCandidates : public ::testing::TestWithParam<int> {};

TEST_P(RandomCandidates, MatchMpzNextprime) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(1000 + GetParam());
  for (int i = 0; i < candidatesPerBatch; ++i) {
    mpz_class candidate = shapedCandidate(random);
    mpz_class prime = nextProbablePrime(candidate);
    ASSERT_EQ(prime, gmpNextPrime(candidate)) << "candidate " << candidate.get_str(16);
    ASSERT_GT(prime, candidate);
  }
}

INSTANTIATE_TEST_SUITE_P(Batches, RandomCandidates, ::testing::Range(0, batches));

TEST(NextProbablePrime, SmallCandidatesGiveTheNextPrime) {
  struct Case {
    long candidate;
    long prime;
  };
  const std::vector<Case> cases = {
      {-7, 2},  {-1, 2},  {0, 2},   {1, 2},   {2, 3},   {3, 5},       {4, 5},
      {7, 11},  {8, 11},  {13, 17}, {24, 29}, {89, 97}, {1000, 1009}, {65535, 65537},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nextProbablePrime(c.candidate), c.prime) << "candidate " << c.candidate;
  }
}

// Around the point where the sieve takes over from mpz_nextprime, and two record prime
// gaps (1132 after 1693182318746371, 1550 after 18361375334787046697) whose ends are
// known independently of GMP.
TEST(NextProbablePrime, WordSizedCandidatesGiveTheNextPrime) {
  struct Case {
    mpz_class candidate;
    mpz_class prime;
  };
  const std::vector<Case> cases = {
      {powerOfTwo(32) - 6, powerOfTwo(32) - 5},   // the largest prime below 2^32
      {powerOfTwo(32) - 5, powerOfTwo(32) + 15},  // the smallest prime above 2^32
      {powerOfTwo(32), powerOfTwo(32) + 15},
      {powerOfTwo(32) + 1, powerOfTwo(32) + 15},
      {mpz_class("1693182318746371"), mpz_class("1693182318747503")},
      {mpz_class("18361375334787046697"), mpz_class("18361375334787048247")},
      {powerOfTwo(64) - 60, powerOfTwo(64) - 59},  // the largest prime below 2^64
      {powerOfTwo(64) - 59, powerOfTwo(64) + 13},  // the smallest prime above 2^64
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nextProbablePrime(c.candidate), c.prime) << "candidate " << c.candidate;
    EXPECT_EQ(gmpNextPrime(c.candidate), c.prime) << "candidate " << c.candidate;
  }
}

TEST(NextProbablePrime, PrimeCandidateGivesTheNextLargerPrime) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(7);
  mpz_class prime = gmpNextPrime(shapedCandidate(random));
  mpz_class next = nextProbablePrime(prime);
  EXPECT_GT(next, prime);
  EXPECT_EQ(next, gmpNextPrime(prime));
}

TEST(NextProbablePrime, EvenAndUnshapedCandidatesMatchMpzNextprime) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(11);
  for (unsigned long bits : {33ul, 100ul, 512ul, 1024ul, 2048ul}) {
    mpz_class candidate = random.get_z_bits(bits);
    mpz_setbit(candidate.get_mpz_t(), bits - 1);
    mpz_clrbit(candidate.get_mpz_t(), 0);
    EXPECT_EQ(nextProbablePrime(candidate), gmpNextPrime(candidate)) << bits << " bits";
  }
}

// 2^1024 - 105 is the largest prime below 2^1024 and 2^1024 + 643 the smallest above, so
// every candidate from 2^1024 - 105 up finds a prime that no longer has 1024 bits.
TEST(NextProbablePrime, CandidatesJustBelowTwoToThe1024CrossIt) {
  const mpz_class limit = powerOfTwo(1024);
  for (const mpz_class& candidate : std::vector<mpz_class>{limit - 105, limit - 3, limit - 1}) {
    mpz_class prime = nextProbablePrime(candidate);
    EXPECT_EQ(prime, limit + 643) << "2^1024 - " << mpz_class(limit - candidate);
    EXPECT_EQ(prime, gmpNextPrime(candidate));
  }
  EXPECT_EQ(nextProbablePrime(limit - 106), limit - 105);
}

// Windows far smaller than a prime gap make the search move on from window to window many
// times over; the result must not change.
TEST(SievedNextProbablePrime, GapsLongerThanTheWindowGiveTheSameResult) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(13);
  std::vector<mpz_class> candidates = {shapedCandidate(random), shapedCandidate(random),
                                       mpz_class("18361375334787046697"), powerOfTwo(1024) - 1};
  for (const mpz_class& candidate : candidates) {
    const mpz_class expected = gmpNextPrime(candidate);
    for (std::size_t odds : {1, 2, 3, 7, 64, 1000}) {
      EXPECT_EQ(sievedNextProbablePrime(candidate, odds), expected)
          << odds << " odd numbers per window, candidate " << candidate.get_str(16);
    }
  }
}

}  // namespace
}  // namespace pkigen::credentials
