#!/usr/bin/env bash
# A server install from a bundle against the same install online, with every response of the
# fixture service delayed; and the bundle's size.
# Usage: bench/bundle_install.sh [build dir, default build] [runs, default 9] [delay ms, default 50]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-9}"
delay_ms="${3:-50}"

cmake --build "$build" -j "$(nproc)" --target pellaro-installer-testbuild pellaro-fixture-service \
  > /dev/null
program="$(pwd)/$build/tests/pellaro-installer-testbuild"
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
export PELLARO_TEST_ORIGIN
PELLARO_TEST_ORIGIN=$(head -n 1 "$work/origin")
install=(server -m 1.8.9 --download-minecraft)

"$program" "${install[@]}" --make-bundle "$work/server.bundle" > /dev/null
size=$(stat -c %s "$work/server.bundle")

milliseconds() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
online=() offline=()
for i in $(seq 1 "$runs"); do
  online+=("$(milliseconds "$program" "${install[@]}" -d "$work/online-$i")")
  offline+=("$(milliseconds "$program" "${install[@]}" -d "$work/offline-$i" --bundle "$work/server.bundle")")
done
echo "server install, ${delay_ms} ms per response, $runs runs: online median $(median "${online[@]}") ms," \
     "from the bundle median $(median "${offline[@]}") ms; the bundle is $size bytes"
echo "  online: ${online[*]}"
echo "  bundle: ${offline[*]}"
