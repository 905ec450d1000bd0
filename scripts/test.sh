#!/usr/bin/env bash
# Builds VX Morv with its tests and runs them in four builds:
#   1. Release on the installed JUCE (Debian's 7.0.5), with the default
#      compiler: the whole suite, the long run included;
#   2. Release on JUCE 8.0.12 with clang, the whole suite again and a minute
#      of fuzzing the saved-state restore, when MORV_JUCE8_SOURCE names an
#      unpacked copy of that release (the folder holding its CMakeLists.txt
#      and modules/); skipped, with a note, when it is unset. clang compiles
#      the framework a third faster than GCC, which still builds the plug-in
#      as installed, in the first build;
#   3. clang under AddressSanitizer and UndefinedBehaviorSanitizer (leak checks
#      on): the same suite, plus a minute of fuzzing the saved-state restore;
#   4. clang under ThreadSanitizer: the tests that run threads together (the
#      audio thread, host threads and the editor on the message loop).
# Any sanitizer report fails the run. MORV_BUILD_DIR moves the Release build
# (default build/; the others go beside it, with "-juce8", "-san" and "-tsan"
# appended); MORV_JOBS caps the parallel build and test jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${MORV_BUILD_DIR:-$root/build}"
juce8="$build-juce8"
sanitized="$build-san"
threaded="$build-tsan"
jobs="${MORV_JOBS:-$(nproc)}"
started=$SECONDS

fail() {
    echo >&2
    echo "test: $*" >&2
    exit 1
}

# Configures a build quietly, but for the line naming the JUCE it builds on;
# shows CMake's whole output when configuring fails.
configure() {
    local dir="$1"
    shift
    mkdir -p "$dir"
    if ! cmake -S "$root" -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1; then
        cat "$dir/configure.log" >&2
        fail "configuring $dir failed"
    fi
    grep -h "VX Morv builds on JUCE" "$dir/configure.log" | sed 's/^-- /   /' || true
}

elapsed() {
    echo "   ($(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s so far)"
}

"$root/scripts/setup.sh" --fonts

echo "== Release build and tests in $build"
configure "$build" -DCMAKE_BUILD_TYPE=Release -DMORV_BUILD_TESTS=ON -DMORV_BUILD_BENCHMARKS=OFF
cmake --build "$build" --parallel "$jobs" || fail "the Release build failed"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" ||
    fail "tests failed in the Release build; rerun them with: ctest --test-dir $build --output-on-failure"
elapsed

if [[ -n "${MORV_JUCE8_SOURCE:-}" ]]; then
    [[ -f "$MORV_JUCE8_SOURCE/CMakeLists.txt" && -d "$MORV_JUCE8_SOURCE/modules" ]] ||
        fail "MORV_JUCE8_SOURCE is '$MORV_JUCE8_SOURCE', which holds no JUCE source (CMakeLists.txt and modules/)"
    echo "== Release build and tests on JUCE 8 in $juce8"
    configure "$juce8" -DCMAKE_BUILD_TYPE=Release -DMORV_BUILD_TESTS=ON -DMORV_BUILD_BENCHMARKS=OFF \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMORV_FUZZ=ON \
        -DMORV_FETCH_JUCE=ON "-DFETCHCONTENT_SOURCE_DIR_JUCE=$MORV_JUCE8_SOURCE"
    cmake --build "$juce8" --parallel "$jobs" || fail "the Release build on JUCE 8 failed"
    ctest --test-dir "$juce8" --output-on-failure --parallel "$jobs" ||
        fail "tests failed in the Release build on JUCE 8; rerun them with: ctest --test-dir $juce8 --output-on-failure
(a failing fuzz input is kept in $juce8/tests/fuzz/crashes/ and replays with: $juce8/tests/fuzz/state_fuzzer <input>)"
    elapsed
else
    echo "== Skipped the Release build on JUCE 8: MORV_JUCE8_SOURCE is not set (set it to an unpacked JUCE 8.0.12)"
fi

echo "== Sanitized build, tests and fuzzing in $sanitized"
configure "$sanitized" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DMORV_BUILD_TESTS=ON -DMORV_BUILD_BENCHMARKS=OFF -DMORV_SANITIZE=address -DMORV_FUZZ=ON
cmake --build "$sanitized" --parallel "$jobs" || fail "the sanitized build failed"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=2"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$sanitized" --output-on-failure --parallel "$jobs" ||
    fail "tests failed under the sanitizers (see the report above; a failing fuzz input is kept in
$sanitized/tests/fuzz/crashes/ and replays with: $sanitized/tests/fuzz/state_fuzzer <input>)"
elapsed

echo "== ThreadSanitizer build and threaded tests in $threaded"
configure "$threaded" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DMORV_BUILD_TESTS=ON -DMORV_BUILD_BENCHMARKS=OFF -DMORV_SANITIZE=thread
cmake --build "$threaded" --parallel "$jobs" || fail "the ThreadSanitizer build failed"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir "$threaded" --output-on-failure --parallel "$jobs" ||
    fail "tests failed under ThreadSanitizer (see the report above); rerun them with:
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $threaded --output-on-failure"
elapsed

echo "== All tests passed"
