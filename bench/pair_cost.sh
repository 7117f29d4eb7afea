#!/usr/bin/env bash
# Two builds of vortelix side by side on the main screen, each on a PulseAudio (null sink) and a
# virtual X server of its own, sampled over the same seconds: the main thread's run time, the other
# threads', its sound server's and its X server's, by the scheduler's own count (what /proc counts, switches
# included). Both at once and in both orders, so the machine's drift, which moves more from hour to
# hour than most changes do, falls out of the difference.
#
#   bench/pair_cost.sh BUILD_A BUILD_B [SECONDS] [PAIRS]   (defaults: 20, 4)
#
# A BUILD is any folder with vortelix and disk/ (a build tree, or a copy of its program). Prints
# each pair, then the means and B's difference from A. Needs pulseaudio, pulseaudio-utils and xvfb.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 BUILD_A BUILD_B [SECONDS] [PAIRS]" >&2; exit 2; }
builds=("$(cd "$1" && pwd)" "$(cd "$2" && pwd)")
seconds=${3:-20}
pairs=${4:-4}
main_screen_from=28 # seconds: the intro lasts 1,028 frames (17.2 s), then the scroll text types

. "$root/bench/private_servers.sh"
requireTools pulseaudio pactl Xvfb
for build in "${builds[@]}"; do
    [ -x "$build/vortelix" ] && [ -f "$build/disk/NEWS.MOD" ] ||
        { echo "no vortelix and demo disk in $build" >&2; exit 2; }
done

startWorkspace pair

# startInstance NAME BUILD: the build on servers of its own, in $work/NAME, their pids in files
# there and in $pids.
startInstance() {
    local dir=$work/$1 build=$2
    mkdir "$dir"
    (
        startPrivateSoundServer "$dir" && startPrivateXServer "$dir" || exit 1
        echo "$pulse" >"$dir/pulse.pid"
        echo "$xserver" >"$dir/xserver.pid"
        copyDemoDisk "$build" "$dir/disk"
        cd "$dir/disk"
        SDL_AUDIODRIVER=pulseaudio exec "$build/vortelix" >"$dir/vortelix.log" 2>&1 </dev/null
    ) &
    echo $! >"$dir/vortelix.pid"
    pids+=("$!")
    for _ in $(seq 200); do [ -f "$dir/xserver.pid" ] && break; sleep 0.05; done
    [ -f "$dir/xserver.pid" ] || { echo "the servers for $1 did not start" >&2; exit 1; }
    pids+=("$(cat "$dir/pulse.pid")" "$(cat "$dir/xserver.pid")")
}

stopInstance() { # NAME
    local dir=$work/$1 file
    for file in vortelix xserver pulse; do kill "$(cat "$dir/$file.pid")" 2>/dev/null || true; done
    sleep 0.5
    rm -rf "$dir"
}

# "main other server x" nanoseconds so far for the instance: its main thread, its other threads
# together, every thread of its sound server and of its X server.
runTimes() { # NAME
    local dir=$work/$1 program task main=0 other=0 server x ns
    program=$(cat "$dir/vortelix.pid")
    for task in /proc/"$program"/task/*; do
        ns=$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null) || continue
        if [ "${task##*/}" = "$program" ]; then main=$ns; else other=$((other + ns)); fi
    done
    server=$(processRunNs "$(cat "$dir/pulse.pid")")
    x=$(processRunNs "$(cat "$dir/xserver.pid")")
    echo "$main $other $server $x"
}

share() { # before after: the shares of a core, "main other process server x"
    awk -v s="$seconds" -v before="$1" -v after="$2" 'BEGIN {
        split(before, b); split(after, a)
        for (i = 1; i <= 4; i++) d[i] = 100 * (a[i] - b[i]) / 1e9 / s
        printf "%.3f %.3f %.3f %.3f %.3f", d[1], d[2], d[1] + d[2], d[3], d[4] }'
}

printf '%-6s %-3s %9s %9s %9s %9s %9s\n' pair "" "main %" "others %" "process %" "server %" "X %"
results=$work/results
: >"$results"
for pair in $(seq "$pairs"); do
    # Odd pairs start A first, even pairs B.
    order=(0 1)
    [ $((pair % 2)) -eq 0 ] && order=(1 0)
    for i in "${order[@]}"; do startInstance "build$i" "${builds[$i]}"; done
    sleep "$main_screen_from"
    before=("$(runTimes build0)" "$(runTimes build1)")
    sleep "$seconds"
    after=("$(runTimes build0)" "$(runTimes build1)")
    for i in 0 1; do
        line=$(share "${before[$i]}" "${after[$i]}")
        echo "$i $line" >>"$results"
        label=A
        [ "$i" -eq 1 ] && label=B
        # shellcheck disable=SC2086 # the five shares, as words
        printf '%-6s %-3s %9s %9s %9s %9s %9s\n' "$pair" "$label" $line
    done
    stopInstance build0
    stopInstance build1
done

awk '{ n[$1]++; for (c = 2; c <= 6; c++) sum[$1, c] += $c }
    END {
        for (i = 0; i <= 1; i++) {
            printf "mean   %-3s", i == 0 ? "A" : "B"
            for (c = 2; c <= 6; c++) printf " %9.3f", sum[i, c] / n[i]
            printf "\n"
        }
        printf "B - A     "
        for (c = 2; c <= 6; c++) printf " %+9.3f", sum[1, c] / n[1] - sum[0, c] / n[0]
        printf "\n"
    }' "$results"
