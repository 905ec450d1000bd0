#!/usr/bin/env bash
# Builds VX Morv with its tests and runs them in three builds:
#   1. Release, with the default compiler: the whole suite, the long run included;
#   2. clang under AddressSanitizer and UndefinedBehaviorSanitizer (leak checks
#      on): the same suite, plus a minute of fuzzing the saved-state restore;
#   3. clang under ThreadSanitizer: the tests that run threads together (the
#      audio thread, host threads and the editor on the message loop).
# Any sanitizer report fails the run. MORV_BUILD_DIR moves the Release build
# (default build/; the sanitized ones go beside it, with "-san" and "-tsan"
# appended); MORV_JOBS caps the parallel build and test jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${MORV_BUILD_DIR:-$root/build}"
sanitized="$build-san"
threaded="$build-tsan"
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
    -DMORV_BUILD_TESTS=ON -DMORV_SANITIZE=address -DMORV_FUZZ=ON >/dev/null
cmake --build "$sanitized" --parallel "$jobs" || fail "the sanitized build failed"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$sanitized" --output-on-failure --parallel "$jobs" ||
    fail "tests failed under the sanitizers (see the report above; a failing fuzz input is kept in
$sanitized/tests/fuzz/crashes/ and replays with: $sanitized/tests/fuzz/state_fuzzer <input>)"

echo "== ThreadSanitizer build and threaded tests in $threaded"
cmake -S "$root" -B "$threaded" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DMORV_BUILD_TESTS=ON -DMORV_BUILD_BENCHMARKS=OFF -DMORV_SANITIZE=thread >/dev/null
cmake --build "$threaded" --parallel "$jobs" || fail "the ThreadSanitizer build failed"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir "$threaded" --output-on-failure --parallel "$jobs" ||
    fail "tests failed under ThreadSanitizer (see the report above); rerun them with:
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $threaded --output-on-failure"

echo "== All tests passed"
