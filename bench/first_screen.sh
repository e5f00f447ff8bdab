#!/usr/bin/env bash
# The installer window's first screen at a distance: the time from the start of a program that
# loads what the window shows (the window's own loading, without the window) until every list has
# arrived, against the fixture service with every response delayed.
# Usage: bench/first_screen.sh [build dir, default build] [runs, default 9] [delay ms, default 50]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-9}"
delay_ms="${3:-50}"

cmake --build "$build" -j "$(nproc)" --target pellaro-bench-first-screen pellaro-fixture-service \
  > /dev/null
program="$build/tests/pellaro-bench-first-screen"
service="$build/pellaro-fixture-service"

work=$(mktemp -d)
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2> /dev/null || true; wait "$service_pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
"$service" --delay-ms "$delay_ms" --port-file "$work/origin" > "$work/service.out" 2>&1 &
service_pid=$!
for _ in $(seq 1 100); do [ -s "$work/origin" ] && break; sleep 0.05; done
origin=$(head -n 1 "$work/origin")

times=()
for _ in $(seq 1 "$runs"); do
  times+=("$(PELLARO_TEST_ORIGIN="$origin" "$program")")
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "first screen, ${delay_ms} ms per response, $runs runs: min $(echo "$sorted" | head -n 1) ms," \
     "median $(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p") ms (all: ${times[*]})"
