#!/usr/bin/env bash
# Short fuzzing runs of the archive reader under the sanitizers: the LZ
# decoder and whole archive files (open, look-ups, reads, seeks). Built with
# clang in its own folder; exits non-zero when a target crashes.
#   FUZZ_SECONDS   seconds per target (default 20)
#   FUZZ_BUILD_DIR where to build (default <repo>/build-fuzz)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"
cxx="${FUZZ_CXX:-clang++}"
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found; install clang to fuzz the archive reader" >&2
  exit 0
fi
mkdir -p "$out"

reader=(
  "$root/src/archive/archive_format.cpp"
  "$root/src/archive/codepage.cpp"
  "$root/src/archive/archive_reader.cpp"
  "$root/src/archive/plainfile.cpp"
)
writer=(
  "$root/tools/archive_pack/archive_writer.cpp"
  "$root/tools/archive_pack/lz_encoder.cpp"
)
common=(-std=c++20 -g -O1 -fno-omit-frame-pointer -ffp-contract=off -I"$root/src" -I"$root/tools/archive_pack")
sanitize=(-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)

# Builds $1 from the remaining arguments when a source is newer than it.
build() {
  local target="$1"; shift
  local stale=0
  [ -x "$target" ] || stale=1
  for f in "$@" "$root"/src/archive/*.h "$root"/tests/fuzz/targets/*.h "$0"; do
    case "$f" in -*) continue ;; esac
    if [ "$stale" -eq 0 ] && [ "$f" -nt "$target" ]; then stale=1; fi
  done
  if [ "$stale" -eq 1 ]; then
    echo "fuzz: building $(basename "$target")"
    "$cxx" "${common[@]}" "$@" -o "$target"
  fi
}

targets="$root/tests/fuzz/targets"
build "$out/make_seeds" "$targets/make_seeds.cpp" "${writer[@]}" "${reader[@]}"
build "$out/fuzz_lz" "${sanitize[@]}" "$targets/fuzz_lz.cpp" "${reader[@]}"
build "$out/fuzz_archive" "${sanitize[@]}" "$targets/fuzz_archive.cpp" "${reader[@]}"

# Fresh seeds every run; the corpora found so far are kept beside them.
rm -rf "$out/seeds"
mkdir -p "$out/seeds/lz" "$out/seeds/archive" "$out/corpus/lz" "$out/corpus/archive" "$out/artifacts"
"$out/make_seeds" "$out/seeds/lz" "$out/seeds/archive"

# The archive target writes each input to a file: memory is the fast place.
scratch="$out"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch="$(mktemp -d /dev/shm/fuzz_archive.XXXXXX)"; fi
cleanup() { if [ "$scratch" != "$out" ]; then rm -rf "$scratch"; fi; }
trap cleanup EXIT

status=0
for name in lz archive; do
  echo "fuzz: running fuzz_$name for ${seconds}s"
  if ! (cd "$out" && TMPDIR="$scratch" "./fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$out/artifacts/${name}-" \
        "$out/corpus/$name" "$out/seeds/$name" > "$out/fuzz_$name.log" 2>&1); then
    echo "fuzz: fuzz_$name FAILED; see $out/fuzz_$name.log and $out/artifacts" >&2
    tail -n 40 "$out/fuzz_$name.log" >&2
    status=1
  else
    grep -E "^stat::number_of_executed_units|Done [0-9]+ runs" "$out/fuzz_$name.log" | tail -n 2 || true
  fi
done
exit "$status"
