# Sourced by the benchmark scripts: startPrivateSoundServer DIR starts a PulseAudio of our own
# (a null sink "out", the default; nobody else's clients on it) with its runtime folder in DIR,
# points this shell's clients at it and sets $pulse to its pid. Fails when it does not answer.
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
