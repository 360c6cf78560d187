#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: install what is missing, build, and make
# the stand-in data when it is absent. Safe to run again: nothing is installed
# twice and the build is incremental.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${GAME_BUILD_DIR:-$root/build}"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
while read -r pkg; do
  case "$pkg" in ''|'#'*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done < "$root/scripts/packages.txt"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DGAME_WERROR="${GAME_WERROR:-OFF}" >/dev/null
cmake --build "$build_dir" -j "$jobs"

# Stand-in pictures, sounds, font, movie and demo songs; never committed.
if [ ! -f "$root/dat/.complete" ] || [ ! -d "$root/PlayList" ]; then
  echo "Making the stand-in data..."
  "$build_dir/tools/make_standins" "$root"
fi
