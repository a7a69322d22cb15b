#!/usr/bin/env python3
"""The computer opponents' proving ground, played by the match runner
(ferrovox-sim --green-ai/--red-ai/--script) over many seeds, each pairing
from both sides:

  levels      every pairing of levels on every arena of the game folder
              (Ace v Ace also counts its different final state hashes, and
              same-level matches whether they play as mirror images);
  still       every level against a tank that never moves (no key script);
  strategies  simple things a person tries, as key scripts, against every
              level on every arena of the game folder;
  finds       the key scripts the adversarial search found (search.py;
              checked in as tools/tournament/finds/ARENA-LEVEL-K.txt, green's
              keys, red playing the mirror) against every level on every
              arena of the game folder: the level each was found against
              and every level above it must win its share;
  confuse     Rookie v Veteran and Veteran v Ace on arenas made to confuse
              (tools/tournament/arenas: all breakable rock, one-cell
              corridors with bends, a serpentine maze) and on an arena where
              the green tank is sealed inside solid rock.

From every tick line it measures, for each computer's tank before the
decision: the longest push (lever engaged, no headway), the longest stall
(no headway whatever the lever, no hull turn, no shot), and the longest time
standing still with a locked gun while the other tank has a line of fire
(rock of any strength counts as cover for as long as it stands: the runner's
--tiles lines say when a shot wears a cell down). Prints the
tables (--markdown for docs/computer-opponents.md) and the checks. For every
key script (the strategies and the finds) and every level it also checks
that the script's win rate as green and its mirror's as red, and the
level's against each, differ by at most 15 points.

    tools/tournament/tournament.py --game build/game [--seeds 20] [--jobs 2]
        [--sections levels still strategies finds confuse] [--levels rookie ...]
        [--strategies sit ...] [--finds FILE ...] [--home] [--arenas FILE ...]
        [--markdown]

Run it under nice with at most 2 jobs: the full set is tens of thousands of
matches. Exit code 0 when every figure holds, 1 when one does not, 2 on bad
use.
"""
import argparse
import concurrent.futures
import glob
import os
import re
import statistics
import subprocess
import sys
import tempfile

from keyscripts import KEYS, mirror_script

LEVELS = ["rookie", "veteran", "ace", "master"]
RESULT = re.compile(r"result over (\d) timeup (\d) winner (-?\d) flawless (\d) updates (\d+)")
HASH = re.compile(r"^hash \d+ ([0-9a-fA-F]+)$", re.M)
UPDATES_PER_SECOND = 30
RUN_OUT = 10 * UPDATES_PER_SECOND
HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH = 800
LOCKED_HEAT = 75.0  # three quarters of the default maxHeat

def tap(events, at, key):
    events.append((at, key, "down"))
    events.append((at + 1, key, "up"))


def strategy_script(name, tank):
    """A person's simple plan as a key script for tank 0 (green); tank 1
    (red) plays its mirror image (keyscripts.mirror_script)."""
    k = KEYS[0]
    e = []
    if name == "sit":  # sit still and hold fire
        e.append((0, k["fire"], "down"))
    elif name == "charge":  # lever forward from the start, fire held
        tap(e, 0, k["lever"])
        e.append((0, k["fire"], "down"))
    elif name == "circle":  # hull and gun turns latched, lever forward, fire held
        tap(e, 0, k["bl"])
        tap(e, 0, k["gr"])
        tap(e, 2, k["lever"])
        e.append((0, k["fire"], "down"))
    elif name == "spin":  # sit turning the gun, fire held
        tap(e, 0, k["gl"])
        e.append((0, k["fire"], "down"))
    elif name == "corner":  # hull turned 45 degrees, backs off into a corner, then camps
        tap(e, 0, k["bl"])
        tap(e, 36, k["bl"])  # 36 updates of 1.25 degrees
        tap(e, 40, k["lever"])
        tap(e, 42, k["lever"])  # forward, neutral: reverse next
        tap(e, 44, k["lever"])
        tap(e, 44 + 150, k["lever"])  # neutral after 5 s backwards
        tap(e, 200, k["gr"])
        tap(e, 260, k["gr"])  # the gun back towards the middle
        e.append((200, k["fire"], "down"))
    elif name == "hide":  # backs off behind its start, gun to the front, fire held
        tap(e, 0, k["lever"])
        tap(e, 2, k["lever"])
        tap(e, 4, k["lever"])  # reverse
        tap(e, 50, k["lever"])  # neutral after 1.5 s
        e.append((60, k["fire"], "down"))
    else:
        raise ValueError(name)
    e.sort(key=lambda x: (x[0], x[2] == "down"))
    text = "".join(f"{at} {key} {way}\n" for at, key, way in e)
    return text if tank == 0 else mirror_script(text)


STRATEGIES = ["sit", "charge", "circle", "spin", "corner", "hide"]
STRATEGY_NAMES = {
    "sit": "sit, fire held", "charge": "charge, fire held",
    "circle": "circle, turns latched, fire held", "spin": "sit turning the gun, fire held",
    "corner": "back into a corner and camp", "hide": "back off behind cover, fire held",
}


def read_cells(path):
    rows = []
    with open(path) as f:
        lines = f.read().splitlines()
    for line in lines[1:20]:
        rows.append([".012345BXY".find(ch) if ch in ".012345BXY" else 0 for ch in line.ljust(25, ".")[:25]])
    while len(rows) < 19:
        rows.append([0] * 25)
    return rows


def rock_line(cells, a, b):
    """True when rock (of any strength, or solid) lies on the straight line
    between two points (the end cells not counted)."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    length = (dx * dx + dy * dy) ** 0.5
    steps = int(length / 6.0) + 1
    first = (int(a[1] // 32), int(a[0] // 32))
    last = (int(b[1] // 32), int(b[0] // 32))
    for i in range(1, steps):
        f = i / steps
        c = (int((a[1] + f * dy) // 32), int((a[0] + f * dx) // 32))
        if c in (first, last) or not (0 <= c[0] < 19 and 0 <= c[1] < 25):
            continue
        if cells[c[0]][c[1]] >= 2:
            return True
    return False


def measure(lines, tank, cells):
    """Longest push, stall and still-with-a-locked-gun-under-fire runs of one
    tank before the decision (updates), and its lever engagement after the
    first ten seconds (engaged updates, updates). The tile lines among the
    tick lines keep the cells as the match has worn them."""
    cells = [row[:] for row in cells]
    b = 5 if tank == 0 else 15
    o = 15 if tank == 0 else 5
    push = stall = locked = 0
    run_push = run_stall = run_locked = 0
    anchor = None
    angle = None
    engaged = counted = 0
    last_reload = None
    for line in lines:
        f = line.split()
        if f[0] == "tile":
            cells[int(f[2])][int(f[3])] = int(f[4])
            continue
        if float(f[12]) <= 0.0 or float(f[22]) <= 0.0 or int(f[3]) <= 0:
            break
        x, y, body, lever = float(f[b]), float(f[b + 1]), float(f[b + 2]), int(f[b + 5])
        heat, reload_ = float(f[b + 6]), int(f[b + 8])
        update = int(f[1])
        if update >= 10 * UPDATES_PER_SECOND:
            counted += 1
            engaged += lever != 0
        fired = last_reload is not None and reload_ > last_reload
        last_reload = reload_
        turned = angle is not None and abs((body - angle + 180.0) % 360.0 - 180.0) >= 3.0
        if anchor is None or (x - anchor[0]) ** 2 + (y - anchor[1]) ** 2 >= 9.0 or turned:
            anchor, angle = (x, y), body
            run_push = run_stall = run_locked = 0
            continue
        run_push = run_push + 1 if lever != 0 else 0
        run_stall = 0 if fired else run_stall + 1
        exposed = not rock_line(cells, (x, y), (float(f[o]), float(f[o + 1])))
        run_locked = run_locked + 1 if heat >= LOCKED_HEAT and exposed else 0
        push, stall, locked = max(push, run_push), max(stall, run_stall), max(locked, run_locked)
    return push, stall, locked, engaged, counted


def mirror_gap(lines):
    """The largest distance, before the decision, between the green tank and
    the red tank's mirror image across the arena's middle."""
    gap = 0.0
    for line in lines:
        f = line.split()
        if float(f[12]) <= 0.0 or float(f[22]) <= 0.0 or int(f[3]) <= 0:
            break
        gx, gy, rx, ry = float(f[5]), float(f[6]), float(f[15]), float(f[16])
        gap = max(gap, ((gx - (WIDTH - rx)) ** 2 + (gy - ry) ** 2) ** 0.5)
    return gap


def play(sim, game, job, script_dir):
    """One match; returns a dict of what it measured."""
    cmd = [sim, "--arena", job["arena"], "--every", "1", "--tiles", "--ai-seed", str(job["seed"]),
           "--hash-every", "100000000"]
    for tank, side in ((0, "--green-ai"), (1, "--red-ai")):
        if job["drivers"][tank] in LEVELS:
            cmd += [side, job["drivers"][tank]]
    for tank in (0, 1):
        d = job["drivers"][tank]
        if d is not None and d not in LEVELS:
            cmd += ["--script", os.path.join(script_dir, f"{d}-{tank}.txt")]
    out = subprocess.run(cmd, cwd=game, capture_output=True, text=True, check=False)
    if out.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: exit {out.returncode}: {out.stderr}")
    m = RESULT.search(out.stdout)
    hashes = HASH.findall(out.stdout)
    if not m or not hashes:
        raise RuntimeError(f"{' '.join(cmd)}: no result line")
    timeup = int(m.group(2)) == 1
    both = [l for l in out.stdout.splitlines() if l.startswith(("tick ", "tile "))]
    lines = [l for l in both if l.startswith("tick ")]
    last = lines[-1].split() if lines else []
    destroyed = (not timeup) and bool(last) and (float(last[12]) <= 0.0 or float(last[22]) <= 0.0)
    cells = read_cells(job["arena"])
    per_tank = {}
    for tank in (0, 1):
        if job["drivers"][tank] in LEVELS:
            per_tank[tank] = measure(both, tank, cells)
    return dict(winner=int(m.group(3)), destroyed=destroyed,
                length=max(0, int(m.group(5)) - RUN_OUT), hash=hashes[-1],
                tanks=per_tank, mirror=mirror_gap(lines))


def pct(a, b):
    return f"{100.0 * a / b:.1f} %" if b else "-"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", required=True, help="the game folder (holds ferrovox-sim, maps/, gfx/)")
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--sections", nargs="*", default=["levels", "still", "strategies", "finds", "confuse"])
    ap.add_argument("--levels", nargs="*", default=LEVELS)
    ap.add_argument("--strategies", nargs="*", default=STRATEGIES)
    ap.add_argument("--finds", nargs="*", help="found key scripts (default: tools/tournament/finds/*.txt)")
    ap.add_argument("--home", action="store_true", help="finds only on the arena and against the "
                    "level each was found on (the quick check)")
    ap.add_argument("--arenas", nargs="*", help="arena files (default: every maps/*.txt)")
    ap.add_argument("--confusing", nargs="*", help="confusing arena files (default: tools/tournament/arenas)")
    ap.add_argument("--markdown", action="store_true", help="print the tables as Markdown")
    ap.add_argument("--runs", help="also write each computer tank's headway runs to this file, one line "
                    "per tank: arena seed green red tank push stall locked (seconds)")
    a = ap.parse_args()
    game = os.path.abspath(a.game)
    sim = os.path.join(game, "ferrovox-sim")
    arenas = [os.path.abspath(x) for x in (a.arenas or sorted(glob.glob(os.path.join(game, "maps", "*.txt"))))]
    confusing = [os.path.abspath(x) for x in (a.confusing or sorted(glob.glob(os.path.join(HERE, "arenas", "*.txt"))))]
    bad = [x for x in a.levels if x not in LEVELS] + [x for x in a.strategies if x not in STRATEGIES]
    if not os.path.exists(sim) or not arenas or a.seeds < 1 or bad:
        print("tournament: no runner, no arenas, no seeds or an unknown level or strategy", file=sys.stderr)
        return 2
    seeds = range(a.first_seed, a.first_seed + a.seeds)
    find_files = [os.path.abspath(x) for x in (a.finds if a.finds is not None else
                                               sorted(glob.glob(os.path.join(HERE, "finds", "*.txt"))))]
    finds = {}  # name: (arena name, level found against, script text)
    for path in find_files:
        fname = os.path.basename(path)[:-4]
        m = re.match(r"(.+)-(rookie|veteran|ace|master)-\d+$", fname)
        if not m:
            print(f"tournament: {path}: a find is named ARENA-LEVEL-K.txt", file=sys.stderr)
            return 2
        with open(path) as f:
            finds[fname] = (m.group(1), m.group(2), f.read())

    jobs = []

    def both_sides(section, key, arena, first, second):
        for seed in seeds:
            jobs.append(dict(section=section, key=key, arena=arena, seed=seed, flip=0,
                             drivers=(first, second)))
            jobs.append(dict(section=section, key=key, arena=arena, seed=seed, flip=1,
                             drivers=(second, first)))

    levels = [x for x in LEVELS if x in a.levels]
    if "levels" in a.sections:
        for i, x in enumerate(levels):
            for y in levels[i:]:
                for arena in arenas:
                    both_sides("levels", (x, y), arena, x, y)
    if "still" in a.sections:
        for x in levels:
            for arena in arenas:
                both_sides("still", (x, "still"), arena, x, None)
    if "strategies" in a.sections:
        for x in levels:
            for s in a.strategies:
                for arena in arenas:
                    both_sides("strategies", (x, s), arena, x, s)
    if "finds" in a.sections:
        for x in levels:
            for fname, (home, found, _) in finds.items():
                if a.home and (x != found):
                    continue
                for arena in arenas:
                    if a.home and os.path.basename(arena)[:-4] != home:
                        continue
                    both_sides("finds", (x, fname), arena, x, fname)
    if "confuse" in a.sections:
        for x, y in (("rookie", "veteran"), ("veteran", "ace")):
            if x in levels and y in levels:
                for arena in confusing:
                    both_sides("confuse", (x, y, os.path.basename(arena)), arena, x, y)

    results = {}
    with tempfile.TemporaryDirectory() as script_dir:
        scripts = {s: strategy_script(s, 0) for s in STRATEGIES}
        scripts.update({fname: text for fname, (_, _, text) in finds.items()})
        for sname, text in scripts.items():
            for tank in (0, 1):
                with open(os.path.join(script_dir, f"{sname}-{tank}.txt"), "w") as f:
                    f.write(text if tank == 0 else mirror_script(text))
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            futures = {pool.submit(play, sim, game, j, script_dir): j for j in jobs}
            for f in concurrent.futures.as_completed(futures):
                j = futures[f]
                r = f.result()
                r.update(j)
                # The outcome as seen from the pairing's first driver.
                w = r["winner"]
                r["outcome"] = "draw" if w == -1 else ("first" if w == j["flip"] else "second")
                results.setdefault((j["section"], j["key"]), []).append(r)

    ok = True
    checks = []

    def check(text, good, figure):
        nonlocal ok
        checks.append((text, good, figure))
        ok = ok and good

    def count(rs):
        w = sum(1 for x in rs if x["outcome"] == "first")
        d = sum(1 for x in rs if x["outcome"] == "draw")
        l = sum(1 for x in rs if x["outcome"] == "second")
        return w, d, l

    def table(title, header, rows):
        print(f"### {title}\n" if a.markdown else f"== {title}")
        if a.markdown:
            print("| " + " | ".join(header) + " |")
            print("|---|" + "---:|" * (len(header) - 1))
            for row in rows:
                print("| " + " | ".join(str(c) for c in row) + " |")
        else:
            print("  ".join(f"{h:>12}" for h in header))
            for row in rows:
                print("  ".join(f"{str(c):>12}" for c in row))
        print()

    name = lambda x: x.capitalize() if x in LEVELS else ("still tank" if x == "still" else x)
    all_results = [r for rs in results.values() for r in rs]
    if a.runs:
        with open(a.runs, "w") as f:
            for r in sorted(all_results, key=lambda r: (r["arena"], r["seed"], str(r["drivers"]))):
                for t, m in sorted(r["tanks"].items()):
                    d = r["drivers"]
                    f.write(f"{os.path.basename(r['arena'])[:-4]} {r['seed']} {d[0] or 'still'} "
                            f"{d[1] or 'still'} {t} " + " ".join(f"{x / UPDATES_PER_SECOND:.2f}" for x in m[:3])
                            + "\n")

    if "levels" in a.sections:
        rows = []
        for i, x in enumerate(levels):
            for y in levels[i:]:
                rs = results.get(("levels", (x, y)), [])
                if not rs:
                    continue
                w, d, l = count(rs)
                med = statistics.median(r["length"] for r in rs) / UPDATES_PER_SECOND
                rows.append((f"{name(x)} v {name(y)}", len(rs), w, d, l,
                             sum(1 for r in rs if r["destroyed"]), f"{med:.1f}"))
                if x != y:
                    check(f"{name(y)} beats {name(x)} in >= 75% of decided matches", l >= 0.75 * (w + l),
                          f"{pct(l, w + l)} ({l} of {w + l})")
                else:
                    apart = sum(1 for r in rs if r["mirror"] > 32.0)
                    check(f"{name(x)} v {name(x)}: no mirror image in >= 90% of matches",
                          apart >= 0.9 * len(rs), f"{pct(apart, len(rs))} ({apart} of {len(rs)})")
        table("Pairings on the shipped arenas", ["Pairing (first v second)", "Matches", "First wins",
              "Draws", "Second wins", "Destroyed", "Median length (s)"], rows)
        rs_aa = results.get(("levels", ("ace", "ace")), [])
        if rs_aa:
            ended = sum(1 for r in rs_aa if r["destroyed"])
            check("Ace v Ace ends with a destroyed tank in >= 80%", ended >= 0.8 * len(rs_aa),
                  f"{pct(ended, len(rs_aa))} ({ended} of {len(rs_aa)})")
            rows = []
            worst = None
            for arena in arenas:
                n = len({r["hash"] for r in rs_aa if r["arena"] == arena and r["flip"] == 0})
                rows.append((os.path.basename(arena)[:-4], n))
                worst = n if worst is None else min(worst, n)
            table("Ace v Ace: different final state hashes over the seeds (Ace green)",
                  ["Arena", "Different hashes"], rows)
            need = min(12, len(seeds))
            check(f"Ace v Ace: >= {need} different final hashes on every arena", worst >= need, f"fewest {worst}")

    if "still" in a.sections:
        rows = []
        for x in levels:
            rs = results.get(("still", (x, "still")), [])
            if not rs:
                continue
            w, d, l = count(rs)
            kills = [r for r in rs if r["outcome"] == "first" and r["destroyed"]]
            slowest = max(r["length"] for r in rs) / UPDATES_PER_SECOND
            rows.append((name(x), len(rs), len(kills), f"{slowest:.1f}"))
            if x != "rookie":
                fast = sum(1 for r in kills if r["length"] < 60 * UPDATES_PER_SECOND)
                check(f"{name(x)} destroys a still tank everywhere in < 60 s", fast == len(rs),
                      f"{fast}/{len(rs)}, slowest {slowest:.1f} s")
        table("Against a tank that never moves", ["Level", "Matches", "Destroyed it", "Slowest (s)"], rows)

    if "strategies" in a.sections:
        need = {"rookie": None, "veteran": 0.85, "ace": 0.95, "master": 0.98}
        rows = []
        for x in levels:
            for s in a.strategies:
                rs = results.get(("strategies", (x, s)), [])
                if not rs:
                    continue
                w, d, l = count(rs)
                worst_arena = min(
                    (sum(1 for r in rs if r["arena"] == ar and r["outcome"] == "first"), os.path.basename(ar)[:-4])
                    for ar in arenas)
                rows.append((name(x), STRATEGY_NAMES[s], len(rs), w, d, l, pct(w, len(rs)),
                             f"{worst_arena[1]} {worst_arena[0]}/{2 * len(seeds)}"))
                if need[x] is not None:
                    check(f"{name(x)} v '{STRATEGY_NAMES[s]}' wins >= {need[x]:.0%}", w >= need[x] * len(rs),
                          f"{pct(w, len(rs))} ({w} of {len(rs)})")
        table("Against simple strategies (key scripts), shipped arenas, both sides",
              ["Level", "Strategy", "Matches", "Level wins", "Draws", "Strategy wins", "Won",
               "Fewest wins on one arena"], rows)

    if "finds" in a.sections:
        need = {"rookie": None, "veteran": 0.75, "ace": 0.90, "master": 0.98}
        rows = []
        for x in levels:
            for fname, (home, found, _) in sorted(finds.items()):
                rs = results.get(("finds", (x, fname)), [])
                if not rs:
                    continue
                w, d, l = count(rs)
                at_home = [r for r in rs if os.path.basename(r["arena"])[:-4] == home]
                home_wins = sum(1 for r in at_home if r["outcome"] == "first")
                worst_arena = min(
                    (sum(1 for r in rs if r["arena"] == ar and r["outcome"] == "first"), os.path.basename(ar)[:-4])
                    for ar in {r["arena"] for r in rs})
                rows.append((name(x), fname, len(rs), w, d, l, pct(w, len(rs)),
                             f"{home_wins}/{len(at_home)}", f"{worst_arena[1]} {worst_arena[0]}/{2 * len(seeds)}"))
                # The level a trick was found against, and every level above
                # it, must hold against it.
                if need[x] is not None and LEVELS.index(found) <= LEVELS.index(x):
                    check(f"{name(x)} v find {fname} wins >= {need[x]:.0%}", w >= need[x] * len(rs),
                          f"{pct(w, len(rs))} ({w} of {len(rs)})")
        table("Against the finds of the search (key scripts), both sides",
              ["Level", "Find", "Matches", "Level wins", "Draws", "Find wins", "Won",
               "On its own arena", "Fewest wins on one arena"], rows)

    if "strategies" in a.sections or "finds" in a.sections:
        # A key script as green and its mirror as red: the level plays
        # alike from either side.
        rows = []
        for x in levels:
            gaps = []
            for (section, key), rs in results.items():
                if section not in ("strategies", "finds") or key[0] != x:
                    continue
                green = [r for r in rs if r["flip"] == 1]  # the script green
                red = [r for r in rs if r["flip"] == 0]  # its mirror red
                if not green or not red:
                    continue
                rate = lambda group, who: 100.0 * sum(1 for r in group if r["outcome"] == who) / len(group)
                script_gap = abs(rate(green, "second") - rate(red, "second"))
                level_gap = abs(rate(green, "first") - rate(red, "first"))
                gaps.append((max(script_gap, level_gap), script_gap, level_gap, key[1], len(green)))
            if not gaps:
                continue
            worst = max(gaps)
            rows.append((name(x), len(gaps), f"{max(g[1] for g in gaps):.1f}", f"{max(g[2] for g in gaps):.1f}",
                         f"{worst[3]} ({worst[4]} a side)"))
            check(f"{name(x)}: every key script and its mirror within 15 points", worst[0] <= 15.0,
                  f"largest gap {worst[0]:.1f} ({worst[3]})")
        table("Mirror: a key script as green and its mirror as red",
              ["Level", "Scripts", "Largest gap, script's wins (points)", "Largest gap, level's wins (points)",
               "Script with the largest gap"], rows)

    if "confuse" in a.sections:
        rows = []
        for x, y in (("rookie", "veteran"), ("veteran", "ace")):
            for arena in confusing:
                base = os.path.basename(arena)
                rs = results.get(("confuse", (x, y, base)), [])
                if not rs:
                    continue
                w, d, l = count(rs)
                lever = max((r["tanks"][t][3] / r["tanks"][t][4] if r["tanks"][t][4] else 0.0)
                            for r in rs for t in r["tanks"])
                rows.append((f"{name(x)} v {name(y)}", base[:-4], len(rs), w, d, l, pct(l, w + l),
                             f"{100 * lever:.1f} %"))
                if base.startswith("sealed"):
                    check(f"sealed in ({name(x)} v {name(y)}): lever engaged <= 5% after 10 s",
                          lever <= 0.05, f"most {100 * lever:.1f} %")
                else:
                    check(f"{base[:-4]}: {name(y)} beats {name(x)} in >= 75% of decided", l >= 0.75 * (w + l),
                          f"{pct(l, w + l)} ({l} of {w + l})")
        table("Arenas made to confuse, both sides", ["Pairing", "Arena", "Matches", "First wins",
              "Draws", "Second wins", "Second's share of decided", "Most lever engaged after 10 s"],
              rows)

    def where(mine, k):
        """Where the longest run of measure k happened (to replay it)."""
        r, t = max(mine, key=lambda rt: rt[0]["tanks"][rt[1]][k])
        if r["tanks"][t][k] == 0:
            return ""
        d = r["drivers"]
        return (f" ({os.path.basename(r['arena'])[:-4]} seed {r['seed']}, {d[0] or 'still'} green"
                f" v {d[1] or 'still'} red, the {'green' if t == 0 else 'red'} tank)")

    # Pushing, stalling and a locked gun under fire, over every match played.
    rows = []
    notes = []
    for x in levels:
        mine = [(r, t) for r in all_results for t in r["tanks"] if r["drivers"][t] == x]
        if not mine:
            continue
        push = max(r["tanks"][t][0] for r, t in mine) / UPDATES_PER_SECOND
        stalls = [(r["tanks"][t][1], r) for r, t in mine if not os.path.basename(r["arena"]).startswith("sealed")]
        stall = max((s for s, _ in stalls), default=0) / UPDATES_PER_SECOND
        open_ = [(r, t) for r, t in mine if not os.path.basename(r["arena"]).startswith("sealed")]
        if open_:
            notes.append(f"{name(x)}'s longest stall: {stall:.2f} s{where(open_, 1)}")
        locked = max(r["tanks"][t][2] for r, t in mine) / UPDATES_PER_SECOND
        rows.append((name(x), len(mine), f"{push:.2f}", f"{stall:.2f}", f"{locked:.2f}"))
        check(f"{name(x)} never pushes without headway for 3 s", push < 3.0,
              f"longest {push:.2f} s{where(mine, 0)}")
        if x in ("ace", "master"):
            check(f"{name(x)} never stands still with a locked gun under fire for > 2 s", locked <= 2.0,
                  f"longest {locked:.2f} s{where(mine, 2)}")
    table("Headway (seconds, before the decision)", ["Level", "Tanks", "Longest push",
          "Longest stall (not sealed in)", "Longest still, gun locked, under fire"], rows)

    for text in notes:
        print(f"     {text}")
    for text, good, figure in checks:
        print(f"{'ok  ' if good else 'FAIL'} {text}: {figure}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
