#!/usr/bin/env bash
# Fails when a source folder includes a header of a folder above it, a
# folder's private detail/ headers from outside that folder, or a machine
# library's header outside platform/. The folders, lowest first; each may
# include its own headers and those of folders below.
#
# An include is judged by the folder it reaches, however it is written:
# "game/boss.h" and <game/boss.h> through the include path (src/),
# "../game/boss.h" against the including file's own folder.
#   usage: check_includes.sh SRC_DIR
set -euo pipefail
src="${1:?usage: check_includes.sh SRC_DIR}"
order="archive platform app music collision game main"
cd "$src"
status=0
for dir in */; do
  case " $order " in *" ${dir%/} "*) ;; *)
    echo "check_includes: src/${dir%/} is not in the folder order ($order)" >&2
    status=1 ;;
  esac
done
# One line per include: file:line:text, read by awk against the order.
find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print0 | sort -z |
  xargs -0 grep -nE '^[[:space:]]*#[[:space:]]*include' /dev/null |
  awk -v order="$order" '
    # The path with "." and ".." worked out; one that climbs out of src/
    # comes back starting with "..".
    function normal(path,    parts, n, i, out, depth, stack) {
      n = split(path, parts, "/")
      depth = 0
      for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") {
          if (depth > 0 && stack[depth] != "..") { depth--; continue }
          stack[++depth] = ".."
          continue
        }
        stack[++depth] = parts[i]
      }
      out = ""
      for (i = 1; i <= depth; i++) out = out (i > 1 ? "/" : "") stack[i]
      return out
    }
    BEGIN {
      n = split(order, names, " ")
      for (i = 1; i <= n; i++) rank[names[i]] = i
      # Headers of SDL and the media and text libraries belong to platform/ alone.
      machine = "^(SDL2?/|SDL[_.]|png\\.h|pngconf\\.h|zlib\\.h|mpg123\\.h|ogg/|theora/|vorbis/|ft2build\\.h|freetype/|fontconfig/|pulse/|pipewire/|spa/|X11/)"
      bad = 0
    }
    {
      split($0, parts, ":")
      file = parts[1]; sub(/^\.\//, "", file); lineno = parts[2]
      folder = file; sub(/\/.*/, "", folder)
      if (!(folder in rank)) next
      text = $0; sub(/^[^:]*:[^:]*:/, "", text)
      if (!match(text, /[<"][^>"]+[>"]/)) next
      quote = substr(text, RSTART, 1)
      header = substr(text, RSTART + 1, RLENGTH - 2)
      written = quote header (quote == "<" ? ">" : "\"")
      # The file the include reaches, relative to src/.
      reached = normal(header)
      if (quote == "\"" && header ~ /^\.\.?\//) {
        here = file; sub(/[^\/]*$/, "", here)
        reached = normal(here header)
      }
      if (index(reached, "/") > 0 && reached !~ /^\.\.\//) {
        target = reached; sub(/\/.*/, "", target)
        if ((target in rank) && rank[target] > rank[folder]) {
          printf "src/%s:%s: includes %s: src/%s may not include src/%s, which is above it\n", file, lineno, written, folder, target > "/dev/stderr"
          bad = 1
        }
        if ((target in rank) && target != folder && reached ~ /^[^\/]+\/detail\//) {
          printf "src/%s:%s: includes %s: src/%s/detail/ is private to src/%s\n", file, lineno, written, target, target > "/dev/stderr"
          bad = 1
        }
      }
      if (folder != "platform" && header ~ machine) {
        printf "src/%s:%s: includes %s: only src/platform may include the machine libraries\n", file, lineno, written > "/dev/stderr"
        bad = 1
      }
    }
    END { exit bad }
  ' || status=1
[ "$status" -eq 0 ] || echo "check_includes: includes against the folder order ($order)" >&2
exit "$status"
