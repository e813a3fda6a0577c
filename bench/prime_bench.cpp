// Milliseconds per 1024-bit prime: mpz_nextprime against nextProbablePrime on the same
// candidates, shaped as key generation shapes them (top two bits and low bit set).
//
//   prime_bench [CANDIDATES [ROUNDS]]      defaults: 200 candidates, 5 rounds
//
// Each round times both searches on every candidate, alternating which goes first, and
// checks that they agree. Printed: per round the mean time per prime, the median of the
// rounds, and the median over every single search, with the ratios ours / GMP's.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gmpxx.h>

#include "credentials/prime_search.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Search>
double timeMs(Search search, const mpz_class& candidate, mpz_class& result) {
  auto begin = Clock::now();
  result = search(candidate);
  return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

mpz_class gmpNextPrime(const mpz_class& candidate) {
  mpz_class prime;
  mpz_nextprime(prime.get_mpz_t(), candidate.get_mpz_t());
  return prime;
}

}  // namespace

int main(int argc, char** argv) {
  int candidateCount = argc > 1 ? std::atoi(argv[1]) : 200;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (candidateCount < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: prime_bench [CANDIDATES [ROUNDS]]\n");
    return 2;
  }

  gmp_randclass random(gmp_randinit_default);
  random.seed(20240615);
  std::vector<mpz_class> candidates;
  for (int i = 0; i < candidateCount; ++i) {
    mpz_class c = random.get_z_bits(1024);
    mpz_setbit(c.get_mpz_t(), 1023);
    mpz_setbit(c.get_mpz_t(), 1022);
    mpz_setbit(c.get_mpz_t(), 0);
    candidates.push_back(c);
  }

  std::vector<double> gmpRounds, oursRounds, ratioRounds, gmpSingles, oursSingles;
  for (int round = 0; round < rounds; ++round) {
    double gmpTotal = 0, oursTotal = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      mpz_class expected, found;
      double gmpMs, oursMs;
      if ((i + round) % 2 == 0) {
        gmpMs = timeMs(gmpNextPrime, candidates[i], expected);
        oursMs = timeMs(pkigen::credentials::nextProbablePrime, candidates[i], found);
      } else {
        oursMs = timeMs(pkigen::credentials::nextProbablePrime, candidates[i], found);
        gmpMs = timeMs(gmpNextPrime, candidates[i], expected);
      }
      if (found != expected) {
        std::fprintf(stderr, "prime_bench: results differ for candidate %zu\n", i);
        return 1;
      }
      gmpTotal += gmpMs;
      oursTotal += oursMs;
      gmpSingles.push_back(gmpMs);
      oursSingles.push_back(oursMs);
    }
    double gmpMean = gmpTotal / candidateCount, oursMean = oursTotal / candidateCount;
    gmpRounds.push_back(gmpMean);
    oursRounds.push_back(oursMean);
    ratioRounds.push_back(oursMean / gmpMean);
    std::printf("round %d: mpz_nextprime %.3f ms/prime, nextProbablePrime %.3f ms/prime, ratio %.3f\n",
                round + 1, gmpMean, oursMean, oursMean / gmpMean);
  }

  std::printf("\n%d candidates of 1024 bits, %d rounds\n", candidateCount, rounds);
  std::printf("%-34s %16s %20s %8s\n", "", "mpz_nextprime", "nextProbablePrime", "ratio");
  std::printf("%-34s %13.3f ms %17.3f ms %8.3f\n", "mean per prime, median of rounds",
              median(gmpRounds), median(oursRounds), median(ratioRounds));
  std::printf("%-34s %13.3f ms %17.3f ms %8.3f\n", "median of single searches",
              median(gmpSingles), median(oursSingles), median(oursSingles) / median(gmpSingles));
  return 0;
}
