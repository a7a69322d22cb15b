#!/usr/bin/env python3
"""The meeting service restarted between a room's creation and its join, with
the host and the guest each at a home behind a router of the kernel's own NAT,
in network namespaces this script makes and removes itself (the world of
tests/net/run_routers.py: the service at 203.0.113.5, router A 198.51.100.2,
router B 192.0.2.2; root only, nothing leaves the machine).

  run_meet_routers.py --meet MEET restart

The host creates a room and keeps publishing its description every 250 ms,
as a game does. The service is killed (SIGKILL, as a crash) and started again
by the same command, as systemd does. The guest then joins the code it was
given: it gets in, and each side learns the other, as seen through its router.
Exit 0 when it does, 1 otherwise, 77 when it cannot run here.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "net"))
import meet_client as mc  # noqa: E402
import run_routers as routers  # noqa: E402
from run_meet import alive, children  # noqa: E402

SERVICE = routers.SERVICE
PORT = routers.MEET_PORT


def role_host(seconds):
    """In the host's namespace: creates a room, prints it, publishes until the
    guest is seen (printed) or the time is up."""
    host = mc.Client(host=SERVICE, bind="0.0.0.0")
    room = host.ask(PORT, lambda n: mc.create(n, [("10.23.1.2", 27531)]), timeout=5)
    if not room or room["kind"] != mc.ROOM:
        print(json.dumps({"error": f"no room: {room}"}), flush=True)
        return 1
    print(json.dumps({"code": room["code"]}), flush=True)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        a = host.ask(room["room_port"], lambda n: mc.update(n, room["code"], room["token"],
                                                           b"host-ice"), timeout=0.5)
        if a and a["kind"] == mc.PEER and a["present"]:
            print(json.dumps({"peer": a["description"].decode(), "seen": a["seen"]}), flush=True)
            return 0
        time.sleep(0.25)
    print(json.dumps({"error": "the guest never showed"}), flush=True)
    return 1


def role_guest(code, seconds):
    """In the guest's namespace: joins the code (asking again while the
    service holds its answer back), publishes, prints the host it learns."""
    guest = mc.Client(host=SERVICE, bind="0.0.0.0")
    room_port = PORT + 1  # instance 0's rooms
    g = guest.ask(room_port, lambda n: mc.join(n, code), timeout=seconds)
    if not g or g["kind"] != mc.ROOM:
        print(json.dumps({"error": f"join: {g}"}), flush=True)
        return 1
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        p = guest.ask(room_port, lambda n: mc.update(n, code, g["token"], b"guest-ice"),
                      timeout=0.5)
        if p and p["kind"] == mc.PEER and p["present"] and p["description"]:
            print(json.dumps({"peer": p["description"].decode(), "seen": p["seen"]}), flush=True)
            return 0
        time.sleep(0.25)
    print(json.dumps({"error": "the host's description never came"}), flush=True)
    return 1


def read_json_line(proc, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        line = proc.stdout.readline()
        if line:
            return json.loads(line)
        if proc.poll() is not None:
            return {"error": f"ended with {proc.returncode}"}
    return {"error": "nothing said in time"}


def case_restart(meet):
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAILED:", what)

    world = routers.World()
    folder = tempfile.mkdtemp(prefix=f"ferrovox-meet-routers-{os.getpid()}-")
    procs = []
    try:
        world.build("mapping", "mapping")
        secret = os.path.join(folder, "secret")
        with open(secret, "w") as f:
            f.write("restart-" + os.urandom(12).hex() + "\n")
        os.chmod(secret, 0o600)
        command = ["ip", "netns", "exec", world.internet, os.path.abspath(meet), "--listen",
                   f"{SERVICE}:{PORT}", "--relay-port", str(routers.RELAY_PORT),
                   "--relay-ports", f"{routers.RELAY_MIN}-{routers.RELAY_MAX}",
                   "--secret-file", secret]

        me = [sys.executable, os.path.abspath(__file__)]

        def start_service(n):
            log = open(os.path.join(folder, f"meet{n}.out"), "w")
            p = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
            procs.append(p)
            for _ in range(50):  # its relay answering
                probe = subprocess.run(["ip", "netns", "exec", world.internet] + me +
                                       ["--role", "probe"])
                if probe.returncode == 0 or p.poll() is not None:
                    break
            return p

        service = start_service(1)
        host = subprocess.Popen(["ip", "netns", "exec", world.a] + me + ["--role", "host"],
                                stdout=subprocess.PIPE, text=True)
        procs.append(host)
        room = read_json_line(host, 10)
        check("code" in room, f"the host got no room: {room}")
        if "code" not in room:
            return failures
        # The service crashes; its relay goes with it; the service is started again.
        relay = children(service.pid)
        service.send_signal(signal.SIGKILL)
        service.wait()
        t0 = time.monotonic()
        while any(alive(p) for p in relay) and time.monotonic() - t0 < 5:
            time.sleep(0.05)
        check(not any(alive(p) for p in relay), "the relay outlived the killed service")
        # Its last threads may hold the ports a moment longer than its main one
        # lives (a restart by systemd comes seconds later): wait until they are free.
        for _ in range(100):
            if subprocess.run(["ip", "netns", "exec", world.internet] + me +
                              ["--role", "portfree"]).returncode == 0:
                break
            time.sleep(0.05)
        again = start_service(2)
        check(again.poll() is None, "the service did not start again")
        guest = subprocess.Popen(["ip", "netns", "exec", world.b] + me +
                                 ["--role", "guest", "--code", room["code"]],
                                 stdout=subprocess.PIPE, text=True)
        procs.append(guest)
        seen_by_guest = read_json_line(guest, 15)
        seen_by_host = read_json_line(host, 15)
        print("guest saw", seen_by_guest, "host saw", seen_by_host)
        check(seen_by_guest.get("peer") == "host-ice" and
              seen_by_guest.get("seen", [None])[0] == "198.51.100.2",
              f"the guest after the restart: {seen_by_guest}")
        check(seen_by_host.get("peer") == "guest-ice" and
              seen_by_host.get("seen", [None])[0] == "192.0.2.2",
              f"the host after the restart: {seen_by_host}")
        for p in (host, guest):
            p.wait(timeout=10)
        again.send_signal(signal.SIGTERM)
        again.wait(timeout=10)
        with open(os.path.join(folder, "meet2.out")) as f:
            out = f.read()
        print(out.strip().splitlines()[-1])
        check("1 rooms taken back from an earlier run, " in out and " 1 joined" in out,
              "the restarted service's report: " + out[-400:])
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        world.close()
        subprocess.run(["rm", "-rf", folder])
    return failures


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--meet")
    p.add_argument("--role", choices=["host", "guest", "probe", "portfree"])
    p.add_argument("--code")
    p.add_argument("case", nargs="?", choices=["restart"])
    a = p.parse_args()
    if a.role == "host":
        return role_host(30)
    if a.role == "guest":
        return role_guest(a.code, 12)
    if a.role == "probe":
        return 0 if mc.stun_binding((SERVICE, routers.RELAY_PORT)) else 1
    if a.role == "portfree":
        import socket
        try:
            for kind in (socket.SOCK_DGRAM, socket.SOCK_STREAM):
                with socket.socket(socket.AF_INET, kind) as sock:
                    sock.bind((SERVICE, routers.RELAY_PORT))
            return 0
        except OSError:
            return 1
    reason = routers.can_run()
    if reason:
        print("skipped:", reason)
        return 77
    failures = case_restart(a.meet)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
