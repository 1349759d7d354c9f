# Sourced by the scripts that run editor_cpu_host: waits for its "ready" line.
#   await_editor_host LOG PID TENTHS NAME  exits the calling script, printing the log, when the
#   process ended or TENTHS tenths of a second went by before the panel showed.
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
