#!/usr/bin/env bash
# Short fuzzing runs under the sanitizers: the archive reader (the LZ decoder
# and whole archive files: open, look-ups, reads, seeks) and the media
# decoders (sound files, pictures with their hit runs, movies with their
# first pictures and sound track). Built with clang in its own folder; exits
# non-zero when a target crashes or takes more memory than its limit.
#   tests/fuzz/run.sh              builds and runs every target
#   tests/fuzz/run.sh TARGET...    builds and runs only these (lz, archive,
#                                  sound, picture, movie; fuzz_lz and so on
#                                  work too), and only what they need
#   FUZZ_SECONDS   seconds per target (default 20)
#   FUZZ_BUILD_DIR where to build (default <repo>/build-fuzz)
#   FUZZ_JOBS      compiles at once (default: the number of cores)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"
cxx="${FUZZ_CXX:-clang++}"
max_jobs="${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"

all_names=(lz archive sound picture movie)
names=()
for arg in "$@"; do
  name="${arg#fuzz_}"
  case " ${all_names[*]} " in
    *" $name "*) names+=("$name") ;;
    *) echo "fuzz: no target '$arg'; the targets are: ${all_names[*]}" >&2; exit 2 ;;
  esac
done
if [ ${#names[@]} -eq 0 ]; then names=("${all_names[@]}"); fi
# Whether any of the named targets is one of the arguments.
wants() {
  local want name
  for want in "$@"; do
    for name in "${names[@]}"; do [ "$name" = "$want" ] && return 0; done
  done
  return 1
}

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found; install clang to fuzz the archive reader and the decoders" >&2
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
  for f in "$@" "$root"/src/archive/*.h "$root"/src/archive/detail/*.h "$root"/tests/fuzz/targets/*.h "$root"/tests/support/*.h "$0"; do
    case "$f" in -*) continue ;; esac
    if [ "$stale" -eq 0 ] && [ "$f" -nt "$target" ]; then stale=1; fi
  done
  if [ "$stale" -eq 1 ]; then
    echo "fuzz: building $(basename "$target")"
    "$cxx" "${common[@]}" "$@" -o "$target"
  fi
}

targets="$root/tests/fuzz/targets"
if wants lz archive; then
  build "$out/make_seeds" "$targets/make_seeds.cpp" "${writer[@]}" "${reader[@]}"
fi
if wants lz; then build "$out/fuzz_lz" "${sanitize[@]}" "$targets/fuzz_lz.cpp" "${reader[@]}"; fi
if wants archive; then build "$out/fuzz_archive" "${sanitize[@]}" "$targets/fuzz_archive.cpp" "${reader[@]}"; fi

# The media decoders live in the platform layer, which stands on the archive
# layer and the media libraries; its objects are built once, sanitized, and
# shared by the three media targets.
if wants sound picture movie; then
  media_libs=(sdl2 libpng zlib libmpg123 theoradec ogg vorbis freetype2 fontconfig)
  if pkg-config --exists libpulse; then media_libs+=(libpulse); fi
  if pkg-config --exists libpipewire-0.3; then media_libs+=(libpipewire-0.3); fi
  read -r -a media_cflags <<< "$(pkg-config --cflags "${media_libs[@]}")"
  read -r -a media_ldflags <<< "$(pkg-config --libs "${media_libs[@]}") -lpthread"
  objects="$out/media_objects"
  mkdir -p "$objects"
  media_objects=()
  # Sanitized compiles are slow and take much memory: at most one per core at
  # a time.
  running=0
  failed=0
  for src in "$root"/src/archive/*.cpp "$root"/src/platform/*.cpp "$root/src/app/image_element.cpp"; do
    obj="$objects/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o"
    stale=0
    [ -f "$obj" ] || stale=1
    for f in "$src" "$root"/src/archive/*.h "$root"/src/archive/detail/*.h "$root"/src/platform/*.h "$root"/src/platform/detail/*.h "$root"/src/app/image_element.h "$0"; do
      if [ "$stale" -eq 0 ] && [ "$f" -nt "$obj" ]; then stale=1; fi
    done
    if [ "$stale" -eq 1 ]; then
      if [ "$running" -ge "$max_jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
      fi
      echo "fuzz: compiling $(basename "$src")"
      rm -f "$obj"
      "$cxx" "${common[@]}" -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined \
        "${media_cflags[@]}" -c "$src" -o "$obj" &
      running=$((running + 1))
    fi
    media_objects+=("$obj")
  done
  while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
  done
  if [ "$failed" -ne 0 ]; then echo "fuzz: a platform source failed to compile" >&2; exit 1; fi
  if wants sound movie; then
    read -r -a encoder_flags <<< "$(pkg-config --cflags --libs theoraenc vorbisenc vorbis ogg) -lmp3lame"
    # The seed maker shares the tests' movie and song makers (no test framework in them).
    build "$out/make_media_seeds" -I"$root/tests" "$targets/make_media_seeds.cpp" "$root/tests/support/media_files.cpp" \
      "${encoder_flags[@]}"
  fi
  for name in sound picture movie; do
    if wants "$name"; then
      build "$out/fuzz_$name" "${sanitize[@]}" "${media_cflags[@]}" "$targets/fuzz_$name.cpp" "${media_objects[@]}" "${media_ldflags[@]}"
    fi
  done
fi

# Fresh seeds every run; the corpora found so far are kept beside them. The
# media targets start from the stand-in data. The seed makers write two
# targets' seeds at once (lz and archive, sound and movie).
for name in "${names[@]}"; do rm -rf "${out:?}/seeds/$name"; mkdir -p "$out/seeds/$name" "$out/corpus/$name"; done
mkdir -p "$out/artifacts"
if wants lz archive; then
  mkdir -p "$out/seeds/lz" "$out/seeds/archive"
  "$out/make_seeds" "$out/seeds/lz" "$out/seeds/archive"
fi
if wants sound picture movie; then
  data="${GAME_DATA_DIR:-$root}/dat"
  if [ ! -d "$data/sound" ] || [ ! -d "$data/image" ]; then
    echo "fuzz: no stand-in data in $data; make it with tools/make_standins" >&2
    exit 1
  fi
fi
if wants sound; then cp "$data"/sound/*.wav "$data"/sound/*.mp3 "$out/seeds/sound/"; fi
# Pictures up to 64 KB keep each input small enough for many runs a second.
if wants picture; then find "$data/image" -name '*.png' -size -64k -exec cp {} "$out/seeds/picture/" \;; fi
# The movie's headers (its full-size pictures would make each run slow); a
# tiny movie with pictures and a sound track, and an MP3 with an Info frame,
# of our own beside them.
if wants movie; then
  for movie in "$data"/image/background/movie/*.ogv; do
    head -c $((8 * 1024)) "$movie" > "$out/seeds/movie/$(basename "$movie" .ogv)-headers.ogv"
  done
fi
if wants sound movie; then
  mkdir -p "$out/seeds/sound" "$out/seeds/movie"
  "$out/make_media_seeds" "$out/seeds/sound" "$out/seeds/movie"
fi

# The archive and picture targets write each input to a file: memory is the
# fast place.
scratch="$out"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch="$(mktemp -d /dev/shm/fuzz_archive.XXXXXX)"; fi
cleanup() { if [ "$scratch" != "$out" ]; then rm -rf "$scratch"; fi; }
trap cleanup EXIT

# Memory each target may take: a single allocation above the malloc limit,
# or a process above the RSS limit, is a finding, so a size claimed by a
# file's header cannot make the decoders set aside what the bytes cannot fill.
declare -A malloc_limit=([lz]=2048 [archive]=2048 [sound]=256 [picture]=256 [movie]=256)
status=0
for name in "${names[@]}"; do
  echo "fuzz: running fuzz_$name for ${seconds}s"
  if ! (cd "$out" && TMPDIR="$scratch" "./fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -malloc_limit_mb="${malloc_limit[$name]}" -timeout=10 \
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
