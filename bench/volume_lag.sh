#!/usr/bin/env bash
# How soon the sound follows what the program does to it, heard on a PulseAudio of our own (null
# sink) with a virtual X server: from the start to the first picture and to the first sound, from
# a volume key on the main screen to the sink falling silent or sounding again, and from a song
# key to the new song heard.
#
#   bench/volume_lag.sh [BUILD_DIR] [STARTS] [PRESSES]   (defaults: build/bench, 5, 10)
#
# Needs pulseaudio, pulseaudio-utils, xvfb and xdotool; bench_key_latency from the benchmark
# build of this tree (the bench preset) measures, so BUILD_DIR may be another tree's build.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
starts=${2:-5}
presses=${3:-10}
main_screen_from=22 # seconds: the intro lasts 1,028 frames (17.2 s)

. "$root/bench/private_servers.sh"
requireTools pulseaudio pactl parec pacat Xvfb xdotool
[ -x "$build/vortelix" ] && [ -d "$build/disk" ] ||
    { echo "build $build first (vortelix and the demo disk)" >&2; exit 2; }
probe=$root/build/bench/bench/host/bench_key_latency
[ -x "$probe" ] || { echo "build bench_key_latency (the bench preset) first" >&2; exit 2; }

startWorkspace volume
startPrivateServersAndDisk "$build" -fbdir "$work"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "%.0f (%.0f-%.0f)", v[int((NR + 1) / 2)], v[1], v[NR]; else print "-" }'; }

# The null sink sends its monitor nothing while nothing plays, which would break the recording's
# clock: a stream of silence keeps it playing.
pacat --raw --format=s16le --rate=44100 --channels=2 --latency-msec=10 /dev/zero &
pids+=("$!")
sleep 0.5
: >"$work/starts"
for _ in $(seq "$starts"); do
    SDL_AUDIODRIVER=pulseaudio "$probe" --first-sound "$work" "$disk" "$build/vortelix" \
        >>"$work/starts" || true
    sleep 1
done
picture=$(awk '$2 != "-" { print $2 }' "$work/starts" | median)
sound=$(awk '$4 != "-" { print $4 }' "$work/starts" | median)
after=$(awk '$2 != "-" && $4 != "-" { print $4 - $2 }' "$work/starts" | median)

read -r program _ < <(cd "$disk" && SDL_AUDIODRIVER=pulseaudio \
    "$probe" --start "$work" "$disk" "$build/vortelix")
pids+=("$program")
sleep "$main_screen_from"
volume=$("$probe" --volume "$presses" || echo "volume -")
song=$("$probe" "$work" "$disk" "$presses" || echo "sound -")
kill -TERM "$program" 2>/dev/null || true

echo "start to first picture: $picture ms; to first sound: $sound ms;" \
    "first sound after first picture: $after ms (medians (min-max) of $starts starts)"
echo "volume key to heard: ${volume#volume } ms (median (min-max) of $presses presses)"
echo "song key to heard: ${song#sound } ms (median (min-max) of $presses presses)"
