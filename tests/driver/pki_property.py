"""Random configurations, seeded and repeatable: whatever the names (ASCII, Latin-1, other
Unicode, empty), the number of clients and the mix of DNS names and address texts, every
certificate that pkigen writes verifies with openssl and GnuTLS, says what the configuration
said, and holds the public half of the key beside it.

Usage: pki_property.py PKIGEN --network private|loopback [--seed N] [--configurations N]
"""

import argparse
import ipaddress
import os
import random
import sys
import tempfile
import time

import peers

MAX_CLIENTS = 20


# --- random configurations -----------------------------------------------------------------

UNICODE_RANGES = [
    (0x0391, 0x03C9),    # Greek
    (0x0410, 0x044F),    # Cyrillic
    (0x05D0, 0x05EA),    # Hebrew
    (0x0627, 0x064A),    # Arabic
    (0x0905, 0x0939),    # Devanagari
    (0x0300, 0x036F),    # combining marks, also where a name starts
    (0x4E00, 0x9FFF),    # CJK ideographs
    (0xAC00, 0xD7A3),    # Hangul syllables
    (0x1D400, 0x1D7FF),  # mathematical letters, outside the BMP
    (0x1F600, 0x1F64F),  # emoji, outside the BMP
]


def random_name(rng):
    if rng.random() < 0.08:
        return ""
    kind = rng.choice(["ascii", "latin-1", "unicode", "mixed"])
    length = rng.randint(1, 70) if rng.random() < 0.1 else rng.randint(1, 16)
    characters = []
    for _ in range(length):
        pick = kind if kind != "mixed" else rng.choice(["ascii", "latin-1", "unicode"])
        if pick == "ascii":
            characters.append(chr(rng.randint(0x20, 0x7E)))
        elif pick == "latin-1":
            characters.append(chr(rng.randint(0xA0, 0xFF)))
        else:
            low, high = rng.choice(UNICODE_RANGES)
            characters.append(chr(rng.randint(low, high)))
    return "".join(characters)


def random_label(rng):
    alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    length = rng.randint(1, 12)
    label = "".join(rng.choice(alphabet) for _ in range(length))
    if length > 2 and rng.random() < 0.3:
        middle = rng.randint(1, length - 2)
        label = label[:middle] + "-" + label[middle + 1:]
    return label


def random_dns_name(rng, wildcard=False):
    labels = [random_label(rng) for _ in range(rng.randint(1, 4))]
    if wildcard:
        labels = ["*"] + labels[: max(1, len(labels))]
    return ".".join(labels)


def decimal_octet(rng, value):
    return "0" * rng.choice([0, 0, 0, 1, 2]) + str(value)


def random_ipv4(rng):
    octets = [rng.randint(0, 255) for _ in range(4)]
    text = ".".join(decimal_octet(rng, o) for o in octets)
    return text, ipaddress.IPv4Address(bytes(octets))


def random_ipv6(rng):
    """An IPv6 text in one of the forms the tool accepts, and the address it stands for."""
    form = rng.choice(["full", "compressed", "mapped-dotted", "mapped-hex", "embedded", "loopback", "any"])
    value = rng.getrandbits(128)
    if rng.random() < 0.3:  # runs of zero groups make the compressed forms interesting
        groups = [(value >> (112 - 16 * i)) & 0xFFFF for i in range(8)]
        start = rng.randint(0, 7)
        for i in range(start, rng.randint(start, 7) + 1):
            groups[i] = 0
        value = sum(g << (112 - 16 * i) for i, g in enumerate(groups))
    address = ipaddress.IPv6Address(value)
    if form == "full":
        groups = address.exploded.split(":")
        text = ":".join(g.lstrip("0") or "0" if rng.random() < 0.5 else g for g in groups)
    elif form == "compressed":
        text = address.compressed
    elif form in ("mapped-dotted", "mapped-hex"):
        v4_text, v4 = random_ipv4(rng)
        address = ipaddress.IPv6Address(b"\0" * 10 + b"\xff\xff" + v4.packed)
        text = "::ffff:" + v4_text if form == "mapped-dotted" else address.compressed
    elif form == "embedded":
        v4_text, v4 = random_ipv4(rng)
        high = [rng.getrandbits(16) for _ in range(6)]
        address = ipaddress.IPv6Address(b"".join(g.to_bytes(2, "big") for g in high) + v4.packed)
        text = ":".join("%x" % g for g in high) + ":" + v4_text
    elif form == "loopback":
        text, address = "::1", ipaddress.IPv6Address("::1")
    else:
        text, address = "::", ipaddress.IPv6Address("::")
    if rng.random() < 0.3:
        text = text.upper()
    if address.ipv4_mapped is not None:
        return text, address.ipv4_mapped  # written as its 4 bytes
    return text, address


# Texts that look like addresses but are none of the accepted forms, so they are DNS names.
NOT_ADDRESSES = ["1.2.3", "256.1.1.1", "1.2.3.4.5", "1..2.3", "1:2:3:4:5:6:7", "1::2::3", "12345::",
                 "::ffff:1.2.3.256", "1.2.3.4::", "0x1::"]


def random_alt_dns(rng):
    """The altDNS list and, for each entry, what the certificate must say: ("DNS", text) or
    ("IP", address). The first entry is a DNS name, the host name the server is checked under."""
    first = random_dns_name(rng)
    entries, expected = [first], [("DNS", first)]
    for _ in range(rng.randint(0, 7)):
        kind = rng.choice(["dns", "wildcard", "ipv4", "ipv6", "ipv6", "not-an-address"])
        if kind in ("dns", "wildcard"):
            text = random_dns_name(rng, wildcard=kind == "wildcard")
            entries.append(text)
            expected.append(("DNS", text))
        elif kind == "not-an-address":
            text = rng.choice(NOT_ADDRESSES)
            entries.append(text)
            expected.append(("DNS", text))
        else:
            text, address = random_ipv4(rng) if kind == "ipv4" else random_ipv6(rng)
            entries.append(text)
            expected.append(("IP", address))
    return entries, expected


def random_configuration(rng):
    ca = {"organization": random_name(rng), "commonName": random_name(rng),
          "expiryDays": rng.choice([rng.randint(1, 7300), rng.randint(9000, 30000)])}

    def leaf():
        while True:
            names = {"organization": random_name(rng), "commonName": random_name(rng)}
            # A leaf named exactly like its CA looks self-issued to every peer: not this test's
            # concern, so such draws are made again.
            if (names["organization"], names["commonName"]) != (ca["organization"], ca["commonName"]):
                break
        names["expiryDays"] = rng.choice([rng.randint(1, 3650), rng.randint(9000, 30000)])
        return names

    server = leaf()
    server["altDNS"], expected_alt_names = random_alt_dns(rng)
    clients = [leaf() for _ in range(rng.randint(0, MAX_CLIENTS))]
    return {"ca": ca, "server": server, "clients": clients}, expected_alt_names


def yaml_string(text):
    """A double-quoted YAML scalar: the characters stand as they are, but for the quote and
    backslash, which are escaped."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def yaml_certificate(fields, indent):
    lines = []
    for key in ("organization", "commonName"):
        lines.append("%s%s: %s" % (indent, key, yaml_string(fields[key])))
    lines.append("%sexpiryDays: %d" % (indent, fields["expiryDays"]))
    if "altDNS" in fields:
        lines.append("%saltDNS:" % indent)
        lines += ["%s  - %s" % (indent, yaml_string(entry)) for entry in fields["altDNS"]]
    return lines


def yaml_text(key, configuration):
    lines = [yaml_string(key) + ":", "  tls:", "    ca:"]
    lines += yaml_certificate(configuration["ca"], "      ")
    lines += ["    server:"] + yaml_certificate(configuration["server"], "      ")
    if not configuration["clients"]:
        lines.append("    clients: []")
    else:
        lines.append("    clients:")
        for client in configuration["clients"]:
            certificate = yaml_certificate(client, "        ")
            lines += ["      - " + certificate[0].lstrip()] + certificate[1:]
    return "\n".join(lines) + "\n"


# --- checks ------------------------------------------------------------------------------------

class Failures(list):
    def expect(self, condition, what, detail=""):
        if not condition:
            self.append(what + ("\n    " + str(detail).replace("\n", "\n    ") if detail else ""))


def has_empty_name(*certificates):
    return any(c["organization"] == "" or c["commonName"] == "" for c in certificates)


def expect_gnutls_verifies(failures, result, what, empty_name):
    """certtool accepts, or, where a name holds an empty value, refuses with its known words."""
    if empty_name and not result.ok:
        failures.expect(peers.CERTTOOL_EMPTY_NAME_REJECTION in result.out + result.err,
                        what + ": certtool refuses an empty name value in other words than expected", result)
        return "refused"
    failures.expect(result.ok, what, result)
    return "accepted"


def alt_names_as_read(certificate):
    read = []
    for kind, text in peers.alt_names_of(certificate):
        read.append((kind, ipaddress.ip_address(text) if kind == "IP" else text))
    return read


def names(certificate):
    return [("organizationName", certificate["organization"]), ("commonName", certificate["commonName"])]


def check_pki(configuration, expected_alt_names, directories, network, scratch, log):
    failures = Failures()
    ca_dir, server_dir, clients_dir = directories
    clients = configuration["clients"]

    # Exactly the files the run writes, in the directories it was given.
    expected_files = {}
    if ca_dir:
        expected_files.setdefault(ca_dir, set()).update({"ca.pem", "ca.key", "ca.crt"})
    expected_files.setdefault(server_dir, set()).update({"server.pem", "server.key", "server.crt", "ca.crt"})
    expected_files.setdefault(clients_dir, set())
    for i in range(len(clients)):
        base = "client" if i == 0 else "client_%d" % i
        expected_files[clients_dir].update({base + ".pem", base + ".key", base + ".crt", "ca.crt"})
    for directory, files in expected_files.items():
        failures.expect(set(os.listdir(directory)) == files, "the files in " + directory,
                        "%s instead of %s" % (sorted(os.listdir(directory)), sorted(files)))
    if failures:
        return failures

    ca = os.path.join(server_dir, "ca.crt")
    with open(ca, "rb") as ca_file:
        ca_bytes = ca_file.read()
    for directory in {ca_dir, server_dir, clients_dir if clients else None} - {None}:
        with open(os.path.join(directory, "ca.crt"), "rb") as copy:
            failures.expect(copy.read() == ca_bytes, "the CA certificate in " + directory + " is the same")
    if ca_dir:
        failures.expect(not peers.key_matches_certificate(ca_dir + "/ca.key", ca), "the CA's key and certificate")
    failures.expect(peers.subject_of(ca) == names(configuration["ca"]), "the CA's subject as openssl reads it",
                    peers.subject_of(ca))

    leaves = [(os.path.join(server_dir, "server"), configuration["server"])]
    leaves += [(os.path.join(clients_dir, "client" if i == 0 else "client_%d" % i), c) for i, c in enumerate(clients)]
    gnutls_refused = 0
    for base, description in leaves:
        certificate = base + ".crt"
        name = os.path.basename(base)
        empty_name = has_empty_name(description, configuration["ca"])
        result = peers.openssl_verify(ca, certificate)
        failures.expect(result.ok, "openssl verify accepts " + name, result)
        outcome = expect_gnutls_verifies(failures, peers.certtool_verify(ca, certificate),
                                         "certtool --verify accepts " + name, empty_name)
        expect_gnutls_verifies(failures, peers.certtool_verify_chain(ca, certificate, scratch + "/chain.pem"),
                               "certtool --verify-chain accepts " + name, empty_name)
        gnutls_refused += outcome == "refused"
        for problem in peers.key_matches_certificate(base + ".key", certificate):
            failures.append(problem)
        with open(base + ".pem", "rb") as pem, open(base + ".key", "rb") as key, open(certificate, "rb") as crt:
            failures.expect(pem.read() == key.read() + b"\n" + crt.read(), name + ".pem is the key and the certificate")
        failures.expect(peers.subject_of(certificate) == names(description), name + "'s subject as openssl reads it",
                        peers.subject_of(certificate))

    server = os.path.join(server_dir, "server.crt")
    failures.expect(alt_names_as_read(server) == expected_alt_names, "the server's alternative names",
                    "%s instead of %s" % (peers.alt_names_of(server), expected_alt_names))
    host = configuration["server"]["altDNS"][0]
    failures.expect(peers.openssl_verify(ca, server, host).ok, "openssl -verify_hostname accepts " + host)
    expect_gnutls_verifies(failures, peers.certtool_verify(ca, server, host),
                           "certtool --verify-hostname accepts " + host,
                           has_empty_name(configuration["server"], configuration["ca"]))

    # Every client completes a mutual-TLS handshake with the server through GnuTLS's client,
    # which checks the server under the first altDNS entry.
    kind = peers.server_kinds(network)[0]
    with peers.Server(kind, ca, server, os.path.join(server_dir, "server.key"), scratch + "/server.log") as tls:
        for base, _ in leaves[1:]:
            result, answered = peers.gnutls_client(tls, ca, host, base + ".crt", base + ".key")
            failures.expect(result.ok and answered, "mutual TLS with %s as %s" % (kind, os.path.basename(base)),
                            str(result) + tls.log_text())
    if gnutls_refused:
        log("    certtool refused %d certificate(s) for an empty name value, in the known words" % gnutls_refused)
    return failures


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("pkigen")
    arguments.add_argument("--network", choices=peers.NETWORKS, required=True)
    arguments.add_argument("--seed", type=int, default=None)
    arguments.add_argument("--configurations", type=int, default=10)
    options = arguments.parse_args()
    peers.stop_cleanly_on_sigterm()
    seed = options.seed if options.seed is not None else random.SystemRandom().randrange(2 ** 32)
    print("seed %d (run again with this seed as the test's third argument, or PKIGEN_PROPERTY_SEED=%d)"
          % (seed, seed))
    print("network: %s; peers: %s" % (options.network, "; ".join(peers.versions())))
    rng = random.Random(seed)

    failed = passed = 0
    for number in range(1, options.configurations + 1):
        configuration, expected_alt_names = random_configuration(rng)
        key = random_label(rng)
        layout = rng.choice(["separate", "separate, no CA directory", "server and clients together"])
        with tempfile.TemporaryDirectory(prefix="pkigen-property-") as root:
            path = os.path.join(root, "pki.yaml")
            with open(path, "w", encoding="utf-8") as out:
                out.write(yaml_text(key, configuration))
            ca_dir = None if layout == "separate, no CA directory" else os.path.join(root, "ca")
            server_dir = os.path.join(root, "server")
            clients_dir = server_dir if layout == "server and clients together" else os.path.join(root, "clients")
            for directory in {ca_dir, server_dir, clients_dir} - {None}:
                os.makedirs(directory)
            args = [options.pkigen, "--server-out-dir", server_dir, "--clients-out-dir", clients_dir, "-k", key,
                    "-c", path]
            if ca_dir:
                args += ["--ca-out-dir", ca_dir]
            started = time.monotonic()
            made = peers.run(args, seconds=300)
            print("configuration %d: %d clients, %d altDNS entries, %s; pkigen %.1f s"
                  % (number, len(configuration["clients"]), len(expected_alt_names), layout,
                     time.monotonic() - started))
            failures = Failures()
            failures.expect(made.ok and made.out == "" and made.err == "", "pkigen runs silently to the end", made)
            if not failures:
                failures = check_pki(configuration, expected_alt_names, (ca_dir, server_dir, clients_dir),
                                     options.network, root, print)
            if failures:
                failed += 1
                print("not ok - configuration %d:" % number)
                print("  " + yaml_text(key, configuration).replace("\n", "\n  "))
                for failure in failures:
                    print("  " + failure)
            else:
                passed += 1
                print("ok - configuration %d" % number)
    if failed:
        print("seed %d reproduces the failure" % seed)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
