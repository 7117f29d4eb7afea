#!/usr/bin/env bash
# What --video holds: peak RSS and the most threads at once, at each scale, over the first
# FRAMES ticks of the demo disk; then the time of the whole production exported at 1x; then a
# window recording's memory and threads before, while and after (bench_recording_memory, the
# writer fed at 60 frames a second for 10 s, and the real vortelix recording its window with
# Ctrl+Shift+F5 on private X and sound servers, read from /proc before, while and after).
#   bench/video_memory.sh [FRAMES] [SCALES...]     (default 600 frames, scales 1 2 4 8)
#   SIM=path/to/vortelix-sim bench/video_memory.sh ...   (another build's program)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. bench/private_servers.sh
frames=${1:-600}
shift || true
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(1 2 4 8)
cmake --preset bench >/dev/null
cmake --build --preset bench -j8 --target bench_recording_memory >/dev/null
recording=$root/build/bench/bench/host/bench_recording_memory
if [ -z "${SIM:-}" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j8 --target vortelix-sim vortelix vortelix-video demo_disk \
    >/dev/null
  SIM=$root/build/release/vortelix-sim
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copyDemoDisk "$root/build/release" "$work/disk"
cd "$work/disk"

# Runs the program: prints "peak-MB threads seconds", the peak from the kernel's own count
# (GNU time), the threads the most seen in its status every 20 ms.
measure() {
  local start end pid threads=0 t
  start=$(date +%s.%N)
  /usr/bin/time -f %M -o peak.txt "$@" >/dev/null 2>err.txt &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    for task in $(pgrep -P "$pid"); do
      t=$(awk '/^Threads:/ { print $2 }' /proc/$task/status 2>/dev/null || echo 0)
      [ "${t:-0}" -gt "$threads" ] && threads=$t
    done
    sleep 0.02
  done
  wait "$pid" || { echo "failed: $(cat err.txt)" >&2; return 1; }
  end=$(date +%s.%N)
  awk -v h="$(cat peak.txt)" -v t="$threads" -v s="$start" -v e="$end" \
    'BEGIN { printf "%8.1f MB %4d threads %8.2f s\n", h / 1024, t, e - s }'
}

echo "first $frames ticks, $(nproc) cores:"
printf '%-10s' "no video"; measure "$SIM" --frames "$frames"
for scale in "${scales[@]}"; do
  printf '%-10s' "scale $scale"; measure "$SIM" --frames "$frames" --video v.mkv --scale "$scale"
  rm -f v.mkv
done
printf '%-10s' "whole, 1x"; measure "$SIM" --video v.mkv

echo "a window recording:"
"$recording" "$work/r.mkv" 10

# The real program: its own cost, then a 10 s recording, then after it stops.
requireTools xdotool Xvfb pulseaudio pactl
status() { awk '/^VmRSS:/ { r = $2 } /^Threads:/ { t = $2 } END { printf "%8.1f MB resident %3d threads\n", r / 1024, t }' /proc/$1/status; }
program=$(dirname "$SIM")/vortelix
real=$(mktemp -d)
copyDemoDisk "$root/build/release" "$real/run"
(
  startWorkspace recording
  startPrivateSoundServer "$work"; pids+=("$pulse")
  startPrivateXServer "$work"; pids+=("$xserver")
  cd "$real/run"
  XDG_PICTURES_DIR=$real/pictures "$program" >/dev/null 2>"$real/err.txt" &
  app=$!; pids+=("$app")
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --pid "$app" --name '^Vortelix' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window: $(cat "$real/err.txt")" >&2; exit 1; }
  sleep 3
  echo "the window's recording (vortelix itself):"
  printf '%-16s ' "before"; status "$app"
  xdotool windowfocus --sync "$window" key ctrl+shift+F5
  most=0; mostThreads=0
  for _ in $(seq 100); do
    sleep 0.1
    r=$(awk '/^VmRSS:/ { print $2 }' /proc/$app/status); t=$(awk '/^Threads:/ { print $2 }' /proc/$app/status)
    [ "$r" -gt "$most" ] && most=$r; [ "$t" -gt "$mostThreads" ] && mostThreads=$t
  done
  printf '%-16s %8.1f MB resident %3d threads (the most)\n' "while recording" "$(awk -v r="$most" 'BEGIN { print r / 1024 }')" "$mostThreads"
  xdotool key ctrl+shift+F5
  sleep 3
  printf '%-16s ' "after it stops"; status "$app"
  ls -l "$real/pictures/Vortelix" | tail -n +2
)
rm -rf "$real"
