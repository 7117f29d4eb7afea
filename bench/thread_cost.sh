#!/usr/bin/env bash
# Where vortelix spends its CPU, thread by thread: the program on the demo disk under a virtual X
# server (no GPU) with a PulseAudio of our own (null sink), each thread's user and system time
# sampled from /proc over the intro, the main screen (the scroll text typing) and the credits.
#
#   bench/thread_cost.sh [BUILD_DIR] [SECONDS]   (defaults: build/bench, 30)
#
# Prints, per stretch, each thread's share of a core, the main thread first, and the process's.
# A thread that ended within a stretch is left out of it.
# Needs pulseaudio, pulseaudio-utils, xvfb and xdotool.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
window=${2:-30}
main_screen_from=25 # seconds: the intro lasts 1,028 frames (17.2 s)

. "$root/bench/private_servers.sh"
requireTools pulseaudio pactl Xvfb xdotool
[ -x "$build/vortelix" ] && [ -f "$build/disk/NEWS.MOD" ] ||
    { echo "build $build first (vortelix and the demo disk)" >&2; exit 2; }

startWorkspace threads
startPrivateServersAndDisk "$build"
(cd "$disk" && SDL_AUDIODRIVER=pulseaudio exec "$build/vortelix" >"$work/vortelix.log" 2>&1) &
program=$!
pids+=("$program")

# "tid name nanoseconds" for every thread of the program: the scheduler's own count of the time
# each ran, finer than the clock ticks of stat.
thread_times() {
    local task name
    for task in /proc/"$program"/task/*; do
        [ -r "$task/schedstat" ] || continue
        name=$(tr ' ' '_' <"$task/comm")
        echo "${task##*/} $name $(cut -d' ' -f1 "$task/schedstat")"
    done
}

# Samples every thread over the given seconds and prints their shares, the main thread first.
measure() { # title seconds
    local title=$1 seconds=$2
    thread_times >"$work/before"
    sleep "$seconds"
    thread_times >"$work/after"
    echo "$title ($seconds s):"
    awk -v s="$seconds" -v main="$program" '
        NR == FNR { before[$1] = $3; next }
        { used = $3 - before[$1]; total += used
          line = sprintf("  %-7s %-16s %6.3f %%", $1, $2, 100 * used / 1e9 / s)
          if ($1 == main) first = line; else rest = rest line "\n" }
        END { print first " (main)"; printf "%s", rest
              printf "  process                  %6.3f %%\n", 100 * total / 1e9 / s }
    ' "$work/before" "$work/after"
}

for _ in $(seq 100); do
    xdotool search --name '^Vortelix' >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 1
measure "intro" 15
sleep $((main_screen_from - 16))
measure "main screen" "$window"
xdotool key Escape
sleep 1
measure "credits" 15
