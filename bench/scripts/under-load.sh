#!/usr/bin/env bash
# Runs a benchmark with the machine's load raised to a target by busy loops of our own: as many
# loops as the load falls short of TARGET (8 by default), or exactly LOOPS when it is set. The
# loops are started, given a minute for the load average to follow, the command is run, and the
# loops are stopped again, also on failure or interrupt. The load is printed before and after.
#
#   scripts/test-env bench/scripts/under-load.sh build/bench/zevrin_capture_bench \
#       --benchmark_filter='TextRead/|Tesseract'
#
# SETTLE (60) is the seconds waited after the loops start.
set -eu
[ $# -gt 0 ] || { echo "usage: bench/scripts/under-load.sh COMMAND [ARGS...]" >&2; exit 2; }
target=${TARGET:-8}
settle=${SETTLE:-60}

load() { cut -d' ' -f1 /proc/loadavg; }

if [ -n "${LOOPS:-}" ]; then
    loops=$LOOPS
else
    loops=$(awk -v t="$target" -v l="$(load)" 'BEGIN { n = int(t - l + 0.5); print (n > 0 ? n : 0) }')
fi

busy=()
stop_loops() {
    local pid
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
    busy=()
}
trap stop_loops EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "load before: $(cat /proc/loadavg); starting $loops busy loops (target $target)"
for ((i = 0; i < loops; i++)); do
    (while :; do :; done) &
    busy+=("$!")
done
[ "$loops" -gt 0 ] && sleep "$settle"
echo "load at the start: $(cat /proc/loadavg)"
status=0
"$@" || status=$?
echo "load at the end: $(cat /proc/loadavg)"
exit "$status"
