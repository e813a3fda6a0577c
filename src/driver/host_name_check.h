#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "credentials/certificate.h"
#include "credentials/validation.h"

namespace pkigen::driver {

// Matches the certificate's names against hostName (UTF-8, as configured).
// Candidates are the dNSName entries of the certificate's subjectAltName extension, in order,
// each byte taken as the code point of its value; without any, the subject's first commonName.
// Names compare component by component (split at "."), lower-cased with full Unicode case
// mapping; a candidate with an empty component never matches, and a leading "*" stands for
// exactly one leading component of the host name, whatever it holds (even nothing), and never
// for a whole name.
// Yields nothing on a match, [NoCommonName] when a commonName is needed and absent, and
// [NameMismatch hostName] otherwise.
std::vector<credentials::FailedReason> hostNameCheck(const credentials::Certificate& certificate,
                                                     std::string_view hostName);

}  // namespace pkigen::driver
