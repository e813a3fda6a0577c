#pragma once

#include <string>
#include <vector>

#include "credentials/bytes.h"
#include "credentials/certificate.h"
#include "credentials/x509.h"

// The extensions of each kind of certificate, byte for byte. Nothing here depends on a key, a
// clock or a random number: the key identifiers come from names, so two runs with the same
// configuration give identical extensions.
namespace pkigen::configuration {

// Always the 9-bit form 03 03 07 xx xx, whatever flags are set (not the canonical DER).
credentials::Bytes keyUsageValue(const std::vector<credentials::KeyUsageFlag>& flags);

// keyCertSign and cRLSign; critical.
credentials::ExtensionRaw caKeyUsage();
// cA TRUE, pathLenConstraint 0; critical.
credentials::ExtensionRaw caBasicConstraints();
// digitalSignature and keyEncipherment; critical.
credentials::ExtensionRaw leafKeyUsage();
// cA FALSE written out although it is the DEFAULT; not critical.
credentials::ExtensionRaw leafBasicConstraints();
credentials::ExtensionRaw extendedKeyUsageFor(credentials::KeyPurpose purpose);

// The SETs of the name's attributes, ASCII capitals lowered, each value tagged UTF8String,
// concatenated without an outer SEQUENCE.
credentials::Bytes keyIdentifierInput(const credentials::DistinguishedName& name);
// The first four bytes of the SHA-1 of keyIdentifierInput, in reverse order.
credentials::Bytes nameKeyIdentifier(const credentials::DistinguishedName& name);

credentials::ExtensionRaw subjectKeyIdentifierFor(const credentials::DistinguishedName& subject);
credentials::ExtensionRaw authorityKeyIdentifierFor(const credentials::DistinguishedName& caName);

std::vector<credentials::ExtensionRaw> caExtensions(const credentials::DistinguishedName& caName);
std::vector<credentials::ExtensionRaw> leafExtensions(credentials::KeyPurpose purpose,
                                                      const credentials::DistinguishedName& subject,
                                                      const credentials::DistinguishedName& caName);
std::vector<credentials::ExtensionRaw> serverExtensions(const std::vector<std::string>& serverAltDNS,
                                                        const credentials::DistinguishedName& server,
                                                        const credentials::DistinguishedName& caName);
std::vector<credentials::ExtensionRaw> clientExtensions(const credentials::DistinguishedName& client,
                                                        const credentials::DistinguishedName& caName);

}  // namespace pkigen::configuration
