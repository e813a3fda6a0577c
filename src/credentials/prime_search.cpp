#include "credentials/prime_search.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "credentials/prime_sieve.h"

namespace pkigen::credentials {

namespace {

// mpz_nextprime (GMP 6.2.1) judges each number it keeps with mpz_millerrabin at 25 rounds:
// the BPSW test plus one Miller-Rabin round to a base derived from the number itself.
// mpz_probab_prime_p hands the same count to the same test after trial division by
// primes that the sieve has already ruled out, so every number tested here gets exactly
// the verdict mpz_nextprime would give it.
constexpr int kProbablePrimeRounds = 25;

// Odd primes below this bound (23,000 of them) sieve the candidates. Each removes
// composites that would otherwise cost a modular exponentiation; measured on 1024-bit
// candidates, bounds from 2^17 to 2^20 perform alike: beyond, the residues and marking
// cost as much as the exponentiations they spare.
constexpr std::uint32_t kSieveBound = 1u << 18;

// Below this a candidate could be close to the sieving primes themselves, and
// mpz_nextprime is quick there anyway.
const mpz_class kSmallestSievedCandidate = mpz_class(1) << 32;

// Sieving primes multiplied together while the product fits a machine word, so that one
// division of the big number yields the residues of several primes.
struct PrimeGroup {
  unsigned long product;
  std::size_t first;
  std::size_t count;
};

struct SieveTable {
  std::vector<std::uint32_t> primes;
  std::vector<PrimeGroup> groups;
};

SieveTable makeSieveTable() {
  SieveTable table;
  std::vector<bool> composite(kSieveBound, false);
  for (std::uint32_t n = 3; n < kSieveBound; n += 2) {
    if (composite[n]) continue;
    table.primes.push_back(n);
    for (std::uint64_t m = std::uint64_t{n} * n; m < kSieveBound; m += 2 * n) composite[m] = true;
  }
  for (std::size_t i = 0; i < table.primes.size();) {
    PrimeGroup group{1, i, 0};
    while (i < table.primes.size() &&
           group.product <= static_cast<unsigned long>(-1) / table.primes[i]) {
      group.product *= table.primes[i];
      ++group.count;
      ++i;
    }
    table.groups.push_back(group);
  }
  return table;
}

const SieveTable& sieveTable() {
  static const SieveTable table = makeSieveTable();
  return table;
}

// The index i of the first number start + 2i that p divides, given start mod p.
std::uint32_t firstMultipleIndex(std::uint32_t residue, std::uint32_t p) {
  std::uint32_t t = residue == 0 ? 0 : p - residue;  // start + t is a multiple of p
  return t % 2 == 0 ? t / 2 : (t + p) / 2;           // and so is start + t + p, at an even step
}

}  // namespace

mpz_class sievedNextProbablePrime(const mpz_class& candidate, std::size_t oddsPerWindow) {
  const SieveTable& table = sieveTable();

  // The window holds the odd numbers start, start + 2, ..., start + 2 (oddsPerWindow - 1).
  mpz_class start = candidate + 1;
  mpz_setbit(start.get_mpz_t(), 0);

  // For each sieving prime, the index of its next multiple in the current window. The big
  // number is divided once per group of primes; everything after is word arithmetic.
  std::vector<std::uint32_t> nextMultiple(table.primes.size());
  for (const PrimeGroup& group : table.groups) {
    unsigned long residue = mpz_fdiv_ui(start.get_mpz_t(), group.product);
    for (std::size_t k = group.first; k < group.first + group.count; ++k) {
      std::uint32_t p = table.primes[k];
      nextMultiple[k] = firstMultipleIndex(static_cast<std::uint32_t>(residue % p), p);
    }
  }

  std::vector<unsigned char> composite(oddsPerWindow);
  mpz_class number;
  for (;;) {
    std::fill(composite.begin(), composite.end(), 0);
    for (std::size_t k = 0; k < table.primes.size(); ++k) {
      std::size_t i = nextMultiple[k];
      for (; i < oddsPerWindow; i += table.primes[k]) composite[i] = 1;
      nextMultiple[k] = static_cast<std::uint32_t>(i - oddsPerWindow);
    }
    // Every number struck out has a factor below the bound and is larger than it, so is
    // composite; the survivors go through GMP's test in increasing order.
    for (std::size_t i = 0; i < oddsPerWindow; ++i) {
      if (composite[i]) continue;
      number = start + 2 * static_cast<unsigned long>(i);
      if (mpz_probab_prime_p(number.get_mpz_t(), kProbablePrimeRounds) != 0) return number;
    }
    start += 2 * static_cast<unsigned long>(oddsPerWindow);
  }
}

mpz_class nextProbablePrime(const mpz_class& candidate) {
  if (candidate < kSmallestSievedCandidate) {
    mpz_class prime;
    mpz_nextprime(prime.get_mpz_t(), candidate.get_mpz_t());
    return prime;
  }
  return sievedNextProbablePrime(candidate, kOddsPerWindow);
}

}  // namespace pkigen::credentials
