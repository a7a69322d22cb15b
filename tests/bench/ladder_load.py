#!/usr/bin/env python3
"""The ladder's capacity on one core, over loopback: makes a recording of a
whole match on every arena (ferrovox-sim, two computer drivers), starts
ferrovox-ladder pinned to one core with one playback worker (its playbacks,
child processes, on that core too) and limits wide enough for one loopback
network, runs ladder_load pinned to other cores and stops the ladder. The
figures go to docs/network.md; this is a tool, not a test.

  tests/bench/ladder_load.py [--build build] [--players 400] [--watchers 200]
                             [--seconds 10] [--core N] [--database sqlite|postgresql]
"""
import argparse
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default="build")
    p.add_argument("--players", type=int, default=400)
    p.add_argument("--watchers", type=int, default=200)
    p.add_argument("--seconds", type=int, default=10)
    p.add_argument("--core", type=int, default=os.cpu_count() - 1)
    p.add_argument("--database", choices=("sqlite", "postgresql"), default="sqlite",
                   help="postgresql: a server of its own in the temporary folder (as the ladder tests start)")
    p.add_argument("--port", type=int, default=27000 + os.getpid() % 1000)
    args = p.parse_args()
    args.build = os.path.abspath(args.build)
    game = os.path.join(args.build, "game")
    work = tempfile.mkdtemp(prefix="ferrovox-ladder-load-")
    ladder = pg = None
    try:
        recordings = os.path.join(work, "matches")
        os.mkdir(recordings)
        arenas = sorted(f for f in os.listdir(os.path.join(game, "maps")) if f.endswith(".txt"))
        for i, arena in enumerate(arenas):
            subprocess.run([os.path.join(game, "ferrovox-sim"), "--arena", os.path.join(game, "maps", arena),
                            "--green-ai", "ace", "--red-ai", "veteran", "--ai-seed", str(i + 1), "--every",
                            "1000000000", "--record", os.path.join(recordings, arena + ".fvr")],
                           check=True, stdout=subprocess.DEVNULL, cwd=game)
        print(f"recordings of {len(arenas)} arenas made in {recordings}")

        def more_files():
            hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
            resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

        if args.database == "postgresql":
            sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ladder"))
            from run_ladder import Postgres
            pg = Postgres(work)
            database = pg.uri
        else:
            database = os.path.join(work, "ladder.sqlite")
        log = open(os.path.join(work, "ladder.out"), "w")
        ladder = subprocess.Popen(
            ["taskset", "-c", str(args.core), os.path.join(game, "ferrovox-ladder"), "--listen",
             f"127.0.0.1:{args.port}", "--meet", "127.0.0.1:1", "--database", database, "--recordings",
             os.path.join(work, "kept"), "--workers", "1", "--no-clips", "--report-wait", "600",
             "--requests-per-minute", "100000000", "--connections-per-address", "100000",
             "--watchers-per-match", str(args.watchers)],
            stdout=log, stderr=subprocess.STDOUT, preexec_fn=more_files)
        time.sleep(1.0)
        if ladder.poll() is not None:
            print(open(os.path.join(work, "ladder.out")).read())
            return 1
        others = ",".join(str(c) for c in range(os.cpu_count()) if c != args.core)
        r = subprocess.run(["taskset", "-c", others, os.path.join(args.build, "ladder_load"),
                            f"127.0.0.1:{args.port}", str(ladder.pid), recordings, str(args.players),
                            str(args.watchers), str(args.seconds)], preexec_fn=more_files)
        print(f"(the ladder on core {args.core}, {args.database})")
        return r.returncode
    finally:
        if ladder:
            ladder.send_signal(signal.SIGTERM)
            try:
                ladder.wait(10)
            except subprocess.TimeoutExpired:
                ladder.kill()
                ladder.wait()
        if pg:
            pg.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
