#!/usr/bin/env bash
# Starts the game through its start-up dialog again and again under Xvfb, the
# way a player does: a click on one of the sizes, a click on "ゲームを開始する".
# Each start must bring up the game window at the chosen size and, once the
# window is closed, end with 0. Prints one line per start and a summary of
# the starts that failed, with what they said on stderr.
#
#   scripts/dialog_start_check.sh [--game PATH] [--data DIR] [--starts N]
#                                 [--display :N] [--busy] [--shots DIR] [--log FILE]
#
#   --game     the game program (default: build/game)
#   --data     the folder holding dat/ and PlayList/ (default: the checkout)
#   --starts   how many starts (default 50)
#   --display  the Xvfb display to make for the run (default :50)
#   --busy     keep every core busy with stress-ng for the whole run
#   --shots    save pictures of the screen into this folder for the first
#              three starts (one per size): the dialog with the size chosen,
#              and the game window a few seconds later
#   --log      append each start's line to this file too
#
# The exit status is 0 when every start reached the game window and ended
# with 0. A run with --busy is a deliberate load: on a shared machine hold the
# machine's lock around it (flock LOCKFILE scripts/dialog_start_check.sh ...).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="$root/build/game"
data="$root"
starts=50
display=":50"
busy=0
shots=""
log=""
while [ $# -gt 0 ]; do
  case "$1" in
    --game) game="$(realpath "$2")"; shift 2 ;;
    --data) data="$(realpath "$2")"; shift 2 ;;
    --starts) starts="$2"; shift 2 ;;
    --display) display="$2"; shift 2 ;;
    --busy) busy=1; shift ;;
    --shots) shots="$(realpath -m "$2")"; shift 2 ;;
    --log) log="$(realpath -m "$2")"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
for tool in Xvfb xdotool xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
[ "$busy" = 0 ] || command -v stress-ng >/dev/null || { echo "needs stress-ng" >&2; exit 2; }
[ -x "$game" ] || { echo "no game program at $game" >&2; exit 2; }

work="$(mktemp -d)"
xvfb_pid=""
stress_pid=""
game_pid=""
finish() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "$stress_pid" ] && kill -TERM "$stress_pid" 2>/dev/null && wait "$stress_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM

Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  xdpyinfo -display "$display" >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo -display "$display" >/dev/null 2>&1 || { echo "Xvfb did not start on $display" >&2; exit 2; }
export DISPLAY="$display"

if [ "$busy" = 1 ]; then
  stress-ng --cpu "$(nproc)" --timeout 0 --quiet &
  stress_pid=$!
  sleep 1
fi

# The dialog's layout in pixels: the three sizes and the start button.
radio_x=(125 123 123)
radio_y=(60 90 118)
button_x=125
button_y=156
sizes=("1280x960" "1024x768" "640x480")

# The first visible window whose name matches $1, while the game runs, for at
# most $2 seconds; empty when none came.
wait_window() {
  local pattern="$1" limit="$2" id=""
  local deadline=$((SECONDS + limit))
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$game_pid" 2>/dev/null; do
    id="$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n1)"
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
}

# Waits at most $1 seconds for the game to end (then kills it) and puts its
# exit status into $status (137 when it had to be killed).
wait_exit() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$game_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
  kill -0 "$game_pid" 2>/dev/null && kill -KILL "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  status=$?
}

shoot() {
  import -window root -display "$display" "$1" 2>/dev/null ||
    xwd -root -display "$display" | /usr/bin/convert xwd:- "$1"
}

say() {
  echo "$1"
  [ -z "$log" ] || echo "$1" >>"$log"
}

failures=0
declare -A reasons=()
for i in $(seq 1 "$starts"); do
  choice=$(((i - 1) % 3))
  err="$work/stderr"
  (cd "$data" && unset SDL_VIDEODRIVER GAME_DIALOG_ANSWER &&
    exec env SDL_AUDIODRIVER=dummy "$game" >/dev/null 2>"$err") &
  game_pid=$!
  outcome=""
  dialog="$(wait_window '2nd$' 60)"
  if [ -z "$dialog" ]; then
    outcome="no dialog"
  else
    # A player looks before clicking; the pointer comes in from outside.
    sleep 0.3
    xdotool mousemove 0 0 sleep 0.1 \
      mousemove --window "$dialog" "${radio_x[$choice]}" "${radio_y[$choice]}" sleep 0.1 click 1 sleep 0.2
    [ -n "$shots" ] && [ "$i" -le 3 ] && { mkdir -p "$shots"; shoot "$shots/dialog-${sizes[$choice]}.png"; }
    xdotool mousemove --window "$dialog" "$button_x" "$button_y" sleep 0.1 click 1
    window="$(wait_window 'ver1\.00$' 60)"
    if [ -z "$window" ]; then
      outcome="no game window"
      # Tell a lost click from a game that did not come up.
      if xdotool search --onlyvisible --name '2nd$' >/dev/null 2>&1; then outcome="$outcome (the dialog still open)"; fi
    else
      size="$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p')"
      if [ -n "$shots" ] && [ "$i" -le 3 ]; then
        sleep 5
        shoot "$shots/game-${sizes[$choice]}.png"
      fi
      [ "$size" = "${sizes[$choice]}" ] || outcome="window $size, chose ${sizes[$choice]}"
    fi
  fi
  # Closed as a window manager's close or a logout would: SIGTERM, which the
  # game takes as its window being closed.
  kill -TERM "$game_pid" 2>/dev/null
  wait_exit 30
  game_pid=""
  [ -z "$outcome" ] && [ "$status" != 0 ] && outcome="exit $status after the window"
  message="$(grep -v '^$' "$err" | head -n3 | tr '\n' ' ' | sed 's/ *$//')"
  if [ -z "$outcome" ]; then
    say "start $i: ok ${sizes[$choice]} exit 0${message:+ (stderr: $message)}"
  else
    failures=$((failures + 1))
    key="$outcome, exit $status: ${message:-(nothing on stderr)}"
    reasons["$key"]=$((${reasons["$key"]:-0} + 1))
    say "start $i: FAILED: $key"
  fi
done

say "starts: $starts, failures: $failures"
for key in "${!reasons[@]}"; do say "  ${reasons[$key]} x $key"; done
[ "$failures" = 0 ]
