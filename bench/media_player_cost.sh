#!/usr/bin/env bash
# What the media player service costs on the main screen: one build of vortelix, as A without a
# session bus and as B on a session bus of the script's own, side by side through pair_cost.sh.
# B answers no caller, so the difference is the frame's look at the bus. Only B is given the bus:
# a PulseAudio that finds one looks there for a running server, and the second would not start.
#
#   bench/media_player_cost.sh BUILD [SECONDS] [PAIRS]   (defaults as pair_cost.sh's)
#
# Needs dbus-daemon besides what pair_cost.sh needs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD [SECONDS] [PAIRS]" >&2; exit 2; }
build=$(cd "$1" && pwd)
[ -x "$build/vortelix" ] || { echo "no vortelix in $build" >&2; exit 2; }
command -v dbus-daemon >/dev/null || { echo "dbus-daemon is needed" >&2; exit 2; }

work=$(mktemp -d /tmp/vortelix-bus-cost-XXXXXX)
bus_pid=
trap '[ -z "$bus_pid" ] || kill "$bus_pid"; rm -rf "$work"' EXIT
{ read -r bus_address; read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
# Each side is the same program behind an exec that keeps its pid, with or without the bus.
for side in without with; do
    mkdir "$work/$side"
    cp -r "$build/disk" "$work/$side/disk"
done
printf '#!/bin/sh\nexec env -u DBUS_SESSION_BUS_ADDRESS %q "$@"\n' "$build/vortelix" \
    >"$work/without/vortelix"
printf '#!/bin/sh\nexport DBUS_SESSION_BUS_ADDRESS=%q\nexec %q "$@"\n' "$bus_address" \
    "$build/vortelix" >"$work/with/vortelix"
chmod +x "$work/without/vortelix" "$work/with/vortelix"

env -u DBUS_SESSION_BUS_ADDRESS "$root/bench/pair_cost.sh" "$work/without" "$work/with" "${@:2}"
