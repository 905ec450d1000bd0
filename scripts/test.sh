#!/usr/bin/env bash
# Builds VX Morv with its tests (Release) and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${MORV_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh" --fonts
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORV_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
