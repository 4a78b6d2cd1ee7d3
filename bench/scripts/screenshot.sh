#!/usr/bin/env bash
# Ctrl+Alt+S on a busy 1920x1080 screen until the PNG is in its folder, against the wall time
# of `flameshot full -p FOLDER`, in one run (ROUNDS rounds, the two sides taking turns,
# medians), with the size of each side's file: Zevrin writes at zlib level 1, flameshot at its
# default, so part of the difference in time is bought with a bigger file. CORES (e.g. 6,7)
# pins both to those cores.
#
#   CORES=6,7 scripts/test-env bench/scripts/screenshot.sh [build/zevrin]
#
# The busy screen is a noisy test picture made with ffmpeg as the wallpaper. flameshot is not a
# dependency of the project: when it is not installed (apt-get install flameshot), only Zevrin's
# time is printed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source "$here/app-env.sh"
binary=${1:-build/zevrin}
rounds=${ROUNDS:-7}

busy=$bench_root/busy.png
ffmpeg -loglevel error -f lavfi -i testsrc2=size=1920x1080 -vf noise=alls=60:allf=t \
    -frames:v 1 "$busy"
hsetroot -fill "$busy" >/dev/null

start_zevrin "$binary" zevrin
sleep 3
shots=$app_home/home/Pictures/Zevrin

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# The first screenshot opens the grabber's connection and segment: not timed, and pressed
# again if a loaded machine let it miss its time limit.
for _ in 1 2 3; do
    xdotool key ctrl+alt+s
    for _ in $(seq 1 100); do
        ls "$shots"/Zevrin_*.png >/dev/null 2>&1 && break 2
        sleep 0.1
    done
done
sleep 1

have_flameshot=0
command -v flameshot >/dev/null && have_flameshot=1
out=$bench_root/flameshot-shots

# Milliseconds of one Ctrl+Alt+S until Zevrin's PNG is in its folder; its size in bytes goes to
# ours_bytes.
ours_once() {
    rm -rf "$shots"
    local start deadline
    start=$(now_ns)
    xdotool key ctrl+alt+s
    deadline=$(($(now_ns) + 30000000000))
    until ls "$shots"/Zevrin_*.png >/dev/null 2>&1; do
        if [ "$(now_ns)" -gt "$deadline" ]; then
            echo "no screenshot after 30 s; the log ends:" >&2
            tail -20 "$app_home/log" >&2
            find "$app_home/home" -name '*.png' >&2
            exit 1
        fi
        sleep 0.002
    done
    ours+=($((($(now_ns) - start) / 1000000)))
    sleep 0.5 # the file appears under its final name once written; its size settles with it
    ours_bytes+=("$(stat -c %s "$shots"/Zevrin_*.png | head -1)")
}

# The same for `flameshot full -p FOLDER`, as it saves by default.
theirs_once() {
    rm -rf "$out"
    mkdir -p "$out"
    local start
    start=$(now_ns)
    HOME="$bench_root/flameshot" XDG_CONFIG_HOME="$bench_root/flameshot" \
        "${pin[@]}" flameshot full -p "$out" >/dev/null 2>&1
    theirs+=($((($(now_ns) - start) / 1000000)))
    theirs_bytes+=("$(stat -c %s "$out"/*.png 2>/dev/null | head -1)")
}

# The two sides take turns, and which goes first turns from round to round, so a change of the
# machine's load falls on both alike.
ours=()
ours_bytes=()
theirs=()
theirs_bytes=()
for round in $(seq 1 "$rounds"); do
    if [ "$have_flameshot" = 1 ] && [ $((round % 2)) = 0 ]; then
        theirs_once
        sleep 1
    fi
    ours_once
    sleep 1
    if [ "$have_flameshot" = 1 ] && [ $((round % 2)) = 1 ]; then
        theirs_once
        sleep 1
    fi
done
ours_median=$(printf '%s\n' "${ours[@]}" | median)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)${CORES:+; both on cores $CORES}"
echo "zevrin    Ctrl+Alt+S to the file: median ${ours_median} ms (${ours[*]})," \
    "PNG median $(printf '%s\n' "${ours_bytes[@]}" | median) bytes (zlib level 1)"
if [ "$have_flameshot" = 0 ]; then
    echo "flameshot is not installed: its side is left out"
    exit 0
fi
theirs_median=$(printf '%s\n' "${theirs[@]}" | median)
echo "flameshot full -p:                median ${theirs_median} ms (${theirs[*]})," \
    "PNG median $(printf '%s\n' "${theirs_bytes[@]}" | median) bytes (its default level)"
awk -v a="$ours_median" -v b="$theirs_median" 'BEGIN { printf "ratio: %.2f\n", a / b }'
