#!/usr/bin/env bash
# The include check passes on a tree that keeps the folder order and fails,
# naming the file and the include, on one that does not.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/scripts/check_includes.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{archive,platform,app,music,collision,game,main}
printf '#include "app/pad.h"\n#include <vector>\n' > "$tree/music/good.h"
printf '#include <SDL.h>\n' > "$tree/platform/window.cpp"
"$check" "$tree" || { echo "FAIL: a tree in order was refused"; exit 1; }

printf '#include "game/boss.h"\n' > "$tree/music/bad.cpp"
out=$("$check" "$tree" 2>&1) && { echo "FAIL: a wrong-way include passed"; exit 1; }
grep -q 'src/music/bad.cpp:1: includes "game/boss.h"' <<<"$out" || { echo "FAIL: message was: $out"; exit 1; }
rm "$tree/music/bad.cpp"

printf '#include <png.h>\n' > "$tree/game/picture.cpp"
out=$("$check" "$tree" 2>&1) && { echo "FAIL: a machine header outside platform passed"; exit 1; }
grep -q 'src/game/picture.cpp:1: includes <png.h>' <<<"$out" || { echo "FAIL: message was: $out"; exit 1; }
echo "include check: ok"
