#!/usr/bin/env bash
# Runs a Windows program under Wine the way the cross build's tests need it: Wine's settings kept
# in a folder of the build (WINEPREFIX, made on first use), no messages of Wine's own, and no
# display: the programs are console programs, and Wine is told that there is no X server.
set -euo pipefail
build="${TAMVELO_WIN_BUILD:-$(pwd)}"
export WINEPREFIX="${WINEPREFIX:-$build/wine-prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || command -v wine || true)
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
if [ -z "$wine" ]; then
    echo "wine-run: Wine is missing (scripts/win-test.sh installs it)" >&2
    exit 127
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1 || true
fi
exec "$wine" "$@"
