#!/usr/bin/env bash
# The CPU the real vortelix uses while its window shows a text screen and waits (the setup
# dialog, then the message of a cancelled setup held until a key), without a terminal, on a
# virtual X server. Usage: bench/text_mode_idle.sh [BUILD_DIR] (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$build/disk/." "$work"
rm -f "$work/VORTELIX.CFG"
exec 3> "$work/.display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/.display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/.display") SDL_AUDIODRIVER=dummy
(cd "$work" && exec setsid "$OLDPWD/$build/vortelix" </dev/null >/dev/null 2>&1) &
run=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vortelix$' | head -n1)
ticks() { awk '{print $14 + $15}' "/proc/$run/stat"; }
hz=$(getconf CLK_TCK)
measure() { # what seconds
  local before after
  before=$(ticks); sleep "$2"; after=$(ticks)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$2" -v what="$1" \
    'BEGIN { printf "%s: %.3f s of CPU in %d s (%.2f%% of a core)\n", what, t / hz, s, 100 * t / hz / s }'
}
sleep 1
measure "setup dialog shown" 10
xdotool windowfocus "$window" key Escape
sleep 1
measure "message held until a key" 10
xdotool windowfocus "$window" key space
wait "$run" || true
