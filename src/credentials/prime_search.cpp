#include "credentials/prime_search.h"

namespace pkigen::credentials {

mpz_class nextProbablePrime(const mpz_class& candidate) {
  mpz_class prime;
  mpz_nextprime(prime.get_mpz_t(), candidate.get_mpz_t());
  return prime;
}

}  // namespace pkigen::credentials
