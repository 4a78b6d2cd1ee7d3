# Sourced by the benchmark scripts here: a private home for a real Zevrin run inside
# scripts/test-env, and the measures they share. Not run on its own.

: "${ZEVRIN_TEST_DESKTOP:?run this under scripts/test-env}"
bench_root=$(mktemp -d "${TMPDIR:-/tmp}/zevrin-bench.XXXXXX")
started=()
# CORES (e.g. 6,7) pins the programs a script starts to those cores, so that a loaded machine
# costs each side alike.
pin=()
[ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")

# Ends a process this script started: asked to end, then killed after three seconds.
stop_started() {
    kill -TERM "$1" 2>/dev/null || return 0
    for _ in $(seq 1 30); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

bench_cleanup() {
    local pid
    for pid in "${started[@]}"; do
        stop_started "$pid"
    done
    rm -rf "$bench_root"
}
trap bench_cleanup EXIT

# Starts the application from build $1 with its own home $2 (a name under the bench folder) and
# settings $3 (default: those of a user who has run it before, so no tour) and waits until it
# has launched; sets app_pid and app_home.
start_zevrin() {
    local binary=$1 home=$bench_root/${2:-zevrin} settings=${3:-'{"firstRun": false}'}
    app_home=$home
    mkdir -p "$home/config/zevrin" "$home/runtime" "$home/home" "$home/data" "$home/tmp"
    chmod 700 "$home/runtime"
    printf '%s' "$settings" >"$home/config/zevrin/settings.json"
    env ZEVRIN_LOG=debug QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$home/config" \
        XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" \
        HOME="$home/home" "${pin[@]}" "$binary" 2>"$home/log" &
    app_pid=$!
    started+=("$app_pid")
    for _ in $(seq 1 300); do
        grep -q "app: launched" "$home/log" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "zevrin did not launch; its log:" >&2
    cat "$home/log" >&2
    return 1
}

# Clock ticks of CPU (user + system) a process has used.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# Resident memory in KiB.
rss_kib() {
    awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"
}

# Voluntary context switches of each of its threads, "tid count" per line: how often each went to
# sleep and was woken.
wakeups() {
    local task
    for task in /proc/"$1"/task/*; do
        awk -v tid="${task##*/}" '/^voluntary_ctxt_switches:/ { print tid, $2 }' \
            "$task/status" 2>/dev/null
    done
}

# The wake-ups between two readings of wakeups ($1 and $2, files): a thread that ended in between
# takes its count with it, so only the threads of the second reading count, from 0 when they
# began in between.
wakeups_between() {
    awk 'NR == FNR { before[$1] = $2; next } { n += $2 - before[$1] } END { print n + 0 }' "$1" "$2"
}

now_ns() {
    date +%s%N
}
