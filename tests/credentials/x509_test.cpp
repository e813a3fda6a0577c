/*
 * Checks that keyPurposeOid gives serverAuth and clientAuth their own distinct identifiers.
 */
#include "credentials/x509.h"

#include <gtest/gtest.h>

namespace pkigen::credentials {
namespace {

TEST(KeyPurposeOid, NamesEachPurposeByItsOwnIdentifier) {
  EXPECT_EQ(keyPurposeOid(KeyPurpose::serverAuth), (Oid{1, 3, 6, 1, 5, 5, 7, 3, 1}));
  EXPECT_EQ(keyPurposeOid(KeyPurpose::clientAuth), (Oid{1, 3, 6, 1, 5, 5, 7, 3, 2}));
}

}  // namespace
}  // namespace pkigen::credentials
