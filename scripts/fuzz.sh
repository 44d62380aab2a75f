#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer, ASan and UBSan in a folder of its own and runs each
# from its committed seeds, side by side and with a fixed seed so that a run can be repeated. A
# finding fails the run and names the input that shows it.
# Usage: scripts/fuzz.sh [target...]   (default: every target)
# FUZZ_BUILD_DIR (build-fuzz), FUZZ_SECONDS (120 a target), JOBS (the cores) override.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-120}
JOBS=${JOBS:-$(nproc)}

./scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B "$FUZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEL_FUZZ=ON >/dev/null

# Each target's configure step leaves <target>.seeds (the seeds' folder) beside its binary.
declare -A seeds binary
while IFS= read -r file; do
  name=$(basename "$file" .seeds)
  seeds[$name]=$(head -n 1 "$file")
  binary[$name]="$(dirname "$file")/$name"
done < <(find "$FUZZ_BUILD_DIR" -name '*.seeds' -not -path '*/fuzz-runs/*' | sort)
[ "${#seeds[@]}" -gt 0 ] || { echo "fuzz.sh: no fuzz targets in $FUZZ_BUILD_DIR" >&2; exit 1; }
if [ "$#" -gt 0 ]; then targets=("$@"); else mapfile -t targets < <(printf '%s\n' "${!seeds[@]}" | sort); fi
for t in "${targets[@]}"; do
  [ -n "${seeds[$t]:-}" ] || { echo "fuzz.sh: no fuzz target $t" >&2; exit 1; }
done

cmake --build "$FUZZ_BUILD_DIR" -j "$JOBS" --target "${targets[@]}"

# One core a target; more targets than cores run in rounds. Each gets an equal share of the memory
# that is free now, at most libFuzzer's own 2 GB.
cores=$(nproc)
available_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
at_once=$(( ${#targets[@]} < cores ? ${#targets[@]} : cores ))
rss_mb=$(( available_mb / at_once ))
[ "$rss_mb" -le 2048 ] || rss_mb=2048

runs="$FUZZ_BUILD_DIR/fuzz-runs"
rm -rf "$runs"
mkdir -p "$runs"
echo "fuzz.sh: ${#targets[@]} targets for ${FUZZ_SECONDS} s each, $at_once at once, ${rss_mb} MB each"

failed=()
run_round() {
  local -A pids=()
  local t
  for t in "$@"; do
    local dir="$runs/$t"
    mkdir -p "$dir/corpus"
    # New inputs go to the first folder; the committed seeds are only read. -close_fd_mask=3 keeps
    # the targets' own output (every damaged frame they read) out of the log; the sanitizers'
    # reports and libFuzzer's lines stay.
    "${binary[$t]}" -seed=1 -max_total_time="$FUZZ_SECONDS" -timeout=60 -rss_limit_mb="$rss_mb" \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" "${seeds[$t]}" \
      >"$dir/log" 2>&1 &
    pids[$t]=$!
  done
  for t in "${!pids[@]}"; do
    if wait "${pids[$t]}"; then
      echo "fuzz.sh: $t clean, $(grep -m 1 -o 'stat::number_of_executed_units: *[0-9]*' "$runs/$t/log" | awk '{ print $2 }') runs"
    else
      failed+=("$t")
    fi
  done
}
for (( i = 0; i < ${#targets[@]}; i += at_once )); do
  run_round "${targets[@]:i:at_once}"
done

[ "${#failed[@]}" -eq 0 ] && exit 0
for t in "${failed[@]}"; do
  found=$(find "$runs/$t" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' -o -name 'slow-unit-*' \) | head -n 1)
  echo "fuzz.sh: $t FAILED on ${found:-no saved input (see its log)}" >&2
  grep -m 1 -A 12 'ERROR:\|runtime error:\|==ERROR\|deadly signal' "$runs/$t/log" >&2 || tail -n 20 "$runs/$t/log" >&2
  [ -z "$found" ] || echo "fuzz.sh: replay with ${binary[$t]} $found" >&2
done
exit 1
