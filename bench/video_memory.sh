#!/usr/bin/env bash
# What --video holds: peak RSS (VmHWM) and the most threads at once, at each scale, over the first
# FRAMES ticks of the demo disk; then the time of the whole production exported at 1x; then a
# window recording's memory and threads before, while and after (bench_recording_memory, the
# writer fed at 60 frames a second for 10 s).
#   bench/video_memory.sh [FRAMES] [SCALES...]     (default 600 frames, scales 1 2 4 8)
#   SIM=path/to/vortelix-sim bench/video_memory.sh ...   (another build's program)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
frames=${1:-600}
shift || true
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(1 2 4 8)
cmake --preset bench >/dev/null
cmake --build --preset bench -j8 --target bench_recording_memory >/dev/null
recording=$root/build/bench/bench/host/bench_recording_memory
if [ -z "${SIM:-}" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j8 --target vortelix-sim demo_disk >/dev/null
  SIM=$root/build/release/vortelix-sim
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r build/release/disk/. "$work"
cd "$work"
# The host output: device 3 model 5, port 220h, IRQ 5, DMA 1, 44,100 Hz, 16-bit stereo.
printf '\x03\x00\x05\x00\x20\x02\x05\x00\x01\x00\x44\xac\x00\x00' > VORTELIX.CFG

# Runs the program, sampling its status every 20 ms: prints "peak-MB threads seconds".
measure() {
  local start end pid hwm=0 threads=0 t
  start=$(date +%s.%N)
  "$@" >/dev/null 2>err.txt &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if [ -r /proc/$pid/status ]; then
      t=$(awk '/^Threads:/ { print $2 }' /proc/$pid/status 2>/dev/null || echo 0)
      [ "${t:-0}" -gt "$threads" ] && threads=$t
      h=$(awk '/^VmHWM:/ { print $2 }' /proc/$pid/status 2>/dev/null || echo 0)
      [ "${h:-0}" -gt "$hwm" ] && hwm=$h
    fi
    sleep 0.02
  done
  wait "$pid" || { echo "failed: $(cat err.txt)" >&2; return 1; }
  end=$(date +%s.%N)
  awk -v h="$hwm" -v t="$threads" -v s="$start" -v e="$end" \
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
