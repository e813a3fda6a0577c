#pragma once

#include <gmpxx.h>

namespace pkigen::credentials {

// The smallest probable prime greater than candidate: the value mpz_nextprime returns,
// with an error probability no worse than mpz_nextprime's.
mpz_class nextProbablePrime(const mpz_class& candidate);

}  // namespace pkigen::credentials
