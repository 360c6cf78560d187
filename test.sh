#!/usr/bin/env bash
# Same set-up as run.sh, then every test, headless.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy GAME_DATA_DIR="$root"
build_dir="${GAME_BUILD_DIR:-$root/build}"
cd "$build_dir"
jobs="$(nproc 2>/dev/null || echo 2)"
ctest --output-on-failure -j "$jobs" --timeout 600
# The quick tests again, built with the address and undefined-behaviour
# sanitizers (whole games would take too long there).
sanitize_dir="${build_dir}-sanitize"
cmake -S "$root" -B "$sanitize_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_SANITIZE=ON -DGAME_BUILD_BENCH=OFF >/dev/null
cmake --build "$sanitize_dir" -j "$jobs"
(cd "$sanitize_dir" && ctest --output-on-failure -j "$jobs" --timeout 600 -LE slow)
# Short fuzzing runs of the archive reader under the sanitizers.
if [ -x "$root/tests/fuzz/run.sh" ]; then
  "$root/tests/fuzz/run.sh"
fi
