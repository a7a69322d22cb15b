#!/usr/bin/env python3
"""The meeting service as a person running one meets it: ferrovox-meet on
loopback with its relay (coturn), real datagrams, real signals.

  run_meet.py --meet build/game/ferrovox-meet CASE

Cases:
  serve       the relay answers STUN; a host creates a room, a guest joins
              it, each learns the other; the relay takes the logins the room
              gave over UDP, TCP and TLS (a certificate made here with
              openssl) and a renewed one, and refuses a forged one; SIGTERM
              stops both processes.
  flood       a bounded flood (junk, malformed, forged and guessing requests,
              loopback only) and the service still serves a real client.
  newcomers   20 CREATEs from each of 1,020 loopback addresses (one per /24) at
              the service as it starts by default, then 40 newcomers from
              networks of their own: at least 39 get a room.
  quota       the relay's allocations counted per network, whatever the room or
              the login's expiry (--relay-allocations-per-network 3).
  relay_dies  the relay killed: the service says so and exits non-zero.
  expiry      a room left unused expires (--room-expiry 2).
  operators   every bad secret file, a relay port held by another program
              and a second relay on the same port: each its own message and
              exit status (the table in ferrovox-meet(6) and docs/network.md).
  sigkill     the service killed with SIGKILL: its relay goes too, and
              nothing of the secret is left on disk or on a command line.
  restart     the service restarted between create and join: the guest
              joins and each side learns the other.
  tcp         the meeting over TCP: a host over TCP meets a guest over UDP;
              requests cut anyhow by the stream; the same limits whichever
              way a request came; connections bounded per network and in
              all, closed when silent or unreadable; --no-tcp; a TCP port
              taken.
"""
import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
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


def make_certificate(folder):
    """A certificate and key of the test's own for the name meet.test."""
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=meet.test", "-addext",
                    "subjectAltName=DNS:meet.test"], check=True, capture_output=True)
    os.chmod(key, 0o600)
    return cert, key


class Service:
    def __init__(self, meet, extra=(), tls=False, base=None, secret=None, env=None):
        base = base or mc.free_ports(5)
        self.port = base
        self.room_port = base + 1
        self.relay_port = base + 2
        self.tls_port = base + 4 if tls else 0
        self.folder = tempfile.mkdtemp(prefix=f"ferrovox-meet-test-{os.getpid()}-")
        self.secret_file = os.path.join(self.folder, "secret")
        self.secret = secret or "test-secret-" + os.urandom(8).hex()
        with open(self.secret_file, "w") as f:
            f.write(self.secret + "\n")
        os.chmod(self.secret_file, 0o600)
        args = [meet, "--listen", f"127.0.0.1:{base}", "--relay-port", str(self.relay_port),
                "--relay-ports", "40000-40999", "--secret-file", self.secret_file] + list(extra)
        if tls:
            self.cert, key = make_certificate(self.folder)
            args += ["--relay-tls-port", str(self.tls_port), "--relay-cert", self.cert,
                     "--relay-key", key]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, env=env)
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
        for _ in range(0 if "--no-relay" in extra else 50):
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
        shutil.rmtree(self.folder, ignore_errors=True)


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
        check(room["room_port"] == s.room_port and room["relay_port"] == s.relay_port and
              room["relay_tcp_port"] == s.relay_port and room["relay_tls_port"] == s.tls_port,
              f"ports {room['room_port']} {room['relay_port']} {room['relay_tcp_port']} "
              f"{room['relay_tls_port']}", failures)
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
    s = Service(meet, ["--deny-peer", "198.51.100.0-198.51.100.127"], tls=True)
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
            # Peers the relay must never reach are refused before anything is
            # sent to them (a failed send would cost the allocation); others not.
            peers = (("10.1.2.3", 0x0118), ("240.0.0.9", 0x0118), ("198.51.100.77", 0x0118),
                     ("198.51.100.200", 0x0108), ("203.0.113.9", 0x0108))
            user = f"{int(time.time()) + 60}:peers"
            results = mc.turn_allocate(server, user, mc.relay_password(s.secret, user),
                                       peers=[p for p, _ in peers])
            check(isinstance(results, list), f"no allocation to ask permissions on: {results}",
                  failures)
            for (peer, expected), (kind, error) in zip(peers, results or []):
                check(kind == expected and (error == 403) == (expected == 0x0118),
                      f"a permission for {peer}: {kind} {error}", failures)
            # A network that lets no UDP out: the same logins over TCP and TLS.
            for transport, port in (("tcp", s.relay_port), ("tls", s.tls_port)):
                try:
                    kind, error = mc.turn_allocate(("127.0.0.1", port), guest["user"],
                                                   guest["password"], transport, s.cert,
                                                   "meet.test")
                except OSError as e:
                    kind, error = None, str(e)
                check(kind == 0x0103, f"no allocation over {transport} ({kind}, {error})",
                      failures)
            # A renewed login, later than the first, is the relay's too.
            time.sleep(1.1)
            host = mc.Client()
            fresh = host.ask(s.room_port, lambda n: mc.renew(n, room["code"], room["token"]))
            host.close()
            check(fresh and fresh["kind"] == mc.ROOM and fresh["user"] != room["user"],
                  f"no fresh login: {fresh}", failures)
            if fresh and fresh["kind"] == mc.ROOM:
                kind, error = mc.turn_allocate(server, fresh["user"], fresh["password"])
                check(kind == 0x0103, f"the relay refuses the renewed login ({kind}, {error})",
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


def case_newcomers(meet):
    import socket
    failures = []
    s = Service(meet, ["--no-relay"])
    senders = []
    try:
        # 1,020 strangers, each from a /24 of its own (127.A.B.1), 20 CREATEs each.
        for i in range(1020):
            sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            sock.bind((f"127.{1 + i // 250}.{i % 250}.1", 0))
            sock.setblocking(False)
            senders.append(sock)
        import select
        ready = select.epoll()
        by_fd = {}
        for n, sock in enumerate(senders):
            ready.register(sock.fileno(), select.EPOLLIN)
            by_fd[sock.fileno()] = n
        sent = 0
        codes = set()
        t0 = time.monotonic()
        # Round after round, each stranger sends its CREATE; at most 64 wait for
        # their answers at once (more would only overflow the service's receive
        # queue on loopback); one unanswered for 0.2 s is sent again with its
        # nonce, as a client does (a repeat gets the same room).
        queue = [(n, mc.create(r * 10000 + n)) for r in range(20) for n in range(len(senders))]
        queue.reverse()
        outstanding = {}
        while queue or outstanding:
            now = time.monotonic()
            for n, (packet, at) in list(outstanding.items()):
                if now - at > 0.2:
                    senders[n].sendto(packet, ("127.0.0.1", s.port))
                    outstanding[n] = (packet, now)
            while queue and len(outstanding) < 64 and queue[-1][0] not in outstanding:
                n, packet = queue.pop()
                senders[n].sendto(packet, ("127.0.0.1", s.port))
                sent += 1
                outstanding[n] = (packet, now)
            for fd, _ in ready.poll(0.05):
                n = by_fd[fd]
                try:
                    answer = mc.decode(senders[n].recv(2048))
                except BlockingIOError:
                    continue
                if outstanding.pop(n, None) and answer["kind"] == mc.ROOM:
                    codes.add(answer["code"])
            if time.monotonic() - t0 > 60:
                break
        took = time.monotonic() - t0
        rooms = len(codes)
        print(f"flood: {sent} CREATEs from 1,020 addresses in {took:.1f} s, {rooms} rooms made")
        check(sent == 20400, f"only {sent} CREATEs sent", failures)
        check(rooms > 8192, f"the flood made only {rooms} rooms: the table was never full",
              failures)
        got = 0
        for i in range(40):
            newcomer = mc.Client(bind=f"127.{10 + i}.250.7")
            a = newcomer.ask(s.port, lambda n: mc.create(n))
            newcomer.close()
            got += bool(a and a["kind"] == mc.ROOM)
        print(f"newcomers: {got} of 40 got a room")
        check(got >= 39, f"only {got} of 40 newcomers got a room", failures)
        s.proc.send_signal(signal.SIGTERM)
        s.proc.wait(timeout=10)
        out = s.rest()
        check(" made way for newcomers" in out and " 0 made way" not in out,
              "no room made way: " + out[-300:], failures)
    finally:
        for sock in senders:
            sock.close()
        s.close()
    return failures


def case_quota(meet):
    failures = []
    s = Service(meet, ["--relay-allocations-per-network", "3"])
    try:
        check(s.wait_relay(), "the relay does not answer", failures)
        server = ("127.0.0.1", s.relay_port)

        def login(bind):
            client = mc.Client(bind=bind)
            room = client.ask(s.port, lambda n: mc.create(n))
            client.close()
            check(room and room["kind"] == mc.ROOM, f"no room from {bind}: {room}", failures)
            return room or {"user": "0:none", "password": "x"}
        first = login("127.0.0.1")
        results = [mc.turn_allocate(server, first["user"], first["password"]) for _ in range(4)]
        check([k for k, _ in results] == [0x0103] * 3 + [0x0113] and results[3][1] == 486,
              f"one network's allocations: {results}", failures)
        time.sleep(1.1)  # a later expiry: another user name, the same network
        second = login("127.0.0.1")
        check(second["user"] != first["user"] and
              second["user"].split(":")[1] == first["user"].split(":")[1],
              f"logins of one network: {first['user']} {second['user']}", failures)
        kind, error = mc.turn_allocate(server, second["user"], second["password"])
        check(kind == 0x0113 and error == 486,
              f"another room of the full network allocated ({kind:#x}, {error})", failures)
        other = login("127.0.9.1")
        kind, error = mc.turn_allocate(server, other["user"], other["password"])
        check(kind == 0x0103, f"another network is refused ({kind:#x}, {error})", failures)
        s.proc.send_signal(signal.SIGTERM)
        s.proc.wait(timeout=10)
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


def run_briefly(args, wait_for=None, limit=10.0, user=None):
    """Runs ferrovox-meet: (exit status, everything it printed). With
    wait_for, a service that starts is stopped by SIGTERM once that line
    is printed (its status is then that of the stop)."""
    if user:
        args = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] + args
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(proc.stdout), daemon=True)
    reader.start()
    deadline = time.monotonic() + limit
    while proc.poll() is None and time.monotonic() < deadline:
        if wait_for and any(wait_for in l for l in lines):
            proc.send_signal(signal.SIGTERM)
            break
        time.sleep(0.05)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        lines.append("(killed: it did not end)")
    reader.join(timeout=5)
    return proc.returncode, "".join(lines)


def case_operators(meet):
    failures = []
    # The manual page names every option the program takes, and every exit status below.
    import re
    page = os.path.join(os.path.dirname(os.path.dirname(HERE)), "data", "ferrovox-meet.6")
    with open(page) as f:
        manual = f.read().replace("\\-", "-")
    usage = subprocess.run([meet, "--help"], capture_output=True, text=True).stdout
    for option in sorted(set(re.findall(r"--[a-z][a-z-]+", usage))):
        check(option in manual, f"ferrovox-meet(6) does not name {option}", failures)
    for status in (2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16, 17):
        check(f".B {status}\n" in manual, f"ferrovox-meet(6) does not list exit status {status}",
              failures)
    folder = tempfile.mkdtemp(prefix=f"ferrovox-meet-ops-{os.getpid()}-")
    os.chmod(folder, 0o755)
    base = mc.free_ports(5)
    listen = ["--listen", f"127.0.0.1:{base}", "--relay-port", str(base + 2),
              "--relay-ports", "40000-40099"]
    good = "k" * 20

    def write(name, data, mode=0o600):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)
        return path

    fifo = os.path.join(folder, "fifo")
    os.mkfifo(fifo, 0o600)
    os.mkdir(os.path.join(folder, "dir"), 0o700)
    # An unreadable file: root reads everything, so that case runs as nobody.
    unreadable_user = "65534" if os.geteuid() == 0 else None
    # That user may not reach the build's folder (a clone under /root): a copy it can run.
    meet_for_all = os.path.join(folder, "ferrovox-meet")
    shutil.copy(meet, meet_for_all)
    os.chmod(meet_for_all, 0o755)
    started = "ferrovox-meet: instance 0"
    # (case, secret file, exit status, what it must say, started and stopped)
    cases = [
        ("missing", os.path.join(folder, "none"), 10, "does not exist", False),
        ("unreadable", write("unreadable", good.encode(), 0o000), 11,
         "cannot be read by this user", False),
        ("folder", os.path.join(folder, "dir"), 12, "is a folder, not a regular file", False),
        ("fifo", fifo, 13, "is a pipe, a socket or a device, not a regular file", False),
        ("zero byte", write("nul", b"abcdefghijklmnop\0qrstuvwx\n"), 14, "holds a zero byte",
         False),
        ("256 characters", write("long", b"x" * 256 + b"\n"), 15,
         "is longer than 255 characters", False),
        ("15 characters", write("short", b"x" * 15 + b"\n"), 16,
         "must be one line of 16 to 255 printable characters without spaces", False),
        ("two lines", write("lines", b"x" * 20 + b"\n" + b"y" * 20 + b"\n"), 16,
         "must be one line", False),
        ("a space", write("space", b"x" * 10 + b" " + b"y" * 10), 16, "without spaces", False),
        ("empty", write("empty", b""), 16, "must be one line", False),
        ("255 characters, CRLF", write("max", b"z" * 255 + b"\r\n"), 0, started, True),
        ("readable by all", write("world", good.encode() + b"\n", 0o644), 0,
         "warning: the secret file " + os.path.join(folder, "world") +
         " can be read by every user of this computer", True),
    ]
    for name, path, status, text, starts in cases:
        user = unreadable_user if name == "unreadable" else None
        t0 = time.monotonic()
        code, out = run_briefly([meet_for_all if user else meet] + listen +
                                ["--secret-file", path, "--no-relay"],
                                wait_for=started if starts else None, user=user)
        took = time.monotonic() - t0
        check(code == status and text in out and (starts == (started in out)),
              f"secret file {name}: exit {code} (expected {status}), said: {out.strip()!r}",
              failures)
        check(took < 5, f"secret file {name}: took {took:.1f} s", failures)
    with open(os.path.join(folder, "world")) as f:
        check(f.read() == good + "\n", "the secret file was changed", failures)

    # The relay's ports: one held by another program, one served by a relay.
    secret = write("secret", (good + "\n").encode())
    import socket
    blocker = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    blocker.bind(("127.0.0.1", base + 2))
    code, out = run_briefly([meet] + listen + ["--secret-file", secret])
    blocker.close()
    check(code == 3 and f"the relay's UDP port {base + 2} is already in use by another program"
          in out, f"a relay port in use: exit {code}, said {out.strip()!r}", failures)
    tls_blocker = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    tls_blocker.bind(("127.0.0.1", base + 4))
    tls_blocker.listen()
    # A relay port that only a closed connection still holds (TIME_WAIT on its
    # side, as the relay's own connections leave it) is free for the relay.
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", base + 2))
    listener.listen()
    client = socket.create_connection(("127.0.0.1", base + 2))
    accepted, _ = listener.accept()
    accepted.close()  # this side closes first: it is the one left in TIME_WAIT
    client.recv(1)
    client.close()
    listener.close()
    code, out = run_briefly([meet] + listen + ["--secret-file", secret], wait_for=started)
    check(code == 0 and started in out,
          f"a relay port in TIME_WAIT: exit {code}, said {out.strip()!r}", failures)
    cert, key = make_certificate(folder)
    code, out = run_briefly([meet] + listen + ["--secret-file", secret, "--relay-tls-port",
                                               str(base + 4), "--relay-cert", cert,
                                               "--relay-key", key])
    tls_blocker.close()
    check(code == 3 and f"the relay's TLS port {base + 4} is already in use" in out,
          f"a TLS port in use: exit {code}, said {out.strip()!r}", failures)
    code, out = run_briefly([meet] + listen + ["--secret-file", secret, "--relay-cert", cert])
    check(code == 2 and "--relay-cert and --relay-key go together" in out,
          f"a certificate without its key: exit {code}, said {out.strip()!r}", failures)
    code, out = run_briefly([meet] + listen + ["--secret-file", secret, "--relay-tls-port", "443"])
    check(code == 2 and "--relay-tls-port needs --relay-cert and --relay-key" in out,
          f"a TLS port without a certificate: exit {code}, said {out.strip()!r}", failures)
    for name, args, text in (
            ("a missing key", ["--relay-cert", cert, "--relay-key", os.path.join(folder, "none")],
             "the relay's key " + os.path.join(folder, "none") + " does not exist"),
            ("cert and key swapped", ["--relay-cert", key, "--relay-key", cert],
             "the relay's certificate " + key + " holds no PEM CERTIFICATE"),
            ("a key that is not one", ["--relay-cert", cert, "--relay-key", secret],
             "the relay's key " + secret + " holds no PEM PRIVATE KEY")):
        code, out = run_briefly([meet] + listen + ["--secret-file", secret] + args)
        check(code == 17 and text in out, f"{name}: exit {code}, said {out.strip()!r}",
              failures)

    first = Service(meet, base=base, secret=good)
    try:
        check(first.wait_relay(), "the first relay does not answer", failures)
        other = mc.free_ports(2)
        code, out = run_briefly([meet, "--listen", f"127.0.0.1:{other}", "--instance", "1",
                                 "--relay-port", str(base + 2), "--secret-file", secret])
        check(code == 4 and f"a STUN/TURN relay already serves port {base + 2}" in out and
              "--no-relay" in out, f"a second relay: exit {code}, said {out.strip()!r}",
              failures)
        check(len(children(first.proc.pid)) == 1 and first.proc.poll() is None,
              "the first service and its relay did not stay alone", failures)
        # The way the message shows: the second instance without a relay of its own.
        code, out = run_briefly([meet, "--listen", f"127.0.0.1:{other}", "--instance", "1",
                                 "--relay-port", str(base + 2), "--secret-file", secret,
                                 "--no-relay"], wait_for="ferrovox-meet: instance 1")
        check(code == 0 and "relay elsewhere" in out, f"--no-relay beside it: {out!r}",
              failures)
    finally:
        first.close()
    shutil.rmtree(folder, ignore_errors=True)
    return failures


def case_sigkill(meet):
    failures = []
    tmp = tempfile.mkdtemp(prefix=f"ferrovox-meet-tmp-{os.getpid()}-")
    env = dict(os.environ, TMPDIR=tmp)
    env.pop("RUNTIME_DIRECTORY", None)
    s = Service(meet, env=env, tls=True)
    try:
        check(s.wait_relay(), "the relay does not answer", failures)
        relay = s.relay_pid
        with open(f"/proc/{relay}/cmdline", "rb") as f:
            check(s.secret.encode() not in f.read(), "the secret is on the relay's command line",
                  failures)
        check(os.listdir(tmp) == [], f"the service wrote into TMPDIR: {os.listdir(tmp)}",
              failures)
        s.proc.kill()
        s.proc.wait()
        for _ in range(50):
            if not alive(relay):
                break
            time.sleep(0.1)
        check(not alive(relay), "the relay outlived the killed service", failures)
        check(os.listdir(tmp) == [], f"left in TMPDIR: {os.listdir(tmp)}", failures)
    finally:
        s.close()
        shutil.rmtree(tmp, ignore_errors=True)
    return failures


def case_restart(meet):
    failures = []
    s = Service(meet)
    t = None
    try:
        check(s.wait_relay(), "the relay does not answer", failures)
        host = mc.Client()
        room = host.ask(s.port, lambda n: mc.create(n, [("192.168.1.2", 27531)]))
        check(room and room["kind"] == mc.ROOM, f"no room: {room}", failures)
        if not room:
            return failures
        a = host.ask(s.room_port, lambda n: mc.update(n, room["code"], room["token"], b"host-ice"))
        check(a and a["kind"] == mc.PEER, f"host update: {a}", failures)
        s.proc.send_signal(signal.SIGTERM)  # as systemd restarts it
        s.proc.wait(timeout=10)
        t = Service(meet, base=s.port, secret=s.secret)
        # The host goes on publishing; the guest joins the code it was given.
        stop = threading.Event()

        def keep_updating():
            while not stop.is_set():
                host.ask(t.room_port, lambda n: mc.update(n, room["code"], room["token"],
                                                          b"host-ice"), timeout=0.5)
                time.sleep(0.25)
        updater = threading.Thread(target=keep_updating, daemon=True)
        guest = mc.Client()
        try:
            g = guest.ask(t.room_port, lambda n: mc.join(n, room["code"]), timeout=0.2)
            updater.start()
            if not g:  # held back while the host has not spoken yet: asked again
                g = guest.ask(t.room_port, lambda n: mc.join(n, room["code"]), timeout=8)
            check(g and g["kind"] == mc.ROOM and g["side"] == 2,
                  f"the guest cannot join after the restart: {g}", failures)
            if g and g["kind"] == mc.ROOM:
                p = guest.ask(t.room_port, lambda n: mc.update(n, room["code"], g["token"],
                                                               b"guest-ice"))
                check(p and p["present"] == 1 and p["description"] == b"host-ice",
                      f"the guest's view of the host: {p}", failures)
                kind, error = mc.turn_allocate(("127.0.0.1", t.relay_port), room["user"],
                                               room["password"])
                check(kind == 0x0103, f"the restarted relay refuses the room's login ({error})",
                      failures)
        finally:
            stop.set()
            if updater.is_alive():
                updater.join(timeout=3)
            guest.close()
            host.close()
        t.proc.send_signal(signal.SIGTERM)
        t.proc.wait(timeout=10)
        out = t.rest()
        check("1 rooms taken back" in out, "no word of the room taken back: " + out[-300:],
              failures)
    finally:
        s.close()
        if t:
            t.close()
    return failures


def case_tcp(meet):
    """The meeting over TCP, for networks that let no UDP out: the same
    messages framed, the same rooms and limits; connections bounded per
    network and in all, closed when idle or unreadable."""
    failures = []
    s = Service(meet, ["--no-relay", "--tcp-connections", "6", "--tcp-connections-per-network",
                       "3", "--tcp-idle", "2"])
    streams = []

    def stream(bind="127.0.0.1"):
        c = mc.StreamClient(s.port, bind=bind)
        streams.append(c)
        return c
    try:
        # A host over TCP and a guest over UDP meet in one room.
        host = stream()
        room = host.ask(lambda n: mc.create(n, [("192.168.1.2", 27531)]))
        check(room and room["kind"] == mc.ROOM, f"no room over TCP: {room}", failures)
        if room and room["kind"] == mc.ROOM:
            check(room["seen"] == ("127.0.0.1", host.sock.getsockname()[1]),
                  f"the host over TCP seen at {room['seen']}", failures)
            a = host.ask(lambda n: mc.update(n, room["code"], room["token"], b"host-ice"))
            check(a and a["kind"] == mc.PEER and a["present"] == 0, f"host update: {a}", failures)
            guest = mc.Client()
            g = guest.ask(s.room_port, lambda n: mc.join(n, room["code"]))
            p = g and guest.ask(s.room_port, lambda n: mc.update(n, room["code"], g["token"],
                                                                 b"guest-ice"))
            guest.close()
            check(p and p["present"] == 1 and p["description"] == b"host-ice",
                  f"the guest over UDP does not see the host over TCP: {p}", failures)
            a = host.ask(lambda n: mc.update(n, room["code"], room["token"], b"host-ice"))
            check(a and a["present"] == 1 and a["description"] == b"guest-ice",
                  f"the host over TCP does not see the guest: {a}", failures)
            # A second guest over TCP is refused like one over UDP.
            third = stream("127.0.5.1")
            t = third.ask(lambda n: mc.join(n, room["code"]))
            check(t and t["kind"] == mc.ERROR and t["error"] == mc.ERR_TAKEN,
                  f"a second guest over TCP: {t}", failures)
            third.close()
            streams.remove(third)
        # However the stream is cut: a request a byte at a time, two in one write.
        slow = stream()
        slow.nonce += 1
        for b in mc.frame(mc.create(slow.nonce)):
            slow.send(bytes([b]))
        a = slow.read_frame()
        check(a is not None and mc.decode(a)["kind"] == mc.ROOM and
              mc.decode(a)["nonce"] == slow.nonce,
              f"a request written a byte at a time: {a and mc.decode(a)}", failures)
        slow.send(mc.frame(mc.create(slow.nonce + 1)) + mc.frame(mc.create(slow.nonce + 2)))
        answers = [slow.read_frame(), slow.read_frame()]
        check(all(answers) and [mc.decode(x)["nonce"] for x in answers] ==
              [slow.nonce + 1, slow.nonce + 2], "two requests in one write", failures)
        slow.nonce += 2
        # The same limits as over UDP: 20 rooms a minute from one address,
        # whichever way they were asked for (4 made above over TCP).
        udp = mc.Client()
        kinds = [udp.ask(s.port, lambda n: mc.create(n))["kind"] for _ in range(8)]
        kinds += [slow.ask(lambda n: mc.create(n))["kind"] for _ in range(8)]
        over = [slow.ask(lambda n: mc.create(n)), udp.ask(s.port, lambda n: mc.create(n))]
        udp.close()
        check(kinds == [mc.ROOM] * 16 and all(a and a.get("error") == mc.ERR_RATE for a in over),
              f"20 rooms a minute from one address, UDP and TCP together: {kinds} {over}",
              failures)
        for c in streams:
            c.close()
        streams.clear()
        # A size no message has closes the connection; so does silence.
        for what, data in (("size 0", b"\x00\x00"), ("size 1201", b"\x04\xb1" + bytes(1201))):
            c = stream("127.0.6.1")
            c.send(data)
            check(c.closed_by_service(1.0), f"{what}: the connection stayed open", failures)
            c.close()
            streams.remove(c)
        quiet = stream("127.0.6.1")
        quiet.send(b"\x04")  # half a size, and nothing more
        t0 = time.monotonic()
        closed = quiet.closed_by_service(4.0)
        took = time.monotonic() - t0
        check(closed and 1.5 < took < 3.5,
              f"a silent connection closed: {closed} after {took:.1f} s (--tcp-idle 2)", failures)
        quiet.close()
        streams.remove(quiet)
        # Three at once from one network; the table holds six in all.
        held = [stream("127.0.7.1"), stream("127.0.7.2"), stream("127.0.7.3")]
        extra = stream("127.0.7.4")
        check(extra.closed_by_service(1.0), "a fourth connection from one /24 was let in",
              failures)
        check(all(c.ask(lambda n: mc.create(n)) for c in held),
              "the network's three connections were not served", failures)
        others = [stream(f"127.0.{8 + i}.1") for i in range(3)]
        seventh = stream("127.0.20.1")
        check(seventh.closed_by_service(1.0), "a seventh connection was let in", failures)
        check(all(c.ask(lambda n: mc.create(n)) for c in others),
              "the other networks' connections were not served", failures)
        s.proc.send_signal(signal.SIGTERM)
        s.proc.wait(timeout=10)
        out = s.rest()
        line = [l for l in out.splitlines() if "over TCP:" in l]
        print(line)
        check(line and "1 refused (all taken), 1 refused (their network's share)" in line[0] and
              " 1 closed idle, 2 closed unreadable" in line[0],
              "the service's report of its TCP connections: " + out[-400:], failures)
    finally:
        for c in streams:
            c.close()
        s.close()
    # Without TCP, nothing listens there; a TCP port another program holds
    # stops the start with a message.
    port = mc.free_ports(3)
    rc, out = run_briefly([meet, "--listen", f"127.0.0.1:{port}", "--no-relay", "--no-tcp"],
                          wait_for="no meeting over TCP")
    check(rc == 0 and "no meeting over TCP" in out, f"--no-tcp: {rc} {out}", failures)
    taken = socket.socket()
    taken.bind(("127.0.0.1", port))
    taken.listen()
    rc, out = run_briefly([meet, "--listen", f"127.0.0.1:{port}", "--no-relay"])
    taken.close()
    check(rc == 1 and f"cannot listen for TCP at 127.0.0.1 port {port}: Address already in use"
          in out, f"a TCP port held by another program: {rc} {out}", failures)
    return failures


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--meet", required=True)
    p.add_argument("case", choices=["serve", "flood", "newcomers", "quota", "relay_dies",
                                    "expiry", "operators", "sigkill", "restart", "tcp"])
    a = p.parse_args()
    failures = globals()["case_" + a.case](a.meet)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
