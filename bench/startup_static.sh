#!/usr/bin/env bash
# Start-up of the static executables against a program that does nothing, side by side in one run:
# --version, --help and a usage error (each ends in CLI11's exception) against a static `true`,
# the runs interleaved so that the machine's drift hits all alike; the median of each in ms.
# x86_64 runs natively and is also counted in instructions (callgrind, repeatable whatever the
# machine does); aarch64 runs through qemu-user-static, against a static aarch64 `true` under the
# same emulator, so that the emulator's own start-up cancels out.
# Usage: bench/startup_static.sh [runs, default 200]
#   the executables: build-static/pellaro-installer and build-static-aarch64/pellaro-installer
#   (scripts/package builds both); an architecture whose executable is missing is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-200}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A static program that only exits 0, for each architecture.
printf 'int main(void) { return 0; }\n' > "$work/true.c"
gcc -O2 -static -o "$work/true-x86_64" "$work/true.c"
if command -v aarch64-linux-gnu-gcc > /dev/null; then
  aarch64-linux-gnu-gcc -O2 -static -o "$work/true-aarch64" "$work/true.c"
fi

# median_ms <runs> <command…>…: commands separated by "--", run in turn; prints one median a line.
side_by_side() {
  local -a commands=() current=()
  local word
  for word in "$@" --; do
    if [ "$word" = -- ]; then
      commands+=("$(printf '%q ' "${current[@]}")")
      current=()
    else
      current+=("$word")
    fi
  done
  local i c start end
  for c in "${!commands[@]}"; do : > "$work/times-$c"; done
  for ((i = 0; i < runs; i++)); do
    for c in "${!commands[@]}"; do
      start=$(date +%s%N)
      eval "${commands[$c]}" > /dev/null 2>&1 || true
      end=$(date +%s%N)
      echo $((end - start)) >> "$work/times-$c"
    done
  done
  for c in "${!commands[@]}"; do
    sort -n "$work/times-$c" | awk '{ a[NR] = $1 } END { printf "%.2f\n", a[int((NR + 1) / 2)] / 1e6 }'
  done
}

report() {
  local arch="$1" program="$2" true_program="$3"
  shift 3
  local -a run=("$@")
  mapfile -t medians < <(side_by_side "${run[@]}" "$true_program" -- \
    "${run[@]}" "$program" --version -- "${run[@]}" "$program" --help -- \
    "${run[@]}" "$program" --no-such-option)
  printf '\n%s (%s runs each, interleaved; median ms, and ms above `true`)\n' "$arch" "$runs"
  printf '| command | ms | above true |\n|---|---|---|\n'
  local names=("true (static)" "--version" "--help" "usage error")
  for i in 0 1 2 3; do
    printf '| %s | %s | %s |\n' "${names[$i]}" "${medians[$i]}" \
      "$(awk -v a="${medians[$i]}" -v b="${medians[0]}" 'BEGIN { printf "%+.2f", a - b }')"
  done
}

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

if [ -x build-static/pellaro-installer ]; then
  report x86_64 build-static/pellaro-installer "$work/true-x86_64"
  if command -v valgrind > /dev/null; then
    printf '\nx86_64 instructions (callgrind): --version %s, --help %s, usage error %s, true %s\n' \
      "$(instructions build-static/pellaro-installer --version)" \
      "$(instructions build-static/pellaro-installer --help)" \
      "$(instructions build-static/pellaro-installer --no-such-option)" \
      "$(instructions "$work/true-x86_64")"
  fi
fi
if [ -x build-static-aarch64/pellaro-installer ] && [ -x "$work/true-aarch64" ]; then
  report "aarch64 under qemu-user-static" build-static-aarch64/pellaro-installer \
    "$work/true-aarch64" qemu-aarch64-static
fi
