# Sourced by the scripts that run editor_cpu_host (the editor in a host window under Xvfb).
#   build_editor_host BUILD  builds it in BUILD and prints its path.
#   await_editor_host LOG PID TENTHS NAME  waits for its "ready" line in LOG; exits the calling
#   script, printing the log, when the process ended or TENTHS tenths of a second went by first.
build_editor_host() {
    cmake --build "$1" -j2 --target editor_cpu_host >/dev/null || return
    echo "$1/tests/editor/editor_cpu_host"
}

await_editor_host() {
    local log=$1 pid=$2 tenths=$3 name=$4 waited=0
    until grep -q '^ready' "$log"; do
        if ! kill -0 "$pid" 2>/dev/null || ((waited++ > tenths)); then
            cat "$log" >&2
            echo "$name: the editor did not open" >&2
            exit 1
        fi
        sleep 0.1
    done
}
