#!/usr/bin/env bash
# Tries the Windows installer as a user would, under Wine on a virtual display: installs it
# silently, starts the installed program, adds one entry by keys, writes a screenshot of the
# window, checks that the ledger went to %LOCALAPPDATA%\Tamvelo, then uninstalls silently and
# checks that the program folder is gone and the ledger is not.
#
#   scripts/windows/try-installer.sh [SETUP.exe] [SCREENSHOT.png]
#
# Defaults: the installer scripts/windows/build.sh made, and docs/windows-window.png. Wine keeps
# its settings in a fresh folder inside the build folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build="${WIN_WINDOW_BUILD:-$root/build-win-window}"
setup="${1:-$(ls "$build"/Tamvelo-*-win64-setup.exe 2>/dev/null | head -n 1)}"
shot="${2:-$root/docs/windows-window.png}"
[ -f "$setup" ] || { echo "No installer: run scripts/windows/build.sh first" >&2; exit 1; }

packages=(wine wine64 xvfb xauth xdotool xclip imagemagick fonts-noto-cjk)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "Install as root first:  apt-get install ${missing[*]}" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
    --no-install-recommends "${missing[@]}"
fi

export WINEPREFIX="$build/wine-installer"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -n "${TAMVELO_TRY_INSIDE:-}" ] || rm -rf "$WINEPREFIX"
setup=$(cd "$(dirname "$setup")" && pwd)/$(basename "$setup")
mkdir -p "$(dirname "$shot")"
shot=$(cd "$(dirname "$shot")" && pwd)/$(basename "$shot")

# Runs inside the virtual display.
inside() {
  set -euo pipefail
  wineboot -i >/dev/null 2>&1
  local user local_app programs
  user=$(wine cmd /c echo %USERNAME% 2>/dev/null | tr -d '\r')
  local_app="$WINEPREFIX/drive_c/users/$user/AppData/Local"
  programs="$local_app/Programs/Tamvelo"

  wine "$setup" /S
  wineserver -w
  [ -f "$programs/tamvelo.exe" ] || { echo "FAIL: not installed in $programs" >&2; return 1; }
  ls "$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/"*.lnk \
    >/dev/null || { echo "FAIL: no Start menu entry" >&2; return 1; }
  echo "installed: $programs"

  # The ledger folder of a family that brought its categories along, so that the day page
  # offers them instead of the starter set.
  mkdir -p "$local_app/Tamvelo"
  printf '[总]\r\n1=2\r\n[类]\r\n1=餐饮开支\r\n2=工资收入\r\n' | iconv -f UTF-8 -t GBK \
    >"$local_app/Tamvelo/pz.ini"

  wine "$programs/tamvelo.exe" >/dev/null 2>&1 &
  local win=""
  for _ in $(seq 1 120); do
    win=$(xdotool search --onlyvisible --class tamvelo.exe 2>/dev/null | tail -n 1 || true)
    [ -n "$win" ] && break
    sleep 1
  done
  [ -n "$win" ] || { echo "FAIL: the window did not show" >&2; return 1; }
  sleep 3
  xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
  # The day page opens in expense mode with the item box focused: the item and Enter, the
  # amount and Enter, Enter keeps the category offered, Enter on the note adds the entry.
  sleep 2
  # The item is pasted, as a text from a chat or a bill would be: xdotool types a character it
  # has no key for by remapping a spare key, which Wine does not always see in time, and a
  # Chinese input method cannot be driven here.
  printf '早餐' | xclip -selection clipboard
  xdotool key ctrl+v
  sleep 1
  xdotool key Return
  sleep 1
  xdotool type --delay 250 "12.5"
  sleep 1
  xdotool key Return
  sleep 1
  xdotool key Return
  sleep 1
  xdotool key Return
  sleep 4
  import -window root "$shot.full.png"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  convert "$shot.full.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot"
  rm -f "$shot.full.png"
  echo "screenshot: $shot"

  xdotool windowclose "$win" 2>/dev/null || true
  sleep 2
  wineserver -k || true
  [ -s "$local_app/Tamvelo/Database.edb" ] ||
    { echo "FAIL: no ledger in %LOCALAPPDATA%\\Tamvelo" >&2; return 1; }
  echo "ledger: $local_app/Tamvelo/Database.edb ($(stat -c %s "$local_app/Tamvelo/Database.edb") bytes)"
  # The entry typed is in the ledger, as the installed console program reads it.
  local found
  found=$(wine "$programs/tamvelo-cli.exe" --search 早餐 \
    --data "C:\\users\\$user\\AppData\\Local\\Tamvelo" 2>&1 | tr -d '\r' || true)
  echo "$found"
  echo "$found" | grep -q '早餐.*12\.5' ||
    { echo "FAIL: the entry typed is not in the ledger" >&2; return 1; }

  # _?= runs the uninstaller in place, so that it is done when wine returns.
  wine "$programs/uninstall.exe" /S "_?=C:\\users\\$user\\AppData\\Local\\Programs\\Tamvelo"
  wineserver -w
  rm -f "$programs/uninstall.exe"
  rmdir "$programs" 2>/dev/null || true
  [ ! -e "$programs" ] || { echo "FAIL: the uninstaller left $(ls "$programs")" >&2; return 1; }
  [ -s "$local_app/Tamvelo/Database.edb" ] ||
    { echo "FAIL: the uninstaller removed the ledger" >&2; return 1; }
  echo "uninstalled; the ledger stays"
}
if [ -n "${TAMVELO_TRY_INSIDE:-}" ]; then
  inside
else
  TAMVELO_TRY_INSIDE=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$setup" "$shot"
fi
