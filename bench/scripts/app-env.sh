# Sourced by the benchmark scripts here: a private home for a real Zevrin run inside
# scripts/test-env, and the measures they share. Not run on its own.

: "${ZEVRIN_TEST_DESKTOP:?run this under scripts/test-env}"
bench_root=$(mktemp -d "${TMPDIR:-/tmp}/zevrin-bench.XXXXXX")
started=()

bench_cleanup() {
    local pid
    for pid in "${started[@]}"; do
        kill -TERM "$pid" 2>/dev/null || continue
        for _ in $(seq 1 30); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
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
        HOME="$home/home" "$binary" 2>"$home/log" &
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

# Voluntary context switches of all its threads: how often it went to sleep and was woken.
wakeups() {
    cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

now_ns() {
    date +%s%N
}
