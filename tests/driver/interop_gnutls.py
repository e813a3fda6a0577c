"""GnuTLS and openssl accept the PKI that pkigen writes, and reject a client of another CA.

Usage: interop_gnutls.py PKIGEN --network private|loopback
"""

import argparse
import os
import sys
import tempfile

import peers

CONFIGURATION = """\
interop:
  tls:
    ca: {organization: "Interop Örg", commonName: "Interop CA ✓", expiryDays: 30}
    server:
      organization: "Interop Örg"
      commonName: server.interop.test
      expiryDays: 30
      altDNS: [Server.Interop.TEST, "*.wild.interop.test", localhost, 127.0.0.1, "::1", "::ffff:10.1.2.3"]
    clients:
      - {organization: "Interop Örg", commonName: alice, expiryDays: 30}
      - {organization: "Interop Örg", commonName: "Bob 🙂", expiryDays: 30}
      - {organization: "Interop Örg", commonName: carol, expiryDays: 30}
address-first:
  tls:
    ca: {organization: Interop, commonName: Interop CA, expiryDays: 30}
    server: {organization: Interop, commonName: server, expiryDays: 30, altDNS: [127.0.0.1, server.interop.test]}
    clients: []
"""
CLIENTS = ["client", "client_1", "client_2"]
FIRST_ALT_DNS = "Server.Interop.TEST"
# Names that the server certificate's DNS entries cover, and names they do not.
COVERED = [FIRST_ALT_DNS, "server.interop.test", "a.wild.interop.test", "localhost"]
NOT_COVERED = ["other.interop.test", "a.b.wild.interop.test", "wild.interop.test", "interop.test"]


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def expect(self, condition, what, detail=""):
        if condition:
            self.passed += 1
            print("ok - " + what)
        else:
            self.failed += 1
            print("not ok - " + what)
            if detail:
                print("    " + str(detail).replace("\n", "\n    "))

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 0 if self.failed == 0 else 1


def make_pki(pkigen, root, name, key="interop"):
    """Runs pkigen into root/name/{ca,server,clients}; returns the directory."""
    base = os.path.join(root, name)
    for part in ("ca", "server", "clients"):
        os.makedirs(os.path.join(base, part))
    configuration = os.path.join(root, "pki.yaml")
    result = peers.run([pkigen, "--ca-out-dir", base + "/ca", "--server-out-dir", base + "/server",
                        "--clients-out-dir", base + "/clients", "-k", key, "-c", configuration], seconds=120)
    return base, result


def openssl_client_checks(checks, tls, pki):
    """openssl s_client as the client of openssl s_server, with the files as pkigen wrote them:
    a client's .crt and .key, another client's .pem alone (key and certificate in one file)."""
    ca = pki + "/ca/ca.crt"
    client = pki + "/clients/client"
    before = len(tls.log_text())
    result, answered = peers.openssl_client(tls, ca, FIRST_ALT_DNS, client + ".crt", client + ".key")
    checks.expect(result.ok and answered, "mutual TLS: openssl s_client as client with " + tls.kind,
                  str(result) + tls.log_text())
    checks.expect("Verification: OK" in tls.log_text()[before:].splitlines(),
                  tls.kind + " reports the client certificate of openssl s_client verified", tls.log_text()[before:])
    result, answered = peers.openssl_client(tls, ca, FIRST_ALT_DNS, pki + "/clients/client_1.pem")
    checks.expect(result.ok and answered, "mutual TLS: openssl s_client as client_1 from its .pem with " + tls.kind,
                  str(result) + tls.log_text())
    result, answered = peers.openssl_client(tls, ca, "other.interop.test", client + ".crt", client + ".key")
    checks.expect(not result.ok and not answered and "hostname mismatch" in result.err,
                  "openssl s_client refuses the server under a name it was not issued for", result)


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("pkigen")
    arguments.add_argument("--network", choices=peers.NETWORKS, required=True)
    options = arguments.parse_args()
    peers.stop_cleanly_on_sigterm()

    print("peers:")
    for line in peers.versions():
        print("  " + line)
    print("network: " + options.network + (" (gnutls-serv runs)" if options.network == "private"
                                            else " (no private namespace: openssl s_server stands in for gnutls-serv)"))

    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="pkigen-interop-") as root:
        with open(os.path.join(root, "pki.yaml"), "w", encoding="utf-8") as configuration:
            configuration.write(CONFIGURATION)
        # Two runs of one configuration: two CAs with the same names and so the same name-based
        # key identifiers, told apart only by their keys and signatures.
        pki, made = make_pki(options.pkigen, root, "pki")
        checks.expect(made.ok and made.out == "" and made.err == "", "pkigen writes the PKI silently", made)
        other, made = make_pki(options.pkigen, root, "other")
        checks.expect(made.ok, "pkigen writes a second PKI from the same configuration", made)
        if checks.failed:
            return checks.finish()

        ca = pki + "/ca/ca.crt"
        other_ca = other + "/ca/ca.crt"
        chain = os.path.join(root, "chain.pem")
        leaves = [pki + "/server/server"] + [pki + "/clients/" + c for c in CLIENTS]
        strangers = [other + "/server/server"] + [other + "/clients/" + c for c in CLIENTS]

        for leaf in leaves:
            name = os.path.relpath(leaf, root)
            result = peers.openssl_verify(ca, leaf + ".crt")
            checks.expect(result.ok, "openssl verify accepts " + name, result)
            result = peers.certtool_verify(ca, leaf + ".crt")
            checks.expect(result.ok, "certtool --verify accepts " + name, result)
            result = peers.certtool_verify_chain(ca, leaf + ".crt", chain)
            checks.expect(result.ok, "certtool --verify-chain accepts " + name, result)
        for leaf in strangers:
            name = os.path.relpath(leaf, root)
            checks.expect(not peers.openssl_verify(ca, leaf + ".crt").ok, "openssl verify rejects " + name)
            checks.expect(not peers.certtool_verify(ca, leaf + ".crt").ok, "certtool --verify rejects " + name)
            checks.expect(not peers.certtool_verify_chain(ca, leaf + ".crt", chain).ok,
                          "certtool --verify-chain rejects " + name + " before the first CA")
        for credential in [pki + "/ca/ca"] + leaves:
            problems = peers.key_matches_certificate(credential + ".key", credential + ".crt")
            checks.expect(not problems, "both peers find the key of " + os.path.relpath(credential, root)
                          + " in its certificate", "\n".join(problems))

        # Host names: the first altDNS entry passed our own validation, so every peer must
        # accept it; names outside the DNS entries fail everywhere.
        server = pki + "/server/server.crt"
        for host in COVERED:
            checks.expect(peers.openssl_verify(ca, server, host).ok, "openssl -verify_hostname accepts " + host)
            checks.expect(peers.certtool_verify(ca, server, host).ok, "certtool --verify-hostname accepts " + host)
        for host in NOT_COVERED:
            checks.expect(not peers.openssl_verify(ca, server, host).ok, "openssl -verify_hostname rejects " + host)
            checks.expect(not peers.certtool_verify(ca, server, host).ok,
                          "certtool --verify-hostname rejects " + host)
        # An address as the first entry fails our validation: address entries never match a
        # host name. openssl's host-name check agrees; GnuTLS compares an address text with the
        # certificate's address entries instead, which is reported, not required.
        _, made = make_pki(options.pkigen, root, "address-first", key="address-first")
        checks.expect(made.status == 1 and made.err == os.path.basename(options.pkigen)
                      + ': user error (Generated invalid certificate: NameMismatch "127.0.0.1")\n',
                      "pkigen refuses a server whose first altDNS entry is an address", made)
        checks.expect(not peers.openssl_verify(ca, server, "127.0.0.1").ok,
                      "openssl -verify_hostname 127.0.0.1 also rejects the address entry")
        print("note: certtool --verify-hostname 127.0.0.1 %s the address entry"
              % ("accepts" if peers.certtool_verify(ca, server, "127.0.0.1").ok else "rejects"))

        for kind in peers.server_kinds(options.network):
            with peers.Server(kind, ca, pki + "/server/server.crt", pki + "/server/server.key",
                              os.path.join(root, "server.log")) as tls:
                for client in CLIENTS:
                    certificate = pki + "/clients/" + client
                    result, answered = peers.gnutls_client(tls, pki + "/clients/ca.crt", FIRST_ALT_DNS,
                                                           certificate + ".crt", certificate + ".key")
                    checks.expect(result.ok and answered, "mutual TLS: gnutls-cli as %s with %s" % (client, kind),
                                  str(result) + tls.log_text())
                client = pki + "/clients/client_1"
                result, answered = peers.gnutls_client(tls, ca, FIRST_ALT_DNS, client + ".crt", client + ".key",
                                                       priority=peers.TLS12_RSA_KEY_TRANSPORT)
                checks.expect(result.ok and answered,
                              "mutual TLS 1.2 with RSA key transport: gnutls-cli with " + kind,
                              str(result) + tls.log_text())
                stranger = other + "/clients/client"
                before = len(tls.log_text())
                result, answered = peers.gnutls_client(tls, ca, FIRST_ALT_DNS, stranger + ".crt", stranger + ".key")
                checks.expect(not result.ok and not answered,
                              kind + " refuses a client certificate of another CA", result)
                said = [line for line in tls.log_text()[before:].splitlines()
                        if "Error in handshake" in line or "verify error" in line]
                print("    %s said: %s" % (kind, " / ".join(said)))
                if kind == "openssl s_server":
                    checks.expect(any("verify error" in line for line in said),
                                  kind + " refuses it in its verification of the client certificate",
                                  tls.log_text()[before:])
                result, answered = peers.gnutls_client(tls, ca, FIRST_ALT_DNS)
                checks.expect(not result.ok and not answered, kind + " refuses a client without a certificate",
                              result)
                client = pki + "/clients/client"
                result, answered = peers.gnutls_client(tls, ca, "other.interop.test", client + ".crt",
                                                       client + ".key")
                checks.expect(not result.ok and not answered,
                              "gnutls-cli refuses the server under a name it was not issued for", result)
                result, answered = peers.gnutls_client(tls, other_ca, FIRST_ALT_DNS, client + ".crt",
                                                       client + ".key")
                checks.expect(not result.ok and not answered,
                              "gnutls-cli refuses the server when it trusts another CA", result)
                if kind == "openssl s_server":
                    openssl_client_checks(checks, tls, pki)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
