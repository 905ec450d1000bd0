#!/usr/bin/env bash
# Builds the benchmarks (Release, the plug-in's own flags) and runs them.
#
#   scripts/bench.sh              every benchmark, ten interleaved repetitions, the cheapest of each
#   scripts/bench.sh [options]    Google Benchmark's options instead of those defaults,
#                                 e.g. --benchmark_filter=Processor or --benchmark_filter=Editor
#
# It ends with Markdown tables: each audio figure as CPU seconds per second of
# audio, as a real-time factor and as a ratio to the oversampler alone in the
# same run; each editor figure in milliseconds and as a share of a 16 ms frame.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${MORV_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh" --fonts
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORV_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --parallel --target morv_benchmarks

if (($# == 0)); then
    set -- --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
fi
exec "$build/benchmarks/morv_benchmarks" "$@"
