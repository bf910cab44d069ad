#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, then builds and runs every test twice: with AddressSanitizer and
# UndefinedBehaviorSanitizer (build/test), and optimised (RelWithDebInfo, build/release), so that faults
# that depend on the optimiser and the real-time tests are caught too. Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# Libraries depend downward only: fail before building when one includes or links a library above it.
python3 "$root/scripts/check_layers.py"

jobs=$(nproc 2>/dev/null || echo 4)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# The test programs share a precompiled GoogleTest header; ccache caches such compilations only when told.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run() { # build folder, then CMake options
    local build=$1
    shift
    cmake -S "$root" -B "$build" -G Ninja -DKR_BUILD_TESTS=ON "$@" &&
        cmake --build "$build" -j "$jobs" &&
        (cd "$build" && ctest --output-on-failure -j "$jobs" --no-tests=error "${ctest_args[@]}")
}
ctest_args=("$@")
status=0
run "${KR_BUILD_DIR:-$root/build/test}" -DCMAKE_BUILD_TYPE=Debug -DKR_SANITIZE=ON || status=1
run "${KR_RELEASE_BUILD_DIR:-$root/build/release}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_SANITIZE=OFF || status=1
exit $status
