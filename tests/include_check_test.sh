#!/usr/bin/env bash
# The include check passes on a tree that keeps the folder order and fails,
# naming the file and the include, on one that does not.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/scripts/check_includes.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{archive,platform,app,music,collision,game,main}
printf '#include "app/pad.h"\n#include <vector>\n' > "$tree/music/good.h"
printf '#include <SDL.h>\n#include "platform/detail/core.h"\n#include "detail/core.h"\n' > "$tree/platform/window.cpp"
printf '#include "../music/song.h"\n#include "./scene.h"\n' > "$tree/game/scene.cpp"
"$check" "$tree" || { echo "FAIL: a tree in order was refused"; exit 1; }

# Each wrong-way include, however written, is refused with its own words.
while IFS='|' read -r file include expected; do
  printf '#include %s\n' "$include" > "$tree/$file"
  out=$("$check" "$tree" 2>&1) && { echo "FAIL: $include in $file passed"; exit 1; }
  grep -qF "src/$file:1: includes $include: $expected" <<<"$out" || { echo "FAIL: message was: $out"; exit 1; }
  rm "$tree/$file"
done <<'CASES'
music/bad.cpp|"game/boss.h"|src/music may not include src/game, which is above it
music/bad.cpp|<game/boss.h>|src/music may not include src/game, which is above it
music/bad.cpp|"../game/boss.h"|src/music may not include src/game, which is above it
app/bad.cpp|"platform/detail/core.h"|src/platform/detail/ is private to src/platform
app/bad.cpp|"../platform/detail/core.h"|src/platform/detail/ is private to src/platform
CASES

printf '#include <png.h>\n' > "$tree/game/picture.cpp"
out=$("$check" "$tree" 2>&1) && { echo "FAIL: a machine header outside platform passed"; exit 1; }
grep -q 'src/game/picture.cpp:1: includes <png.h>' <<<"$out" || { echo "FAIL: message was: $out"; exit 1; }
echo "include check: ok"
