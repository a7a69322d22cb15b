#!/usr/bin/env python3
"""The faults of a network match, one case per run, with real runners on
loopback (127.0.0.1 only):

  guest_killed      the guest is killed mid-match: the host stops with
                    "reconnecting", then "connection lost" after 20 s
  closed_port       a join to a port nobody listens on ends within 10 s
  third_joiner      a third game joining a busy host is refused; the match
                    goes on and both still agree
  version_mismatch  a guest of another version: both refuse, naming both
  junk_packets      the guest sends junk through the connection every update:
                    the host drops it, logs it once per kind, and both agree
  raw_datagrams     random datagrams from elsewhere at the host's port during
                    the match: both agree
  half_open_4,      4 (or 40) connection requests from as many addresses that
  half_open_40      never complete the handshake, sent again every 2 s: a real
                    guest still joins and the match is played to its end
  bad_ack           a guest whose every controls packet acknowledges updates
                    no game has sent (otherwise well-formed): the host stops
                    with "connection lost" within 23 s instead of waiting
  hash_mismatch     the host sends its hash of update 90 altered: both stop
                    at once with the disagreement, print no result line, and
                    agree on every hash line before it; each side keeps its
                    replay, which plays back to its last agreed update with
                    the hash lines the match printed

  run_faults.py --sim SIM --game-dir DIR CASE
"""
import argparse
import os
import random
import socket
import subprocess
import sys
import struct
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def free_udp_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Runners:
    def __init__(self, sim, game_dir):
        self.sim = sim
        self.game_dir = game_dir
        self.procs = []

    def start(self, args):
        p = subprocess.Popen([self.sim] + args, cwd=self.game_dir, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        self.procs.append(p)
        return p

    def host(self, port, updates, extra=()):
        return self.start(["--net-host", str(port), "--arena", "maps/crossfire.txt", "--script",
                           os.path.join(HERE, "green.script"), "--updates", str(updates),
                           "--every", "30", "--hash-every", "30", "--name", "Green"] + list(extra))

    def guest(self, port, extra=()):
        return self.start(["--net-join", f"127.0.0.1:{port}", "--script",
                           os.path.join(HERE, "red.script"), "--every", "30", "--hash-every", "30",
                           "--name", "Red"] + list(extra))

    def close(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
            p.communicate()


def expect(condition, what, failures):
    if not condition:
        failures.append(what)


def agree(host, guest, failures, timeout=60):
    host_out, host_err = host.communicate(timeout=timeout)
    guest_out, guest_err = guest.communicate(timeout=10)
    expect(host.returncode == 0, f"host rc {host.returncode}: {host_err}", failures)
    expect(guest.returncode == 0, f"guest rc {guest.returncode}: {guest_err}", failures)
    hashes = [l for l in host_out.splitlines() if l.startswith(("hash", "result"))]
    expect(len(hashes) > 3, "the host printed no hash lines", failures)
    expect(hashes == [l for l in guest_out.splitlines() if l.startswith(("hash", "result"))],
           "host and guest disagree", failures)
    return host_out, host_err


def wait_playing(proc, seconds=10):
    """Waits until the runner says it plays (its first stderr line)."""
    line = proc.stderr.readline()
    return "playing with" in line


def connect_request(connect_id):
    """ENet's request for a new connection (what a joining game sends first):
    the header addressed to no peer yet, with a sent time, then the connect
    command (reliable, sequence 1) asking for two channels."""
    header = struct.pack("!HH", 0x8FFF, int(time.monotonic() * 1000) & 0xFFFF)
    command = struct.pack("!BBH", 0x82, 0xFF, 1)
    body = struct.pack("!HBB10I", 0, 0xFF, 0xFF, 1400, 32768, 2, 0, 0, 5000, 2, 2,
                       connect_id, 0)
    return header + command + body


class HalfOpen:
    """Connection requests from `count` addresses (127.0.0.2 onwards) that
    never answer the host, sent again every 2 s until stopped."""

    def __init__(self, port, count):
        self.port = port
        self.sockets = []
        for i in range(count):
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind((f"127.0.0.{2 + i % 250}", 0))
            self.sockets.append(s)
        self.stop = threading.Event()
        self.rounds = 0
        self.thread = threading.Thread(target=self.run, daemon=True)

    def send_all(self):
        for i, s in enumerate(self.sockets):
            s.sendto(connect_request(0x1000 + self.rounds * 1000 + i), ("127.0.0.1", self.port))
        self.rounds += 1

    def run(self):
        while not self.stop.wait(2.0):
            self.send_all()

    def close(self):
        self.stop.set()
        self.thread.join()
        for s in self.sockets:
            s.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--sim", required=True)
    p.add_argument("--game-dir", required=True)
    p.add_argument("case")
    a = p.parse_args()
    r = Runners(os.path.abspath(a.sim), os.path.abspath(a.game_dir))
    failures = []
    port = free_udp_port()
    try:
        if a.case == "guest_killed":
            host = r.host(port, 3000)
            time.sleep(0.2)
            guest = r.guest(port)
            expect(wait_playing(host), "the match did not start", failures)
            time.sleep(3.0)
            guest.kill()
            killed = time.monotonic()
            _, err = host.communicate(timeout=35)
            took = time.monotonic() - killed
            expect(host.returncode == 3, f"host rc {host.returncode}", failures)
            # The match waits for a path back (reconnecting after 2 s) and
            # is lost when none comes within 20 s.
            expect("reconnecting" in err, f"host said: {err}", failures)
            expect("connection lost" in err, f"host said: {err}", failures)
            expect(19.0 <= took <= 23.0, f"the host gave up after {took:.1f} s", failures)
            print(f"host stopped {took:.2f} s after the guest was killed: {err.strip()}")
        elif a.case == "closed_port":
            began = time.monotonic()
            guest = r.guest(port)
            _, err = guest.communicate(timeout=20)
            took = time.monotonic() - began
            expect(guest.returncode == 3, f"guest rc {guest.returncode}", failures)
            expect("no answer from the host" in err, f"guest said: {err}", failures)
            expect(took <= 10.0, f"the join ended after {took:.1f} s", failures)
            print(f"the join ended after {took:.2f} s: {err.strip()}")
        elif a.case == "third_joiner":
            host = r.host(port, 450)
            time.sleep(0.2)
            guest = r.guest(port)
            expect(wait_playing(host), "the match did not start", failures)
            third = r.start(["--net-join", f"127.0.0.1:{port}", "--name", "Third"])
            _, err = third.communicate(timeout=15)
            expect(third.returncode == 3, f"third rc {third.returncode}", failures)
            expect("the host already has a guest" in err, f"third said: {err}", failures)
            print(f"third: {err.strip()}")
            agree(host, guest, failures)
        elif a.case == "version_mismatch":
            host = r.host(port, 300)
            time.sleep(0.2)
            guest = r.guest(port, ["--net-version", "9.9", "--net-protocol", "7"])
            _, guest_err = guest.communicate(timeout=15)
            _, host_err = host.communicate(timeout=15)
            for who, proc, err in (("host", host, host_err), ("guest", guest, guest_err)):
                expect(proc.returncode == 3, f"{who} rc {proc.returncode}", failures)
                expect("version mismatch" in err and "(protocol 2)" in err and
                       "9.9 (protocol 7)" in err, f"{who} said: {err}", failures)
                print(f"{who}: {err.strip()}")
        elif a.case == "junk_packets":
            with tempfile.TemporaryDirectory() as folder:
                log = os.path.join(folder, "net.log")
                host = r.host(port, 300, ["--net-log", log])
                time.sleep(0.2)
                guest = r.guest(port, ["--net-junk", "3"])
                agree(host, guest, failures)
                with open(log) as f:
                    lines = [l for l in f if "dropped a packet" in l]
                kinds = [l.split("(", 1)[1].split(",")[0] for l in lines]
                print("logged:", kinds)
                expect(len(lines) >= 2, "junk was not logged", failures)
                expect(len(kinds) == len(set(kinds)), "a kind was logged twice", failures)
        elif a.case == "raw_datagrams":
            host = r.host(port, 450)
            time.sleep(0.2)
            guest = r.guest(port)
            expect(wait_playing(host), "the match did not start", failures)
            rng = random.Random(5)
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            for _ in range(3000):
                s.sendto(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200))),
                         ("127.0.0.1", port))
                time.sleep(0.002)
            s.close()
            agree(host, guest, failures)
        elif a.case.startswith("half_open_"):
            count = int(a.case.split("_")[-1])
            host = r.host(port, 300)
            time.sleep(0.3)
            attack = HalfOpen(port, count)
            attack.send_all()
            attack.thread.start()
            try:
                time.sleep(0.3)
                began = time.monotonic()
                guest = r.guest(port)
                while guest.poll() is None and time.monotonic() - began < 60:
                    time.sleep(0.1)
                if guest.returncode not in (None, 0):
                    _, err = guest.communicate()
                    expect(False, f"the guest could not join: {err.strip()}", failures)
                else:
                    agree(host, guest, failures)
                    print(f"{count} half-open requests, {attack.rounds} rounds: the guest "
                          f"joined and played {time.monotonic() - began:.1f} s")
            finally:
                attack.close()
        elif a.case == "bad_ack":
            host = r.host(port, 3000)
            time.sleep(0.2)
            guest = r.guest(port, ["--net-bad-ack"])
            expect(wait_playing(host), "the match did not start", failures)
            began = time.monotonic()
            _, err = host.communicate(timeout=35)
            took = time.monotonic() - began
            expect(host.returncode == 3, f"host rc {host.returncode}", failures)
            expect("connection lost" in err, f"host said: {err}", failures)
            expect(took <= 23.0, f"the host stopped after {took:.1f} s", failures)
            print(f"host stopped {took:.2f} s after the match began: {err.strip()}")
        elif a.case == "hash_mismatch":
            records = tempfile.TemporaryDirectory()
            kept = {w: os.path.join(records.name, w + ".fvr") for w in ("host", "guest")}
            host = r.host(port, 900, ["--net-bad-hash", "90", "--record", kept["host"]])
            time.sleep(0.2)
            guest = r.guest(port, ["--record", kept["guest"]])
            host_out, host_err = host.communicate(timeout=60)
            guest_out, guest_err = guest.communicate(timeout=10)
            outs = {}
            for who, proc, out, err in (("host", host, host_out, host_err),
                                        ("guest", guest, guest_out, guest_err)):
                expect(proc.returncode == 3, f"{who} rc {proc.returncode}", failures)
                expect("the two games disagree about the match" in err, f"{who} said: {err}",
                       failures)
                expect("result " not in out, f"{who} printed a result", failures)
                hashes = [l for l in out.splitlines() if l.startswith("hash ")]
                last = int(hashes[-1].split()[1]) if hashes else -1
                # Stopped at the disagreement, not after some more hashes.
                expect(60 <= last <= 120, f"{who}'s last hash line was update {last}", failures)
                outs[who] = hashes
                print(f"{who}: {err.strip()} (last hash line at update {last})")
            common = min(len(outs["host"]), len(outs["guest"]))
            expect(outs["host"][:common] == outs["guest"][:common],
                   "the hash lines before the disagreement differ", failures)
            for who in ("host", "guest"):
                expect(os.path.exists(kept[who]), f"the {who} kept no replay", failures)
                if not os.path.exists(kept[who]):
                    continue
                played = subprocess.run([r.sim, "--replay", kept[who], "--every", "30",
                                         "--hash-every", "30"], cwd=r.game_dir,
                                        capture_output=True, text=True, timeout=60)
                lines = [l for l in played.stdout.splitlines() if l.startswith("hash ")]
                expect(played.returncode == 0, f"the {who}'s replay: rc {played.returncode} "
                       f"{played.stderr.strip()}", failures)
                expect(all(l in lines for l in outs[who]) and len(lines) >= 3,
                       f"the {who}'s replay hashes otherwise: {lines} vs {outs[who]}", failures)
                print(f"the {who}'s replay plays back {len(lines)} hash lines")
            records.cleanup()
        else:
            print(f"unknown case {a.case}", file=sys.stderr)
            return 2
    finally:
        r.close()
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
