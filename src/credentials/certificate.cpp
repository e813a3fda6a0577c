#include "credentials/certificate.h"

#include "credentials/der.h"
#include "credentials/x509.h"

namespace pkigen::credentials {

namespace {
// X.509 version 3 is written as 2 in an explicit [0] tag; extensions live in [3].
constexpr unsigned versionTag = 0;
constexpr unsigned extensionsTag = 3;

// AttributeTypeAndValue inside its own single-element RelativeDistinguishedName.
Bytes relativeName(const NameAttribute& attribute) {
  return der::set({
      der::seq({der::oid(attribute.type), der::utf8String(attribute.value)}),
  });
}
}  // namespace

Bytes encodeDERAlgorithmIdentifier(const SignatureAlgorithm&) {
  // sha256WithRSAEncryption is the only algorithm the record can name.
  return der::seq({der::oid(oids::sha256WithRSAEncryption), der::null()});
}

Bytes encodeDERName(const DistinguishedName& name) {
  std::vector<Bytes> relativeNames;
  for (const NameAttribute& attribute : name.attributes) relativeNames.push_back(relativeName(attribute));
  return der::seq(relativeNames);
}

Bytes encodeDERSubjectPublicKeyInfo(const PublicKey& key) {
  return der::seq({
      der::seq({der::oid(oids::rsaEncryption), der::null()}),
      der::bitString(encodeDERRSAPublicKey(key)),
  });
}

Bytes encodeDERExtension(const ExtensionRaw& extension) {
  // DER leaves out a BOOLEAN that holds its DEFAULT FALSE.
  std::vector<Bytes> fields{der::oid(extension.extRawOID)};
  if (extension.extRawCritical) fields.push_back(der::boolean(true));
  fields.push_back(der::octetString(extension.extRawContent));
  return der::seq(fields);
}

Bytes encodeDERCertificate(const Certificate& certificate) {
  std::vector<Bytes> extensions;
  for (const ExtensionRaw& extension : certificate.certExtensions) extensions.push_back(encodeDERExtension(extension));

  return der::seq({
      der::contextConstructed(versionTag, {der::integer(certificate.certVersion)}),
      der::integer(certificate.certSerial),
      encodeDERAlgorithmIdentifier(certificate.certSignatureAlg),
      encodeDERName(certificate.certIssuerDN),
      der::seq({
          der::time(certificate.certValidity.notBefore),
          der::time(certificate.certValidity.notAfter),
      }),
      encodeDERName(certificate.certSubjectDN),
      encodeDERSubjectPublicKeyInfo(certificate.certPubKey),
      der::contextConstructed(extensionsTag, {der::seq(extensions)}),
  });
}

Bytes encodeDERSignedCertificate(const Bytes& tbsDER, const SignatureAlgorithm& algorithm, const Bytes& signature) {
  // tbsDER is already a complete SEQUENCE: it goes in byte for byte, never re-encoded.
  return der::seq({
      tbsDER,
      encodeDERAlgorithmIdentifier(algorithm),
      der::bitString(signature),
  });
}

}  // namespace pkigen::credentials
