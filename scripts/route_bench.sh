#!/usr/bin/env bash
# Measures both routes of a run, full enumeration and branch and price, on
# generated pools (app/bench/GeneratedPool.h, cycle length 3), one pool and
# route at a time, each in a process of its own under a memory cap, and
# prints one row per pool and route: entries (cycles and chains of the list
# of all cycles; branch and price makes none, so it shows the figure of the
# enumeration of the same pool when that ran first), wall seconds, peak
# resident memory and how the run ended.
#
#   scripts/route_bench.sh [BUILD_DIR]        (default: build, a Release build)
#
# Settings through the environment:
#   POOLS   "PAIRS:CHAIN ..."        default "300:2 400:2 600:2 300:3 800:2 1000:2"
#   ROUTES  "enumerated forced"      the routes, in this order per pool
#   CAP_KB  9000000                  address-space cap (ulimit -v), kB
#   WALL    1800                     seconds before a run is stopped
#   SEED    1
# Rows go to stdout; each run's own output and log are kept in OUT_DIR
# (default /tmp/route_bench.$$).
set -u
BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCH=$(cd "$ROOT" && cd "$BUILD" && pwd)/app/ColumnGenerationBench
[ -x "$BENCH" ] || { echo "no $BENCH: build the benchmarks first" >&2; exit 1; }
POOLS=${POOLS:-"300:2 400:2 600:2 300:3 800:2 1000:2"}
ROUTES=${ROUTES:-"enumerated forced"}
CAP_KB=${CAP_KB:-9000000}
WALL=${WALL:-1800}
SEED=${SEED:-1}
OUT_DIR=${OUT_DIR:-/tmp/route_bench.$$}
mkdir -p "$OUT_DIR"

printf '%-6s %-6s %-11s %10s %9s %9s  %s\n' pairs chain route entries seconds peak_MB ended
for pool in $POOLS; do
  pairs=${pool%%:*}; chain=${pool##*:}
  entries=-
  for route in $ROUTES; do
    tag="$OUT_DIR/$pairs-$chain-$route"
    start=$(date +%s.%N)
    ( ulimit -v "$CAP_KB"
      KIDNEY_BENCH_IN_PROCESS=1 KIDNEY_BENCH_LOG="$tag.log" \
        exec timeout "$WALL" nice -n 5 /usr/bin/time -v "$BENCH" "$pairs" "$chain" "$route" "$SEED"
    ) > "$tag.out" 2>&1
    rc=$?
    seconds=$(echo "$(date +%s.%N) - $start" | bc)
    peak=$(awk '/Maximum resident set size/ {printf "%.0f", $NF / 1024}' "$tag.out")
    found=$(sed -n 's/.*Found \([0-9]*\) cycles in total.*/\1/p' "$tag.log" 2>/dev/null | tail -1)
    [ -n "$found" ] && entries=$found
    if grep -q '  failed: ' "$tag.out"; then
      ended="failed: $(sed -n 's/.*  failed: //p' "$tag.out" | head -1)"
    elif [ $rc -eq 124 ]; then
      ended="stopped after ${WALL} s"
    elif grep -q 'seconds per criterion' "$tag.out"; then
      ended="values$(sed -n 's/.*  values\(.*\)  nodes.*/\1/p' "$tag.out")"
    elif grep -qi 'bad_alloc\|out of memory\|Cannot allocate' "$tag.out"; then
      ended="out of memory under the cap"
    else
      ended="exit $rc (see $tag.out)"
    fi
    printf '%-6s %-6s %-11s %10s %9.1f %9s  %s\n' "$pairs" "$chain" "$route" "$entries" "$seconds" "${peak:--}" "$ended"
  done
done
