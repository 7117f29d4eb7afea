# Sourced by the benchmark scripts: servers of our own, nobody else's clients on them, a copy of
# the demo disk that starts without the sound setup, and the scripts' own upkeep.

# requireTools TOOL...: ends the script with status 2, naming the first tool that is missing.
requireTools() {
    local tool
    for tool; do
        command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
    done
}

# processRunNs PID: the process's run time so far in nanoseconds by the scheduler's count, every
# thread of it together (a clock tick, 10 ms, would be a sixth of what a module player takes in
# 30 s); 0 for a process that is gone.
processRunNs() {
    local task ns total=0
    for task in /proc/"$1"/task/*; do
        ns=$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null) || continue
        total=$((total + ns))
    done
    echo "$total"
}

# startWorkspace NAME: a fresh folder as $work and an empty $pids; when the script exits, the
# processes in $pids are ended and the folder removed.
startWorkspace() {
    work=$(mktemp -d "/tmp/vortelix-$1-XXXXXX")
    pids=()
    trap endWorkspace EXIT
}

endWorkspace() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}

# startPrivateSoundServer DIR: a PulseAudio (a null sink "out", the default) with its runtime
# folder in DIR; points this shell's clients at it and sets $pulse to its pid. Fails when it does
# not answer.
startPrivateSoundServer() {
    local work=$1
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
    HOME=$work pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        -L module-native-protocol-unix -L "module-null-sink sink_name=out" \
        >"$work/pulseaudio.log" 2>&1 &
    pulse=$!
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
    pactl info >/dev/null || { echo "pulseaudio did not start" >&2; return 1; }
    pactl set-default-sink out
}

# startPrivateXServer DIR [XVFB ARGS...]: an Xvfb of 1920x1200, logging to DIR; sets DISPLAY and
# $xserver to its pid. Fails when it does not start.
startPrivateXServer() {
    local work=$1 number
    shift
    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 1920x1200x24 -nolisten tcp "$@" \
        >"$work/xvfb.log" 2>&1 &
    xserver=$!
    read -r -t 10 number <&"$displayfd" || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=:$number
}

# copyDemoDisk BUILD DIR: the build's demo disk in DIR, with a config that plays through a Sound
# Blaster at once: device 3 model 5, port 220h, IRQ 5, DMA 1, 44,100 Hz, mode 0 (16-bit stereo).
copyDemoDisk() {
    cp -r "$1/disk" "$2"
    printf '\003\000\005\000\040\002\005\000\001\000\104\254\000\000' >"$2/VORTELIX.CFG"
}

# startPrivateServersAndDisk BUILD [XVFB ARGS...]: in the workspace, a sound server and an X
# server of its own, both ended with it, and BUILD's demo disk as $disk. Ends the script when a
# server does not start.
startPrivateServersAndDisk() {
    local build=$1
    shift
    startPrivateSoundServer "$work" || exit 1
    pids+=("$pulse")
    startPrivateXServer "$work" "$@" || exit 1
    pids+=("$xserver")
    disk=$work/disk
    copyDemoDisk "$build" "$disk"
}
