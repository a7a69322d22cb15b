#!/usr/bin/env python3
"""The meeting service as a person running one meets it: ferrovox-meet on
loopback with its relay (coturn), real datagrams, real signals.

  run_meet.py --meet build/game/ferrovox-meet CASE

Cases:
  serve       the relay answers STUN; a host creates a room, a guest joins
              it, each learns the other; the relay takes the logins the room
              gave and refuses a forged one; SIGTERM stops both processes.
  flood       a bounded flood (junk, malformed, forged and guessing requests,
              loopback only) and the service still serves a real client.
  relay_dies  the relay killed: the service says so and exits non-zero.
  expiry      a room left unused expires (--room-expiry 2).
"""
import argparse
import os
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import meet_client as mc  # noqa: E402


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


class Service:
    def __init__(self, meet, extra=()):
        base = mc.free_ports(4)
        self.port = base
        self.room_port = base + 1
        self.relay_port = base + 2
        self.secret_file = f"/tmp/ferrovox-meet-test-{os.getpid()}-{base}.secret"
        self.secret = "test-secret-" + os.urandom(8).hex()
        with open(self.secret_file, "w") as f:
            f.write(self.secret + "\n")
        os.chmod(self.secret_file, 0o600)
        args = [meet, "--listen", f"127.0.0.1:{base}", "--relay-port", str(self.relay_port),
                "--relay-ports", "40000-40999", "--secret-file", self.secret_file] + list(extra)
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True)
        # The relay's log shares the pipe: read it all the time, so it never fills.
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        deadline = time.monotonic() + 15
        while not any("ferrovox-meet: instance 0" in l for l in self.lines):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("ferrovox-meet did not start:\n" + self.rest())
            time.sleep(0.05)
        self.relay_pid = None
        for _ in range(50):
            kids = children(self.proc.pid)
            if kids:
                self.relay_pid = kids[0]
                break
            time.sleep(0.1)

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line)

    def rest(self):
        """Everything printed, once the service has ended (killed after 10 s)."""
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.reader.join(timeout=5)
        return "".join(self.lines)

    def wait_relay(self):
        for _ in range(50):
            if mc.stun_binding(("127.0.0.1", self.relay_port)):
                return True
        return False

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.relay_pid and alive(self.relay_pid):
            os.kill(self.relay_pid, signal.SIGKILL)
        try:
            os.unlink(self.secret_file)
        except OSError:
            pass


def check(condition, what, failures):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def meet_pair(s, failures):
    """A host and a guest meet through the service; their rooms."""
    host = mc.Client()
    guest = mc.Client()
    try:
        room = host.ask(s.port, lambda n: mc.create(n, [("192.168.1.2", 27531)]))
        check(room and room["kind"] == mc.ROOM, f"no room: {room}", failures)
        if not room or room["kind"] != mc.ROOM:
            return None, None
        check(room["seen"] == ("127.0.0.1", host.sock.getsockname()[1]),
              f"the host seen at {room['seen']}", failures)
        check(room["room_port"] == s.room_port and room["relay_port"] == s.relay_port,
              f"ports {room['room_port']} {room['relay_port']}", failures)
        a = host.ask(s.room_port, lambda n: mc.update(n, room["code"], room["token"], b"host-ice"))
        check(a and a["kind"] == mc.PEER and a["present"] == 0, f"host update: {a}", failures)
        g = guest.ask(s.room_port, lambda n: mc.join(n, room["code"].lower(), [("10.0.0.7", 5)]))
        check(g and g["kind"] == mc.ERROR and g["error"] == mc.ERR_MALFORMED,
              "a code in lower case on the wire is malformed (games send it canonical)", failures)
        g = guest.ask(s.room_port, lambda n: mc.join(n, room["code"], [("10.0.0.7", 5)]))
        check(g and g["kind"] == mc.ROOM and g["side"] == 2, f"no join: {g}", failures)
        p = guest.ask(s.room_port, lambda n: mc.update(n, room["code"], g["token"], b"guest-ice"))
        check(p and p["present"] == 1 and p["description"] == b"host-ice" and
              p["locals"] == [("192.168.1.2", 27531)] and
              p["seen"] == ("127.0.0.1", host.sock.getsockname()[1]),
              f"the guest's view of the host: {p}", failures)
        p = host.ask(s.room_port, lambda n: mc.update(n, room["code"], room["token"]))
        check(p and p["present"] == 1 and p["description"] == b"guest-ice" and
              p["seen"] == ("127.0.0.1", guest.sock.getsockname()[1]),
              f"the host's view of the guest: {p}", failures)
        third = mc.Client()
        t = third.ask(s.room_port, lambda n: mc.join(n, room["code"]))
        third.close()
        check(t and t["kind"] == mc.ERROR and t["error"] == mc.ERR_TAKEN, f"second guest: {t}",
              failures)
        return room, g
    finally:
        host.close()
        guest.close()


def case_serve(meet):
    failures = []
    s = Service(meet)
    try:
        check(s.relay_pid is not None, "no relay process started", failures)
        check(s.wait_relay(), "the relay does not answer a STUN binding request", failures)
        room, guest = meet_pair(s, failures)
        if room:
            check(room["password"] == mc.relay_password(s.secret, room["user"]),
                  "the relay password is not HMAC-SHA1 of the user", failures)
            expiry = int(room["user"].split(":")[0])
            # Short-lived (--relay-lifetime, 900 s by default), renewed while the room lives.
            check(time.time() + 800 < expiry < time.time() + 905,
                  f"relay login expiry {expiry}", failures)
            server = ("127.0.0.1", s.relay_port)
            kind, error = mc.turn_allocate(server, room["user"], room["password"])
            check(kind == 0x0103, f"the relay refuses the room's login ({kind:#x}, {error})",
                  failures)
            kind, error = mc.turn_allocate(server, guest["user"], guest["password"])
            check(kind == 0x0103, f"the relay refuses the guest's login ({kind}, {error})",
                  failures)
            forged = room["password"][:-2] + ("AA=" if room["password"][-2] != "A" else "BA=")
            kind, error = mc.turn_allocate(server, room["user"], forged[:28])
            check(kind == 0x0113 and error == 401, f"a forged login was taken ({kind}, {error})",
                  failures)
            old = f"{int(time.time()) - 10}:expired"
            kind, error = mc.turn_allocate(server, old, mc.relay_password(s.secret, old))
            check(kind == 0x0113 and error == 401, f"an expired login was taken ({kind}, {error})",
                  failures)
        relay = s.relay_pid
        s.proc.send_signal(signal.SIGTERM)
        try:
            s.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        check(s.proc.returncode == 0, f"exit code {s.proc.returncode} after SIGTERM", failures)
        time.sleep(0.2)
        check(relay is None or not alive(relay), "the relay was left running", failures)
        out = s.rest()
        check("stopping" in out and "1 rooms created, 1 joined" in out,
              "the service did not report its stop: " + out[-500:], failures)
    finally:
        s.close()
    return failures


def case_flood(meet):
    failures = []
    s = Service(meet)
    try:
        check(s.wait_relay(), "the relay does not answer", failures)
        room, _ = meet_pair(s, failures)
        flood = mc.Client()
        flood.sock.setblocking(False)
        sent = 0
        junk = os.urandom(1200)
        kinds = [
            junk[:100],                                          # junk
            b"FM\x02\x01" + junk[:40],                           # short request
            mc.create(1)[:-1] + b"\x01",                         # bad padding
            mc.join(2, "322222222"),                             # guessing codes
            mc.update(3, room["code"] if room else "222222222", bytes(16), b"x"),  # forged token
            mc.leave(4, room["code"] if room else "222222222", bytes(16)),
            mc.create(5),                                        # creating rooms
            b"FM\x07\x01" + bytes(1196),                         # another version
        ]
        deadline = time.monotonic() + 4.0
        while sent < 60000 and time.monotonic() < deadline:
            packet = kinds[sent % len(kinds)]
            try:
                flood.sock.sendto(packet, ("127.0.0.1", s.port if sent % 2 else s.room_port))
                sent += 1
            except BlockingIOError:
                time.sleep(0.001)
            if sent % 64 == 0:  # read what comes back, to keep our own buffer from filling
                try:
                    while True:
                        flood.sock.recv(2048)
                except BlockingIOError:
                    pass
        flood.close()
        print(f"flood: {sent} datagrams")
        check(sent >= 5000, f"only {sent} datagrams sent", failures)
        check(s.proc.poll() is None, "the service died in the flood", failures)
        # The flood's own address is held back now, so a real client comes from
        # another network (loopback addresses outside its /24).
        real = mc.Client(bind="127.0.3.2")
        try:
            a = real.ask(s.port, lambda n: mc.create(n))
            check(a and a["kind"] == mc.ROOM, f"no room after the flood: {a}", failures)
            held = mc.Client()
            b = held.ask(s.room_port, lambda n: mc.join(n, a["code"] if a else "222222222"))
            held.close()
            check(b and b["kind"] == mc.ERROR and b["error"] == mc.ERR_RATE,
                  f"the flooding address is not held back: {b}", failures)
        finally:
            real.close()
        check(mc.stun_binding(("127.0.0.1", s.relay_port)) is not None,
              "the relay stopped answering", failures)
        s.proc.send_signal(signal.SIGTERM)
        s.proc.wait(timeout=10)
        print(s.rest()[-300:])
    finally:
        s.close()
    return failures


def case_relay_dies(meet):
    failures = []
    s = Service(meet)
    try:
        check(s.wait_relay(), "the relay does not answer", failures)
        check(s.relay_pid is not None, "no relay process", failures)
        if s.relay_pid:
            os.kill(s.relay_pid, signal.SIGKILL)
            try:
                s.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
            check(s.proc.returncode not in (None, 0),
                  f"the service went on without its relay ({s.proc.returncode})", failures)
            out = s.rest()
            check("the relay" in out and "killed" in out, "no word of the relay: " + out[-300:],
                  failures)
    finally:
        s.close()
    return failures


def case_expiry(meet):
    failures = []
    s = Service(meet, ["--room-expiry", "2"])
    try:
        host = mc.Client()
        room = host.ask(s.port, lambda n: mc.create(n))
        check(room and room["kind"] == mc.ROOM and room["lifetime"] == 2, f"room {room}", failures)
        if room:
            time.sleep(2.5)
            guest = mc.Client()
            a = guest.ask(s.room_port, lambda n: mc.join(n, room["code"]))
            check(a and a["kind"] == mc.ERROR and a["error"] == mc.ERR_EXPIRED,
                  f"an expired room let a guest in: {a}", failures)
            guest.close()
        host.close()
        s.proc.send_signal(signal.SIGTERM)
        s.proc.wait(timeout=10)
    finally:
        s.close()
    return failures


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--meet", required=True)
    p.add_argument("case", choices=["serve", "flood", "relay_dies", "expiry"])
    a = p.parse_args()
    failures = globals()["case_" + a.case](a.meet)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
