#!/usr/bin/env bash
# How far the readouts stand from the sound: what the real host reports as mixed and not yet
# heard (the readouts lag the mixer by it), beside PulseAudio's own latency for the same stream
# (its buffer plus the sink's). Before the readouts took the latency into account they ran ahead
# of the sound by all of PulseAudio's figure; now by the difference of the two.
#   bench/readout_offset.sh [SECONDS]   (default 6; needs pulseaudio and pulseaudio-utils)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-6}
cmake --preset bench >/dev/null
cmake --build --preset bench -j8 --target bench_audio_latency >/dev/null
tool=$PWD/build/bench/bench/host/bench_audio_latency
work=$(mktemp -d /tmp/vortelix-offset-XXXXXX)
pulse=
cleanup() {
    [ -n "$pulse" ] && kill "$pulse" 2>/dev/null && wait "$pulse" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
. bench/private_servers.sh
startPrivateSoundServer "$work" || exit 1
SDL_AUDIODRIVER=pulseaudio "$tool" "$seconds" >"$work/reported.txt" &
reporter=$!
sleep 1.5
for _ in $(seq $((seconds * 4 - 8))); do
    pactl list sink-inputs | awk '/Buffer Latency/ { b = $3 } /Sink Latency/ { s = $3 }
                                  END { if (b != "") print (b + s) / 1000 }'
    sleep 0.2
done | sort -n | awk '{ v[n++] = $1; s += $1 }
    END { printf "PulseAudio buffer + sink latency over %d looks: mean %.1f ms, min %.1f, median %.1f, max %.1f\n", n, s / n, v[0], v[int(n / 2)], v[n - 1] }'
wait "$reporter"
cat "$work/reported.txt"
