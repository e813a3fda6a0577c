"""The independent TLS stacks that judge what pkigen writes: openssl and GnuTLS (certtool,
gnutls-serv, gnutls-cli). Every peer runs bounded in time; every server stops by itself."""

import re
import signal
import subprocess
import time

# No single peer command may take longer than this; a handshake on loopback takes milliseconds.
PEER_SECONDS = 20
# A server outlives its test by at most this long, even when nothing stops it.
SERVER_LIFETIME_SECONDS = 300
# How long a freshly started server may take to listen.
SERVER_START_SECONDS = 10

# What certtool says when a distinguished name holds an empty attribute value: GnuTLS's ASN.1
# schema gives DirectoryString a size of at least one character.
CERTTOOL_EMPTY_NAME_REJECTION = "ASN1 parser: Value is not valid."

# GnuTLS checks key sizes and algorithms against this profile (2048-bit RSA and SHA-256 pass it).
GNUTLS_PROFILE = "medium"


class Result:
    def __init__(self, args, completed):
        self.args = args
        self.status = completed.returncode
        self.out = completed.stdout.decode("utf-8", "replace")
        self.err = completed.stderr.decode("utf-8", "replace")

    @property
    def ok(self):
        return self.status == 0

    def __str__(self):
        return "$ %s\n[status %d]\n%s%s" % (" ".join(self.args), self.status, self.out, self.err)


def run(args, stdin=b"", seconds=PEER_SECONDS):
    completed = subprocess.run(args, input=stdin, capture_output=True, timeout=seconds)
    return Result(args, completed)


def _leave(signal_number, _frame):
    raise SystemExit(128 + signal_number)


def stop_cleanly_on_sigterm():
    """Lets a test killed by its runner leave through its finally blocks, stopping its servers
    and removing its files."""
    signal.signal(signal.SIGTERM, _leave)


def versions():
    """One line per peer, as each reports its own version."""
    lines = []
    for args in (["openssl", "version"], ["certtool", "--version"], ["gnutls-cli", "--version"],
                 ["gnutls-serv", "--version"]):
        result = run(args)
        lines.append((result.out or result.err).splitlines()[0].strip())
    return lines


# --- certificates and keys -------------------------------------------------------------------

def openssl_verify(ca, certificate, hostname=None):
    args = ["openssl", "verify", "-x509_strict", "-CAfile", ca]
    if hostname is not None:
        args += ["-verify_hostname", hostname]
    result = run(args + [certificate])
    # openssl verify may answer 0 with an error line for some inputs; trust only "OK".
    result.status = 0 if result.ok and result.out.strip() == certificate + ": OK" else max(result.status, 1)
    return result


def certtool_verify(ca, certificate, hostname=None):
    """The certificate checked against the CA file as the one trusted certificate."""
    args = ["certtool", "--verify", "--verify-profile", GNUTLS_PROFILE, "--load-ca-certificate", ca,
            "--infile", certificate]
    if hostname is not None:
        args += ["--verify-hostname", hostname]
    result = run(args)
    if result.ok and "Chain verification output: Verified." not in result.out:
        result.status = 1
    return result


def certtool_verify_chain(ca, certificate, chain_path):
    """The chain of the certificate and the CA certificate, ending at the self-signed CA."""
    with open(chain_path, "wb") as chain:
        for path in (certificate, ca):
            with open(path, "rb") as part:
                chain.write(part.read() + b"\n")
    result = run(["certtool", "--verify-chain", "--verify-profile", GNUTLS_PROFILE, "--infile", chain_path])
    if result.ok and "Chain verification output: Verified." not in result.out:
        result.status = 1
    return result


def _public_key_block(text):
    match = re.search(r"-----BEGIN PUBLIC KEY-----.*?-----END PUBLIC KEY-----", text, re.S)
    return match.group(0) if match else None


def key_matches_certificate(key, certificate):
    """Problems found by either peer with a private key and its certificate; empty when both
    peers read the key as sound and find the certificate's public key in it."""
    problems = []
    check = run(["openssl", "rsa", "-check", "-noout", "-in", key])
    if not check.ok or "RSA key ok" not in check.out:
        problems.append("openssl rsa -check rejects %s:\n%s" % (key, check))
    key_modulus = run(["openssl", "rsa", "-noout", "-modulus", "-in", key])
    certificate_modulus = run(["openssl", "x509", "-noout", "-modulus", "-in", certificate])
    if not (key_modulus.ok and certificate_modulus.ok and key_modulus.out == certificate_modulus.out):
        problems.append("openssl: the moduli of %s and %s differ:\n%s\n%s"
                        % (key, certificate, key_modulus, certificate_modulus))
    key_public = run(["certtool", "--pubkey-info", "--load-privkey", key])
    certificate_public = run(["certtool", "--pubkey-info", "--load-certificate", certificate])
    key_block, certificate_block = _public_key_block(key_public.out), _public_key_block(certificate_public.out)
    if not (key_public.ok and certificate_public.ok and key_block and key_block == certificate_block):
        problems.append("certtool: the public keys of %s and %s differ:\n%s\n%s"
                        % (key, certificate, key_public, certificate_public))
    return problems


def subject_of(certificate):
    """The subject's attributes as openssl reads them: a list of (long name, UTF-8 value)."""
    result = run(["openssl", "x509", "-noout", "-in", certificate, "-subject", "-nameopt",
                  "sep_multiline,lname,utf8,-esc_msb,-esc_2253,-esc_ctrl"])
    if not result.ok:
        raise AssertionError(str(result))
    lines = result.out.split("\n")
    assert lines[0] == "subject=", result
    attributes = []
    for line in lines[1:]:
        if line == "":
            continue
        # Four blanks of indentation, the name, "=", and the value with its own blanks.
        name, _, value = line[len("    "):].partition("=")
        attributes.append((name, value))
    return attributes


def alt_names_of(certificate):
    """The subject alternative names as openssl reads them: ("DNS", text) and ("IP", text)."""
    result = run(["openssl", "x509", "-noout", "-in", certificate, "-ext", "subjectAltName"])
    if not result.ok:
        raise AssertionError(str(result))
    lines = result.out.split("\n")
    if len(lines) < 2 or not lines[0].startswith("X509v3 Subject Alternative Name:"):
        return []
    names = []
    for entry in lines[1].strip().split(", "):
        kind, _, value = entry.partition(":")
        names.append(("IP" if kind == "IP Address" else kind, value))
    return names


# --- mutual TLS --------------------------------------------------------------------------------

# Where servers may listen: "private" is a network namespace of the test's own with only
# loopback, where gnutls-serv (which listens on every address) may run; "loopback" is the
# machine's own network, where only a server bound to 127.0.0.1 may run.
NETWORKS = ("private", "loopback")

# The line a client sends, and what each server kind sends back for it.
PROBE = "pkigen interop probe"
ECHOES = {"gnutls-serv": PROBE, "openssl s_server": PROBE[::-1]}


def server_kinds(network):
    return ["gnutls-serv", "openssl s_server"] if network == "private" else ["openssl s_server"]


class Server:
    """A TLS server that requires a client certificate and verifies it against the CA; a client
    certificate that does not verify ends that handshake. Use as a context manager."""

    def __init__(self, kind, ca, certificate, key, log_path):
        self.kind = kind
        self.log_path = log_path
        bounded = ["timeout", "--kill-after=5", str(SERVER_LIFETIME_SECONDS)]
        if kind == "gnutls-serv":
            # Listens on every address of the private namespace; the port is free there.
            self.port = 4433
            self.args = bounded + ["gnutls-serv", "--echo", "--require-client-cert", "--verify-client-cert",
                                   "-p", str(self.port), "--x509cafile", ca, "--x509certfile", certificate,
                                   "--x509keyfile", key]
            self.ready = re.compile(r"Echo Server listening on IPv4")
        elif kind == "openssl s_server":
            self.port = None  # the kernel's choice of a free port, read from the server's first line
            self.args = bounded + ["openssl", "s_server", "-accept", "127.0.0.1:0", "-rev", "-Verify", "1",
                                   "-verify_return_error", "-CAfile", ca, "-cert", certificate, "-key", key]
            self.ready = re.compile(r"^ACCEPT 127\.0\.0\.1:(\d+)$", re.M)
        else:
            raise ValueError(kind)
        self.process = None

    def __enter__(self):
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(self.args, stdin=subprocess.PIPE, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + SERVER_START_SECONDS
        while time.monotonic() < deadline:
            match = self.ready.search(self.log_text())
            if match:
                if self.port is None:
                    self.port = int(match.group(1))
                return self
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        self.stop()
        raise AssertionError("%s did not start listening:\n%s" % (self.kind, self.log_text()))

    def __exit__(self, *_):
        self.stop()

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process and self.process.stdin:
            self.process.stdin.close()
        self.log.close()

    def log_text(self):
        with open(self.log_path, "rb") as log:
            return log.read().decode("utf-8", "replace")


# TLS 1.2 with RSA key transport: the server key must allow key encipherment, the client key
# signs the handshake with PKCS #1 v1.5.
TLS12_RSA_KEY_TRANSPORT = "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+RSA"


def gnutls_client(server, ca, hostname, certificate=None, key=None, priority=None):
    """One connection of gnutls-cli to the server: the server's certificate checked against the
    CA and the host name, the client's certificate presented when given. Returns the result and
    whether the server's answer to the probe came back."""
    args = ["gnutls-cli", "-p", str(server.port), "--x509cafile", ca, "--verify-hostname", hostname]
    if certificate is not None:
        args += ["--x509certfile", certificate, "--x509keyfile", key]
    if priority is not None:
        args += ["--priority", priority]
    result = run(args + ["127.0.0.1"], stdin=(PROBE + "\n").encode())
    answered = ECHOES[server.kind] in result.out.split("- Simple Client Mode:")[-1].splitlines()
    return result, answered


def openssl_client(server, ca, hostname, certificate, key=None):
    """One connection of openssl s_client to an openssl s_server: the server's certificate
    checked against the CA and the host name, the client's certificate presented (with the key
    in the certificate's file when no key is given). Returns the result and whether the server's
    answer to the probe came back."""
    # s_client -quiet waits for the server to close; only s_server's -rev mode closes on a line.
    assert server.kind == "openssl s_server", server.kind
    args = ["openssl", "s_client", "-connect", "127.0.0.1:%d" % server.port, "-quiet", "-CAfile", ca,
            "-verify_return_error", "-verify_hostname", hostname, "-cert", certificate]
    if key is not None:
        args += ["-key", key]
    result = run(args, stdin=(PROBE + "\nCLOSE\n").encode())
    return result, ECHOES[server.kind] in result.out.splitlines()
