#!/usr/bin/env bash
# `make win-test`: cross-builds the store, the ledger, the import and export and their tests for
# 64-bit Windows into build-win/ (or $WIN_BUILD) and runs the tests under Wine. What it needs comes
# from Debian: the mingw-w64 compilers, Wine, GoogleTest's source, zlib for Windows, and the
# source package of the spreadsheet library, built once into build-win/deps.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${WIN_BUILD:-build-win}"
jobs="${JOBS:-2}"

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 googletest
          libz-mingw-w64-dev dpkg-dev cmake make)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "Install them as root:  apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

mkdir -p "$build"
build=$(cd "$build" && pwd)
deps="$build/deps"
toolchain="$root/cmake/mingw-w64.cmake"

# The spreadsheet library has no Windows build in Debian: its source package, built once.
if [ ! -f "$deps/lib/pkgconfig/xlsxwriter.pc" ]; then
    src="$build/deps-src"
    rm -rf "$src" && mkdir -p "$src"
    (cd "$src" && apt-get source -qq libxlsxwriter >/dev/null 2>&1) || {
        echo "win-test: apt-get source libxlsxwriter failed (a deb-src line is needed)" >&2
        exit 1
    }
    lib=$(find "$src" -maxdepth 1 -type d -name 'libxlsxwriter-*' | head -n 1)
    cmake -S "$lib" -B "$src/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF \
        -DZLIB_ROOT=/usr/x86_64-w64-mingw32 -DCMAKE_C_COMPILER_LAUNCHER= >/dev/null
    nice -n 10 cmake --build "$src/build" -j "$jobs" >/dev/null
    cmake --install "$src/build" >/dev/null
    rm -rf "$src"
fi

# The libraries, their tests and (once it needs no Qt) the console program; the window needs Qt
# for Windows, which scripts/windows/ builds.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTAMVELO_WIN_DEPS="$deps" \
    -DTAMVELO_BUILD_UI=OFF -DTAMVELO_BUILD_BENCH=OFF >/dev/null
nice -n 10 cmake --build "$build" -j "$jobs"

export TAMVELO_WIN_BUILD="$build"
export WINEPREFIX="$build/wine-prefix"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
