#!/bin/sh
# Centre lines and outlines of generated map scans, side by side with the
# thinning of OpenCV (python3 cv2.ximgproc) and the outlines of potrace when
# those are installed; they are tools for this comparison only, never
# needed by the program. Each measurement runs in its own process; time is
# wall time, peak is that process's peak resident memory.
#   bench/compare_tools.sh [build folder] [sizes...]
# Columns left out ("-") are those of tools not installed. After the table,
# vectorize_bench's batch figures for the sizes from 10000 up.
set -eu
build=${1:-build/release}
[ $# -gt 0 ] && shift
sizes=${*:-2000 10000 20000}
bench=$build/bench/vectorize_bench
makemap=$build/bench/make_map
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The first Python that has OpenCV's thinning (a Python of one's own on the
# path may lack the system's cv2).
have_cv=no python=python3
for p in python3 /usr/bin/python3; do
    if "$p" -c 'import cv2; cv2.ximgproc.thinning' 2>/dev/null; then have_cv=yes python=$p; break; fi
done
have_potrace=no
command -v potrace >/dev/null 2>&1 && have_potrace=yes

# "seconds peakMB" of a command, by /usr/bin/time.
measure() {
    /usr/bin/time -f '%e %M' -o "$tmp/time" "$@" >"$tmp/out" 2>&1 || { echo "- -"; return; }
    awk '{ printf "%s %.1f\n", $1, $2 / 1024 }' "$tmp/time"
}

# The seconds of one stage (or the whole run) in vectorize_bench's output.
stage() {
    case $1 in
    whole) sed -n 's/.*vectorize= *\([0-9.]*\)s.*/\1/p' "$tmp/zel" ;;
    *) awk -v s="$1" '$1 == s { sub(/s$/, "", $2); print $2 }' "$tmp/zel" ;;
    esac
}

ratio() {
    case "$1$2" in *-*) echo "-" ;; *) awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }' ;; esac
}

printf '%-7s %-8s %9s %9s %9s | %9s %9s %9s | %9s\n' size mode stage_s zel_s zel_MB tool_s tool_MB tool "zel/tool"
for n in $sizes; do
    for mode in centre outline; do
        "$bench" "$n" bilevel "$mode" >"$tmp/zel" 2>&1 || true
        whole=$(stage whole)
        peak=$(sed -n 's/.* peak= *\([0-9.]*\)MB.*/\1/p' "$tmp/zel")
        if [ "$mode" = centre ]; then key=thin; else key=trace; fi
        part=$(stage $key)
        tool_s=- tool_mb=- tool=-
        if [ "$mode" = centre ] && [ $have_cv = yes ]; then
            "$makemap" "$tmp/map.png" "$n" "$n" bilevel >/dev/null
            cat >"$tmp/cv.py" <<'PY'
import sys, time, cv2
img = cv2.imread(sys.argv[1], cv2.IMREAD_GRAYSCALE)
ink = ((img < 128) * 255).astype('uint8')
t = time.perf_counter(); cv2.ximgproc.thinning(ink); print(time.perf_counter() - t)
PY
            set -- $(measure "$python" "$tmp/cv.py" "$tmp/map.png")
            tool_s=$(tail -1 "$tmp/out" | awk '{ printf "%.3f", $1 }') tool_mb=$2 tool="thinning"
            rm -f "$tmp/map.png"
        elif [ "$mode" = outline ] && [ $have_potrace = yes ]; then
            "$makemap" "$tmp/map.pbm" "$n" "$n" bilevel >/dev/null
            set -- $(measure potrace -b svg -o "$tmp/map.svg" "$tmp/map.pbm")
            tool_s=$1 tool_mb=$2 tool="potrace"
            rm -f "$tmp/map.pbm" "$tmp/map.svg"
        fi
        # Thinning alone against the outside thinning; the whole outline run against potrace.
        if [ "$mode" = centre ]; then cmp=$part; else cmp=$whole; fi
        printf '%-7s %-8s %9s %9s %9s | %9s %9s %9s | %9s\n' "$n^2" "$mode" "${part:--}" "${whole:--}" \
            "${peak:--}" "$tool_s" "$tool_mb" "$tool" "$(ratio "${cmp:--}" "$tool_s")"
    done
done

# The whole batch run (PNG in, GEN out) stage by stage, on one core and on
# all, against the floor of decoding the same PNG and writing the same GEN
# bytes; for the sizes from 10000 up.
big=""
for n in $sizes; do [ "$n" -ge 10000 ] && big="$big $n"; done
[ -n "$big" ] && "$bench" batch $big
exit 0
