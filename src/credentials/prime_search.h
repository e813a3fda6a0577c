#pragma once

#include <cstddef>

#include <gmpxx.h>

namespace pkigen::credentials {

// The smallest probable prime greater than candidate: the value mpz_nextprime returns,
// with an error probability no worse than mpz_nextprime's.
mpz_class nextProbablePrime(const mpz_class& candidate);

// Odd numbers sieved at a time: the next prime above a 1024-bit number lies on average
// about 355 odd numbers away, so one window of this size almost always holds it.
inline constexpr std::size_t defaultOddsPerWindow = 2048;

// The sieved search behind nextProbablePrime, for candidates of at least 2^32, with the
// window size as a parameter so that tests can force a search across many windows.
mpz_class sievedNextProbablePrime(const mpz_class& candidate, std::size_t oddsPerWindow);

}  // namespace pkigen::credentials
