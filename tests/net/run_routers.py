#!/usr/bin/env python3
"""Two ferrovox-sim runners meeting through a meeting service, each in a home
behind a router made of the kernel's own NAT, all in network namespaces this
script makes and removes itself (root only; nothing leaves the machine).

The world it builds:
  internet   a namespace routing between the homes' public addresses and
             holding the meeting service (and its coturn) at 203.0.113.5;
  router A   public 198.51.100.2 (link 198.51.100.0/28), home 10.23.1.0/24;
  router B   public 192.0.2.2 (link 192.0.2.0/28), home 10.23.2.0/24;
  players    each in its own namespace behind its router (10.23.x.2, .3).
(public_lans numbers the homes 203.0.113.64/26 and 198.51.100.64/26 instead.)
A router masquerades its home behind its public address and drops whatever
comes in from outside that belongs to no connection it knows, as home routers
do. "mapping" keeps one public port per socket (so a path can be punched
through); "random" (masquerade fully-random) takes a new one per destination
(so only the relay gets through).

  run_routers.py --sim SIM --game-dir DIR --meet MEET SCENARIO

Scenarios: direct, relayed, mixed, same_router, unknown_code, expired_code,
second_guest, meet_stopped, relay_stopped, stranger, no_service, measure,
path_gone (home A's line down for 6 s mid-match: both wait, then go on),
meet_restarted (the service killed and started again between the host's
room and the guest's join), renewed (relay logins of 10 s: a relayed match
renews them and plays on past their expiry), relay_restarted (the service and
its relay killed mid-match on a relayed path and started again, twice when
it is the first scenario: both find a new path each time and the match goes
on),
relay_udp_blocked (home A drops UDP to the relay's port), no_udp (home A lets
out no UDP at all and TCP only to the web's ports 80 and 443; the service
takes the meeting at port 80 there, its relay TLS at 443), lossy (home A loses one
datagram in ten each way; --starts N starts in a row; lossy_relayed the same
behind routers that map per destination; joined with others, one match on that
home, e.g. lossy_relayed+relay_restarted), public_lans (both
homes numbered from public space, behind routers that map per destination),
nothing_through (home A reaches nothing of the service but the meeting, B maps
per destination: no path, and the message says what was tried);
several joined with "+" (e.g. direct+second_guest+stranger) share one world
and one match: the first names the routers and the path expected, the others
happen during that match, every check of each still made.
Exit code 0 when the scenario shows what it should, 1 otherwise, 77 when it
cannot run here (not root, no namespaces, no nftables or coturn): the reason
is printed.
"""
import argparse
import ipaddress
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77
SERVICE = "203.0.113.5"
MEET_PORT = 27532
WEB_MEET_PORT = 80
RELAY_PORT = 3478
RELAY_MIN, RELAY_MAX = 49152, 49200


# Each home's network: private ranges, as most homes have; or numbered from
# public space (documentation ranges the internet namespace has no route to),
# as some campus and company networks are.
PRIVATE_LANS = (("10.23.1.0", 24), ("10.23.2.0", 24))
PUBLIC_LANS = (("203.0.113.64", 26), ("198.51.100.64", 26))


def nth(network, n):
    """The address n after a network's first one."""
    return str(ipaddress.IPv4Address(network) + n)


def sh(*args, check=True, ns=None):
    cmd = (["ip", "netns", "exec", ns] if ns else []) + list(args)
    r = subprocess.run(cmd, capture_output=True, text=True)
    if check and r.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: {r.stderr.strip()}")
    return r


# Each world notes here which process made it, so that a world whose test was
# killed before it could close (a time limit's SIGKILL) is removed by the next.
WORLDS = "/run/ferrovox-test-worlds"


def remove_namespace(name):
    """Stops what still runs in namespace name, then removes it (with the
    ends of its links)."""
    pids = subprocess.run(["ip", "netns", "pids", name], capture_output=True,
                          text=True).stdout.split()
    for pid in pids:
        try:
            os.kill(int(pid), signal.SIGKILL)
        except (ProcessLookupError, ValueError):
            pass
    subprocess.run(["ip", "netns", "del", name], capture_output=True)


def sweep_worlds():
    """Removes the namespaces of worlds whose process is gone."""
    try:
        tags = os.listdir(WORLDS)
    except FileNotFoundError:
        return
    names = subprocess.run(["ip", "netns", "list"], capture_output=True,
                           text=True).stdout.split()
    for tag in tags:
        try:
            with open(os.path.join(WORLDS, tag)) as f:
                os.kill(int(f.read()), 0)
            continue  # its process still runs
        except ProcessLookupError:
            pass
        except (OSError, ValueError):
            continue
        for name in names:
            if re.fullmatch(re.escape(tag) + r"[a-z][a-z0-9]*", name):
                remove_namespace(name)
        try:
            os.remove(os.path.join(WORLDS, tag))
        except FileNotFoundError:
            pass


class World:
    """The namespaces, links and routers; removed by close()."""

    def __init__(self):
        self.tag = "f23%d" % (os.getpid() % 100000)
        self.names = []
        self.links = 0
        sweep_worlds()
        os.makedirs(WORLDS, exist_ok=True)
        with open(os.path.join(WORLDS, self.tag), "w") as f:
            f.write(str(os.getpid()))

    def ns(self, name):
        full = f"{self.tag}{name}"
        sh("ip", "netns", "add", full)
        self.names.append(full)
        sh("ip", "link", "set", "lo", "up", ns=full)
        return full

    def link(self, a, a_name, a_addr, b, b_name, b_addr):
        """A cable between namespaces a and b, each end named and addressed."""
        self.links += 1
        x, y = f"{self.tag}x{self.links}", f"{self.tag}y{self.links}"
        sh("ip", "link", "add", x, "type", "veth", "peer", "name", y)
        for end, where, name, addr in ((x, a, a_name, a_addr), (y, b, b_name, b_addr)):
            sh("ip", "link", "set", end, "netns", where)
            sh("ip", "link", "set", end, "name", name, ns=where)
            if addr:
                sh("ip", "addr", "add", addr, "dev", name, ns=where)
            sh("ip", "link", "set", name, "up", ns=where)

    def router(self, name, public, link_net_gw, kind, home_rules=""):
        """A home router: its public side toward the internet namespace, a
        bridge for its home. home_rules: more nftables rules of its forward
        chain (what this home's network lets through). Returns the router's
        namespace."""
        r = self.ns(name)
        self.link(self.internet, f"to{name}", f"{link_net_gw}/28", r, "wan", f"{public}/28")
        sh("ip", "route", "add", "default", "via", link_net_gw, ns=r)
        sh("sysctl", "-qw", "net.ipv4.ip_forward=1", ns=r)
        sh("ip", "link", "add", "lan", "type", "bridge", ns=r)
        sh("ip", "link", "set", "lan", "up", ns=r)
        random = " fully-random" if kind == "random" else ""
        rules = f"""
table ip nat {{
  chain post {{ type nat hook postrouting priority 100; oifname "wan" masquerade{random}; }}
}}
table ip filter {{
  chain input {{ type filter hook input priority 0; iifname "wan" ct state new drop; }}
  chain forward {{ type filter hook forward priority 0; iifname "wan" ct state new drop; {home_rules} }}
}}
"""
        with tempfile.NamedTemporaryFile("w", suffix=".nft", delete=False) as f:
            f.write(rules)
        try:
            sh("nft", "-f", f.name, ns=r)
        finally:
            os.unlink(f.name)
        return r

    def player(self, name, router, address, gateway, bits=24):
        p = self.ns(name)
        self.links += 1
        x, y = f"{self.tag}x{self.links}", f"{self.tag}y{self.links}"
        sh("ip", "link", "add", x, "type", "veth", "peer", "name", y)
        sh("ip", "link", "set", x, "netns", router)
        sh("ip", "link", "set", x, "master", "lan", ns=router)
        sh("ip", "link", "set", x, "up", ns=router)
        sh("ip", "link", "set", y, "netns", p)
        sh("ip", "link", "set", y, "name", "eth0", ns=p)
        sh("ip", "addr", "add", f"{address}/{bits}", "dev", "eth0", ns=p)
        sh("ip", "link", "set", "eth0", "up", ns=p)
        sh("ip", "route", "add", "default", "via", gateway, ns=p)
        return p

    def build(self, kind_a, kind_b, same_router=False, rules_a="", lans=PRIVATE_LANS):
        """lans: each home's network as (its first address, its prefix
        length); the router takes the next address, the players those after."""
        self.lans = lans
        self.internet = self.ns("net")
        sh("sysctl", "-qw", "net.ipv4.ip_forward=1", ns=self.internet)
        sh("ip", "addr", "add", f"{SERVICE}/32", "dev", "lo", ns=self.internet)
        # What the relay carries for the players (its relayed ports), counted.
        counters = f"""
table ip relaycount {{
  counter relayed {{ }}
  chain in {{ type filter hook input priority 0; udp dport {RELAY_MIN}-{RELAY_MAX} counter name relayed; }}
  chain out {{ type filter hook output priority 0; udp sport {RELAY_MIN}-{RELAY_MAX} counter name relayed; }}
}}
"""
        with tempfile.NamedTemporaryFile("w", suffix=".nft", delete=False) as f:
            f.write(counters)
        try:
            sh("nft", "-f", f.name, ns=self.internet)
        finally:
            os.unlink(f.name)
        (la, bits_a), (lb, bits_b) = lans
        ra = self.router("ra", "198.51.100.2", "198.51.100.1", kind_a, rules_a)
        sh("ip", "addr", "add", f"{nth(la, 1)}/{bits_a}", "dev", "lan", ns=ra)
        self.a = self.player("pa", ra, nth(la, 2), nth(la, 1), bits_a)
        if same_router:
            self.b = self.player("pb", ra, nth(la, 3), nth(la, 1), bits_a)
        else:
            rb = self.router("rb", "192.0.2.2", "192.0.2.1", kind_b)
            sh("ip", "addr", "add", f"{nth(lb, 1)}/{bits_b}", "dev", "lan", ns=rb)
            self.b = self.player("pb", rb, nth(lb, 2), nth(lb, 1), bits_b)
        self.c = None

    def third_player(self, router_ns):
        if not self.c:
            la, bits = self.lans[0]
            self.c = self.player("pc", router_ns, nth(la, 4), nth(la, 1), bits)
        return self.c

    def relayed_packets(self):
        r = sh("nft", "list", "counter", "ip", "relaycount", "relayed", ns=self.internet)
        m = re.search(r"packets (\d+) bytes (\d+)", r.stdout)
        return (int(m.group(1)), int(m.group(2))) if m else (0, 0)

    def relay_port_freed(self, within=5.0):
        """After the service was killed: whether the relay's ports are free
        within `within` seconds (its relay's last threads may hold them a
        moment after the service is gone)."""
        free = "\n".join(["import socket", "for k in (socket.SOCK_DGRAM, socket.SOCK_STREAM):",
                          f"    socket.socket(socket.AF_INET, k).bind(('{SERVICE}', {RELAY_PORT}))"])
        until = time.monotonic() + within
        while subprocess.run(["ip", "netns", "exec", self.internet, sys.executable, "-c", free],
                             capture_output=True).returncode != 0:
            if time.monotonic() > until:
                return False
            time.sleep(0.05)
        return True

    def close(self):
        for name in reversed(self.names):
            remove_namespace(name)
        try:
            os.remove(os.path.join(WORLDS, self.tag))
        except FileNotFoundError:
            pass


def can_run():
    if os.geteuid() != 0:
        return "not root: network namespaces and routers need root"
    for tool in ("ip", "nft", "openssl"):
        if not shutil.which(tool):
            return f"{tool} is not installed (scripts/install-deps.sh test installs it)"
    probe = "f23probe%d" % os.getpid()
    r = subprocess.run(["ip", "netns", "add", probe], capture_output=True, text=True)
    if r.returncode != 0:
        return "network namespaces are not available here: " + r.stderr.strip()
    subprocess.run(["ip", "netns", "del", probe], capture_output=True)
    return None


class Runner:
    """One ferrovox-sim in a namespace, its output read line by line."""

    def __init__(self, ns, args, game_dir, out_dir, name):
        self.out_path = os.path.join(out_dir, name + ".out")
        self.err_path = os.path.join(out_dir, name + ".err")
        self.started = time.monotonic()
        self.proc = subprocess.Popen(["ip", "netns", "exec", ns] + args, cwd=game_dir,
                                     stdout=open(self.out_path, "w"),
                                     stderr=open(self.err_path, "w"))

    def out(self):
        with open(self.out_path) as f:
            return f.read()

    def err(self):
        with open(self.err_path) as f:
            return f.read()

    def wait_line(self, prefix, limit):
        """The first line starting with prefix and when it appeared."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            for line in self.out().splitlines():
                if line.startswith(prefix):
                    return line, time.monotonic()
            if self.proc.poll() is not None:
                for line in self.out().splitlines():
                    if line.startswith(prefix):
                        return line, time.monotonic()
                return None, None
            time.sleep(0.02)
        return None, None

    def wait(self, limit):
        try:
            return self.proc.wait(limit)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None


def lines_of(text, prefix):
    return [l for l in text.splitlines() if l.startswith(prefix)]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--sim", required=True)
    p.add_argument("--game-dir", required=True)
    p.add_argument("--meet", required=True, help="ferrovox-meet")
    p.add_argument("--updates", type=int, default=300)
    p.add_argument("--keep", action="store_true", help="keep the runners' output files")
    p.add_argument("--starts", type=int, default=3, help="lossy: how many starts")
    p.add_argument("scenario")
    a = p.parse_args()
    why = can_run()
    if not why and not shutil.which("turnserver"):
        why = "coturn is not installed (scripts/install-deps.sh test installs it)"
    if why:
        print(f"SKIPPED: {why}")
        return SKIP
    sim = os.path.abspath(a.sim)
    game_dir = os.path.abspath(a.game_dir)
    world = World()
    out_dir = tempfile.mkdtemp(prefix="routers-")
    failed = []
    procs = []
    try:
        kinds = {"relayed": ("random", "random"), "mixed": ("mapping", "random"),
                 "relay_stopped": ("random", "random"), "measure": ("random", "random"),
                 "relay_restarted": ("random", "random"),
                 "public_lans": ("random", "random"), "nothing_through": ("mapping", "random"),
                 "lossy_relayed": ("random", "random")}
        # What home A's network lets through, where it is not everything.
        home_rules = {
            # An office that blocks the relay's port (UDP 3478) and nothing else.
            "relay_udp_blocked": f'oifname "wan" udp dport {RELAY_PORT} drop;',
            # No UDP out at all, and TCP only to the web's ports: the
            # meeting goes over TCP to port 80, the relay over TLS on 443.
            "no_udp": 'oifname "wan" meta l4proto udp drop; '
                      'oifname "wan" tcp dport != { 80, 443 } drop;',
            # One datagram in ten lost, each way.
            "lossy": "numgen random mod 100 < 10 drop;",
            "lossy_relayed": "numgen random mod 100 < 10 drop;",
            # Nothing to the service's address but the meeting itself: no
            # STUN, no relay over UDP, TCP or TLS.
            "nothing_through": f'oifname "wan" ip daddr {SERVICE} udp dport != '
                               f'{MEET_PORT}-{MEET_PORT + 1} drop; '
                               f'oifname "wan" ip daddr {SERVICE} meta l4proto tcp drop;',
        }
        # Scenarios joined with "+" share one world and one match: the first
        # names the routers and the path expected, the others happen during it.
        scenarios = a.scenario.split("+")
        first = scenarios[0]
        ka, kb = kinds.get(first, ("mapping", "mapping"))
        world.build(ka, kb, same_router=first == "same_router", rules_a=home_rules.get(first, ""),
                    lans=PUBLIC_LANS if first == "public_lans" else PRIVATE_LANS)
        if first in home_rules:
            print(f"home A lets through: {home_rules[first]}")
        print(f"routers: A {ka}, B {'(same as A)' if first == 'same_router' else kb}")

        lifetime = 3 if "expired_code" in scenarios else 600
        # The relay speaks TLS on 443 too, with a certificate of the test's own.
        cert, key = os.path.join(out_dir, "relay.crt"), os.path.join(out_dir, "relay.key")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "1", "-subj", "/CN=relay.example"], check=True,
                       capture_output=True)
        # The operator's secret: what lets a restarted service take its rooms back.
        secret = os.path.join(out_dir, "meet.secret")
        with open(secret, "w") as f:
            f.write("routers-" + os.urandom(12).hex() + "\n")
        os.chmod(secret, 0o600)
        # Where a network lets only the web out, the operator gives the
        # meeting port 80 (the relay's TLS holds 443 at the same address).
        meet_port = WEB_MEET_PORT if first == "no_udp" else MEET_PORT
        meet_cmd = [os.path.abspath(a.meet), "--listen", f"{SERVICE}:{meet_port}",
                    "--relay-port", str(RELAY_PORT), "--relay-ports", f"{RELAY_MIN}-{RELAY_MAX}",
                    "--room-expiry", str(lifetime), "--relay-cert", cert, "--relay-key", key,
                    "--secret-file", secret]
        if "renewed" in scenarios:
            meet_cmd += ["--relay-lifetime", "10"]

        def start_meet(run):
            p = subprocess.Popen(["ip", "netns", "exec", world.internet] + meet_cmd,
                                 stdout=open(os.path.join(out_dir, f"meet{run}.out"), "w"),
                                 stderr=subprocess.STDOUT)
            procs.append(p)
            time.sleep(1.0)  # coturn up
            return p

        def restart_meet(meet, run):
            """The service crashes (SIGKILL; its relay goes with it) and is
            started again by the same command, as systemd would. None when the
            relay's port stays taken."""
            meet.send_signal(signal.SIGKILL)
            meet.wait(5)
            killed = time.monotonic()
            if not world.relay_port_freed():
                failed.append("the relay's port stayed taken after the service was killed")
                return None
            meet = start_meet(run)
            print(f"meeting service killed and started again ({time.monotonic() - killed:.1f} s)")
            return meet

        meet = None
        if first != "no_service":
            meet = start_meet(1)

        server = f"{SERVICE}:{meet_port}"
        updates = a.updates
        common = ["--updates", str(updates), "--every", "30", "--hash-every", "30",
                  "--net-stats"]
        host_args = [sim, "--net-host-room", server, "--arena", "maps/quarry.txt", "--script",
                     os.path.join(HERE, "green.script"), "--name", "Green"] + common

        def guest_args(code, script="red.script"):
            return [sim, "--net-join-room", server, code, "--script",
                    os.path.join(HERE, script), "--name", "Red"] + common

        if first == "no_service":
            g = Runner(world.b, guest_args("2ABCD-EFGH"), game_dir, out_dir, "guest")
            procs.append(g.proc)
            rc = g.wait(15)
            took = time.monotonic() - g.started
            print(f"guest rc {rc} after {took:.1f} s: {g.err().strip()}")
            if rc != 1 or took > 10.0:
                failed.append(f"no service: expected exit 1 within 10 s, got {rc} after {took:.1f} s")
            elif "no meeting service answers" not in g.err():
                failed.append("no service: the message does not say so")
            return report(failed)

        if first == "unknown_code":
            g = Runner(world.b, guest_args("2ZZ-ZZZ-ZZZ"), game_dir, out_dir, "guest")
            procs.append(g.proc)
            rc = g.wait(15)
            print(f"guest rc {rc}: {g.err().strip()}")
            if rc != 1 or "no room has that code" not in g.err():
                failed.append(f"unknown code: expected exit 1 naming it, got {rc}")
            return report(failed)

        if first == "nothing_through":
            return report(nothing_through(world, host_args, guest_args, game_dir, out_dir, procs))

        if first in ("lossy", "lossy_relayed") and len(scenarios) == 1:
            return report(lossy_starts(world, a.starts, host_args, guest_args, game_dir, out_dir,
                                       procs))

        host = Runner(world.a, host_args, game_dir, out_dir, "host")
        procs.append(host.proc)
        room_line, _ = host.wait_line("room ", 10)
        if not room_line:
            failed.append(f"the host printed no room line: {host.err().strip()}")
            return report(failed)
        code = room_line.split()[1]
        print(f"host: {room_line}")

        if "meet_restarted" in scenarios and meet:
            # The service crashes before the guest joins; the host goes on
            # publishing its description meanwhile.
            time.sleep(0.5)
            meet = restart_meet(meet, 2)
            if not meet:
                return report(failed)

        if first == "expired_code":
            host.proc.send_signal(signal.SIGKILL)  # the room goes unused
            host.wait(5)
            time.sleep(lifetime + 1.5)
            g = Runner(world.b, guest_args(code), game_dir, out_dir, "guest")
            procs.append(g.proc)
            rc = g.wait(15)
            print(f"guest rc {rc}: {g.err().strip()}")
            if rc != 1 or ("expired" not in g.err() and "no room has that code" not in g.err()):
                failed.append(f"expired code: expected exit 1 saying so, got {rc}")
            return report(failed)

        guest = Runner(world.b, guest_args(code), game_dir, out_dir, "guest")
        procs.append(guest.proc)
        path_line, at = guest.wait_line("path ", 15)
        host_path, _ = host.wait_line("path ", 5)
        if not path_line or not host_path:
            failed.append(f"no path: host {host.err().strip()} / guest {guest.err().strip()}")
            return report(failed)
        took = at - guest.started
        print(f"guest: {path_line} after {took:.2f} s; host: {host_path}")
        relay_at_path = world.relayed_packets()

        if "second_guest" in scenarios:
            world.third_player(f"{world.tag}ra")
            third = Runner(world.c, guest_args(code, "green.script"), game_dir, out_dir, "third")
            procs.append(third.proc)
            rc = third.wait(15)
            print(f"second guest rc {rc}: {third.err().strip()}")
            # A room takes one guest: the service refuses the second (exit
            # 1, saying so) while the first one's match goes on.
            if rc != 1 or "already has a guest" not in third.err():
                failed.append(f"second guest: expected exit 1 'already has a guest', got {rc}")

        if "meet_stopped" in scenarios and meet:
            time.sleep(2.0)
            meet.terminate()
            meet.wait(10)
            print("meeting service stopped mid-match")

        if "stranger" in scenarios:
            # Someone outside sends junk to every port of the host's public
            # address the relay's range would not cover: to the mapping the
            # host's socket opened (learned from its log) and around it.
            target = host_public_port = None
            time.sleep(1.0)
            m = re.search(r"path \S+ -> (\S+):(\d+)", guest.err())
            if m:
                target, host_public_port = m.group(1), int(m.group(2))
            if target:
                # From the internet to the host's public mapping (its router
                # should drop them), and from a computer in the host's own
                # home straight to the host's socket (the router cannot help).
                world.third_player(f"{world.tag}ra")
                for where, to in ((world.internet, target), (world.c, nth(world.lans[0][0], 2))):
                    junk = (f"import socket,os\ns=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                            f"for i in range(3000): s.sendto(os.urandom(1+i%300),"
                            f"('{to}',{host_public_port}))\n")
                    subprocess.run(["ip", "netns", "exec", where, sys.executable, "-c", junk],
                                   timeout=30)
                    print(f"a stranger sent 3000 datagrams to {to}:{host_public_port}")
            else:
                failed.append("stranger: the host's address on the path is unknown")

        if "path_gone" in scenarios:
            # Home A's router lets nothing through for 6 s mid-match (a line
            # down): both games wait, then the match goes on.
            time.sleep(3.0)
            ra = f"{world.tag}ra"
            sh("nft", "add table ip blackout", ns=ra)
            sh("nft", "add chain ip blackout hold { type filter hook forward priority -10; "
                      "policy drop; }", ns=ra)
            time.sleep(6.0)
            sh("nft", "delete table ip blackout", ns=ra)
            print("home A's line was down for 6 s")

        # Mid-match on the relayed path, the service and its relay crash and
        # are started again (the same secret: rooms and logins stay good, the
        # allocations are gone); on its own, twice, 5 s apart (each side's
        # second new path found past the first).
        restarts = 0
        if "relay_restarted" in scenarios and meet:
            time.sleep(3.0)
            for restarts in range(1, 3 if first == "relay_restarted" else 2):
                if restarts > 1:
                    time.sleep(5.0)
                meet = restart_meet(meet, 2)
                if not meet:
                    return report(failed)

        if "relay_stopped" in scenarios and meet:
            time.sleep(3.0)
            # Everything in the internet namespace (the service and its
            # coturn) dies at once, as a crashed server would.
            for pid in subprocess.run(["ip", "netns", "pids", world.internet],
                                      capture_output=True, text=True).stdout.split():
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except (ProcessLookupError, ValueError):
                    pass
            stopped = time.monotonic()
            rc_h, rc_g = host.wait(30), guest.wait(10)
            took = time.monotonic() - stopped
            print(f"relay stopped: host rc {rc_h}, guest rc {rc_g} after {took:.1f} s")
            print(f"host: {host.err().strip()}\nguest: {guest.err().strip()}")
            # Both wait for a path back ("reconnecting") and, none coming
            # (the relay's allocations died with it), stop after 20 s.
            for side, r in (("host", host), ("guest", guest)):
                if r.proc.returncode == 0 or "connection lost" not in r.err():
                    failed.append(f"{side}: did not stop with 'connection lost'")
                if "reconnecting" not in r.err():
                    failed.append(f"{side}: did not say it was reconnecting")
                if lines_of(r.out(), "result "):
                    failed.append(f"{side}: a result was counted")
            if took > 20.0 + 3.0:
                failed.append(f"the sides took {took:.1f} s to stop")
            return report(failed)

        rc_h = host.wait(updates / 30 + 30)
        rc_g = guest.wait(10)
        host_out, guest_out = host.out(), guest.out()
        print(f"host rc {rc_h}: {host.err().strip()}")
        print(f"guest rc {rc_g}: {guest.err().strip()}")
        relay_end = world.relayed_packets()
        print(f"relay carried {relay_at_path[0]} datagrams until the path was found, "
              f"{relay_end[0] - relay_at_path[0]} ({relay_end[1] - relay_at_path[1]} bytes) after")
        if rc_h != 0 or rc_g != 0:
            failed.append("a runner failed")
        if "renewed" in scenarios and meet:
            # Logins of 10 s: both sides of the relayed match renewed theirs
            # (at least once each) and the match went on past their expiry.
            meet.terminate()
            meet.wait(10)
            with open(os.path.join(out_dir, "meet1.out")) as f:
                said = [l for l in f.read().splitlines() if " rooms created, " in l]
            m = re.search(r"(\d+) relay logins renewed", said[-1] if said else "")
            renewed = int(m.group(1)) if m else 0
            lasted = time.monotonic() - guest.started
            print(f"relay logins renewed: {renewed}; the match ended {lasted:.1f} s after the "
                  "guest started (the logins lived 10 s)")
            for side, r in (("host", host), ("guest", guest)):
                if "relay login renewed" not in r.err():
                    failed.append(f"{side}: its relay login was not renewed")
            if renewed < 2 or lasted < 12:
                failed.append(f"renewed {renewed} logins; the match lasted {lasted:.1f} s")
        if ("meet_restarted" in scenarios or "relay_restarted" in scenarios) and meet:
            # The room is the one the host made before the crash, taken back
            # by the restarted service (and joined there, when the guest
            # came after the restart).
            meet.terminate()
            meet.wait(10)
            with open(os.path.join(out_dir, "meet2.out")) as f:
                said = [l for l in f.read().splitlines() if " rooms created, " in l]
            print(f"restarted service: {said}")
            taken = "1 joined, 1 rooms taken back" if "meet_restarted" in scenarios else \
                " 1 rooms taken back"
            if not said or taken + " from an earlier run" not in said[0]:
                failed.append("the restarted service did not take the room back")
        for prefix in ("tick ", "hash ", "result "):
            if lines_of(host_out, prefix) != lines_of(guest_out, prefix):
                failed.append(f"the {prefix.strip()} lines differ")
        if len(lines_of(host_out, "hash ")) < updates // 30:
            failed.append("too few hash lines")
        if not lines_of(host_out, "result "):
            failed.append("no result line")
        expected = {"direct": "path direct", "same_router": "path direct",
                    "relayed": "path relayed", "measure": "path relayed",
                    "relay_stopped": "path relayed", "relay_udp_blocked": "path direct",
                    "relay_restarted": "path relayed", "lossy_relayed": "path relayed",
                    "no_udp": "path relayed over TLS", "public_lans": "path relayed",
                    "meet_restarted": "path direct"}.get(first)
        # Each side names its own way to the other: behind a home that lets
        # out no UDP the host reaches the relay over TLS, the guest over UDP.
        guest_expected = {"no_udp": "path relayed"}.get(first, expected)
        if expected and (path_line != guest_expected or host_path != expected):
            failed.append(f"expected host '{expected}', guest '{guest_expected}'; got host "
                          f"'{host_path}', guest '{path_line}'")
        limit = {"direct": 2.0, "same_router": 2.0, "relayed": 5.0, "relay_udp_blocked": 5.0,
                 "no_udp": 8.0, "public_lans": 5.0, "meet_restarted": 4.0}.get(first)
        if limit and took > limit:
            failed.append(f"connected {took:.2f} s after the join (more than {limit} s)")
        if path_line == "path direct" and \
                relay_end[0] != relay_at_path[0]:
            failed.append(f"the relay carried {relay_end[0] - relay_at_path[0]} datagrams "
                          "on a direct path")
        if first == "same_router":
            m = re.search(r"path (\S+) -> (\S+)", guest.err())
            if not m or not m.group(1).startswith("10.23.1.") or \
                    not m.group(2).startswith("10.23.1."):
                failed.append(f"the pair is not over the local addresses: {m and m.group(0)}")
        if "path_gone" in scenarios or "relay_restarted" in scenarios:
            for side, r in (("host", host), ("guest", guest)):
                if "reconnecting" not in r.err() or "heard again" not in r.err():
                    failed.append(f"{side}: did not wait for the path and go on: {r.err()}")
        if "relay_restarted" in scenarios:
            # The relay's allocations died with it: each side went on over a
            # new path, through the relay started again.
            for side, r in (("host", host), ("guest", guest)):
                paths = re.findall(r"new path (\d+): relayed", r.err())
                waited = re.findall(r"heard again after (\d+) ms", r.err())
                print(f"{side}: new relayed paths {paths}; waited {waited} ms")
                if paths != [str(n) for n in range(1, restarts + 1)]:
                    failed.append(f"{side}: not one new relayed path after each of the relay's "
                                  f"{restarts} restarts")
        if "measure" in scenarios:
            for side, r in (("host", host), ("guest", guest)):
                print(f"{side}: {lines_of(r.err(), 'net stats')}")
            m = re.search(r"sent_bps (\d+) received_bps (\d+)", host.err())
            if m and max(int(m.group(1)), int(m.group(2))) >= 2048:
                failed.append("payload of 2 KB/s or more")
        return report(failed)
    finally:
        for proc in procs:
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        world.close()
        if a.keep:
            print(f"the runners' output is kept in {out_dir}")
        else:
            shutil.rmtree(out_dir, ignore_errors=True)


def lossy_starts(world, starts, host_args, guest_args, game_dir, out_dir, procs):
    """Starts on a lossy home, one after the other: each host opens a room,
    its guest joins, and the match is played out. At least 19 in 20 (all of
    fewer than 20) must connect, and every match that ran must agree line for
    line."""
    failed = []
    connected = 0
    took = []
    for n in range(starts):
        host = Runner(world.a, host_args, game_dir, out_dir, f"host{n}")
        procs.append(host.proc)
        room_line, _ = host.wait_line("room ", 15)
        if not room_line:
            print(f"start {n}: no room: {host.err().strip()}")
            host.wait(1)
            continue
        guest = Runner(world.b, guest_args(room_line.split()[1]), game_dir, out_dir, f"guest{n}")
        procs.append(guest.proc)
        path, at = guest.wait_line("path ", 30)
        rc_h = host.wait(a_match_s(host_args) + 30)
        rc_g = guest.wait(10)
        if not path:
            print(f"start {n}: no path: host {host.err().strip()} / guest {guest.err().strip()}")
            continue
        took.append(at - guest.started)
        ok = rc_h == 0 and rc_g == 0
        for prefix in ("tick ", "hash ", "result "):
            if lines_of(host.out(), prefix) != lines_of(guest.out(), prefix):
                failed.append(f"start {n}: the {prefix.strip()} lines differ")
                ok = False
        if not lines_of(host.out(), "result "):
            ok = False
        print(f"start {n}: {path} after {took[-1]:.1f} s, host rc {rc_h}, guest rc {rc_g}"
              + ("" if ok else f": host {host.err().strip()} / guest {guest.err().strip()}"))
        connected += ok
    need = starts - starts // 20
    print(f"{connected} of {starts} starts connected and played out; connecting took "
          + (f"{min(took):.1f} to {max(took):.1f} s" if took else "-"))
    if connected < need:
        failed.append(f"only {connected} of {starts} starts connected (at least {need} must)")
    return failed


def nothing_through(world, host_args, guest_args, game_dir, out_dir, procs):
    """Home A reaches nothing of the service but the meeting, and B's router
    takes a new mapping per destination: no path can open. Both give up
    within the checks' time, exit 3, and A's message says what it tried and
    that the relay never answered, not that the other's addresses are bad."""
    failed = []
    host = Runner(world.a, host_args, game_dir, out_dir, "host")
    procs.append(host.proc)
    room_line, _ = host.wait_line("room ", 15)
    if not room_line:
        return [f"the host printed no room line: {host.err().strip()}"]
    guest = Runner(world.b, guest_args(room_line.split()[1]), game_dir, out_dir, "guest")
    procs.append(guest.proc)
    rc_h, rc_g = host.wait(25), guest.wait(10)
    took = time.monotonic() - guest.started
    print(f"host rc {rc_h}: {host.err().strip()}\nguest rc {rc_g}: {guest.err().strip()}")
    print(f"both gave up {took:.1f} s after the join")
    for side, rc in (("host", rc_h), ("guest", rc_g)):
        if rc != 3:
            failed.append(f"{side}: expected exit 3 (no path), got {rc}")
    said = host.err()
    if "no path to the other game opened" not in said or "no relay over UDP, TCP, TLS" not in said \
            or "did not answer this side's address question" not in said:
        failed.append(f"the host's message does not say what was tried: {said.strip()}")
    if "cannot be read" in said + guest.err():
        failed.append("a side blamed the other's addresses")
    return failed


def a_match_s(args):
    return int(args[args.index("--updates") + 1]) / 30


def report(failed):
    if failed:
        print("\n".join(failed), file=sys.stderr)
        return 1
    print("as it should")
    return 0


if __name__ == "__main__":
    sys.exit(main())
