#!/usr/bin/env bash
# The window program for 64-bit Windows and its installer, in one command:
#
#   scripts/windows/build.sh
#
# 1. Qt's base module for Windows, built once per machine (scripts/windows/build-qt.sh);
# 2. the zip, XML and spreadsheet libraries for Windows from Debian's source packages, built once
#    per machine (common.sh);
# 3. tamvelo.exe and the console program tamvelo-cli.exe cross-built against them;
# 4. a folder to install: the programs, Qt's libraries, its windows platform and style plugins,
#    its Chinese texts, the compiler's run-time libraries and the icon;
# 5. the NSIS installer Tamvelo-<version>-win64-setup.exe (packaging/windows/tamvelo.nsi).
#
# WIN_WINDOW_BUILD  the build folder (default build-win-window in the work tree)
# TAMVELO_WIN_QT, TAMVELO_WIN_WORK, JOBS  as for build-qt.sh
# Prints where the installer is and how long the whole command took.
set -euo pipefail
started=$(date +%s)
cd "$(dirname "$0")/../.."
root=$(pwd)
work="${TAMVELO_WIN_WORK:-$HOME/.cache/tamvelo-win}"
qt="${TAMVELO_WIN_QT:-$work/qt6}"
jobs="${JOBS:-2}"
build="${WIN_WINDOW_BUILD:-$root/build-win-window}"
export TAMVELO_WIN_WORK="$work" TAMVELO_WIN_QT="$qt" JOBS="$jobs"
mingw=x86_64-w64-mingw32

"$root/scripts/windows/build-qt.sh"

. "$root/scripts/windows/common.sh"
tamvelo_win_need nsis icoutils librsvg2-bin libz-mingw-w64-dev dpkg-dev googletest

mkdir -p "$build"
build=$(cd "$build" && pwd)

# The cross toolchain: the tree's own, or one to the same effect where the tree has none yet.
toolchain="$root/cmake/mingw-w64.cmake"
if [ ! -f "$toolchain" ]; then
  toolchain="$build/mingw-w64.cmake"
  cat >"$toolchain" <<'TC'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
if(TAMVELO_WIN_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TAMVELO_WIN_DEPS})
  set(ENV{PKG_CONFIG_LIBDIR} ${TAMVELO_WIN_DEPS}/lib/pkgconfig)
else()
  set(ENV{PKG_CONFIG_LIBDIR} /nonexistent)
endif()
set(ENV{PKG_CONFIG_PATH} "")
TC
fi

# The zip reader, the XML parser and the spreadsheet writer, from Debian's source packages, built
# once per machine.
deps="$work/deps"
tamvelo_win_deps "$deps" "$toolchain" "$jobs"

# Qt's own toolchain file puts the Windows Qt in reach and hands the compilers to ours. Ours
# points pkg-config at the Windows libraries only when it sees TAMVELO_WIN_DEPS, also in CMake's
# trial compilations, which otherwise leave pkg-config pointing nowhere for the checks after them.
cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DTAMVELO_WIN_DEPS="$deps" \
  -DCMAKE_TRY_COMPILE_PLATFORM_VARIABLES=TAMVELO_WIN_DEPS \
  -DTAMVELO_BUILD_UI=ON -DTAMVELO_BUILD_BENCH=OFF >/dev/null
targets=(tamvelo tamvelo-cli)
nice -n 10 cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# The folder the installer installs, laid out as Qt looks for its parts beside the program.
dist="$build/dist"
rm -rf "$dist" && mkdir -p "$dist/platforms" "$dist/styles" "$dist/translations"
for t in "${targets[@]}"; do
  exe=$(find "$build" -name "$t.exe" -not -path "$dist/*" | head -n 1)
  cp "$exe" "$dist/"
  $mingw-strip "$dist/$t.exe"
done
for m in Core Gui Widgets PrintSupport; do cp "$qt/bin/Qt6$m.dll" "$dist/"; done
cp "$qt/plugins/platforms/qwindows.dll" "$dist/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dist/styles/"
gccdir=$(dirname "$($mingw-g++-posix -print-libgcc-file-name)")
cp "$gccdir/libstdc++-6.dll" "$gccdir/libgcc_s_seh-1.dll" "/usr/$mingw/lib/libwinpthread-1.dll" "$dist/"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$dist/translations/"
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$dist/qt.conf"
icons="$build/icon"
mkdir -p "$icons"
for s in 16 24 32 48 64 128 256; do
  rsvg-convert -w $s -h $s -o "$icons/window-$s.png" "$root/ui/icons/window.svg"
done
icotool -c -o "$dist/tamvelo.ico" "$icons"/window-{16,24,32,48,64,128,256}.png

version=$(sed -n 's/^project(tamvelo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
setup="$build/Tamvelo-$version-win64-setup.exe"
"$root/scripts/windows/make-installer.sh" "$dist" "$setup" "$version"

elapsed=$(($(date +%s) - started))
echo "Installer: $setup ($(du -h "$setup" | cut -f1))"
printf 'scripts/windows/build.sh took %dm%02ds\n' $((elapsed / 60)) $((elapsed % 60))
