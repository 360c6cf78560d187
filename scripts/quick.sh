#!/usr/bin/env bash
# The quick loop: build first, then test, so that no test runs a program older
# than the sources.
#   scripts/quick.sh                  builds everything, then runs every test
#                                     not labelled slow
#   scripts/quick.sh TOPIC [ARGS]     builds one test program, test_TOPIC, and
#                                     what it links, then runs its quick tests
#                                     (ARGS go to ctest, e.g. -R 'Result')
#   scripts/quick.sh --list           names the topics of the last build
# A topic is a test program without its test_: hud, actors, patterns, shots,
# game, game_new_out, game_music_manager, platform, archive and so on.
#   GAME_BUILD_DIR  the build folder (default build/)
#   QUICK_JOBS      compiles and tests at once (default: the number of cores)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${GAME_BUILD_DIR:-$root/build}"
jobs="${QUICK_JOBS:-$(nproc 2>/dev/null || echo 2)}"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DGAME_WERROR="${GAME_WERROR:-OFF}" >/dev/null
fi

# The programs' quick tests carry the program's name as their label.
topics() {
  ctest --test-dir "$build_dir" --print-labels | sed -n 's/^ *test_\([A-Za-z0-9_]*\)$/\1/p'
}

if [ "${1:-}" = "--list" ]; then
  topics
  exit 0
fi

# The tests read the stand-in data from the checkout.
standins() {
  if [ ! -f "$root/dat/.complete" ] || [ ! -d "$root/PlayList" ]; then
    cmake --build "$build_dir" -j "$jobs" --target make_standins
    "$build_dir/tools/make_standins" "$root"
  fi
}

if [ $# -eq 0 ] || [ "${1#-}" != "$1" ]; then
  cmake --build "$build_dir" -j "$jobs"
  standins
  exec ctest --test-dir "$build_dir" -LE slow -j "$jobs" --output-on-failure "$@"
fi

topic="${1#test_}"
shift
targets="$(cmake --build "$build_dir" --target help)"
if ! grep -Eq "(^|[ .])test_${topic}(:| |$)" <<< "$targets" || [ "$topic" = support ]; then
  echo "quick: no test program test_${topic}; the topics are:" >&2
  topics | sed 's/^/  /' >&2
  exit 2
fi
cmake --build "$build_dir" -j "$jobs" --target "test_${topic}"
standins
exec ctest --test-dir "$build_dir" -L "^test_${topic}\$" -j "$jobs" --output-on-failure "$@"
