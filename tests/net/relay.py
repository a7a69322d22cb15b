#!/usr/bin/env python3
"""A UDP relay for testing network matches on one machine.

The guest connects to the relay's port instead of the host's; every datagram
either way is held for half the chosen round trip plus a random jitter (so
datagrams overtake each other), some are lost and some are sent twice. It
talks only to 127.0.0.1 and ends by itself after --seconds.

  relay.py --listen PORT --to PORT [--rtt MS] [--jitter MS] [--loss P]
           [--dup P] [--reorder P] [--seconds S] [--seed N]
"""
import argparse
import heapq
import random
import select
import signal
import socket
import sys
import time

LOOPBACK = "127.0.0.1"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--listen", type=int, required=True, help="port the guest connects to")
    p.add_argument("--to", type=int, required=True, help="the host's port")
    p.add_argument("--rtt", type=float, default=0.0, help="round trip to add, ms")
    p.add_argument("--jitter", type=float, default=0.0, help="up to this much more each way, ms")
    p.add_argument("--loss", type=float, default=0.0, help="share of datagrams lost (0..1)")
    p.add_argument("--dup", type=float, default=0.0, help="share of datagrams sent twice (0..1)")
    p.add_argument("--reorder", type=float, default=0.0,
                   help="share of datagrams held back 40 to 80 ms more, so later ones overtake")
    p.add_argument("--seconds", type=float, default=120.0, help="the relay ends after this")
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args()
    rng = random.Random(a.seed)

    guest_side = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    guest_side.bind((LOOPBACK, a.listen))
    host_side = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    host_side.bind((LOOPBACK, 0))
    host = (LOOPBACK, a.to)
    guest = None
    queue = []  # (time due, order, socket, data, address)
    order = 0
    counts = {"in": 0, "lost": 0, "dup": 0, "late": 0}
    end = time.monotonic() + a.seconds

    def stop(*_):
        nonlocal end
        end = 0.0

    signal.signal(signal.SIGTERM, stop)
    print(f"relay {a.listen} -> {a.to} rtt {a.rtt} jitter {a.jitter} loss {a.loss} dup {a.dup} "
          f"reorder {a.reorder}", flush=True)

    def schedule(sock, data, address):
        nonlocal order
        counts["in"] += 1
        if rng.random() < a.loss:
            counts["lost"] += 1
            return
        copies = 2 if rng.random() < a.dup else 1
        if copies == 2:
            counts["dup"] += 1
        for _ in range(copies):
            extra = 0.0
            if rng.random() < a.reorder:
                counts["late"] += 1
                extra = rng.uniform(40.0, 80.0)
            due = time.monotonic() + (a.rtt / 2.0 + rng.uniform(0.0, a.jitter) + extra) / 1000.0
            order += 1
            heapq.heappush(queue, (due, order, sock, data, address))

    while time.monotonic() < end:
        now = time.monotonic()
        while queue and queue[0][0] <= now:
            _, _, sock, data, address = heapq.heappop(queue)
            if address is not None and address[0] == LOOPBACK:
                try:
                    sock.sendto(data, address)
                except OSError:
                    pass
        timeout = 0.05 if not queue else max(0.0, min(0.05, queue[0][0] - now))
        ready, _, _ = select.select([guest_side, host_side], [], [], timeout)
        for sock in ready:
            try:
                data, source = sock.recvfrom(65536)
            except OSError:
                continue
            if sock is guest_side:
                if source[0] != LOOPBACK:
                    continue
                guest = source
                schedule(host_side, data, host)
            elif source == host:
                schedule(guest_side, data, guest)
    print(f"relay done: {counts['in']} datagrams, {counts['lost']} lost, {counts['dup']} doubled, "
          f"{counts['late']} held back to be overtaken", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
