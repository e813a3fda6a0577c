/*
 * Decodes configuration values into the TLS records. decodeTLSConfiguration checks that the value
 * is a record, then decodes the CA certificate, the server and the client list under their keys,
 * in that order, each at the path extended by its key. The server's one mapping is read twice:
 * once as a certificate record and once for its altDNS list. Each client list element is decoded
 * as a certificate record at the list's path extended by its index. Every check fails through
 * failDecoding, so the first failure in this order is the one reported.
 */
#include "configuration/tls_configuration.h"

namespace pkigen::configuration {

namespace {

// Keys of the records' fields; altDNS is written out as it stands, while the others come from the
// label helpers.
const std::string caKey = tlsFieldLabel("tlsCa");
const std::string serverKey = tlsFieldLabel("tlsServer");
const std::string clientsKey = tlsFieldLabel("tlsClients");
const std::string organizationKey = certFieldLabel("certOrganization");
const std::string commonNameKey = certFieldLabel("certCommonName");
const std::string expiryDaysKey = certFieldLabel("certExpiryDays");
const std::string altDNSKey = "altDNS";

const std::string recordExpectation = "record (:*:)";

// Any kind but Object fails at the value's own path, with the expectation text passed as it
// stands.
const ConfigMapping& recordMembers(const ConfigValue& value, const DecodePath& path) {
  if (value.kind() != ValueKind::Object) failDecoding(path, kindMismatchMessage(recordExpectation, value));
  return value.asMapping();
}

// The value under a field's key; a missing key is reported at the record's own path.
const ConfigValue& requiredMember(const ConfigMapping& members, const std::string& key, const DecodePath& path) {
  const ConfigValue* member = members.find(key);
  if (member == nullptr) failDecoding(path, missingKeyMessage(key));
  return *member;
}

}  // namespace

TLSConfiguration decodeTLSConfiguration(const ConfigValue& value, const DecodePath& path) {
  const ConfigMapping& members = recordMembers(value, path);
  CertConfiguration ca = decodeCertConfiguration(requiredMember(members, caKey, path), pathTo(path, caKey));
  ServerConfiguration server =
      serverConfigurationParser(requiredMember(members, serverKey, path), pathTo(path, serverKey));
  std::vector<CertConfiguration> clients =
      decodeClientList(requiredMember(members, clientsKey, path), pathTo(path, clientsKey));
  return TLSConfiguration{std::move(ca), std::move(server), std::move(clients)};
}

CertConfiguration decodeCertConfiguration(const ConfigValue& value, const DecodePath& path) {
  const ConfigMapping& members = recordMembers(value, path);
  std::string organization =
      decodeStringField(requiredMember(members, organizationKey, path), pathTo(path, organizationKey));
  std::string commonName = decodeStringField(requiredMember(members, commonNameKey, path), pathTo(path, commonNameKey));
  const std::int64_t expiryDays =
      decodeIntField(requiredMember(members, expiryDaysKey, path), pathTo(path, expiryDaysKey));
  return CertConfiguration{std::move(organization), std::move(commonName), expiryDays};
}

std::vector<CertConfiguration> decodeClientList(const ConfigValue& value, const DecodePath& path) {
  // An empty array gives an empty client list. A failing element is reported at the list's path
  // extended by its index: the third client, for example, at index 2.
  if (value.kind() != ValueKind::Array) failDecoding(path, kindMismatchMessage("[a]", value));
  std::vector<CertConfiguration> clients;
  const std::vector<ConfigValue>& elements = value.asSequence();
  clients.reserve(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    clients.push_back(decodeCertConfiguration(elements[index], pathTo(path, index)));
  }
  return clients;
}

ServerConfiguration serverConfigurationParser(const ConfigValue& value, const DecodePath& path) {
  // The certificate fields are decoded before altDNS, so a server lacking both a certificate field
  // and altDNS reports the certificate field.
  CertConfiguration certificate = decodeCertConfiguration(value, path);
  return ServerConfiguration{std::move(certificate), altDNSParser(value, path)};
}

std::vector<std::string> altDNSParser(const ConfigValue& value, const DecodePath& path) {
  // The record check is repeated here, so this parser also stands alone; a missing altDNS key gets
  // its own message rather than missingKeyMessage.
  const std::optional<ConfigValue> names = lookupMember(recordMembers(value, path), altDNSKey);
  if (!names) failDecoding(path, "Invalid Server Configuration: missing property '" + altDNSKey + "'");
  if (names->kind() != ValueKind::Array) failDecoding(path, kindMismatchMessage("NonEmpty a", *names));
  const std::vector<ConfigValue>& elements = names->asSequence();
  std::vector<std::string> entries;
  entries.reserve(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    // Each element must be a String; a wrong one at index 1 fails at the server's path with 1
    // appended, before the emptiness check is reached.
    if (elements[index].kind() != ValueKind::String) {
      failDecoding(pathTo(path, index), kindMismatchMessage("String", elements[index]));
    }
    entries.push_back(elements[index].asString());
  }
  // Runs only after every element has passed, so the one failure reported here is an empty list.
  if (entries.empty()) failDecoding(path, "Expected a NonEmpty but got an empty list");
  return entries;
}

std::optional<ConfigValue> lookupMember(const ConfigMapping& mapping, std::string_view key) {
  // The found member is copied into the optional, so the result does not refer into the mapping.
  const ConfigValue* member = mapping.find(key);
  if (member == nullptr) return std::nullopt;
  return *member;
}

}  // namespace pkigen::configuration
