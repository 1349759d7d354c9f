#!/usr/bin/env bash
# CPU spent with the plug-in's editor open in a host window under Xvfb, read from
# /proc/PID/stat: the host process (editor, run loop and, with the meter moving, the audio
# thread) and the X server, over a span of seconds, in percent of one core.
#   bash scripts/measure-editor-cpu.sh [BUILD_DIR] [SECONDS]   (defaults: build, 10)
# Runs three times: the meter moving (audio processed at the audio rate; its level is steady, so
# the needle settles), swinging (the level swept, so the needle never rests) and at rest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
seconds=${2:-10}
cd "$root"
. scripts/editor-host.sh
exe=$(build_editor_host "$build")
ticks=$(getconf CLK_TCK)

# utime + stime of a process, in clock ticks (fields 14 and 15, counted after the command name).
cpu_ticks() {
    sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}

# The Xvfb the host process started for itself.
xserver_of() {
    ps -o pid=,comm= --ppid "$1" | awk '$2 == "Xvfb" { print $1 }'
}

measure() {
    local meter=$1 log pid xpid host0 x0 host1 x1
    log=$(mktemp)
    ZTV_CPU_METER=$meter ZTV_CPU_SECONDS=$((seconds + 5)) "$exe" >"$log" 2>&1 &
    pid=$!
    await_editor_host "$log" "$pid" 300 measure-editor-cpu
    xpid=$(xserver_of "$pid")
    [[ -n $xpid ]] || { echo "measure-editor-cpu: no Xvfb under the host" >&2; exit 1; }
    sleep 1 # past the first paints
    host0=$(cpu_ticks "$pid")
    x0=$(cpu_ticks "$xpid")
    sleep "$seconds"
    host1=$(cpu_ticks "$pid")
    x1=$(cpu_ticks "$xpid")
    wait "$pid" || { cat "$log" >&2; exit 1; }
    rm -f "$log"
    awk -v m="$meter" -v h=$((host1 - host0)) -v x=$((x1 - x0)) -v t="$ticks" -v s="$seconds" \
        'BEGIN { printf "meter %-8s  host process %5.1f %%  X server %5.1f %%  (of one core, %d s)\n",
                 m, 100 * h / t / s, 100 * x / t / s, s }'
}

measure moving
measure swinging
measure rest
