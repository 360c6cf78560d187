#!/usr/bin/env bash
# Installs what is missing, builds, makes the stand-in data if absent, starts the game.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
cd "$root"
exec "${GAME_BUILD_DIR:-$root/build}/game" "$@"
