#!/usr/bin/env bash
# Regenerates the golden run of the match runner after an intended change to
# the simulation. Review the difference before committing it:
#   tests/golden/update.sh [BUILD_DIR]      (default: build)
#   git diff --stat tests/golden/
# The run uses the golden arena, the test rock images in tests/golden/gfx and
# the key script tests/golden/match.script, so the artwork of the game does
# not change it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
# The runner is started from the game folder, so a relative build folder
# (update.sh build-x) must be made absolute first.
build="$(cd "$build" && pwd)"
sim="$build/game/ferrovox-sim"
cmake --build "$build" --target ferrovox-sim
cd "$build/game"
"$sim" --arena "$here/arena.txt" --dump-arena > "$here/arena.dump"
"$sim" --arena "$here/arena.txt" --gfx "$here/gfx" --script "$here/match.script" \
    --every 1 --events | gzip -9n > "$here/match.golden.gz"
"$sim" --arena "$here/arena.txt" --gfx "$here/gfx" --script "$here/match.script" \
    --every 300 --hash-every 300 > "$here/match.hashes"
"$sim" --constants --config "$here/tuning.cfg" > "$here/tuning.expected"
echo "golden files written to $here"
