"""Key scripts a person could play, for the proving ground and the search.

A plan is a handful of phases, each held at least 0.2 s: where the lever
stands, which way the hull and the gun turn, and whether fire is held,
pulsed or let go. An opening is played once, then a loop over and over
until the match ends. `script_of` turns a plan into the match runner's key
script (lines "UPDATE KEY down|up") the way a person's fingers would: a
latched turn is started and stopped with one press of its key, the lever
is pressed round its cycle (forward, neutral, reverse, neutral) until it
stands where the phase wants it, two presses of one key an update apart.
Open-loop, like a player who does not look: a turn the rock refuses and
the match lets go is not noticed.

A script for the green tank is mirrored for the red one (`mirror_script`):
the arenas are mirror images left to right, so a left turn becomes a right
turn and each key goes to the other tank's key of the mirrored action.
"""
import random

# The keys of each tank: gun left/right, hull left/right, lever, fire.
KEYS = [dict(gl="Q", gr="W", bl="A", br="S", lever="D", fire="E"),
        dict(gl="U", gr="I", bl="J", br="K", lever="L", fire="O")]
# Green's key to red's key for the mirrored action.
MIRROR = {KEYS[0][k]: KEYS[1][m] for k, m in
          (("gl", "gr"), ("gr", "gl"), ("bl", "br"), ("br", "bl"), ("lever", "lever"),
           ("fire", "fire"))}
MIRROR.update({v: k for k, v in list(MIRROR.items())})

UPDATES_PER_SECOND = 30
MIN_PHASE = 6  # updates: 0.2 s
MAX_PHASE = 240
MIN_PULSE = 6
MAX_PULSE = 150
MATCH_UPDATES = 9300  # the clock and the run-out after a decision
LEVERS = (1, 0, -1)
TURNS = (-1, 0, 1)


def mirror_script(text):
    """The same key script for the other tank, left and right exchanged."""
    out = []
    for line in text.splitlines():
        f = line.split()
        if len(f) == 3 and not line.lstrip().startswith("#") and f[1] in MIRROR:
            f[1] = MIRROR[f[1]]
            out.append(" ".join(f))
        else:
            out.append(line)
    return "\n".join(out) + "\n"


def phase_text(p):
    lever = {1: "forward", 0: "neutral", -1: "reverse"}[p["lever"]]
    turn = {-1: "left", 0: "-", 1: "right"}
    fire = ("off" if p["fire"] == 0 else "held" if p["fire"] == 1 else f"every {p['fire']}")
    return f"{p['updates']} lever {lever} hull {turn[p['hull']]} gun {turn[p['gun']]} fire {fire}"


def plan_text(plan):
    """The plan in one line per phase, for a script's header."""
    lines = [f"# opening: {phase_text(p)}" for p in plan["opening"]]
    lines += [f"# loop: {phase_text(p)}" for p in plan["loop"]]
    return "\n".join(lines)


def script_of(plan, tank=0, length=MATCH_UPDATES):
    """The key script of a plan for tank 0 (green); red's is its mirror."""
    k = KEYS[0]
    events = []
    lever, last = 0, -1  # the lever's position and the direction it last left
    hull = gun = 0  # the latches as the fingers believe them
    fire_down = False
    t = 0
    phases = list(plan["opening"])
    loop = plan["loop"]
    i = 0
    while t < length:
        if i < len(phases):
            p = phases[i]
        else:
            p = loop[(i - len(phases)) % len(loop)]
        i += 1
        presses = 0
        # The lever round its cycle, one press every other update.
        while lever != p["lever"]:
            at = t + 2 * presses
            events.append((at, k["lever"], "down"))
            events.append((at + 1, k["lever"], "up"))
            presses += 1
            if lever != 0:
                last, lever = lever, 0
            else:
                lever = -last
        for name, want in (("b", p["hull"]), ("g", p["gun"])):
            have = hull if name == "b" else gun
            if have == want:
                continue
            if want < 0 or (want == 0 and have < 0):
                key = k[name + "l"]
            else:
                key = k[name + "r"]
            events.append((t, key, "down"))
            events.append((t + 1, key, "up"))
            if name == "b":
                hull = want
            else:
                gun = want
        end = t + p["updates"]
        if p["fire"] == 1:
            if not fire_down:
                events.append((t, k["fire"], "down"))
                fire_down = True
        else:
            if fire_down:
                events.append((t, k["fire"], "up"))
                fire_down = False
            if p["fire"] > 1:
                for at in range(t, end, p["fire"]):
                    events.append((at, k["fire"], "down"))
                    events.append((at + 1, k["fire"], "up"))
        t = end
    events = [e for e in events if e[0] < length]
    # Ups before downs at one update, so that a key let go and pressed
    # again in the same update is a fresh press.
    events.sort(key=lambda e: (e[0], e[2] == "down"))
    text = plan_text(plan) + "\n" + "".join(f"{at} {key} {way}\n" for at, key, way in events)
    return text if tank == 0 else mirror_script(text)


def random_phase(rng):
    updates = int(round(MIN_PHASE * (MAX_PHASE / MIN_PHASE) ** rng.random()))
    fire = rng.choice((0, 1, 1, "pulse"))
    if fire == "pulse":
        fire = int(round(MIN_PULSE * (MAX_PULSE / MIN_PULSE) ** rng.random()))
    return dict(updates=updates, lever=rng.choice(LEVERS), hull=rng.choice((-1, 0, 0, 1)),
                gun=rng.choice((-1, 0, 0, 0, 1)), fire=fire)


def random_plan(rng):
    return dict(opening=[random_phase(rng) for _ in range(rng.randint(0, 2))],
                loop=[random_phase(rng) for _ in range(rng.randint(1, 4))])


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def mutate(plan, rng):
    """A copy of the plan with one to three small changes."""
    plan = dict(opening=[dict(p) for p in plan["opening"]], loop=[dict(p) for p in plan["loop"]])
    for _ in range(rng.randint(1, 3)):
        part = plan["loop"] if (not plan["opening"] or rng.random() < 0.7) else plan["opening"]
        what = rng.random()
        if what < 0.3:
            p = rng.choice(part)
            p["updates"] = clamp(int(round(p["updates"] * 2 ** rng.uniform(-1, 1))), MIN_PHASE, MAX_PHASE)
        elif what < 0.45:
            rng.choice(part)["lever"] = rng.choice(LEVERS)
        elif what < 0.6:
            rng.choice(part)["hull"] = rng.choice(TURNS)
        elif what < 0.7:
            rng.choice(part)["gun"] = rng.choice(TURNS)
        elif what < 0.8:
            p = rng.choice(part)
            if p["fire"] > 1 and rng.random() < 0.5:
                p["fire"] = clamp(int(round(p["fire"] * 2 ** rng.uniform(-1, 1))), MIN_PULSE, MAX_PULSE)
            else:
                p["fire"] = random_phase(rng)["fire"]
        elif what < 0.88:
            if len(part) < 5:
                part.insert(rng.randint(0, len(part)), random_phase(rng))
        elif what < 0.96:
            if len(part) > (1 if part is plan["loop"] else 0):
                part.pop(rng.randrange(len(part)))
        else:
            if len(part) >= 2:
                a, b = rng.sample(range(len(part)), 2)
                part[a], part[b] = part[b], part[a]
    return plan


def crossover(a, b, rng):
    opening = [dict(p) for p in (a if rng.random() < 0.5 else b)["opening"]]
    i = rng.randint(1, len(a["loop"]))
    j = rng.randint(0, len(b["loop"]) - 1)
    loop = [dict(p) for p in a["loop"][:i] + b["loop"][j:]][:5]
    return dict(opening=opening, loop=loop)


def key_of(plan):
    """A plan as a hashable value (to tell two plans apart)."""
    part = lambda ps: tuple((p["updates"], p["lever"], p["hull"], p["gun"], p["fire"]) for p in ps)
    return part(plan["opening"]), part(plan["loop"])


def shuttle_plan():
    """Side-on to the other tank, the lever forward and back every 2 s, a
    shot at once and then every few seconds: a trick players share."""
    return dict(opening=[dict(updates=50, lever=0, hull=-1, gun=1, fire=90),
                         dict(updates=22, lever=0, hull=-1, gun=0, fire=0)],
                loop=[dict(updates=60, lever=1, hull=0, gun=0, fire=90),
                      dict(updates=60, lever=-1, hull=0, gun=0, fire=90)])


def new_rng(*parts):
    return random.Random("/".join(str(p) for p in parts))
