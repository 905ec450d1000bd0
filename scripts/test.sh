#!/usr/bin/env bash
# Builds VX Morv with its tests and runs every test, twice:
#   1. a Release build with the default compiler: the whole suite, the long run included;
#   2. a clang build under AddressSanitizer and UndefinedBehaviorSanitizer: the same
#      suite, plus a minute of fuzzing the saved-state restore.
# Any sanitizer report fails the run. MORV_BUILD_DIR moves the Release build
# (default build/; the sanitized one goes beside it, with "-san" appended);
# MORV_JOBS caps the parallel build and test jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${MORV_BUILD_DIR:-$root/build}"
sanitized="$build-san"
jobs="${MORV_JOBS:-$(nproc)}"

fail() {
    echo >&2
    echo "test: $*" >&2
    exit 1
}

"$root/scripts/setup.sh" --fonts

echo "== Release build and tests in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORV_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$jobs" || fail "the Release build failed"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" ||
    fail "tests failed in the Release build; rerun them with: ctest --test-dir $build --output-on-failure"

echo "== Sanitized build, tests and fuzzing in $sanitized"
cmake -S "$root" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DMORV_BUILD_TESTS=ON -DMORV_SANITIZE=ON -DMORV_FUZZ=ON >/dev/null
cmake --build "$sanitized" --parallel "$jobs" || fail "the sanitized build failed"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$sanitized" --output-on-failure --parallel "$jobs" ||
    fail "tests failed under the sanitizers (see the report above; a failing fuzz input is kept in
$sanitized/tests/fuzz/crashes/ and replays with: $sanitized/tests/fuzz/state_fuzzer <input>)"

echo "== All tests passed"
