#!/usr/bin/env bash
# Cross-builds Qt's base module for 64-bit Windows from Debian's own source package, once per
# machine, into a folder outside the work tree. The window program links against it.
#
#   scripts/windows/build-qt.sh            # skips at once when that Qt is already built
#
# TAMVELO_WIN_QT   where the Windows Qt goes (default $HOME/.cache/tamvelo-win/qt6)
# TAMVELO_WIN_WORK where the source and the build folder go (default $HOME/.cache/tamvelo-win)
# JOBS             parallel compile jobs (default 2)
#
# Debian's own Qt tools (moc, rcc, uic of the same version) run on this machine, so only the
# libraries and plugins are compiled for Windows: Core, Gui, Widgets, PrintSupport, Test and
# the windows platform plugin. Everything the program does not use is switched off.
set -euo pipefail

work="${TAMVELO_WIN_WORK:-$HOME/.cache/tamvelo-win}"
prefix="${TAMVELO_WIN_QT:-$work/qt6}"
jobs="${JOBS:-2}"
stamp="$prefix/.tamvelo-qt-built"

if [ -f "$stamp" ]; then
  echo "Windows Qt already built in $prefix"
  exit 0
fi

# The compilers with POSIX threads: Qt needs std::thread and std::mutex from the C++ library.
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
          binutils-mingw-w64-x86-64 cmake ninja-build dpkg-dev xz-utils
          qt6-base-dev qt6-base-dev-tools libwine-dev)
. "$(dirname "$0")/common.sh"
if ! ls "$work"/src/qt6-base_*.dsc >/dev/null 2>&1; then tamvelo_win_need_sources; fi
tamvelo_win_need "${packages[@]}"

# The source of exactly the Qt version whose tools Debian installed on this machine.
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
mkdir -p "$work/src"
cd "$work/src"
dsc="qt6-base_${host_version#*:}.dsc"
if [ ! -f "$dsc" ]; then
  apt-get source -qq --download-only "qt6-base=$host_version"
fi
src="$work/src/qtbase-$host_version"
if [ ! -f "$src/CMakeLists.txt" ]; then
  rm -rf "$src"
  dpkg-source -q -x "$dsc" "$src"
fi

# Debian's source leaves out the tablet interface's headers (their licence forbids changes);
# the windows platform plugin still includes them. Wine's own headers of the same interface stand
# in, with the few names Wine's other headers or the original give them.
wintab="$src/src/3rdparty/wintab"
if [ ! -f "$wintab/wintab.h" ]; then
  mkdir -p "$wintab"
  cp /usr/include/wine/wine/windows/wintab.h "$wintab/wine-wintab.h"
  cp /usr/include/wine/wine/windows/pktdef.h "$wintab/pktdef.h"
  cat >"$wintab/wintab.h" <<'WT'
#pragma once
#include <windows.h>
#ifndef API
#define API WINAPI
#endif
#ifndef WINELIB_NAME_AW
#ifdef UNICODE
#define WINELIB_NAME_AW(name) name##W
#else
#define WINELIB_NAME_AW(name) name##A
#endif
#define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#include "wine-wintab.h"
WT
fi

# Qt 6.4 builds the DirectWrite font engine only along with the Direct2D plugin, yet the windows
# platform plugin and the printing use it whenever DirectWrite is on: build it without Direct2D.
sed -i 's/CONDITION QT_FEATURE_direct2d AND QT_FEATURE_directwrite/CONDITION QT_FEATURE_directwrite/' \
  "$src/src/gui/CMakeLists.txt"
sed -i 's/QT_CONFIG(directwrite) \&\& QT_CONFIG(direct2d)/QT_CONFIG(directwrite)/' \
  "$src/src/gui/text/windows/qwindowsfontdatabasebase.cpp" \
  "$src/src/gui/text/windows/qwindowsfontdatabase.cpp"
# Its platform plugin asks about dynamic OpenGL without asking whether there is OpenGL at all.
sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
  "$src/src/plugins/platforms/windows/qwindowswindow.cpp"
# The Vista style guards its uses of the input dialog but includes its header unguarded.
sed -i 's/^#include <qinputdialog.h>$/#if QT_CONFIG(inputdialog)\n#include <qinputdialog.h>\n#endif/' \
  "$src/src/plugins/styles/windowsvista/qwindowsvistastyle_p_p.h"

build="$work/qt6-build"
mkdir -p "$build"
cat >"$build/mingw-w64.cmake" <<'TC'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TC

# Every library Qt could take from the system comes from its own bundled copy instead
# (there is no Windows build of them here), and what the program never uses is off.
# The windows platform plugin draws through GDI and DirectWrite; its Direct2D twin and the
# FreeType font engine are never used. Nor are the widgets, dialogs and formats the window does
# without (it keeps the print preview, PDF, style sheets, the file dialog and the calendar).
# XPM stays: drag and drop needs it, and Qt 6.4's widgets do not compile without drag and drop.
off=(sql network dbus xml concurrent opengl vulkan zstd direct2d freetype
     androiddeployqt jpeg gif
     textodfwriter textmarkdownreader textmarkdownwriter movie sessionmanager systemtrayicon
     imageformat_ppm imageformat_xbm undocommand undostack undogroup
     mdiarea lcdnumber dial splashscreen commandlinkbutton fontcombobox fontdialog colordialog
     keysequenceedit wizard undoview columnview datawidgetmapper syntaxhighlighter toolbox
     errormessage inputdialog scroller graphicseffect
     system_zlib system_png system_jpeg system_pcre2 system_harfbuzz system_freetype
     system_doubleconversion system_libb2 glib icu pkg_config)
flags=()
for f in "${off[@]}"; do flags+=("-DFEATURE_$f=OFF"); done

cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$build/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake \
  -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DQT_BUILD_MANUAL_TESTS=OFF -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
  -DFEATURE_png=ON -DFEATURE_printsupport=ON -DFEATURE_widgets=ON \
  -DFEATURE_draganddrop=ON -DFEATURE_imageformat_xpm=ON \
  -DFEATURE_testlib=ON \
  "${flags[@]}"
cmake --build "$build" --parallel "$jobs"
cmake --install "$build"
echo "$host_version" >"$stamp"
echo "Windows Qt $host_version built in $prefix"
