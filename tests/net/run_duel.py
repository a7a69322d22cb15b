#!/usr/bin/env python3
"""Plays one network match between two ferrovox-sim runners on loopback,
optionally through the test relay, and checks that both print the same hash
lines and the same result line.

  run_duel.py --sim SIM --game-dir DIR --arena FILE [--rtt MS --jitter MS
              --loss P --dup P] [--updates N] [--green-script F --red-script F]
              [--stats FILE]

Exit code 0 when the two games agree, 1 otherwise (the reason on stderr).
"""
import argparse
import os
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def free_udp_ports(n):
    """n different free UDP ports on loopback (held together while chosen)."""
    socks = []
    for _ in range(n):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        socks.append(s)
    ports = [s.getsockname()[1] for s in socks]
    for s in socks:
        s.close()
    return ports


def lines_of(text, prefix):
    return [l for l in text.splitlines() if l.startswith(prefix)]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--sim", required=True)
    p.add_argument("--game-dir", required=True)
    p.add_argument("--arena", required=True)
    p.add_argument("--rtt", type=float, default=None, help="through the relay with this round trip")
    p.add_argument("--jitter", type=float, default=0.0)
    p.add_argument("--loss", type=float, default=0.0)
    p.add_argument("--dup", type=float, default=0.0)
    p.add_argument("--reorder", type=float, default=0.0)
    p.add_argument("--updates", type=int, default=600)
    p.add_argument("--green-script", default=os.path.join(HERE, "green.script"))
    p.add_argument("--red-script", default=os.path.join(HERE, "red.script"))
    p.add_argument("--green-args", default="", help="more arguments for the host")
    p.add_argument("--red-args", default="", help="more arguments for the guest")
    p.add_argument("--stats", help="append both sides' measurements to this file")
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args()
    a.sim = os.path.abspath(a.sim)
    a.game_dir = os.path.abspath(a.game_dir)

    host_port, relay_port = free_udp_ports(2)
    join_port = host_port
    relay = None
    limit = a.updates / 30.0 + 30.0
    relay_out = ""
    if a.rtt is not None:
        join_port = relay_port
        relay = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "relay.py"), "--listen", str(join_port),
             "--to", str(host_port), "--rtt", str(a.rtt), "--jitter", str(a.jitter),
             "--loss", str(a.loss), "--dup", str(a.dup), "--reorder", str(a.reorder),
             "--seconds", str(limit + 5),
             "--seed", str(a.seed)],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        # Its first line says it is listening: only then may the guest connect.
        relay_out = relay.stdout.readline()
    common = ["--updates", str(a.updates), "--every", "30", "--hash-every", "30", "--net-stats"]
    host = subprocess.Popen(
        [a.sim, "--net-host", str(host_port), "--arena", a.arena, "--script", a.green_script,
         "--name", "Green"] + common + a.green_args.split(),
        cwd=a.game_dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    time.sleep(0.3)
    guest = subprocess.Popen(
        [a.sim, "--net-join", f"127.0.0.1:{join_port}", "--script", a.red_script,
         "--name", "Red"] + common + a.red_args.split(),
        cwd=a.game_dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        host_out, host_err = host.communicate(timeout=limit)
        guest_out, guest_err = guest.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        for proc in (host, guest):
            proc.kill()
        print("the match did not end in time", file=sys.stderr)
        return 1
    finally:
        if relay:
            relay.terminate()
            relay_out += relay.communicate(timeout=5)[0]
            print(relay_out.strip())

    print(f"host rc {host.returncode}: {host_err.strip()}")
    print(f"guest rc {guest.returncode}: {guest_err.strip()}")
    if a.stats:
        with open(a.stats, "a") as f:
            f.write(f"{os.path.basename(a.arena)} rtt {a.rtt} host {lines_of(host_err, 'net stats')}"
                    f" guest {lines_of(guest_err, 'net stats')}\n")
    failed = []
    if host.returncode != 0 or guest.returncode != 0:
        failed.append("a runner failed")
    host_hashes = lines_of(host_out, "hash ")
    guest_hashes = lines_of(guest_out, "hash ")
    expected = a.updates // 30 + (1 if a.updates % 30 else 0) + (1 if a.updates % 30 == 0 else 0)
    if len(host_hashes) < a.updates // 30:
        failed.append(f"the host printed {len(host_hashes)} hash lines, expected {expected}")
    if host_hashes != guest_hashes:
        for h, g in zip(host_hashes, guest_hashes):
            if h != g:
                failed.append(f"first difference: host '{h}', guest '{g}'")
                break
        else:
            failed.append(f"{len(host_hashes)} hash lines on the host, {len(guest_hashes)} on the guest")
    host_result = lines_of(host_out, "result ")
    guest_result = lines_of(guest_out, "result ")
    if not host_result or host_result != guest_result:
        failed.append(f"results differ: host {host_result}, guest {guest_result}")
    if lines_of(host_out, "tick ") != lines_of(guest_out, "tick "):
        failed.append("tick lines differ")
    if failed:
        print("\n".join(failed), file=sys.stderr)
        return 1
    print(f"agree: {len(host_hashes)} hash lines, {host_result[0]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
