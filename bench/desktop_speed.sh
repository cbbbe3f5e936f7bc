#!/bin/sh
# The desktop's vectorizing beside the command line's, in a real window
# under a window manager (xvfb-run and openbox), on the cores given: Vector
# > Batch Vectorize over three ITU fax pages, a group 4 fax and a generated
# 3000 x 3000 map against `zel -c` on each, and one Auto Vectorize of the
# second page against `zel -c` on it. Runs the application test that does
# both (DesktopSpeedTest) several times and prints each run's figures and
# the medians of the desktop's time, the command line's and their ratio.
#   bench/desktop_speed.sh [build folder] [runs] [cpu list]
set -eu
build=${1:-build/release}
runs=${2:-5}
cpus=${3:-0,1}
program=$build/tests/app_xvfb_tests
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$program" ] || { echo "no $program: build the release preset first" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    taskset -c "$cpus" "$here/../tests/app_ui/with-window-manager.sh" "$program" 'DesktopSpeedTest.*' 1600x1000 \
        >"$tmp/run" 2>&1 || { cat "$tmp/run" >&2; exit 1; }
    grep -E '^(batch|auto_vectorize): ' "$tmp/run" | tee -a "$tmp/all"
done

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "medians of $runs runs on cpus $cpus:"
for what in batch auto_vectorize; do
    desktop=$(awk -v w="$what:" '$1 == w { print $3 }' "$tmp/all" | median)
    line=$(awk -v w="$what:" '$1 == w { print $7 }' "$tmp/all" | median)
    ratio=$(awk -v w="$what:" '$1 == w { print $10 }' "$tmp/all" | median)
    printf '%-15s desktop %s s, command line %s s, ratio %s\n' "$what" "$desktop" "$line" "$ratio"
done
