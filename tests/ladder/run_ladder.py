#!/usr/bin/env python3
"""The ladder as players and an operator meet it: ferrovox-ladder and
ferrovox-meet in an "internet" network namespace, runners behind two home
routers of the kernel's own NAT (the world of tests/net/run_routers.py, made
and removed here), and the ladder's database in SQLite or in a real
PostgreSQL server this script starts and removes itself.

  run_ladder.py --sim SIM --game-dir DIR --meet MEET --ladder LADDER --database sqlite|postgresql

One world, seven matches played at once by seven pairs of players, each player
in a home of its own (its own router and public address), each match checked:
  rated    two runners queue, are paired within 30 s, play (a spectator
           watches), send their recordings; both ratings move as Glicko-2
           says (computed here independently); the spectator's tick, hash and
           result lines are the players'.
  altered  one side's recording sent with one control changed: no rating
           moves, the match is held, both recordings kept for the operator.
  claimed  one side claims the other result: the same.
  quit     one side is killed mid-match: after the wait it has lost.
  forged   one side sends a recording that verifies but gives the other tank
           controls it never had, the other side sends none: held, nothing
           moves (the silent side's own stream of its controls says otherwise).
  silent   one side sends no recording, the other's is true: it stands.
  unrated  a duel hosted through the meeting service whose host lets it be
           watched: listed live, a spectator's lines are the players', nothing
           is rated.
then a name bound to one key is refused to another with a message, and the
web JSON of the top players matches the database.
Exit 0 when all holds, 1 otherwise, 77 when it cannot run here (the reason).
"""
import argparse
import json
import math
import os
import pwd
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "net"))
from run_routers import SKIP, SERVICE, World, Runner, can_run, sh, lines_of, nth  # noqa: E402
from web_pages import check_pages  # noqa: E402

MEET_PORT = 27532
LADDER_PORT = 27600
HTTP_PORT = 27680
PG_BIN = "/usr/lib/postgresql/15/bin"
FRESH = (1500, 350, 0.06, 0)  # a player before its first rated match
REQUESTS_PER_MINUTE = 8
# Each match's two players at home in their own pair of homes.
HOME_OF = {tag: k for k, tag in enumerate(("rated", "altered", "claimed", "quit", "forged", "silent", "unrated"))}


def glicko2(r, rd, vol, opp_r, opp_rd, score, tau=0.5):
    """One game of Glicko-2 as Glickman's paper gives it (an implementation
    of our own here, to check the service's)."""
    scale = 173.7178
    mu, phi = (r - 1500) / scale, rd / scale
    mu_j, phi_j = (opp_r - 1500) / scale, opp_rd / scale
    g = 1 / math.sqrt(1 + 3 * phi_j ** 2 / math.pi ** 2)
    e = 1 / (1 + math.exp(-g * (mu - mu_j)))
    v = 1 / (g * g * e * (1 - e))
    delta = v * g * (score - e)
    a = math.log(vol ** 2)

    def f(x):
        ex = math.exp(x)
        return ex * (delta ** 2 - phi ** 2 - v - ex) / (2 * (phi ** 2 + v + ex) ** 2) - (x - a) / tau ** 2

    big_a = a
    if delta ** 2 > phi ** 2 + v:
        big_b = math.log(delta ** 2 - phi ** 2 - v)
    else:
        k = 1
        while f(a - k * tau) < 0:
            k += 1
        big_b = a - k * tau
    fa, fb = f(big_a), f(big_b)
    while abs(big_b - big_a) > 1e-6:
        c = big_a + (big_a - big_b) * fa / (fb - fa)
        fc = f(c)
        if fc * fb <= 0:
            big_a, fa = big_b, fb
        else:
            fa /= 2
        big_b, fb = c, fc
    new_vol = math.exp(big_a / 2)
    phi_star = math.sqrt(phi ** 2 + new_vol ** 2)
    new_phi = 1 / math.sqrt(1 / phi_star ** 2 + 1 / v)
    new_mu = mu + new_phi ** 2 * g * (score - e)
    return new_mu * scale + 1500, new_phi * scale, new_vol


class Postgres:
    """A PostgreSQL server of our own in a temporary folder, run as the
    postgres user (it refuses root), reached over its Unix socket."""

    def __init__(self, base):
        self.dir = tempfile.mkdtemp(prefix="ferrovox-pg-", dir=base)
        os.chmod(base, 0o755)
        os.chmod(self.dir, 0o700)
        uid = pwd.getpwnam("postgres").pw_uid
        os.chown(self.dir, uid, -1)
        self.data = os.path.join(self.dir, "data")
        self.port = 20000 + os.getpid() % 20000
        run = ["runuser", "-u", "postgres", "--"]
        subprocess.run(run + [f"{PG_BIN}/initdb", "-D", self.data, "-A", "trust", "-U", "postgres"],
                       check=True, capture_output=True)
        subprocess.run(run + [f"{PG_BIN}/pg_ctl", "-D", self.data, "-l", os.path.join(self.dir, "log"),
                              "-w", "-o", f"-k {self.dir} -p {self.port} -c listen_addresses=''",
                              "start"], check=True, capture_output=True)
        subprocess.run(run + [f"{PG_BIN}/createdb", "-h", self.dir, "-p", str(self.port), "ladder"],
                       check=True, capture_output=True)
        self.uri = f"postgresql:///ladder?host={self.dir}&port={self.port}&user=postgres"

    def query(self, sql):
        r = subprocess.run(["runuser", "-u", "postgres", "--", "psql", "-h", self.dir,
                            "-p", str(self.port), "-d", "ladder", "-At", "-F", "|", "-c", sql],
                           capture_output=True, text=True)
        return [line.split("|") for line in r.stdout.splitlines() if line]

    def close(self):
        subprocess.run(["runuser", "-u", "postgres", "--", f"{PG_BIN}/pg_ctl", "-D", self.data, "-m",
                        "immediate", "stop"], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)


def build_homes(world, pairs):
    """The world's two homes and pairs - 1 more of each kind: every player
    behind a router of its own, the routers' public addresses in /28s of
    their own (a documentation /24 holds sixteen; the ladder is told to
    count networks by /28 here, as it counts /24s out there). Returns the
    players' namespaces, a pair each."""
    world.build("mapping", "mapping")
    homes = [(world.a, world.b)]
    lan, bits = "10.23.1.0", 24
    for k in range(1, pairs):
        pair = []
        for side, block in (("a", "198.51.100"), ("b", "192.0.2")):
            public = f"{block}.{16 * k + 2}"
            router = world.router(f"r{side}{k}", public, f"{block}.{16 * k + 1}", "mapping")
            sh("ip", "addr", "add", f"{nth(lan, 1)}/{bits}", "dev", "lan", ns=router)
            pair.append(world.player(f"p{side}{k}", router, nth(lan, 2), nth(lan, 1), bits))
        homes.append(tuple(pair))
    return homes


def stop_services(services):
    for s in services:
        if s.poll() is None:
            s.terminate()
    for s in services:
        try:
            s.wait(5)
        except subprocess.TimeoutExpired:
            s.kill()
            s.wait()


def pg_usable():
    if not os.path.exists(f"{PG_BIN}/initdb"):
        return "PostgreSQL's server is not installed (scripts/install-deps.sh test installs it)"
    try:
        pwd.getpwnam("postgres")
    except KeyError:
        return "no postgres user to run the server as"
    return None


def main():
    p = argparse.ArgumentParser()
    for a in ("--sim", "--game-dir", "--meet", "--ladder"):
        p.add_argument(a, required=True)
    p.add_argument("--database", choices=("sqlite", "postgresql"), required=True)
    args = p.parse_args()
    why = can_run() or (pg_usable() if args.database == "postgresql" else None)
    if not why and not shutil.which("turnserver"):
        why = "coturn's turnserver is not installed (scripts/install-deps.sh test installs it)"
    if why:
        print("skipped:", why)
        return SKIP

    failed = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failed.append(what)
        return ok

    work = tempfile.mkdtemp(prefix="ferrovox-ladder-test-")
    world = World()
    pg = None
    services = []
    try:
        homes = build_homes(world, 7)
        tuning = os.path.join(work, "tuning.cfg")
        out = subprocess.run([args.sim, "--constants"], capture_output=True, text=True).stdout
        # A short match (5 s and the run-out) keeps the test quick; the ladder
        # rates only matches played with its own tuning, which it hands to the
        # pairs it makes (the runners are given none).
        with open(tuning, "w") as f:
            f.write(out.replace("logicFramesPerMatch = 9000", "logicFramesPerMatch = 150"))
        if args.database == "postgresql":
            pg = Postgres(work)
            database = pg.uri
        else:
            database = os.path.join(work, "ladder.sqlite")
        recordings = os.path.join(work, "recordings")
        services.append(subprocess.Popen(
            ["ip", "netns", "exec", world.internet, args.meet, "--listen", f"{SERVICE}:{MEET_PORT}",
             "--relay-port", "3478", "--relay-ports", "49152-49200"], stdout=open(os.path.join(work, "meet.out"), "w"), stderr=subprocess.STDOUT))
        ladder_log = os.path.join(work, "ladder.out")
        services.append(subprocess.Popen(
            ["ip", "netns", "exec", world.internet, args.ladder, "--listen", f"{SERVICE}:{LADDER_PORT}",
             "--http", f"127.0.0.1:{HTTP_PORT}", "--meet", f"{SERVICE}:{MEET_PORT}", "--database",
             database, "--recordings", recordings, "--tuning", tuning, "--report-wait", "6",
             "--feed-delay", "2000", "--ipv4-network-bits", "28",
             # A home's own requests (hello, queue, watch) stay under this;
             # a match's streams (a request a second a side) go far past it,
             # and must still all be heard.
             "--requests-per-minute", str(REQUESTS_PER_MINUTE)], stdout=open(ladder_log, "w"), stderr=subprocess.STDOUT))
        time.sleep(1.0)
        if not check(services[1].poll() is None, "the ladder runs (" + open(ladder_log).read().strip() + ")"):
            return 1

        def db(sql):
            if pg:
                return pg.query(sql)
            c = sqlite3.connect(database)
            try:
                return [[str(x) for x in row] for row in c.execute(sql)]
            finally:
                c.close()

        def rating(name):
            rows = db(f"SELECT rating, deviation, volatility, matches FROM players WHERE name = '{name}'")
            return tuple(float(x) for x in rows[0]) if rows else None

        def player(ns, name, key, extra, tag):
            cmd = [args.sim, "--ladder", f"{SERVICE}:{LADDER_PORT}", "--name", name, "--key",
                   os.path.join(work, key), "--every", "10", "--hash-every", "30",
                   "--ladder-wait", "60"] + extra
            return Runner(ns, cmd, args.game_dir, work, tag)

        # Pairs queue one after another (each pair alone in the queue, so the
        # two are paired with each other), then play at the same time.
        queue_lock = threading.Lock()

        def play(tag, names, a_extra, b_extra, watch=False, kill=None):
            with queue_lock:
                home_a, home_b = homes[HOME_OF[tag]]
                a = player(home_a, names[0], names[0] + ".key", ["--green-ai", "ace", "--ai-seed", "3"] + a_extra,
                           tag + "_a")
                b = player(home_b, names[1], names[1] + ".key", ["--red-ai", "veteran", "--ai-seed", "5"] + b_extra,
                           tag + "_b")
                pa, _ = a.wait_line("paired ", 60)
                pb, _ = b.wait_line("paired ", 60)
            check(pa is not None and pb is not None, f"{tag}: both runners are paired")
            if pa:
                waited = float(pa.split()[-2])
                check(waited < 30, f"{tag}: paired within 30 s ({waited} s)")
            spectator = None
            if watch:
                host = a if pa and " host " in pa else b
                room, _ = host.wait_line("room ", 30)
                host.wait_line("path ", 30)
                if check(room is not None, f"{tag}: the host has a room to watch"):
                    spectator = Runner(world.internet, [args.sim, "--spectate", f"{SERVICE}:{LADDER_PORT}",
                                                        room.split()[1], "--every", "10", "--hash-every", "30"],
                                       args.game_dir, work, tag + "_watch")
            if kill is not None:
                # The runner's lines come out at its end (they are buffered):
                # the match is under way a few seconds after the path opened.
                victim = a if kill == "a" else b
                victim.wait_line("path ", 40)
                time.sleep(3.0)
                victim.proc.kill()
            codes = (a.wait(120), b.wait(120))
            if spectator:
                spectator.wait(60)
            return a, b, codes, spectator

        def match_of(runner):
            return (lines_of(runner.out(), "paired ") or ["paired ?"])[0].split()[1]

        def check_glicko(tag, match_id, before):
            """The stored ratings of both players moved as Glicko-2 says."""
            rows = db(f"SELECT green, red, winner, state FROM matches WHERE id = '{match_id}'")
            if not check(len(rows) == 1 and rows[0][3] == "rated", f"{tag}: the match is stored as rated ({rows})"):
                return None
            green, red, winner = rows[0][0], rows[0][1], int(rows[0][2])
            for side, name in ((0, green), (1, red)):
                other = red if side == 0 else green
                mine, theirs = before[name] or FRESH, before[other] or FRESH
                score = 0.5 if winner < 0 else (1.0 if winner == side else 0.0)
                want = glicko2(mine[0], mine[1], mine[2], theirs[0], theirs[1], score)
                got = rating(name)
                check(got and all(abs(x - y) < 1e-6 for x, y in zip(got[:3], want)),
                      f"{tag}: {name}'s rating moved as Glicko-2 says ({got} against {want})")
            return winner

        def rated():
            """A rated match, watched."""
            names = ("Anna", "Boris")
            before = {n: rating(n) for n in names}
            a, b, codes, spectator = play("rated", names, [], [], watch=True)
            check(codes == (0, 0), f"rated: both runners end well ({codes}; {a.err()[-300:]} {b.err()[-300:]})")
            results = [lines_of(r.out(), "result ") for r in (a, b)]
            check(results[0] and results[0] == results[1], "rated: both print one result line")
            for r in (a, b):
                check(" change rating " in r.out(), f"rated: {r.out_path}: the ladder rated the match")
            rated_match.append(match_of(a))
            winner = check_glicko("rated", match_of(a), before)
            if winner is not None and results[0]:
                words = results[0][0].split()
                check(int(words[words.index("winner") + 1]) == winner, "rated: the stored winner is the players'")
            if spectator:
                watched = spectator.out()
                for kind in ("tick ", "hash ", "result "):
                    theirs = lines_of(a.out(), kind)
                    check(theirs and lines_of(watched, kind) == theirs,
                          f"rated: the spectator's {kind.strip()} lines are the players' "
                          f"({len(lines_of(watched, kind))} of {len(theirs)})")

        def held(tag, names, a_extra, b_extra, why, recordings):
            """A match no rating may follow: held for the operator, its recordings kept."""
            before = {n: rating(n) or FRESH for n in names}
            a, b, codes, _ = play(tag, names, a_extra, b_extra)
            for r in (a, b):
                check(" held rating " in r.out(), f"{tag}: {os.path.basename(r.out_path)} is told the match is held")
            after = {n: rating(n) for n in names}
            check(before == after, f"{tag}: no rating moved ({before} / {after})")
            rows = db(f"SELECT state, green_recording, red_recording, reason FROM matches WHERE id = '{match_of(a)}'")
            check(rows and rows[0][0] == "held" and why in rows[0][3], f"{tag}: the match is held: {why} ({rows})")
            held_matches[match_of(a)] = rows[0][3] if rows else ""
            if rows:
                kept = [h for h in rows[0][1:3] if h and os.path.exists(os.path.join(recordings_dir, h + ".fvr"))]
                check(len(kept) == recordings, f"{tag}: the recordings sent are kept for the operator ({kept})")

        def quit():
            """A side that quits mid-match loses it."""
            names = ("Gus", "Hana")
            before = {n: rating(n) for n in names}
            a, b, codes, _ = play("quit", names, [], [], kill="b")
            rows = db(f"SELECT green, red, winner, state, reason FROM matches WHERE id = '{match_of(a)}'")
            if check(rows and rows[0][3] == "rated", f"quit: the match is rated ({rows})"):
                winner_name = rows[0][0] if int(rows[0][2]) == 0 else rows[0][1]
                check(winner_name == "Gus", f"quit: the side that stayed won ({rows})")
                check(rating("Hana")[0] < (before["Hana"] or FRESH)[0], "quit: the quitter's rating fell")

        def silent():
            """One side plays but never reports: the other's recording stands,
            its controls of the silent side being those the silent side sent."""
            names = ("Karl", "Lena")
            before = {n: rating(n) for n in names}
            a, b, codes, _ = play("silent", names, [], ["--ladder-silent"])
            check("silent: no recording sent" in b.out(), "silent: Lena sent no recording")
            for r in (a, b):
                check(" change rating " in r.out(), f"silent: {os.path.basename(r.out_path)}: the result stands")
            winner = check_glicko("silent", match_of(a), before)
            result = lines_of(a.out(), "result ")
            if winner is not None and result:
                words = result[0].split()
                check(int(words[words.index("winner") + 1]) == winner, "silent: the stored winner is the match's")

        def unrated():
            """An unrated duel hosted through the meeting service, its host
            letting it be watched through the ladder: listed live, and a
            spectator's lines are the players'. Nothing is rated."""
            arena = os.path.join(args.game_dir, "maps", "open_ground.txt")
            common = ["--every", "10", "--hash-every", "30"]
            host = Runner(homes[HOME_OF["unrated"]][0], [args.sim, "--net-host-room", f"{SERVICE}:{MEET_PORT}", "--arena", arena,
                                    "--config", tuning, "--name", "Ola", "--green-ai", "ace", "--ai-seed", "3",
                                    "--watch-through", f"{SERVICE}:{LADDER_PORT}"] + common,
                          args.game_dir, work, "unrated_host")
            room, _ = host.wait_line("room ", 30)
            if not check(room is not None, f"unrated: the host has a room ({host.err()[-300:]})"):
                return
            code = room.split()[1]
            guest = Runner(homes[HOME_OF["unrated"]][1], [args.sim, "--net-join-room", f"{SERVICE}:{MEET_PORT}", code, "--name", "Per",
                                     "--red-ai", "veteran", "--ai-seed", "5"] + common,
                           args.game_dir, work, "unrated_guest")
            listed = None
            end = time.monotonic() + 30
            while time.monotonic() < end and not listed:
                live = subprocess.run(["ip", "netns", "exec", world.internet, "python3", "-c",
                                       f"import urllib.request,sys;sys.stdout.write(urllib.request.urlopen("
                                       f"'http://127.0.0.1:{HTTP_PORT}/api/live',timeout=5).read().decode())"],
                                      capture_output=True, text=True).stdout
                try:
                    listed = [m for m in json.loads(live)["live"] if m["code"] == code]
                except ValueError:
                    listed = None
                time.sleep(0.3)
            check(listed and listed[0]["green"] == "Ola" and listed[0]["red"] == "Per",
                  f"unrated: the duel is listed live with its players ({listed})")
            spectator = Runner(world.internet, [args.sim, "--spectate", f"{SERVICE}:{LADDER_PORT}", code] + common,
                               args.game_dir, work, "unrated_watch")
            codes = (host.wait(120), guest.wait(120), spectator.wait(60))
            check(codes == (0, 0, 0), f"unrated: host, guest and spectator end well ({codes}; "
                  f"{spectator.err()[-300:]})")
            for kind in ("tick ", "hash ", "result "):
                theirs = lines_of(host.out(), kind)
                check(theirs and lines_of(spectator.out(), kind) == theirs,
                      f"unrated: the spectator's {kind.strip()} lines are the players' "
                      f"({len(lines_of(spectator.out(), kind))} of {len(theirs)})")
            check(not db("SELECT name FROM players WHERE name IN ('Ola', 'Per')"),
                  "unrated: the ladder rates nobody")

        def name_taken():
            """A name belongs to its key."""
            thief = player(world.a, "Anna", "thief.key", ["--green-ai", "rookie"], "thief")
            code = thief.wait(20)
            check(code == 1 and "belongs to another player's key" in thief.err(),
                  f"a name bound to another key is refused with a message ({code}: {thief.err().strip()})")

        recordings_dir = recordings
        rated_match = []
        held_matches = {}
        scenarios = [
            rated,
            # One control changed, then the other result claimed: held, nothing moves.
            # (A changed control may leave the match as it was; the changing
            # side's own stream still tells it.)
            lambda: held("altered", ("Carl", "Dora"), ["--ladder-alter-control", "40"], [], "", 2),
            # (A result the match did not have: claiming a draw of a drawn
            # match would be the truth, and rated.)
            lambda: held("claimed", ("Emil", "Fay"), ["--ladder-claim-winner", "other"], [], "does not hold",
                         2),
            quit,
            # A made-up match (the other tank left alone, played again and
            # recorded anew: it verifies) while the other side stays silent:
            # the silent side's own stream contradicts it.
            lambda: held("forged", ("Ivan", "Jana"), ["--ladder-forge-other"], ["--ladder-silent"],
                         "other controls than", 1),
            silent,
            unrated,
        ]
        threads = [threading.Thread(target=f) for f in scenarios]
        for t in threads:
            t.start()
            time.sleep(0.5)
        for t in threads:
            t.join()
        name_taken()

        # The web side: the JSON of the top players is the database's.
        top = subprocess.run(["ip", "netns", "exec", world.internet, "python3", "-c",
                              f"import urllib.request,sys;sys.stdout.write(urllib.request.urlopen("
                              f"'http://127.0.0.1:{HTTP_PORT}/api/top',timeout=5).read().decode())"],
                             capture_output=True, text=True).stdout
        try:
            top = json.loads(top)["players"]
        except ValueError:
            top = []
        stored = db("SELECT name, rating, matches FROM players WHERE matches > 0 ORDER BY rating DESC, name")
        check([(p["name"], round(p["rating"], 1), p["matches"]) for p in top] ==
              [(r[0], round(float(r[1]) + 1e-9, 1), int(r[2])) for r in stored],
              f"web: /api/top is the database's players ({top} / {stored})")

        # The leaderboard as a browser shows it, on a desktop and on a phone:
        # the rated match's two players with their ratings as stored.
        shown = {}
        for name in ("Anna", "Boris"):
            r = rating(name)
            if r:
                shown[name] = (f"{r[0]:.1f}" + ("?" if r[3] < 10 else ""), int(r[3]))
        if check(len(shown) == 2 and rated_match, "web: the rated match's players are stored"):
            for ok, what in check_pages(f"http://127.0.0.1:{HTTP_PORT}", shown, rated_match[0], work,
                                        ns=world.internet):
                check(ok, what)
        # No request was refused, though the games' own match requests went
        # far past what the homes' limits would have let through.
        stop_services(services)
        said = [line for line in open(ladder_log).read().splitlines() if "stopping (" in line]
        words = said[0].replace("(", " ").split() if said else []
        if check(said, f"the ladder tells its requests when it stops ({said})"):
            own, refused = int(words[words.index("of") - 1]), int(words[words.index("refused") - 1])
            check(refused == 0, f"no request was refused by a limit ({said[0]})")
            check(own > REQUESTS_PER_MINUTE * 2 * len(homes),
                  f"the games' own match requests, {own}, are more than all the homes' limits let "
                  f"through in a minute ({REQUESTS_PER_MINUTE * 2 * len(homes)})")

        # The operator's list of held matches: each held one with its reason
        # and the recordings kept of it.
        listed = subprocess.run([args.ladder, "--held", "--database", database, "--recordings", recordings],
                                capture_output=True, text=True)
        lines = [line for line in listed.stdout.splitlines() if line.startswith("held ")]
        check(listed.returncode == 0 and f"{len(held_matches)} held matches" in listed.stdout,
              f"the operator's list counts the held matches ({listed.stdout.strip()} {listed.stderr.strip()})")
        for match_id, reason in held_matches.items():
            mine = [line for line in lines if line.startswith(f"held {match_id}: ")]
            files = mine[0].split("; recordings:")[1].split() if mine else []
            check(mine and f": {reason}; recordings:" in mine[0] and files and all(map(os.path.exists, files)),
                  f"the operator's list shows held match {match_id}, its reason and its recordings ({mine})")
    finally:
        stop_services(services)
        world.close()
        if pg:
            pg.close()
        if failed:
            print("kept for a look:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print(f"{0 if failed else 1} passed, {1 if failed else 0} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
