"""A small client of the meeting protocol and of STUN/TURN, for the tests.

Written from the protocol's description in docs/network.md, apart from the
C++ codec, so that the tests also check the two agree."""
import base64
import hashlib
import hmac
import os
import socket
import struct
import time

REQUEST_SIZE = 1200
CREATE, JOIN, UPDATE, LEAVE, RENEW = 1, 2, 3, 4, 5
ROOM, PEER, LEFT, ERROR = 65, 66, 67, 68
ERR_UNKNOWN, ERR_EXPIRED, ERR_TAKEN, ERR_RATE, ERR_VERSION, ERR_MALFORMED, ERR_FULL = range(1, 8)


def free_ports(count, host="127.0.0.1"):
    """A base port such that base..base+count-1 are free for UDP and TCP here
    (the relay listens on both)."""
    rng = int.from_bytes(os.urandom(2), "big")
    for attempt in range(200):
        base = 20000 + (rng + attempt * 97) % 30000
        socks = []
        try:
            for p in range(base, base + count):
                for kind in (socket.SOCK_DGRAM, socket.SOCK_STREAM):
                    s = socket.socket(socket.AF_INET, kind)
                    socks.append(s)
                    s.bind((host, p))
            return base
        except OSError:
            continue
        finally:
            for s in socks:
                s.close()
    raise RuntimeError("no free ports")


def address(ip, port):
    return bytes([4]) + socket.inet_aton(ip) + struct.pack(">H", port)


def header(kind, nonce, version=2):
    return b"FM" + bytes([version, kind]) + struct.pack(">Q", nonce)


def pad(body):
    assert len(body) <= REQUEST_SIZE
    return body + bytes(REQUEST_SIZE - len(body))


def create(nonce, locals_=()):
    return pad(header(CREATE, nonce) + bytes([len(locals_)]) +
               b"".join(address(*a) for a in locals_))


def join(nonce, code, locals_=()):
    return pad(header(JOIN, nonce) + code.encode() + bytes([len(locals_)]) +
               b"".join(address(*a) for a in locals_))


def update(nonce, code, token, description=b""):
    return pad(header(UPDATE, nonce) + code.encode() + token +
               struct.pack(">H", len(description)) + description)


def leave(nonce, code, token):
    return pad(header(LEAVE, nonce) + code.encode() + token)


def renew(nonce, code, token):
    return pad(header(RENEW, nonce) + code.encode() + token)


def read_address(data, at):
    family = data[at]
    if family == 0:
        return None, at + 1
    n = 4 if family == 4 else 16
    raw = data[at + 1:at + 1 + n]
    ip = socket.inet_ntop(socket.AF_INET if family == 4 else socket.AF_INET6, raw)
    port = struct.unpack(">H", data[at + 1 + n:at + 3 + n])[0]
    return (ip, port), at + 3 + n


def decode(data):
    """The answer as a dict (kind, nonce and its fields)."""
    assert data[:2] == b"FM", data[:16]
    kind = data[3]
    out = {"kind": kind, "nonce": struct.unpack(">Q", data[4:12])[0]}
    at = 12
    if kind == ROOM:
        out["code"] = data[at:at + 9].decode()
        out["side"] = data[at + 9]
        out["token"] = data[at + 10:at + 26]
        out["seen"], at = read_address(data, at + 26)
        (out["room_port"], out["relay_port"], out["relay_tcp_port"], out["relay_tls_port"],
         out["lifetime"]) = struct.unpack(">HHHHH", data[at:at + 10])
        at += 10
        n = data[at]
        out["user"] = data[at + 1:at + 1 + n].decode()
        at += 1 + n
        n = data[at]
        out["password"] = data[at + 1:at + 1 + n].decode()
    elif kind == PEER:
        out["present"] = data[at]
        out["seen"], at = read_address(data, at + 1)
        count = data[at]
        at += 1
        out["locals"] = []
        for _ in range(count):
            a, at = read_address(data, at)
            out["locals"].append(a)
        n = struct.unpack(">H", data[at:at + 2])[0]
        out["description"] = data[at + 2:at + 2 + n]
    elif kind == ERROR:
        out["error"] = data[at]
    return out


class Client:
    """One UDP socket talking to a meeting service, as a game would."""

    def __init__(self, host="127.0.0.1", bind="127.0.0.1"):
        self.host = host
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((bind, 0))
        self.nonce = int.from_bytes(os.urandom(6), "big")

    def ask(self, port, packet_for_nonce, timeout=3.0):
        """Sends (and resends) a request until its answer comes; the answer."""
        self.nonce += 1
        nonce = self.nonce
        packet = packet_for_nonce(nonce)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.sock.sendto(packet, (self.host, port))
            self.sock.settimeout(0.3)
            try:
                while True:
                    data, _ = self.sock.recvfrom(2048)
                    answer = decode(data)
                    if answer["nonce"] == nonce:
                        return answer
            except socket.timeout:
                continue
        return None

    def close(self):
        self.sock.close()


def frame(message):
    """A message as it goes over TCP: its size (2 bytes, high first), then it."""
    return struct.pack(">H", len(message)) + message


class StreamClient:
    """One TCP connection to a meeting service, as a game on a network that
    lets no UDP out uses it."""

    def __init__(self, port, host="127.0.0.1", bind="127.0.0.1"):
        self.sock = socket.create_connection((host, port), timeout=3, source_address=(bind, 0))
        self.buffer = b""
        self.nonce = int.from_bytes(os.urandom(6), "big")

    def send(self, data):
        self.sock.sendall(data)

    def read_frame(self, timeout=3.0):
        """The next message the service sent; None when it closed the
        connection or sent nothing in time."""
        deadline = time.monotonic() + timeout
        while True:
            if len(self.buffer) >= 2:
                n = struct.unpack(">H", self.buffer[:2])[0]
                if len(self.buffer) >= 2 + n:
                    message, self.buffer = self.buffer[2:2 + n], self.buffer[2 + n:]
                    return message
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.sock.settimeout(left)
            try:
                data = self.sock.recv(4096)
            except socket.timeout:
                return None
            except ConnectionResetError:
                return None
            if not data:
                return None
            self.buffer += data

    def ask(self, packet_for_nonce, timeout=3.0):
        """Sends a request once (the stream carries it); its answer."""
        self.nonce += 1
        nonce = self.nonce
        self.send(frame(packet_for_nonce(nonce)))
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            data = self.read_frame(deadline - time.monotonic())
            if data is None:
                return None
            answer = decode(data)
            if answer["nonce"] == nonce:
                return answer
        return None

    def closed_by_service(self, timeout):
        """Whether the service closes the connection within `timeout`
        seconds (anything it sends meanwhile is read and dropped)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.sock.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                if not self.sock.recv(4096):
                    return True
            except socket.timeout:
                return False
            except ConnectionResetError:
                return True
        return False

    def close(self):
        self.sock.close()


# STUN and TURN (enough for a binding request and an allocation).
MAGIC = 0x2112A442


def stun_message(kind, attributes=b"", transaction=None):
    transaction = transaction or os.urandom(12)
    return struct.pack(">HHI", kind, len(attributes), MAGIC) + transaction + attributes, transaction


def stun_attribute(kind, value):
    padded = value + bytes((4 - len(value) % 4) % 4)
    return struct.pack(">HH", kind, len(value)) + padded


def stun_attributes(data):
    out = {}
    at = 20
    while at + 4 <= len(data):
        kind, n = struct.unpack(">HH", data[at:at + 4])
        out[kind] = data[at + 4:at + 4 + n]
        at += 4 + n + (4 - n % 4) % 4
    return out


def stun_call(sock, server, message, transaction, timeout=2.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        sock.sendto(message, server)
        sock.settimeout(0.3)
        try:
            while True:
                data, _ = sock.recvfrom(2048)
                if data[8:20] == transaction:
                    return struct.unpack(">H", data[:2])[0], stun_attributes(data)
        except socket.timeout:
            continue
    return None, {}


def stun_binding(server):
    """The address a STUN server sees us at, or None."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        message, transaction = stun_message(0x0001)
        kind, attrs = stun_call(sock, server, message, transaction)
        if kind != 0x0101 or 0x0020 not in attrs:
            return None
        x = attrs[0x0020]
        port = struct.unpack(">H", x[2:4])[0] ^ (MAGIC >> 16)
        ip = struct.unpack(">I", x[4:8])[0] ^ MAGIC
        return socket.inet_ntoa(struct.pack(">I", ip)), port
    finally:
        sock.close()


def stream_call(sock, message, transaction, timeout=3.0):
    """One STUN request and its answer over TCP or TLS (messages back to back)."""
    sock.settimeout(timeout)
    sock.sendall(message)
    data = b""
    while True:
        while len(data) < 20 or len(data) < 20 + struct.unpack(">H", data[2:4])[0]:
            chunk = sock.recv(4096)
            if not chunk:
                return None, {}
            data += chunk
        n = 20 + struct.unpack(">H", data[2:4])[0]
        answer, data = data[:n], data[n:]
        if answer[8:20] == transaction:
            return struct.unpack(">H", answer[:2])[0], stun_attributes(answer)


def relay_socket(server, transport, cafile=None, name=None):
    """A socket to the relay over "udp", "tcp" or "tls" (checked against
    cafile, the test's own certificate, for the host name `name`)."""
    if transport == "udp":
        return socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock = socket.create_connection(server, timeout=3.0)
    if transport == "tls":
        import ssl
        context = ssl.create_default_context(cafile=cafile)
        sock = context.wrap_socket(sock, server_hostname=name)
    return sock


def turn_allocate(server, user, password, transport="udp", cafile=None, name=None,
                  peers=None):
    """Allocates a relayed address with a long-term login, the relay reached
    over UDP, TCP or TLS: (response kind, error code or None). 0x0103 is
    success. With `peers` (IPv4 addresses), then asks for a permission to
    reach each and answers their results instead (0x0108 success, 0x0118 an
    error, with its code)."""
    sock = relay_socket(server, transport, cafile, name)

    def call(message, transaction):
        if transport == "udp":
            return stun_call(sock, server, message, transaction)
        return stream_call(sock, message, transaction)
    try:
        requested = stun_attribute(0x0019, bytes([17, 0, 0, 0]))  # relayed over UDP
        message, transaction = stun_message(0x0003, requested)
        kind, attrs = call(message, transaction)
        if kind != 0x0113 or 0x0014 not in attrs or 0x0015 not in attrs:
            return kind, None
        realm, nonce = attrs[0x0014], attrs[0x0015]
        body = (requested + stun_attribute(0x0006, user.encode()) + stun_attribute(0x0014, realm) +
                stun_attribute(0x0015, nonce))
        # MESSAGE-INTEGRITY over the message with its length counting the attribute.
        key = hashlib.md5(user.encode() + b":" + realm + b":" + password.encode()).digest()

        def signed(method, attributes):
            body = (attributes + stun_attribute(0x0006, user.encode()) +
                    stun_attribute(0x0014, realm) + stun_attribute(0x0015, nonce))
            transaction = os.urandom(12)
            head = struct.pack(">HHI", method, len(body) + 24, MAGIC) + transaction
            integrity = hmac.new(key, head + body, hashlib.sha1).digest()
            kind, attrs = call(head + body + stun_attribute(0x0008, integrity), transaction)
            error = None
            if 0x0009 in attrs:
                e = attrs[0x0009]
                error = e[2] * 100 + e[3]
            return kind, error
        kind, error = signed(0x0003, requested)
        if peers is None or kind != 0x0103:
            return kind, error
        results = []
        for peer in peers:
            ip = struct.unpack(">I", socket.inet_aton(peer))[0] ^ MAGIC
            address = struct.pack(">BBHI", 0, 1, 4000 ^ (MAGIC >> 16), ip)
            results.append(signed(0x0008, stun_attribute(0x0012, address)))
        return results
    finally:
        sock.close()


def relay_password(secret, user):
    return base64.b64encode(hmac.new(secret.encode(), user.encode(), hashlib.sha1).digest()).decode()
