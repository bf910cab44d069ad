#!/usr/bin/env bash
# Runs every fuzz target for SECONDS with libFuzzer, JOBS at a time (default: half the processors).
#   scripts/fuzz.sh SECONDS [JOBS] [NAME ...]
# Builds the targets with clang under build/fuzz (AddressSanitizer and UndefinedBehaviorSanitizer), starts
# each from a working copy of its committed seeds (build/fuzz/work/<name>/corpus) and prints, per target, the
# executions per second and the result. Inputs that crash are kept as build/fuzz/work/<name>/crash-*; once the
# fault is mended, such an input goes into the target's fuzz/reproducers/<name>/ folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: scripts/fuzz.sh SECONDS [JOBS] [NAME ...]}
shift
procs=$(nproc 2>/dev/null || echo 4)
jobs=${1:-$(((procs + 1) / 2))}
[ $# -gt 0 ] && shift
only=("$@")

"$root/scripts/setup.sh"
if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: installing clang (libFuzzer comes with it)"
    if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends clang
fi

build="${KR_FUZZ_BUILD_DIR:-$root/build/fuzz}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_FUZZ=ON \
    -DKR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$procs"

work="$build/work"
mkdir -p "$work"
targets=()
while read -r name corpus reproducers; do
    if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then continue; fi
    targets+=("$name|$corpus|$reproducers")
done <"$build/fuzzers/targets.txt"

run_one() {
    local name=$1 corpus=$2 reproducers=$3
    local dir="$work/$name"
    mkdir -p "$dir/corpus"
    local seeds=()
    [ -d "$corpus" ] && seeds+=("$corpus")
    [ -d "$reproducers" ] && seeds+=("$reproducers")
    (cd "$dir" && ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
        "$build/fuzzers/$name" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
        -timeout=20 -artifact_prefix="$dir/" "$dir/corpus" "${seeds[@]}" >"$dir/log.txt" 2>&1) || true
}

running=0
for entry in "${targets[@]}"; do
    IFS='|' read -r name corpus reproducers <<<"$entry"
    rm -f "$work/$name"/crash-* "$work/$name"/leak-* "$work/$name"/timeout-* "$work/$name"/oom-*
    run_one "$name" "$corpus" "$reproducers" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true

status=0
printf '%-28s %12s %12s  %s\n' target "execs/s" runs result
for entry in "${targets[@]}"; do
    IFS='|' read -r name _ _ <<<"$entry"
    log="$work/$name/log.txt"
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    found=$(ls "$work/$name" | grep -E '^(crash|leak|timeout|oom)-' || true)
    if [ -n "$found" ]; then
        result="FOUND: $(echo "$found" | tr '\n' ' ')"
        status=1
    elif [ -z "$rate" ]; then
        result="did not run (see $log)"
        status=1
    else
        result="clean"
    fi
    printf '%-28s %12s %12s  %s\n' "$name" "${rate:--}" "${runs:--}" "$result"
done
exit $status
