# Sourced by the Windows build scripts (scripts/win-test.sh and scripts/windows/*.sh): what they
# install from Debian, and the libraries Debian has only as source, built for Windows once.

# Installs the Debian packages given that are missing; only root may, anyone else is told how.
tamvelo_win_need() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root:  apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
}

# apt-get source needs source entries for the suite the binary packages come from.
tamvelo_win_need_sources() {
  apt-cache showsrc dpkg 2>/dev/null | grep -q '^Package:' && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "apt-get source needs a deb-src entry; run this once as root to add it." >&2
    return 1
  fi
  if grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    apt-get update -qq
    return 0
  fi
  local suite
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  cat >/etc/apt/sources.list.d/debian-src.sources <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt-get update -qq
}

# Unpacks Debian's source package $2 into the folder $1 and prints the unpacked tree's path.
tamvelo_win_source() {
  (cd "$1" && apt-get source -qq "$2" >/dev/null 2>&1) || {
    echo "apt-get source $2 failed" >&2
    return 1
  }
  find "$1" -maxdepth 1 -mindepth 1 -type d -name "$2-*" | head -n 1
}

# The zip reader, the XML parser and the spreadsheet writer for Windows, static, in the prefix $1
# with the toolchain file $2, built once: the stamp names what the prefix holds, so a prefix from
# before a library was added is built again whole.
tamvelo_win_deps() {
  local prefix=$1 toolchain=$2 jobs=${3:-2}
  local stamp="$prefix/.tamvelo-deps-2" mingw=x86_64-w64-mingw32
  [ -f "$stamp" ] && return 0
  tamvelo_win_need dpkg-dev cmake make libz-mingw-w64-dev g++-mingw-w64-x86-64-posix \
    gcc-mingw-w64-x86-64-posix
  tamvelo_win_need_sources
  local src
  src=$(mktemp -d "${TMPDIR:-/tmp}/tamvelo-win-deps.XXXXXX")
  rm -rf "$prefix"
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include/minizip"

  # minizip has no build for a cross compiler; its five sources make one archive.
  local minizip
  minizip=$(tamvelo_win_source "$src" minizip)
  (
    cd "$minizip"
    for c in ioapi unzip zip mztools iowin32; do
      $mingw-gcc-posix -O2 -c "$c.c" -o "$src/$c.o"
    done
    $mingw-ar rcs "$prefix/lib/libminizip.a" "$src"/{ioapi,unzip,zip,mztools,iowin32}.o
    cp ioapi.h unzip.h zip.h mztools.h iowin32.h "$prefix/include/minizip/"
  )
  cat >"$prefix/lib/pkgconfig/minizip.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include/minizip

Name: minizip
Description: Minizip zip file manipulation library
Version: 1.1
Libs: -L\${libdir} -lminizip -lz
Cflags: -I\${includedir}
PC

  local expat
  expat=$(tamvelo_win_source "$src" expat)
  cmake -S "$expat/expat" -B "$src/expat-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DEXPAT_SHARED_LIBS=OFF \
    -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_DOCS=OFF -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
  # Debian's patches test the features' values (#if XML_DTD == 1), which CMake's configuration
  # header leaves empty.
  sed -i 's/^#define \(XML_DTD\|XML_NS\|XML_GE\)$/#define \1 1/' "$src/expat-build/expat_config.h"
  nice -n 10 cmake --build "$src/expat-build" -j "$jobs" >/dev/null
  cmake --install "$src/expat-build" >/dev/null
  # A static expat must be told so, or its header asks for the DLL's imports.
  sed -i 's/^Cflags: \(.*\)$/Cflags: \1 -DXML_STATIC/' "$prefix/lib/pkgconfig/expat.pc"

  # The spreadsheet writer against the minizip above, as Debian builds it, so that one zip
  # library is linked in.
  # Its search for minizip reads zlib's version from beside minizip's headers.
  ln -s /usr/$mingw/include/zlib.h /usr/$mingw/include/zconf.h "$prefix/include/"
  local xlsx
  xlsx=$(tamvelo_win_source "$src" libxlsxwriter)
  cmake -S "$xlsx" -B "$src/xlsx-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DUSE_SYSTEM_MINIZIP=ON -DMINIZIP_ROOT="$prefix" -DTAMVELO_WIN_DEPS="$prefix" -DZLIB_ROOT=/usr/$mingw \
    -DCMAKE_C_COMPILER_LAUNCHER= >/dev/null
  nice -n 10 cmake --build "$src/xlsx-build" -j "$jobs" >/dev/null
  cmake --install "$src/xlsx-build" >/dev/null
  # Static, it needs minizip after it on every link line.
  sed -i 's/^Libs: \(.*\)-lxlsxwriter/Libs: \1-lxlsxwriter -lminizip/' "$prefix/lib/pkgconfig/xlsxwriter.pc"

  rm -rf "$src"
  touch "$stamp"
}
