#!/usr/bin/env bash
# The main screen and a plain module player at the same time, each on a PulseAudio of its own
# (null sink), vortelix on a virtual X server too, sampled over the same seconds: what the machine
# does meanwhile falls on both alike, which one after the other (cost_vs_player.sh) it does not.
# Run time by the scheduler's count, every thread of each process, % of a core.
#
#   bench/beside_player.sh [BUILD_DIR] [SECONDS] [ROUNDS]   (defaults: build/bench, 30, 5)
#
# BUILD_DIR is any folder with vortelix and disk/. Prints each round, then the means and the
# ratio of the means. Needs pulseaudio, pulseaudio-utils, openmpt123 and xvfb.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
seconds=${2:-30}
rounds=${3:-5}
module=NEWS.MOD      # what the intro and the main screen play
main_screen_from=22  # seconds: the intro lasts 1,028 frames (17.2 s)
player_filter=1      # taps: the disk's Sound Blaster mixes from the nearest sample point

. "$root/bench/private_servers.sh"
requireTools pulseaudio pactl openmpt123 Xvfb
[ -x "$build/vortelix" ] && [ -f "$build/disk/$module" ] ||
    { echo "no vortelix and demo disk in $build" >&2; exit 2; }

startWorkspace beside

# start NAME: vortelix (NAME=vortelix) or openmpt123 on servers of its own, in $work/NAME; the
# pids in files there and in $pids.
start() {
    local dir=$work/$1
    mkdir "$dir"
    (
        startPrivateSoundServer "$dir" || exit 1
        echo "$pulse" >"$dir/pulse.pid"
        copyDemoDisk "$build" "$dir/disk"
        if [ "$1" = vortelix ]; then
            startPrivateXServer "$dir" || exit 1
            echo "$xserver" >"$dir/xserver.pid"
            cd "$dir/disk"
            SDL_AUDIODRIVER=pulseaudio exec "$build/vortelix" >"$dir/run.log" 2>&1 </dev/null
        fi
        exec openmpt123 --quiet --batch --repeat -1 --filter "$player_filter" \
            "$dir/disk/$module" </dev/null >"$dir/run.log" 2>&1
    ) &
    echo $! >"$dir/program.pid"
    pids+=("$!")
    local wanted=pulse.pid
    [ "$1" = vortelix ] && wanted=xserver.pid
    for _ in $(seq 200); do [ -f "$dir/$wanted" ] && break; sleep 0.05; done
    [ -f "$dir/$wanted" ] || { echo "the servers for $1 did not start" >&2; exit 1; }
    pids+=("$(cat "$dir/pulse.pid")")
    [ "$1" = vortelix ] && pids+=("$(cat "$dir/xserver.pid")")
    return 0
}

stop() { # NAME
    local dir=$work/$1 file
    for file in program xserver pulse; do
        [ -f "$dir/$file.pid" ] && kill "$(cat "$dir/$file.pid")" 2>/dev/null
    done
    sleep 0.5
    rm -rf "$dir"
}

# Nanoseconds so far of every thread of the process in the file; 0 without the file.
cpuNs() { # PID_FILE
    if [ -f "$1" ]; then processRunNs "$(cat "$1")"; else echo 0; fi
}

# "program server x" nanoseconds so far for NAME.
runTimes() { # NAME
    local dir=$work/$1
    echo "$(cpuNs "$dir/program.pid") $(cpuNs "$dir/pulse.pid") $(cpuNs "$dir/xserver.pid")"
}

printf '%-6s %-11s %9s %9s %9s %9s\n' round "" "program %" "server %" "X %" "total %"
results=$work/results
: >"$results"
for round in $(seq "$rounds"); do
    # Odd rounds start the player first, even rounds vortelix.
    order=(openmpt123 vortelix)
    [ $((round % 2)) -eq 0 ] && order=(vortelix openmpt123)
    for name in "${order[@]}"; do start "$name"; done
    sleep "$main_screen_from"
    before=("$(runTimes vortelix)" "$(runTimes openmpt123)")
    sleep "$seconds"
    after=("$(runTimes vortelix)" "$(runTimes openmpt123)")
    for i in 0 1; do
        name=vortelix
        [ "$i" -eq 1 ] && name=openmpt123
        line=$(awk -v s="$seconds" -v b="${before[$i]}" -v a="${after[$i]}" 'BEGIN {
            split(b, x); split(a, y)
            for (k = 1; k <= 3; k++) d[k] = 100 * (y[k] - x[k]) / 1e9 / s
            printf "%.3f %.3f %.3f %.3f", d[1], d[2], d[3], d[1] + d[2] + d[3] }')
        echo "$name $line" >>"$results"
        # shellcheck disable=SC2086 # the four shares, as words
        printf '%-6s %-11s %9s %9s %9s %9s\n' "$round" "$name" $line
    done
    awk -v r="$round" '$1 == "vortelix" { v = $5 } $1 == "openmpt123" { p = $5 }
        END { printf "%-6s %-11s %39.2fx\n", r, "ratio", v / p }' <(tail -n 2 "$results")
    stop vortelix
    stop openmpt123
done

awk '{ n[$1]++; for (c = 2; c <= 5; c++) sum[$1, c] += $c }
    END {
        split("vortelix openmpt123", names, " ")
        for (i = 1; i <= 2; i++) {
            printf "mean   %-11s", names[i]
            for (c = 2; c <= 5; c++) printf " %9.3f", sum[names[i], c] / n[names[i]]
            printf "\n"
        }
        printf "mean   %-11s %39.2fx   (the server alone: %.2fx)\n", "ratio",
            sum["vortelix", 5] / sum["openmpt123", 5], sum["vortelix", 3] / sum["openmpt123", 3]
    }' "$results"
