#!/usr/bin/env bash
# Builds the VX Morv VST3 plug-in (Release) and installs it into ~/.vst3.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${MORV_BUILD_DIR:-$root/build-release}"

"$root/scripts/setup.sh" --fonts
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel --target VXMorv_VST3

bundle="$build/source/VXMorv_artefacts/Release/VST3/VX Morv.vst3"
[[ -d "$bundle" ]] || { echo "install: the build produced no bundle at $bundle" >&2; exit 1; }
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/VX Morv.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/VX Morv.vst3"
