#!/usr/bin/env python3
"""The computer opponents' tournament: every pairing of levels on every
arena of the game folder, each level on both sides, over many seeds, played
by the match runner (ferrovox-sim --green-ai/--red-ai). Prints a table of
wins, draws and losses and the median match length per pairing, the share
of Ace-against-Ace matches that end with a destroyed tank before the clock,
and the check that the Ace destroys a tank that never moves on every arena,
from both sides, with every seed, within 60 seconds of match time.

    tools/tournament/tournament.py --game build/game [--seeds 20] [--jobs 2]

Exit code 0 when every figure holds, 1 when one does not, 2 on bad use.
"""
import argparse
import concurrent.futures
import glob
import os
import re
import statistics
import subprocess
import sys

LEVELS = ["rookie", "veteran", "ace"]
RESULT = re.compile(r"result over (\d) timeup (\d) winner (-?\d) flawless (\d) updates (\d+)")
TICK = re.compile(r"^tick (\d+) left (-?\d+) .* red [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ ([^ ]+) ", re.M)
GREEN_ARMOUR = re.compile(r"^tick \d+ left -?\d+ green [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ ([^ ]+) ", re.M)
RED_ARMOUR = re.compile(r" red [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ ([^ ]+) ")
UPDATES_PER_SECOND = 30


def longest_push(lines, tank):
    """The longest run of updates before the decision in which a tank's lever
    was engaged while it moved less than 3 pixels from where the run began
    (pushing a wall)."""
    base = 5 if tank == 0 else 15  # index of X in the split tick line
    longest = run = 0
    anchor = None
    for line in lines:
        f = line.split()
        # Once a tank is destroyed the match freezes the controls (the lever
        # stays where it was for the run-out): the driver no longer drives.
        if float(f[12]) <= 0.0 or float(f[22]) <= 0.0 or int(f[3]) <= 0:
            break
        x, y, lever = float(f[base]), float(f[base + 1]), int(f[base + 5])
        if lever == 0 or anchor is None or \
                (x - anchor[0]) ** 2 + (y - anchor[1]) ** 2 >= 9.0:
            anchor = (x, y)
            run = 0
            continue
        run += 1
        longest = max(longest, run)
    return longest


def play(sim, game, arena, green, red, seed):
    """One match; returns (winner, decided_by_destruction, length_updates,
    longest push without headway of a computer's tank in updates)."""
    cmd = [sim, "--arena", arena, "--every", "1", "--ai-seed", str(seed)]
    if green:
        cmd += ["--green-ai", green]
    if red:
        cmd += ["--red-ai", red]
    out = subprocess.run(cmd, cwd=game, capture_output=True, text=True, check=False)
    if out.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: exit {out.returncode}: {out.stderr}")
    m = RESULT.search(out.stdout)
    if not m:
        raise RuntimeError(f"{' '.join(cmd)}: no result line")
    winner = int(m.group(3))
    timeup = int(m.group(2)) == 1
    # The match is decided when the run-out starts: the updates minus the
    # ten-second run-out (300 updates) that follows the decision.
    updates = int(m.group(5))
    length = max(0, updates - 10 * UPDATES_PER_SECOND)
    lines = [l for l in out.stdout.splitlines() if l.startswith("tick ")]
    last = lines[-1] if lines else ""
    armour = [float(x) for x in re.findall(r" (?:green|red) (?:[^ ]+ ){7}([^ ]+) ", last)]
    destroyed = (not timeup) and any(a <= 0.0 for a in armour)
    push = max([longest_push(lines, t) for t, level in ((0, green), (1, red)) if level] or [0])
    return winner, destroyed, length, push


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", required=True, help="the game folder (holds ferrovox-sim, maps/, gfx/)")
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--arenas", nargs="*", help="arena files (default: every maps/*.txt)")
    ap.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    a = ap.parse_args()
    game = os.path.abspath(a.game)
    sim = os.path.join(game, "ferrovox-sim")
    arenas = a.arenas or sorted(glob.glob(os.path.join(game, "maps", "*.txt")))
    if not os.path.exists(sim) or not arenas or a.seeds < 1:
        print("tournament: no runner, no arenas or no seeds", file=sys.stderr)
        return 2
    arenas = [os.path.abspath(x) for x in arenas]

    pairings = [(x, y) for i, x in enumerate(LEVELS) for y in LEVELS[i:]]
    jobs = []
    for first, second in pairings:
        for arena in arenas:
            for seed in range(1, a.seeds + 1):
                # Both sides: the first level green, then red.
                jobs.append(((first, second), arena, first, second, seed, 0))
                jobs.append(((first, second), arena, second, first, seed, 1))
    for arena in arenas:
        for seed in range(1, a.seeds + 1):
            jobs.append((("ace", "still"), arena, "ace", None, seed, 0))
            jobs.append((("ace", "still"), arena, None, "ace", seed, 1))

    results = {}
    pushes = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        futures = {pool.submit(play, sim, game, arena, g, r, seed): (key, arena, seed, flip)
                   for key, arena, g, r, seed, flip in jobs}
        for f in concurrent.futures.as_completed(futures):
            key, arena, seed, flip = futures[f]
            winner, destroyed, length, push = f.result()
            pushes.append(push)
            # The winner as seen from the pairing's first level.
            if winner == -1:
                outcome = "draw"
            else:
                outcome = "first" if winner == flip else "second"
            results.setdefault(key, []).append((outcome, destroyed, length, arena, seed, flip))

    ok = True
    rows = []
    for key in pairings:
        r = results[key]
        w = sum(1 for x in r if x[0] == "first")
        d = sum(1 for x in r if x[0] == "draw")
        l = sum(1 for x in r if x[0] == "second")
        destroyed = sum(1 for x in r if x[1])
        med = statistics.median(x[2] for x in r) / UPDATES_PER_SECOND
        rows.append((f"{key[0].capitalize()} v {key[1].capitalize()}", len(r), w, d, l,
                     destroyed, med))

    still = results[("ace", "still")]
    still_fail = [x for x in still if not (x[0] == "first" and x[1] and x[2] < 60 * UPDATES_PER_SECOND)]
    still_max = max(x[2] for x in still) / UPDATES_PER_SECOND
    rows.append(("Ace v still tank", len(still), sum(1 for x in still if x[0] == "first"),
                 sum(1 for x in still if x[0] == "draw"), sum(1 for x in still if x[0] == "second"),
                 sum(1 for x in still if x[1]), statistics.median(x[2] for x in still) / UPDATES_PER_SECOND))

    if a.markdown:
        print("| Pairing (first v second) | Matches | First wins | Draws | Second wins | Destroyed | Median length (s) |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        for name, n, w, d, l, des, med in rows:
            print(f"| {name} | {n} | {w} | {d} | {l} | {des} | {med:.1f} |")
    else:
        print(f"{'pairing':<18} {'matches':>7} {'wins':>5} {'draws':>5} {'losses':>6} {'destroyed':>9} {'median s':>8}")
        for name, n, w, d, l, des, med in rows:
            print(f"{name:<18} {n:>7} {w:>5} {d:>5} {l:>6} {des:>9} {med:>8.1f}")
    print()

    def share(key):
        r = results[key]
        w = sum(1 for x in r if x[0] == "first")
        l = sum(1 for x in r if x[0] == "second")
        return w / (w + l) if w + l else 0.0

    checks = [
        ("Veteran beats Rookie in >= 75% of decided matches", 1.0 - share(("rookie", "veteran")) >= 0.75,
         f"{100 * (1.0 - share(('rookie', 'veteran'))):.1f}%"),
        ("Ace beats Veteran in >= 75% of decided matches", 1.0 - share(("veteran", "ace")) >= 0.75,
         f"{100 * (1.0 - share(('veteran', 'ace'))):.1f}%"),
    ]
    aa = results[("ace", "ace")]
    aa_destroyed = sum(1 for x in aa if x[1]) / len(aa)
    checks.append(("Ace v Ace ends with a destroyed tank in >= 80%", aa_destroyed >= 0.80,
                   f"{100 * aa_destroyed:.1f}%"))
    checks.append(("Ace destroys a still tank everywhere in < 60 s", not still_fail,
                   f"{len(still) - len(still_fail)}/{len(still)}, slowest {still_max:.1f} s"))
    worst_push = max(pushes) / UPDATES_PER_SECOND
    checks.append(("No computer pushes without headway for 3 s", worst_push < 3.0,
                   f"longest {worst_push:.2f} s"))
    for text, good, figure in checks:
        print(f"{'ok  ' if good else 'FAIL'} {text}: {figure}")
        ok = ok and good
    for x in still_fail[:10]:
        print(f"     still tank survived: {os.path.basename(x[3])} seed {x[4]} ace {'red' if x[5] else 'green'} "
              f"({x[0]}, {x[2] / UPDATES_PER_SECOND:.1f} s)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
