#!/usr/bin/env bash
# Shows that pellaro-installer sits idle while its install task waits for the network.
#
# The test build of the program runs against the local fixture service with every answer delayed
# by 1 s. "client -m 0.0-bench" waits for two answers (version manifest, intermediary versions),
# then fails because the version does not exist: about 2 s in which the front end has nothing to
# do but wait for the task. Prints the CPU used, as a share of one core:
#   - over the whole run (start-up and exit included), from /usr/bin/time;
#   - inside the wait only, from /proc/<pid>/stat, once with standard error redirected (no
#     progress bar) and once on a pseudo-terminal (the bar redraws every 100 ms).
# The target is under 5 % of one core.
#
# Usage: bench/idle_wait.sh [build-dir]   (default: build; needs the targets
#        pellaro-fixture-service and pellaro-installer-testbuild built there)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
service="$build/pellaro-fixture-service"
program="$build/tests/pellaro-installer-testbuild"
for binary in "$service" "$program"; do
    if [[ ! -x "$binary" ]]; then
        echo "missing $binary: build the targets pellaro-fixture-service and pellaro-installer-testbuild" >&2
        exit 2
    fi
done

work="$(mktemp -d)"
service_pid=""
cleanup() {
    if [[ -n "$service_pid" ]]; then
        kill "$service_pid" 2>/dev/null || true
        wait "$service_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

"$service" --delay-ms 1000 --port-file "$work/origin" >/dev/null &
service_pid=$!
for _ in $(seq 100); do
    [[ -s "$work/origin" ]] && break
    sleep 0.05
done
origin="$(cat "$work/origin")"
export PELLARO_TEST_ORIGIN="$origin"
command=("$program" client -m 0.0-bench -d "$work/minecraft")
ticks_per_second="$(getconf CLK_TCK)"

# utime + stime of every thread of the process, in clock ticks.
process_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

percent() {
    awk -v used="$1" -v elapsed="$2" 'BEGIN { printf "%.1f", 100 * used / elapsed }'
}

# Samples the CPU of process $1 over 1.4 s inside its wait; prints the share of one core.
window_share() {
    local pid="$1"
    sleep 0.3
    local before after
    before="$(process_ticks "$pid")"
    sleep 1.4
    after="$(process_ticks "$pid")"
    percent "$(awk -v t="$((after - before))" -v hz="$ticks_per_second" 'BEGIN { print t / hz }')" 1.4
}

/usr/bin/time -f "%U %S %e" -o "$work/time" "${command[@]}" >"$work/out" 2>/dev/null || true
read -r user system elapsed < <(tail -n 1 "$work/time")
echo "whole run:   ${elapsed} s elapsed, ${user} s user + ${system} s system" \
     "= $(percent "$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')" "$elapsed") % of one core"
echo "             (output: $(head -c 120 "$work/out"))"

"${command[@]}" >/dev/null 2>&1 &
echo "wait, no terminal:   $(window_share $!) % of one core"
wait $! || true

# On a pseudo-terminal the progress bar is shown and redrawn by its own thread.
script -q -c "$(printf '%q ' "${command[@]}")" /dev/null >/dev/null 2>&1 &
script_pid=$!
sleep 0.1
program_pid="$(pgrep -P "$script_pid" -f pellaro-installer-testbuild | head -n 1 || true)"
if [[ -n "$program_pid" ]]; then
    echo "wait, on a terminal: $(window_share "$program_pid") % of one core"
else
    echo "wait, on a terminal: (could not find the program under script)"
fi
wait "$script_pid" || true
