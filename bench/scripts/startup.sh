#!/usr/bin/env bash
# Start-up as a person waits for it: from exec until the toolbar is mapped (viewable), against
# flameshot's own start (`flameshot gui` with no copy running, until its capture window is
# mapped), alternating the two in one run: ROUNDS (5) rounds, medians. Both are started on the
# cores in CORES (e.g. 6,7) when set, so a loaded machine costs them alike. The load is printed
# with the figures.
#
#   CORES=6,7 scripts/test-env bench/scripts/startup.sh [build/zevrin [OTHER-BUILD...]]
#
# More than one build (say, before and after a change) take their turns in each round too.
#
# The map times come from an `xev` watching the root window's children, stamped as each event
# arrives; each program starts with a private home and nothing running, as after a log-in.
# flameshot is not a dependency of the project. When it is not installed (apt-get install
# flameshot), only Zevrin's figures are printed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source "$here/app-env.sh"
binaries=()
for binary in "${@:-build/zevrin}"; do binaries+=("$(realpath "$binary")"); done
rounds=${ROUNDS:-5}

maps=$bench_root/maps
# MapNotify spans two lines in xev's output; the second names the window.
(stdbuf -oL xev -root -event substructure | while IFS= read -r line; do
    case $line in MapNotify*)
        t=$EPOCHREALTIME
        read -r line
        echo "$t $line"
        ;;
    esac
done) >"$maps" &
started+=("$!")
sleep 1

# Milliseconds from the exec stamped in $1 until the first window of process $2 mapped that
# $3 accepts ("small": narrower than the screen, as the toolbar is; "any"); empty until then.
mapped_after() {
    local since=$1 pid=$2 kind=$3 t w width
    while read -r t _ _ _ w _; do
        w=${w%,}
        # The server hands a new client the ids of one that has gone: only maps after the exec.
        awk -v a="$since" -v b="$t" 'BEGIN { exit !(b > a) }' || continue
        [ "$(xprop -id "$w" _NET_WM_PID 2>/dev/null | awk '{ print $3 }')" = "$pid" ] || continue
        if [ "$kind" = small ]; then
            width=$(xwininfo -id "$w" 2>/dev/null | awk '/Width:/ { print $2 }')
            [ -n "$width" ] && [ "$width" -lt "$(xwininfo -root | awk '/Width:/ { print $2 }')" ] ||
                continue
        fi
        awk -v a="$since" -v b="$t" 'BEGIN { printf "%d\n", (b - a) * 1000 }'
        return 0
    done <"$maps"
}

# Waits up to 30 s for mapped_after to answer; prints its answer.
wait_mapped() {
    local answer
    for _ in $(seq 1 600); do
        answer=$(mapped_after "$@")
        [ -n "$answer" ] && { echo "$answer"; return 0; }
        sleep 0.05
    done
    echo "no window of process $2 was mapped within 30 s" >&2
    return 1
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

have_flameshot=0
command -v flameshot >/dev/null && have_flameshot=1
declare -A ours
theirs=()
for round in $(seq 1 "$rounds"); do
    for b in "${!binaries[@]}"; do
        home=$bench_root/zevrin-$round-$b
        mkdir -p "$home/config/zevrin" "$home/runtime" "$home/home" "$home/data" "$home/tmp"
        chmod 700 "$home/runtime"
        printf '%s' '{"firstRun": false}' >"$home/config/zevrin/settings.json"
        stamp=$home/exec
        env QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
            XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" HOME="$home/home" \
            bash -c 'echo $EPOCHREALTIME >"$0"; exec "$@"' "$stamp" "${pin[@]}" "${binaries[$b]}" \
            2>"$home/log" &
        pid=$!
        started+=("$pid")
        sleep 0.2
        ours[$b]+=" $(wait_mapped "$(cat "$stamp")" "$pid" small)"
        sleep 1
        stop_started "$pid"
    done

    [ "$have_flameshot" = 1 ] || continue
    home=$bench_root/flameshot-$round
    mkdir -p "$home"
    stamp=$home/exec
    env HOME="$home" XDG_CONFIG_HOME="$home" \
        bash -c 'echo $EPOCHREALTIME >"$0"; exec "$@"' "$stamp" "${pin[@]}" flameshot gui \
        >/dev/null 2>&1 &
    pid=$!
    started+=("$pid")
    sleep 0.2
    theirs+=("$(wait_mapped "$(cat "$stamp")" "$pid" any)")
    sleep 1
    stop_started "$pid"
done

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)${CORES:+; all on cores $CORES}"
[ "$have_flameshot" = 1 ] || echo "flameshot is not installed: its side is left out"
if [ "$have_flameshot" = 1 ]; then
    theirs_median=$(printf '%s\n' "${theirs[@]}" | median)
    echo "flameshot exec to its capture window mapped: median ${theirs_median} ms (${theirs[*]})"
fi
for b in "${!binaries[@]}"; do
    median_ms=$(printf '%s\n' ${ours[$b]} | median)
    echo "${binaries[$b]} exec to the toolbar mapped: median ${median_ms} ms (${ours[$b]# })"
    [ "$have_flameshot" = 1 ] &&
        awk -v a="$median_ms" -v b="$theirs_median" 'BEGIN { printf "    ratio to flameshot: %.2f\n", a / b }'
done
exit 0
