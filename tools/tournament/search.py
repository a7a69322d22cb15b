#!/usr/bin/env python3
"""The adversarial search: an evolutionary hunt, per arena and per level,
for key scripts a person could play (tools/tournament/keyscripts.py) that
beat a computer opponent or hold it to a draw.

Each candidate plays short matches (--cap updates) against the level on
fixed search seeds (--search-seeds, the computer's own random stream), as
green and, mirrored, as red; its fitness is the mean of what it got out of
them (a match the computer did not win counts most, then the damage dealt
and the time it lived). A candidate that gets nothing out of its first
match plays no more (hopeless). The population evolves by mutation and
crossover, the best kept. At the end the best finds are written as key
scripts (green's keys; the red tank plays the mirror), with a table of the
search.

    tools/tournament/search.py --game build/game [--arenas quarry ...]
        [--levels veteran ace master] [--candidates 2000] [--population 40]
        [--search-seeds 1001 1002] [--cap 3600] [--jobs 6] [--keep 2]
        [--out DIR] [--markdown]

The finds are checked on held-out seeds from both sides and on every other
arena by tournament.py's `finds` section. Run it under nice, at most 6
jobs. Exit code 0 when the search ran, 2 on bad use.
"""
import argparse
import concurrent.futures
import glob
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

import keyscripts as ks

RESULT = re.compile(r"result over (\d) timeup (\d) winner (-?\d) flawless (\d) updates (\d+)")
RUN_OUT = 300
HOPELESS = 12.0


def play(sim, game, arena, level, seed, script_path, script_tank, updates):
    """One match of a key script against a level; what the script got out of it."""
    side = "--red-ai" if script_tank == 0 else "--green-ai"
    cmd = [sim, "--arena", arena, side, level, "--ai-seed", str(seed), "--script", script_path,
           "--every", "100000000"]
    if updates:
        cmd += ["--updates", str(updates)]
    out = subprocess.run(cmd, cwd=game, capture_output=True, text=True, check=False)
    m = RESULT.search(out.stdout)
    ticks = [l for l in out.stdout.splitlines() if l.startswith("tick ")]
    if out.returncode != 0 or not m or not ticks:
        raise RuntimeError(f"{' '.join(cmd)}: exit {out.returncode}: {out.stderr}")
    f = ticks[-1].split()
    armour = (float(f[12]), float(f[22]))
    winner = int(m.group(3))
    over = int(m.group(1)) == 1
    n = int(m.group(5))
    return dict(winner=winner, over=over, updates=n - (RUN_OUT if over else 0),
                mine=armour[script_tank], theirs=armour[1 - script_tank], tank=script_tank)


def score(r, cap):
    """What a match was worth to the script: most for a match the computer
    did not win, then damage dealt and the time it lived (0 to 170)."""
    computer = 1 - r["tank"]
    s = 0.0
    if r["winner"] != computer:
        s += 100.0 + (20.0 if r["winner"] == r["tank"] else 0.0)
    s += 0.3 * (100.0 - r["theirs"])
    s += 20.0 * min(1.0, r["updates"] / cap)
    return s


class Search:
    def __init__(self, a, sim, game, arena, level, pool, workdir):
        self.a, self.sim, self.game, self.arena, self.level = a, sim, game, arena, level
        self.pool, self.workdir = pool, workdir
        self.name = os.path.basename(arena)[:-4]
        self.rng = ks.new_rng("search", self.name, level, a.seed)
        self.seen = {}
        self.matches = 0
        self.evaluated = 0
        self.history = []
        self.lock = threading.Lock()

    def fitness(self, plan, index):
        path = os.path.join(self.workdir, f"{self.name}-{self.level}-{index}.txt")
        with open(path, "w") as f:
            f.write(ks.script_of(plan, 0, self.a.cap + 10))
        mirror = path[:-4] + "-red.txt"
        with open(mirror, "w") as f:
            f.write(ks.script_of(plan, 1, self.a.cap + 10))
        total, played = 0.0, 0
        games = [(seed, tank) for seed in self.a.search_seeds for tank in self.a.sides]
        for k, (seed, tank) in enumerate(games):
            r = play(self.sim, self.game, self.arena, self.level, seed, path if tank == 0 else mirror,
                     tank, self.a.cap)
            played += 1
            total += score(r, self.a.cap)
            if k == 0 and total < HOPELESS:
                break
        os.unlink(path)
        os.unlink(mirror)
        with self.lock:
            self.matches += played
        return total / len(games)

    def evaluate(self, plans):
        todo = []
        for p in plans:
            key = ks.key_of(p)
            if key not in self.seen:
                self.seen[key] = None
                todo.append((key, p))
        futures = [(key, self.pool.submit(self.fitness, p, i)) for i, (key, p) in enumerate(todo)]
        for key, f in futures:
            self.seen[key] = f.result()
        self.evaluated += len(todo)
        return [(self.seen[ks.key_of(p)], p) for p in plans]

    def run(self):
        a, rng = self.a, self.rng
        start = time.time()
        seeds = [ks.shuttle_plan()] if a.seed_shuttle else []
        plans = seeds + [ks.random_plan(rng) for _ in range(a.population - len(seeds))]
        population = sorted(self.evaluate(plans), key=lambda x: -x[0])
        generation = 0
        while self.evaluated < a.candidates:
            generation += 1
            children = []
            want = min(a.population, a.candidates - self.evaluated)
            tries = 0
            while len(children) < want and tries < 50 * want:
                tries += 1
                pick = lambda: max(rng.sample(population, min(3, len(population))), key=lambda x: x[0])[1]
                child = ks.crossover(pick(), pick(), rng) if rng.random() < 0.3 else pick()
                child = ks.mutate(child, rng)
                if ks.key_of(child) not in self.seen and all(ks.key_of(child) != ks.key_of(c) for c in children):
                    children.append(child)
            if not children:
                break
            population = sorted(population + self.evaluate(children), key=lambda x: -x[0])[:a.population]
            self.history.append((generation, self.evaluated, population[0][0]))
            if a.verbose:
                print(f"{self.name} {self.level} generation {generation}: {self.evaluated} candidates, "
                      f"best {population[0][0]:.1f}", file=sys.stderr, flush=True)
        self.population = population
        self.seconds = time.time() - start
        return self


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--arenas", nargs="*", help="arena names or files (default: every maps/*.txt)")
    ap.add_argument("--levels", nargs="*", default=["veteran", "ace", "master"])
    ap.add_argument("--candidates", type=int, default=2000)
    ap.add_argument("--population", type=int, default=40)
    ap.add_argument("--search-seeds", type=int, nargs="*", default=[1001, 1002])
    ap.add_argument("--sides", type=int, nargs="*", default=[0, 1], help="0: the script green, 1: mirrored, red")
    ap.add_argument("--cap", type=int, default=3600, help="updates of a fitness match")
    ap.add_argument("--seed", type=int, default=1, help="the search's own random seed")
    ap.add_argument("--no-shuttle", dest="seed_shuttle", action="store_false",
                    help="do not start the population with the side-on shuttle")
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--keep", type=int, default=2, help="finds written per arena and level")
    ap.add_argument("--out", help="folder for the finds (ARENA-LEVEL-K.txt) and search.json")
    ap.add_argument("--markdown", action="store_true")
    ap.add_argument("--verbose", action="store_true")
    a = ap.parse_args()
    game = os.path.abspath(a.game)
    sim = os.path.join(game, "ferrovox-sim")
    names = a.arenas or [os.path.basename(x)[:-4] for x in sorted(glob.glob(os.path.join(game, "maps", "*.txt")))]
    arenas = [os.path.abspath(x) if x.endswith(".txt") else os.path.join(game, "maps", x + ".txt") for x in names]
    if not os.path.exists(sim) or not arenas or any(not os.path.exists(x) for x in arenas) or a.candidates < a.population:
        print("search: no runner, an arena missing, or fewer candidates than the population", file=sys.stderr)
        return 2
    began = time.time()
    with tempfile.TemporaryDirectory() as work, \
            concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool, \
            concurrent.futures.ThreadPoolExecutor(max_workers=len(arenas) * len(a.levels)) as searches:
        runs = [searches.submit(Search(a, sim, game, arena, level, pool, work).run)
                for arena in arenas for level in a.levels]
        done = [r.result() for r in runs]
    wall = time.time() - began

    rows = []
    out = []
    for s in done:
        best = s.population[:a.keep]
        rows.append((s.name, s.level, s.evaluated, s.matches, len(s.history),
                     " / ".join(f"{f:.1f}" for f, _ in best), f"{s.seconds / 60:.1f}"))
        for k, (f, plan) in enumerate(best, 1):
            out.append(dict(arena=s.name, level=s.level, rank=k, fitness=f, plan=plan))
            if a.out:
                os.makedirs(a.out, exist_ok=True)
                with open(os.path.join(a.out, f"{s.name}-{s.level}-{k}.txt"), "w") as fh:
                    fh.write(f"# found by the search against the {s.level} on {s.name} "
                             f"(fitness {f:.1f}, search seeds {' '.join(map(str, a.search_seeds))})\n")
                    fh.write(ks.script_of(plan, 0))
    if a.out:
        with open(os.path.join(a.out, "search.json"), "w") as fh:
            json.dump(dict(settings=vars(a), wall_seconds=wall, finds=out,
                           history={f"{s.name}-{s.level}": s.history for s in done}), fh, indent=1)
    header = ["Arena", "Level", "Candidates", "Matches", "Generations", "Best fitness", "Minutes"]
    if a.markdown:
        print("| " + " | ".join(header) + " |")
        print("|---|---|" + "---:|" * (len(header) - 2))
        for r in rows:
            print("| " + " | ".join(str(c) for c in r) + " |")
    else:
        for r in [header] + rows:
            print("  ".join(f"{str(c):>12}" for c in r))
    print(f"wall {wall / 60:.1f} min, {sum(s.matches for s in done)} matches")
    return 0


if __name__ == "__main__":
    sys.exit(main())
