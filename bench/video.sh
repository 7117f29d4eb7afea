#!/usr/bin/env bash
# What --video costs: the whole production (intro, a minute of the main screen, the credits) on
# the demo disk, run by vortelix-sim without a video, with one at 1x and at 2x, and ffmpeg coding
# the same frames from raw input with the same FFV1 settings (the floor for the encoder). Prints
# frames a second, the multiple of real time (59.94 frames a second) and the file sizes; then,
# for each file, the pictures it stores of its frames, its rates as ffprobe reads them, and what
# ffmpeg says decoding it.
#   bench/video.sh [RUNS]      (default 3 runs each; needs hyperfine, ffmpeg and ffprobe)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. bench/private_servers.sh
runs=${1:-3}
cmake --preset release >/dev/null
cmake --build --preset release -j8 --target vortelix-sim demo_disk >/dev/null
sim=$root/build/release/vortelix-sim
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copyDemoDisk "$root/build/release" "$work/disk"
cd "$work/disk"
# The main screen comes at about tick 1,130; a minute of it, then the window closes (Esc).
frames=$((1130 + 3596))
"$sim" --frames $frames --trace trace.txt >/dev/null
ticks=$(awk '$2 == "exit" { print $1 }' trace.txt)
echo "the production: $ticks ticks ($(awk -v t="$ticks" 'BEGIN { printf "%.1f", t / 59.94 }') s)"

hyperfine --runs "$runs" --export-json times.json \
  -n "no video" "$sim --frames $frames >/dev/null" \
  -n "video 1x" "$sim --frames $frames --video v1.mkv >/dev/null" \
  -n "video 2x" "$sim --frames $frames --video v2.mkv --scale 2 >/dev/null" >/dev/null

# The floor: the same frames as raw pictures, coded by ffmpeg with every core it takes.
sample=1200
ffmpeg -v error -i v1.mkv -frames:v $sample -f rawvideo -pix_fmt bgr0 -y raw.bgr0
hyperfine --runs "$runs" --export-json floor.json \
  -n "ffmpeg, same settings" \
  "ffmpeg -v error -f rawvideo -pix_fmt bgr0 -s 640x480 -r 60000/1001 -i raw.bgr0 -c:v ffv1 -level 3 -slices 4 -g 1 -y floor.mkv" \
  -n "ffmpeg, slice threads" \
  "ffmpeg -v error -f rawvideo -pix_fmt bgr0 -s 640x480 -r 60000/1001 -i raw.bgr0 -c:v ffv1 -level 3 -slices 12 -threads $(nproc) -y floor2.mkv" >/dev/null
rm -f raw.bgr0

python3 - "$ticks" "$sample" <<'EOF'
import json, os, sys
ticks, sample = int(sys.argv[1]), int(sys.argv[2])
rate = 60000 / 1001
def row(name, seconds, frames, extra=""):
    fps = frames / seconds
    print(f"{name:24} {seconds:8.2f} s {fps:9.0f} fps {fps / rate:7.1f}x real time {extra}")
times = {r["command"]: r["mean"] for r in json.load(open("times.json"))["results"]}
floor = {r["command"]: r["mean"] for r in json.load(open("floor.json"))["results"]}
minutes = ticks / rate / 60
print(f"{'':24} {'mean':>10} {'frames/s':>13} {'speed':>18}")
row("no video", times["no video"], ticks)
for name, file in (("video 1x", "v1.mkv"), ("video 2x", "v2.mkv")):
    size = os.path.getsize(file)
    row(name, times[name], ticks, f"{size / 1e6:8.1f} MB, {size / 1e6 / minutes:6.1f} MB a minute")
    extra = times[name] - times["no video"]
    print(f"{'':24} the video alone: {ticks / extra:6.0f} fps, {ticks / extra / rate:5.1f}x real time")
for name, seconds in floor.items():
    row(name, seconds, sample, f"({sample} frames)")
EOF

for file in v1.mkv v2.mkv; do
    pictures=$(ffprobe -v error -select_streams v -count_packets \
        -show_entries stream=nb_read_packets -of csv=p=0 "$file")
    frames=$(ffmpeg -v error -i "$file" -map 0:v -vf fps=60000/1001 -f null - -progress - |
        awk -F= '$1 == "frame" { n = $2 } END { print n }')
    rates=$(ffprobe -v error -select_streams v -show_entries stream=r_frame_rate,avg_frame_rate \
        -of csv=p=0 "$file")
    said=$(ffmpeg -v warning -i "$file" -f null - 2>&1 | wc -l)
    echo "$file: $pictures pictures for $frames frames; r_frame_rate,avg_frame_rate $rates;" \
        "ffmpeg decoding it says $said lines"
done
