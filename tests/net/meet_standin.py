#!/usr/bin/env python3
"""A small stand-in for the meeting service, for the router tests where
ferrovox-meet is not built: it speaks the same meeting protocol (rooms,
descriptions swapped, relay logins for coturn's shared-secret scheme) and
starts coturn itself on the same address, stopping it on SIGTERM.

  meet_standin.py --listen ADDR:PORT --relay-port P --min-port A --max-port B
                  [--room-lifetime S] [--turnserver PATH]
"""
import argparse
import base64
import hashlib
import hmac
import os
import secrets
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

ALPHABET = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ"
REQUEST_SIZE = 1200
CREATE, JOIN, UPDATE, LEAVE, ROOM, PEER, LEFT, ERROR = 1, 2, 3, 4, 65, 66, 67, 68
E_UNKNOWN, E_EXPIRED, E_TAKEN, E_MALFORMED = 1, 2, 3, 6


def header(kind, nonce):
    return b"FM" + bytes([1, kind]) + struct.pack(">Q", nonce)


def address(ip, port):
    return bytes([4]) + socket.inet_aton(ip) + struct.pack(">H", port)


def text(s):
    b = s.encode()
    return bytes([len(b)]) + b


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--listen", required=True)
    p.add_argument("--relay-port", type=int, default=3478)
    p.add_argument("--min-port", type=int, default=49152)
    p.add_argument("--max-port", type=int, default=49200)
    p.add_argument("--room-lifetime", type=int, default=600)
    p.add_argument("--turnserver", default="/usr/bin/turnserver")
    p.add_argument("--verbose", action="store_true", help="coturn's log to standard output")
    a = p.parse_args()
    ip, port = a.listen.rsplit(":", 1)
    port = int(port)
    secret = secrets.token_hex(16)
    work = tempfile.mkdtemp(prefix="meet-standin-")
    turn = subprocess.Popen(
        [a.turnserver, "-n", "--listening-ip", ip, "--listening-port", str(a.relay_port),
         "--relay-ip", ip, "--min-port", str(a.min_port), "--max-port", str(a.max_port),
         "--use-auth-secret", "--static-auth-secret", secret, "--realm", "ferrovox",
         "--no-tcp", "--no-tls", "--no-dtls", "--no-cli", "--no-tcp-relay",
         "--simple-log", "--log-file", "stdout", "--pidfile", os.path.join(work, "pid"),
         "--userdb", os.path.join(work, "db")] + (["-V"] if a.verbose else []),
        stdout=sys.stdout if a.verbose else subprocess.DEVNULL, stderr=subprocess.STDOUT)

    def stop(*_):
        turn.terminate()
        try:
            turn.wait(3)
        except subprocess.TimeoutExpired:
            turn.kill()
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    create = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    create.bind((ip, port))
    rooms_sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    rooms_sock.bind((ip, port + 1))  # instance 0
    rooms = {}  # code -> dict

    def login():
        user = "%d:ferrovox" % (int(time.time()) + 3600)
        pw = base64.b64encode(hmac.new(secret.encode(), user.encode(), hashlib.sha1).digest())
        return user, pw.decode()

    def room_answer(nonce, code, side, token, seen):
        user, pw = login()
        return (header(ROOM, nonce) + code.encode() + bytes([side]) + token + address(*seen) +
                struct.pack(">HHH", port + 1, a.relay_port, a.room_lifetime) + text(user) +
                text(pw))

    def error(nonce, why):
        return header(ERROR, nonce) + bytes([why])

    print("meeting at %s:%d" % (ip, port), flush=True)
    while True:
        ready, _, _ = select.select([create, rooms_sock], [], [], 1.0)
        now = time.time()
        for s in ready:
            data, peer = s.recvfrom(2048)
            if len(data) != REQUEST_SIZE or data[:3] != b"FM\x01":
                continue
            kind = data[3]
            nonce = struct.unpack(">Q", data[4:12])[0]
            body = data[12:]
            if kind == CREATE and s is create:
                code = "2" + "".join(secrets.choice(ALPHABET) for _ in range(8))
                token = secrets.token_bytes(16)
                rooms[code] = {"host": token, "guest": None, "used": now, "desc": {},
                               "seen": {"host": peer}}
                s.sendto(room_answer(nonce, code, 1, token, peer), peer)
                continue
            code = body[:9].decode(errors="replace")
            r = rooms.get(code)
            if r is None:
                s.sendto(error(nonce, E_UNKNOWN), peer)
                continue
            if now - r["used"] > a.room_lifetime:
                del rooms[code]
                s.sendto(error(nonce, E_EXPIRED), peer)
                continue
            if kind == JOIN:
                if r["guest"] is not None:
                    s.sendto(error(nonce, E_TAKEN), peer)
                    continue
                r["guest"] = secrets.token_bytes(16)
                r["seen"]["guest"] = peer
                r["used"] = now
                s.sendto(room_answer(nonce, code, 2, r["guest"], peer), peer)
                continue
            token = body[9:25]
            side = "host" if token == r["host"] else "guest" if token == r["guest"] else None
            if side is None:
                s.sendto(error(nonce, E_UNKNOWN), peer)
                continue
            r["used"] = now
            if kind == LEAVE:
                del rooms[code]
                s.sendto(header(LEFT, nonce), peer)
                continue
            if kind == UPDATE:
                n = struct.unpack(">H", body[25:27])[0]
                if n > 1024:
                    s.sendto(error(nonce, E_MALFORMED), peer)
                    continue
                if n:
                    r["desc"][side] = body[27:27 + n]
                other = "guest" if side == "host" else "host"
                if other == "guest" and r["guest"] is None:
                    s.sendto(header(PEER, nonce) + bytes([0, 0, 0]) + struct.pack(">H", 0), peer)
                    continue
                d = r["desc"].get(other, b"")
                s.sendto(header(PEER, nonce) + bytes([1]) + address(*r["seen"][other]) +
                         bytes([0]) + struct.pack(">H", len(d)) + d, peer)


if __name__ == "__main__":
    main()
