#!/usr/bin/env bash
# What the music disk costs beside a plain module player, on this machine, side by side:
# vortelix on the demo disk and openmpt123 on the same module, each to a PulseAudio of our own
# (null sink) and, for vortelix, a virtual X server; the CPU of the program, the sound server and
# the X server sampled from /proc over the same window, the resident set and threads at its end,
# the start-up to the window shown, the key-to-sound and key-to-screen latency measured from
# outside, and the headless run against openmpt123 --render.
#
#   bench/cost_vs_player.sh [BUILD_DIR] [SECONDS]   (defaults: build/bench, 30)
#
# Needs pulseaudio, pulseaudio-utils, openmpt123, xvfb, xdotool and hyperfine; bench_key_latency
# from the benchmark build (the bench preset) starts vortelix and measures the latencies.
# BUILD_DIR may also be any folder with vortelix, vortelix-sim and disk/, to compare builds.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
window=${2:-30}
module=NEWS.MOD           # what the intro and the main screen play
main_screen_from=22       # seconds: the intro lasts 1,028 frames (17.2 s)
intro_frames=1028
frames_per_minute=3596    # 60 s at 59.94 Hz
player_filter=1           # taps: the disk's Sound Blaster mixes from the nearest sample point

. "$root/bench/private_servers.sh"
requireTools pulseaudio pactl parec openmpt123 Xvfb xdotool hyperfine
[ -x "$build/vortelix" ] && [ -x "$build/vortelix-sim" ] && [ -f "$build/disk/$module" ] ||
    { echo "build $build first (vortelix, vortelix-sim and the demo disk)" >&2; exit 2; }

startWorkspace cost
startPrivateServersAndDisk "$build" -fbdir "$work"

# The latency tool from this build, or the benchmark build of the tree this script is in.
probe=$build/bench/host/bench_key_latency
[ -x "$probe" ] || probe=$root/build/bench/bench/host/bench_key_latency
[ -x "$probe" ] || { echo "build bench_key_latency (the bench preset) first" >&2; exit 2; }

status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }
percent() { awk -v a="$1" -v b="$2" -v s="$3" 'BEGIN { printf "%.3f", 100 * (b - a) / 1e9 / s }'; }
now_ms() { date +%s%3N; }

declare -A result

# Samples the program, the sound server and the X server over the window.
measure() { # name pid [seconds]
    local name=$1 pid=$2 seconds=${3:-$window}
    local p0 s0 x0 p1 s1 x1
    p0=$(processRunNs "$pid"); s0=$(processRunNs "$pulse"); x0=$(processRunNs "$xserver")
    sleep "$seconds"
    p1=$(processRunNs "$pid"); s1=$(processRunNs "$pulse"); x1=$(processRunNs "$xserver")
    result[$name.cpu]=$(percent "$p0" "$p1" "$seconds")
    result[$name.server]=$(percent "$s0" "$s1" "$seconds")
    result[$name.x]=$(percent "$x0" "$x1" "$seconds")
    result[$name.rss]=$(awk -v k="$(status_field "$pid" VmRSS)" 'BEGIN { printf "%.1f", k / 1024 }')
    result[$name.threads]=$(status_field "$pid" Threads)
}

# vortelix on its main screen, started by the latency tool, which waits for its first pixels.
read -r program startup < <(cd "$disk" && SDL_AUDIODRIVER=pulseaudio \
    "$probe" --start "$work" "$disk" "$build/vortelix")
pids+=("$program")
result[vortelix.startup]=$startup
# The intro's pictures fade in and out: the palette changes every frame.
sleep 1
measure intro "$program" 15
sleep $((main_screen_from - 16))
measure vortelix "$program"
# What the sound server holds of the program's stream and how long its sink takes to play it:
# from the mixer writing a sample to the sample being heard.
result[vortelix.output]=$(pactl list sink-inputs | awk '
    /Buffer Latency:/ { buffer = $3 } /Sink Latency:/ { sink = $3 }
    END { printf "%.1f ms (buffer %.1f + sink %.1f)", (buffer + sink) / 1000, buffer / 1000, sink / 1000 }')
# Then the song keys, which change the module: after the CPU window, not in it.
result[vortelix.latency]=$("$probe" "$work" "$disk" 10 || echo "-")
# Esc leads to the credits, which fade too, and the end of the run.
xdotool key Escape
sleep 1
measure credits "$program" 15
for _ in $(seq 300); do [ -d "/proc/$program" ] || break; sleep 0.1; done
kill -TERM "$program" 2>/dev/null || true

# The module player on the same module, to the same server.
openmpt123 --quiet --batch --repeat -1 --filter "$player_filter" "$disk/$module" \
    </dev/null >"$work/openmpt123.out" 2>&1 &
player=$!
pids+=("$player")
sleep 3
measure openmpt123 "$player"
result[openmpt123.startup]="-"
result[openmpt123.latency]="-"
result[openmpt123.x]="-"
kill -TERM "$player"
wait "$player" 2>/dev/null || true

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'; }
printf '\n%-11s %9s %9s %9s %8s %8s %10s  %s\n' "" "CPU %" "server %" "X %" "RSS MB" "threads" "start ms" \
    "key to sound / screen: median (min-max) ms of 10 presses"
for name in vortelix openmpt123; do
    printf '%-11s %9s %9s %9s %8s %8s %10s  %s\n' "$name" "${result[$name.cpu]}" \
        "${result[$name.server]}" "${result[$name.x]}" "${result[$name.rss]}" \
        "${result[$name.threads]}" "${result[$name.startup]}" "${result[$name.latency]}"
done
for name in intro credits; do
    printf '%-11s %9s %9s %9s %8s %8s %10s  (%.2fx the main screen)\n' "  $name" "${result[$name.cpu]}" \
        "${result[$name.server]}" "${result[$name.x]}" "${result[$name.rss]}" \
        "${result[$name.threads]}" "" \
        "$(awk -v a="${result[$name.cpu]}" -v b="${result[vortelix.cpu]}" 'BEGIN { print a / b }')"
done
printf '%-11s %9s %9s %9s %8s %8s\n' "ratio" \
    "$(ratio "${result[vortelix.cpu]}" "${result[openmpt123.cpu]}")" \
    "$(ratio "${result[vortelix.server]}" "${result[openmpt123.server]}")" "" \
    "$(ratio "${result[vortelix.rss]}" "${result[openmpt123.rss]}")" \
    "$(ratio "${result[vortelix.threads]}" "${result[openmpt123.threads]}")"

# What the task is judged by: the program with both its servers against the player with its one.
total() { awk -v a="$1" -v b="$2" -v c="${3:-0}" 'BEGIN { printf "%.3f", a + b + c }'; }
vortelixTotal=$(total "${result[vortelix.cpu]}" "${result[vortelix.server]}" "${result[vortelix.x]}")
playerTotal=$(total "${result[openmpt123.cpu]}" "${result[openmpt123.server]}")
echo "main screen with its servers: vortelix $vortelixTotal%, openmpt123 $playerTotal%:" \
    "$(ratio "$vortelixTotal" "$playerTotal")"
echo "vortelix mix to speaker: ${result[vortelix.output]}"

# Headless: the intro, a minute of the main screen and the credits to a WAV file, against the
# module player rendering the same length; medians of 5 runs each, in this run.
frames=$((intro_frames + frames_per_minute))
(cd "$disk" && "$build/vortelix-sim" --frames "$frames" --wav "$work/sim.wav" >/dev/null)
bytes=$(stat -c %s "$work/sim.wav")
seconds=$(awk -v b="$bytes" 'BEGIN { printf "%.3f", (b - 44) / 176400 }')
cp "$disk/$module" "$work/player.mod"
hyperfine --runs 5 --warmup 1 --export-json "$work/headless.json" --style none \
    -n vortelix-sim "cd '$disk' && '$build/vortelix-sim' --frames $frames --wav '$work/sim.wav' >/dev/null" \
    -n openmpt123 "openmpt123 --quiet --render --force --filter $player_filter --end-time $seconds '$work/player.mod'" \
    >/dev/null
python3 - "$work/headless.json" "$seconds" <<'PY' 2>/dev/null || jq . "$work/headless.json"
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
sim, player = runs["vortelix-sim"]["median"], runs["openmpt123"]["median"]
print(f"\nheadless, {sys.argv[2]} s of music: vortelix-sim {sim * 1000:.1f} ms, "
      f"openmpt123 --render {player * 1000:.1f} ms (medians of 5): {sim / player:.2f}x")
PY
