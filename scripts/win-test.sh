#!/usr/bin/env bash
# `make win-test`: cross-builds the store, the ledger, the import and export and their tests for
# 64-bit Windows into build-win/ (or $WIN_BUILD) and runs the tests under Wine. What it needs comes
# from Debian: the mingw-w64 compilers, Wine, GoogleTest's source, zlib for Windows, and the
# source packages of the zip reader, the XML parser and the spreadsheet writer, built once into
# build-win/deps (scripts/windows/common.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${WIN_BUILD:-build-win}"
jobs="${JOBS:-2}"

. "$root/scripts/windows/common.sh"
tamvelo_win_need g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 googletest \
  libz-mingw-w64-dev dpkg-dev cmake make

mkdir -p "$build"
build=$(cd "$build" && pwd)
deps="$build/deps"
toolchain="$root/cmake/mingw-w64.cmake"
tamvelo_win_deps "$deps" "$toolchain" "$jobs"

# The libraries, their tests and (once it needs no Qt) the console program; the window needs Qt
# for Windows, which scripts/windows/ builds.
# Light optimisation and no debug records: the cross compiler then takes half the time it takes
# for the optimised build with them, and the tests under Wine still run at speed.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTAMVELO_WIN_DEPS="$deps" \
    -DTAMVELO_BUILD_UI=OFF -DTAMVELO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" >/dev/null
nice -n 10 cmake --build "$build" -j "$jobs"

export TAMVELO_WIN_BUILD="$build"
export WINEPREFIX="$build/wine-prefix"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
