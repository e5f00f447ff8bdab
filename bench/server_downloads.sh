#!/usr/bin/env bash
# Server install with 40 libraries against a fixture service that delays every response by
# 50 ms (default): shows whether the library downloads overlap. Prints one result line; the
# recorded results are in bench/server_downloads.md.
# Usage: bench/server_downloads.sh [build dir, default build] [runs, default 5] [delay ms, default 50]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-5}"
delay_ms="${3:-50}"
libraries=40
installer="$build/tests/pellaro-installer-testbuild"
service="$build/pellaro-fixture-service"
for program in "$installer" "$service"; do
  [ -x "$program" ] || { echo "missing $program: build the targets pellaro-installer-testbuild and pellaro-fixture-service" >&2; exit 1; }
done

work="$(mktemp -d)"
service_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The fixture data set, plus a Fabric server profile for 1.8.9 / 0.16.5 with 40 small libraries.
cp -r tests/data "$work/data"
profile_dir="$work/data/http/v3/versions/fabric-loader/1.8.9/0.16.5/server"
mkdir -p "$profile_dir"
{
  printf '{"id":"fabric-loader-0.16.5-1.8.9","inheritsFrom":"1.8.9",'
  printf '"mainClass":"net.fabricmc.loader.impl.launch.knot.KnotServer","libraries":['
  for i in $(seq 1 "$libraries"); do
    [ "$i" -gt 1 ] && printf ','
    printf '{"name":"org.bench:lib-%d:1.0","url":"${BASE}/bench/"}' "$i"
    jar_dir="$work/data/http/bench/org/bench/lib-$i/1.0"
    mkdir -p "$jar_dir"
    head -c 4096 /dev/urandom > "$jar_dir/lib-$i-1.0.jar"
  done
  printf ']}'
} > "$profile_dir/json"
# No extra libraries for 1.8.9 here: the 40 are all there is.
printf '[]' > "$work/data/http/v3/versions/libraries/1.8.9"

"$service" --data "$work/data" --delay-ms "$delay_ms" --port-file "$work/port" > "$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
origin="$(head -n1 "$work/port")"

best=""
total=0
for run in $(seq 1 "$runs"); do
  dir="$work/server-$run"
  start=$(date +%s%N)
  PELLARO_TEST_ORIGIN="$origin" "$installer" server -m 1.8.9 --loader-version 0.16.5 \
    --exclude-plix --dir "$dir" > "$work/out.txt" 2> /dev/null </dev/null ||
    { cat "$work/out.txt" >&2; exit 1; }
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  count=$(find "$dir/libraries" -name '*.jar' | wc -l)
  [ "$count" -eq "$libraries" ] || { echo "run $run: $count libraries installed, want $libraries" >&2; exit 1; }
  total=$((total + ms))
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
echo "server install, $libraries libraries, ${delay_ms} ms per response: best ${best} ms," \
     "mean $((total / runs)) ms over $runs runs; the library delays alone add up to" \
     "$((libraries * delay_ms)) ms"
