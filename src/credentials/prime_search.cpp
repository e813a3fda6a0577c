#include "credentials/prime_search.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pkigen::credentials {

namespace {

// mpz_nextprime (GMP 6.2.1) judges each number it keeps with mpz_millerrabin at 25 rounds:
// the BPSW test plus one Miller-Rabin round to a pseudo-random base. mpz_probab_prime_p
// hands the same count to the same test after a trial division that can only reject
// numbers with a small factor, so each number tested here gets mpz_nextprime's verdict,
// and each number struck out by the sieve is one that mpz_nextprime rejects too (the one
// exception would be a composite with a small factor that passes BPSW; none is known).
constexpr int probablePrimeRounds = 25;

// Odd primes below this bound (23,000 of them) sieve the candidates. Each removes
// composites that would otherwise cost a modular exponentiation; measured on 1024-bit
// candidates, bounds from 2^17 to 2^20 perform alike: beyond, the residues and marking
// cost as much as the exponentiations they spare.
constexpr std::uint32_t sieveBound = 1u << 18;

// Below this a candidate could be close to the sieving primes themselves, and
// mpz_nextprime is quick there anyway.
const mpz_class smallestSievedCandidate = mpz_class(1) << 32;

// The sieving primes, each stored as half its distance from the one before (counting from
// 1): gaps below 2^18 stay under 512, so a byte holds each, and the whole table stays small
// enough to cost a process few page faults and little cache.
std::vector<std::uint8_t> makeSievingPrimes() {
  std::vector<bool> oddComposite(sieveBound / 2, false);  // entry i stands for 2i + 1
  std::vector<std::uint8_t> halfGaps;
  std::uint32_t previous = 1;
  for (std::uint32_t n = 3; n < sieveBound; n += 2) {
    if (oddComposite[n / 2]) continue;
    halfGaps.push_back(static_cast<std::uint8_t>((n - previous) / 2));
    previous = n;
    for (std::uint64_t m = std::uint64_t{n} * n; m < sieveBound; m += 2 * n) oddComposite[m / 2] = true;
  }
  return halfGaps;
}

const std::vector<std::uint8_t>& sievingPrimes() {
  static const std::vector<std::uint8_t> halfGaps = makeSievingPrimes();
  return halfGaps;
}

// The index i of the first number start + 2i that p divides, given start mod p.
std::uint32_t firstMultipleIndex(std::uint32_t residue, std::uint32_t p) {
  std::uint32_t t = residue == 0 ? 0 : p - residue;  // start + t is a multiple of p
  return t % 2 == 0 ? t / 2 : (t + p) / 2;           // and so is start + t + p, at an even step
}

// Marks in `composite` every number start + 2i that a sieving prime divides. Primes are
// multiplied together while the product fits a machine word, so that one division of the
// big number yields the residues of several primes; everything else is word arithmetic.
void markSievingPrimeMultiples(const mpz_class& start, std::vector<unsigned char>& composite) {
  const std::size_t size = composite.size();
  std::uint32_t group[16];  // at most 15 odd primes fit a 64-bit product
  std::size_t groupSize = 0;
  unsigned long product = 1;
  auto markGroup = [&] {
    const unsigned long residue = mpz_fdiv_ui(start.get_mpz_t(), product);
    for (std::size_t k = 0; k < groupSize; ++k) {
      const std::uint32_t p = group[k];
      for (std::size_t i = firstMultipleIndex(static_cast<std::uint32_t>(residue % p), p); i < size; i += p) {
        composite[i] = 1;
      }
    }
    groupSize = 0;
    product = 1;
  };
  std::uint32_t p = 1;
  for (std::uint8_t halfGap : sievingPrimes()) {
    p += 2 * std::uint32_t{halfGap};
    unsigned long extended;
    if (__builtin_mul_overflow(product, p, &extended) || groupSize == std::size(group)) {
      markGroup();
      extended = p;
    }
    group[groupSize++] = p;
    product = extended;
  }
  markGroup();
}

}  // namespace

mpz_class sievedNextProbablePrime(const mpz_class& candidate, std::size_t oddsPerWindow) {
  // Each window holds the odd numbers start, start + 2, ..., start + 2 (oddsPerWindow - 1).
  // The window is sized so that it almost always holds the prime; when it does not, the
  // next one is sieved afresh.
  mpz_class start = candidate + 1;
  mpz_setbit(start.get_mpz_t(), 0);
  std::vector<unsigned char> composite(oddsPerWindow);
  mpz_class number;
  for (;;) {
    std::fill(composite.begin(), composite.end(), 0);
    markSievingPrimeMultiples(start, composite);
    // Every number struck out has a factor below the bound and is larger than it, so is
    // composite; the survivors go through GMP's test in increasing order.
    for (std::size_t i = 0; i < oddsPerWindow; ++i) {
      if (composite[i]) continue;
      number = start + 2 * static_cast<unsigned long>(i);
      if (mpz_probab_prime_p(number.get_mpz_t(), probablePrimeRounds) != 0) return number;
    }
    start += 2 * static_cast<unsigned long>(oddsPerWindow);
  }
}

mpz_class nextProbablePrime(const mpz_class& candidate) {
  if (candidate < smallestSievedCandidate) {
    mpz_class prime;
    mpz_nextprime(prime.get_mpz_t(), candidate.get_mpz_t());
    return prime;
  }
  return sievedNextProbablePrime(candidate, defaultOddsPerWindow);
}

}  // namespace pkigen::credentials
