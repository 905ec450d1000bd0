#!/usr/bin/env bash
# Installs what building and testing VX Morv needs on Debian 12.
#
#   scripts/setup.sh           apt packages for building the plug-in and its tests
#   scripts/setup.sh --fonts   the above, plus the two typefaces from npm into resources/
#
# Safe to run again: it installs only what is missing and prints nothing when
# everything is already there. It stops with a message naming what is missing
# when it cannot install it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
want_fonts=0
for arg in "$@"; do
    case "$arg" in
        --fonts) want_fonts=1 ;;
        *) echo "setup: unknown option '$arg'" >&2; exit 2 ;;
    esac
done

fail() {
    echo "setup: $*" >&2
    exit 1
}

# Build tools, JUCE 7 with its Linux dependencies, test and benchmark libraries,
# a monospaced system font for the lettering tests, a virtual X display for the
# window tests, and clang with its sanitizer and fuzzer runtimes, the
# symbolizer that puts names in their reports and its linker.
packages=(
    build-essential cmake ninja-build pkg-config git
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev libcurl4-gnutls-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core
    xvfb xauth
    clang libclang-rt-14-dev llvm lld
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
    [[ "$status" == "ii"* ]] || missing+=("$p")
done

if ((${#missing[@]})); then
    sudo=""
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null || fail "missing packages: ${missing[*]} (run as root, or install them)"
        sudo="sudo"
    fi
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >/tmp/vxmorv-apt.log 2>&1; then
        $sudo apt-get update -q >>/tmp/vxmorv-apt.log 2>&1 || true
        $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >>/tmp/vxmorv-apt.log 2>&1 ||
            fail "could not install: ${missing[*]} (apt log: /tmp/vxmorv-apt.log)"
    fi
fi

compgen -G "/usr/lib/*/cmake/JUCE-7*/JUCEConfig.cmake" >/dev/null ||
    fail "juce-modules-source is installed but its CMake package (JUCEConfig.cmake) was not found"

if ((want_fonts)); then
    fonts="$root/resources"
    if [[ ! -f "$fonts/Oswald-Medium.ttf" || ! -f "$fonts/Anton-Regular.ttf" ]]; then
        if ! command -v npm >/dev/null; then
            sudo=""
            [[ $(id -u) -eq 0 ]] || sudo="sudo"
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q nodejs npm >/tmp/vxmorv-apt.log 2>&1 ||
                fail "npm is missing and could not be installed (apt log: /tmp/vxmorv-apt.log)"
        fi
        if [[ ! -d "$fonts/node_modules/@expo-google-fonts/oswald" || ! -d "$fonts/node_modules/@expo-google-fonts/anton" ]]; then
            (cd "$fonts" && npm ci --no-audit --no-fund --silent >/tmp/vxmorv-npm.log 2>&1) ||
                fail "npm could not install the font packages (log: /tmp/vxmorv-npm.log)"
        fi
        cp "$fonts/node_modules/@expo-google-fonts/oswald/500Medium/Oswald_500Medium.ttf" "$fonts/Oswald-Medium.ttf" ||
            fail "Oswald Medium is missing from @expo-google-fonts/oswald"
        cp "$fonts/node_modules/@expo-google-fonts/anton/400Regular/Anton_400Regular.ttf" "$fonts/Anton-Regular.ttf" ||
            fail "Anton Regular is missing from @expo-google-fonts/anton"
    fi
fi
