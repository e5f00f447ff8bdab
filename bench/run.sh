#!/usr/bin/env bash
# Benchmarks of the Release build against the fixture service with every response delayed by
# 50 ms: install time of server / client / mmc against the lower bound (requests that must be made
# one after the other × delay), CPU time and peak memory of each install, the server's download
# phase against curl --parallel fetching the same 40 URLs, and start-up time.
# Usage: bench/run.sh [runs per install, default 3]   (figures of a run: bench/RESULTS.md)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
delay_ms=50
libraries=40

[ -n "${PELLARO_BENCH_NO_SETUP:-}" ] || scripts/setup > /dev/null
build=build
installer="$build/tests/pellaro-installer-testbuild"  # the Release program; origins from the env
service="$build/pellaro-fixture-service"
for tool in /usr/bin/time curl; do
  command -v "$tool" > /dev/null || { echo "bench: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2> /dev/null || true; wait "$service_pid" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- data: the fixture data set plus 40 libraries of 1 MiB in the 1.8.9 server profile and a
# 10 MiB vanilla server jar.
cp -r tests/data "$work/data"
http="$work/data/http"
profile="$http/v3/versions/fabric-loader/1.8.9/0.16.5/server/json"
mkdir -p "$(dirname "$profile")"
{
  printf '{"id":"fabric-loader-0.16.5-1.8.9","inheritsFrom":"1.8.9","type":"release",'
  printf '"mainClass":"net.fabricmc.loader.impl.launch.knot.KnotServer","libraries":['
  for i in $(seq 1 "$libraries"); do
    [ "$i" -gt 1 ] && printf ','
    printf '{"name":"org.bench:lib-%d:1.0","url":"${BASE}/bench/"}' "$i"
    mkdir -p "$http/bench/org/bench/lib-$i/1.0"
    head -c 1048576 /dev/urandom > "$http/bench/org/bench/lib-$i/1.0/lib-$i-1.0.jar"
  done
  printf ']}'
} > "$profile"
printf '[]' > "$http/v3/versions/libraries/1.8.9"
mkdir -p "$http/vendor/bench"
head -c 10485760 /dev/urandom > "$http/vendor/bench/server.jar"
server_sha1=$(sha1sum "$http/vendor/bench/server.jar" | cut -d' ' -f1)
details="$http/mc-versions/details/1.8.9.json"
lwjgl='{"name":"org.lwjgl.lwjgl:lwjgl:2.9.4","artifact":{"url":"${VENDOR}/org/lwjgl/lwjgl/lwjgl/2.9.4/lwjgl-2.9.4.jar"}}'
printf '{"normalizedVersion":"1.8.9","downloads":{"server":{"sha1":"%s","size":10485760,"url":"${VENDOR}/bench/server.jar"}},"libraries":[%s]}' \
  "$server_sha1" "$lwjgl" > "$details"

"$service" --data "$work/data" --delay-ms "$delay_ms" --port-file "$work/origin" \
  --request-log "$work/requests.log" > "$work/service.out" 2>&1 &
service_pid=$!
for _ in $(seq 1 100); do [ -s "$work/origin" ] && break; sleep 0.05; done
origin=$(head -n 1 "$work/origin")

# run_install <name> <args…>: runs the install $runs times into fresh directories; prints
# "<best wall ms> <cpu ms of that run> <peak RSS MiB of that run>".
run_install() {
  local name=$1; shift
  local best="" best_line=""
  for run in $(seq 1 "$runs"); do
    local dir="$work/$name-$run"
    mkdir -p "$dir"
    printf '{"profiles":{}}' > "$dir/launcher_profiles.json"
    local args=("$@")
    args=("${args[@]//@DIR@/$dir}")
    local start end
    start=$(date +%s%N)
    PELLARO_TEST_ORIGIN="$origin" /usr/bin/time -v -o "$work/time.txt" "$installer" "${args[@]}" \
      > "$work/out.txt" 2> /dev/null < /dev/null || { cat "$work/out.txt" >&2; exit 1; }
    end=$(date +%s%N)
    local wall=$(( (end - start) / 1000000 ))
    local user sys rss
    user=$(awk -F': ' '/User time/ {print $2}' "$work/time.txt")
    sys=$(awk -F': ' '/System time/ {print $2}' "$work/time.txt")
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    local cpu
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%d", (u + s) * 1000}')
    if [ -z "$best" ] || [ "$wall" -lt "$best" ]; then
      best=$wall
      best_line="$wall $cpu $((rss / 1024))"
    fi
  done
  echo "$best_line"
}

# Requests each install must make one after the other (concurrent downloads count once):
# server: manifest, intermediary list, Fabric list, Quilt list, server profile, generations,
#   extra libraries, [40 libraries ‖ Plix version → Plix jar] (2), details, server.jar = 11
# client: manifest, intermediary list, Fabric list, Quilt list, generations, vanilla JSON,
#   generations, loader profile, generations, extra libraries, Plix jar = 11
# mmc: manifest, intermediary list, Fabric list, Quilt list, details (LWJGL), generations, loader
#   profile, generations, extra libraries, vanilla JSON, generations, Plix version, extra
#   libraries = 13
declare -A chain=([server]=11 [client]=11 [mmc]=13)
declare -A args=(
  [server]="server -m 1.8.9 --loader-version 0.16.5 --download-minecraft --dir @DIR@/server"
  [client]="client -m 1.8.9 --loader-version 0.16.5 --dir @DIR@"
  [mmc]="mmc -m 1.8.9 --loader-version 0.16.5 --dir @DIR@/instances"
)
declare -A body=([server]=10 [client]=1 [mmc]=1)  # largest body in MiB

printf '\n%-8s %10s %12s %7s %9s %9s %13s\n' install "wall ms" "bound ms" ratio "cpu ms" "peak MiB" "peak limit MiB"
for kind in server client mmc; do
  read -r -a words <<< "${args[$kind]}"
  read -r wall cpu rss <<< "$(run_install "$kind" "${words[@]}")"
  bound=$(( chain[$kind] * delay_ms ))
  ratio=$(awk -v w="$wall" -v b="$bound" 'BEGIN {printf "%.2f", w / b}')
  printf '%-8s %10d %12d %7s %9d %9d %13d\n' "$kind" "$wall" "$bound" "$ratio" "$cpu" "$rss" $(( body[$kind] + 30 ))
done

# --- the download phase of a server install (no Plix, no server jar) against curl --parallel.
rm -f "$work/requests.log"
kill "$service_pid"; wait "$service_pid" 2> /dev/null || true
"$service" --data "$work/data" --delay-ms "$delay_ms" --port-file "$work/origin2" \
  --request-log "$work/requests.log" > "$work/service.out" 2>&1 &
service_pid=$!
for _ in $(seq 1 100); do [ -s "$work/origin2" ] && break; sleep 0.05; done
origin=$(head -n 1 "$work/origin2")
best_ours=""
best_curl=""
for run in $(seq 1 "$runs"); do
  dir="$work/phase-$run"
  start=$(date +%s%N)
  PELLARO_TEST_ORIGIN="$origin" "$installer" server -m 1.8.9 --loader-version 0.16.5 \
    --exclude-plix --dir "$dir" > /dev/null 2>&1 < /dev/null
  end=$(date +%s%N)
  total=$(( (end - start) / 1000000 ))
  # 7 requests come one after the other before the downloads; the rest is the download phase
  # (all 40 libraries, then the launch jar).
  ours=$(( total - 7 * delay_ms ))
  urls=()
  for i in $(seq 1 "$libraries"); do
    urls+=(-o /dev/null "$origin/bench/org/bench/lib-$i/1.0/lib-$i-1.0.jar")
  done
  start=$(date +%s%N)
  curl -s --no-progress-meter --parallel --parallel-max 64 "${urls[@]}"
  end=$(date +%s%N)
  theirs=$(( (end - start) / 1000000 ))
  if [ -z "$best_ours" ] || [ "$ours" -lt "$best_ours" ]; then best_ours=$ours; fi
  if [ -z "$best_curl" ] || [ "$theirs" -lt "$best_curl" ]; then best_curl=$theirs; fi
done
printf '\nserver download phase (40 × 1 MiB, %d ms per response): ours %d ms, curl --parallel %d ms, ratio %s\n' \
  "$delay_ms" "$best_ours" "$best_curl" "$(awk -v a="$best_ours" -v b="$best_curl" 'BEGIN {printf "%.2f", a / b}')"

# --- start-up
startup() {
  local n=200 start end
  start=$(date +%s%N)
  for _ in $(seq 1 $n); do "$@" > /dev/null; done
  end=$(date +%s%N)
  awk -v t=$(( end - start )) -v n=$n 'BEGIN {printf "%.2f", t / n / 1000000}'
}
printf '\nstart-up (mean of 200): pellaro-installer --version %s ms, curl --version %s ms, /bin/true %s ms\n' \
  "$(startup "$build/pellaro-installer" --version)" "$(startup curl --version)" "$(startup /bin/true)"
