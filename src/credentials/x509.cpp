/*
 * Maps a key purpose to its OID; any value other than serverAuth gives clientAuth.
 */
#include "credentials/x509.h"

namespace pkigen::credentials {

const Oid& keyPurposeOid(KeyPurpose purpose) {
  return purpose == KeyPurpose::serverAuth ? oids::serverAuth : oids::clientAuth;
}

}  // namespace pkigen::credentials
