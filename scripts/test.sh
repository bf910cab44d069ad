#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, then builds and runs every test with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# Libraries depend downward only: fail before building when one includes or links a library above it.
python3 "$root/scripts/check_layers.py"
build="${KR_BUILD_DIR:-$root/build/test}"
jobs=$(nproc 2>/dev/null || echo 4)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKR_SANITIZE=ON -DKR_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
ctest --output-on-failure -j "$jobs" --no-tests=error "$@"
