#!/usr/bin/env bash
# Idle cost of a running Zevrin against flameshot's in the same desktop, side by side:
# CPU as a share of one core and wake-ups per second over a window of SECONDS_WINDOW (60) after
# start-up has settled (SETTLE, 10 s), then the resident memory of each. Zevrin runs twice in the
# same window: as installed, and with sticky ink switched off ("stickyInk": false). With CORES
# set (e.g. 6,7) all three are pinned to those cores.
#
#   CORES=6,7 scripts/test-env bench/scripts/idle.sh [build/zevrin [OTHER-BUILD...]]
#
# Other builds (say, the one before a change) run beside them in the same window, as installed.
# flameshot is not a dependency of the project. When it is not installed (apt-get install
# flameshot), only Zevrin's figures are printed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source "$here/app-env.sh"
binary=${1:-build/zevrin}
seconds=${SECONDS_WINDOW:-60}
settle=${SETTLE:-10}

start_zevrin "$binary" zevrin
names=(zevrin)
pids=("$app_pid")
start_zevrin "$binary" no-sticky '{"firstRun": false, "stickyInk": false}'
names+=(no-sticky)
pids+=("$app_pid")
shift || true
for other in "$@"; do
    start_zevrin "$other" "other-${#names[@]}"
    names+=("other-${#names[@]}")
    pids+=("$app_pid")
    echo "${names[-1]}: $other"
done
if command -v flameshot >/dev/null; then
    mkdir -p "$bench_root/flameshot"
    HOME="$bench_root/flameshot" XDG_CONFIG_HOME="$bench_root/flameshot" "${pin[@]}" flameshot \
        >/dev/null 2>&1 &
    started+=("$!")
    names+=(flameshot)
    pids+=("$!")
else
    echo "flameshot is not installed: its side is left out"
fi
sleep "$settle"

hz=$(getconf CLK_TCK)
declare -a ticks0
for i in "${!pids[@]}"; do
    ticks0[$i]=$(cpu_ticks "${pids[$i]}")
    wakeups "${pids[$i]}" >"$bench_root/wake0-$i"
done
sleep "$seconds"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)${CORES:+; all on cores $CORES}"
printf '%-10s %14s %14s %12s\n' program "cpu % of core" "wake-ups / s" "RSS MiB"
for i in "${!pids[@]}"; do
    ticks=$(($(cpu_ticks "${pids[$i]}") - ticks0[$i]))
    wakeups "${pids[$i]}" >"$bench_root/wake1-$i"
    woken=$(wakeups_between "$bench_root/wake0-$i" "$bench_root/wake1-$i")
    awk -v name="${names[$i]}" -v t="$ticks" -v hz="$hz" -v s="$seconds" -v w="$woken" \
        -v rss="$(rss_kib "${pids[$i]}")" \
        'BEGIN { printf "%-10s %14.3f %14.2f %12.1f\n", name, 100 * t / hz / s, w / s, rss / 1024 }'
done
