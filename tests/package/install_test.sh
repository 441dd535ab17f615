#!/usr/bin/env bash
# The package as a user installs it: builds tamvelo_<version>_amd64.deb from the build tree,
# unpacks it into a scratch root, and runs the installed program with a scratch home: the command
# line imports a small CSV of the program's own and reads it back, the console program, which
# needs no Qt, reads the same, the window starts on the user's data folder and on a --data
# folder, and nothing is written beside the installed programs.
set -euo pipefail
build=$(cd "${1:?the build folder}" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# The package, built into the scratch folder so that a `make package` of the tree is not touched.
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack could not build the package"
fi
version=$(sed -n 's/.*kVersion\[\] = "\(.*\)";/\1/p' "$build/generated/tamvelo_version.h")
deb="$scratch/package/tamvelo_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$scratch/package")"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' ||
    fail "the dependencies were not found from the program: $(dpkg-deb -f "$deb" Depends)"

root="$scratch/root"
dpkg -x "$deb" "$root"
program="$root/usr/bin/tamvelo"
for f in usr/bin/tamvelo usr/bin/tamvelo-cli \
         usr/share/applications/org.tamvelo.Tamvelo.desktop \
         usr/share/metainfo/org.tamvelo.Tamvelo.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/org.tamvelo.Tamvelo.svg \
         usr/share/icons/hicolor/16x16/apps/org.tamvelo.Tamvelo.png \
         usr/share/icons/hicolor/256x256/apps/org.tamvelo.Tamvelo.png \
         usr/share/man/man1/tamvelo.1.gz usr/share/man/man1/tamvelo-cli.1.gz \
         usr/share/doc/tamvelo/README.md \
         usr/share/doc/tamvelo/docs/day.png; do
    [ -s "$root/$f" ] || fail "the package holds no $f"
done
desktop-file-validate "$root/usr/share/applications/org.tamvelo.Tamvelo.desktop" ||
    fail "the menu entry does not validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.tamvelo.Tamvelo.metainfo.xml" \
    >"$scratch/appstream.log" 2>&1 || { cat "$scratch/appstream.log" >&2; fail "AppStream"; }
grep -q "version=\"$version\"" "$root/usr/share/metainfo/org.tamvelo.Tamvelo.metainfo.xml" ||
    fail "the AppStream release is not $version"

# A user of their own: a fresh home, no XDG folders named, no display.
export HOME="$scratch/home"
mkdir -p "$HOME"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_DATA_DIRS XDG_CONFIG_DIRS DISPLAY WAYLAND_DISPLAY
data="$HOME/.local/share/Tamvelo"
cd "$scratch"  # not the home, not the program's folder

out=$("$program" --version)
[[ "$out" == *"$version"* ]] || fail "--version says '$out', not $version"

printf '\xef\xbb\xbf日期,时间,收支,项目,金额,类别,备注\r\n2026-12-01,12:30,开支,午饭,23.50,生活开支,面馆\r\n' \
    >"$scratch/bill.csv"
out=$("$program" --import "$scratch/bill.csv") || fail "the import failed: $out"
[[ "$out" == 导入\ 1\ 条* ]] || fail "the import said '$out'"
[ -s "$data/Database.edb" ] || fail "the ledger is not in the user data folder $data"
out=$("$program" --search 午饭) || fail "the search failed"
[[ "$out" == *"2026-12-01"*"午饭"*"23.50"*"面馆"* ]] || fail "the search read back '$out'"
"$program" --export "$scratch/out.csv" >/dev/null || fail "the export failed"
grep -q '午饭' "$scratch/out.csv" || fail "the export holds no 午饭"

# The console program: no Qt library, and the same lines as the window program's command line.
cli="$root/usr/bin/tamvelo-cli"
if readelf -d "$cli" | grep -i 'NEEDED.*qt'; then fail "tamvelo-cli needs Qt"; fi
out=$("$cli" --search 午饭) || fail "tamvelo-cli's search failed"
[ "$out" = "$("$program" --search 午饭)" ] || fail "tamvelo-cli's search read back '$out'"
out=$("$cli" --summary --by category) || fail "tamvelo-cli's summary failed"
[ "$out" = "$(printf '收支\t类别\t笔数\t金额\n开支\t生活开支\t1\t23.50')" ] ||
    fail "tamvelo-cli's summary said '$out'"

# The window, on the offscreen platform, runs until it is stopped; a crash or a refusal ends it
# before. Its start makes the day's backup in the ledger's folder.
window() {
    local status=0
    QT_QPA_PLATFORM=offscreen timeout 8 "$program" "$@" >"$scratch/window.log" 2>&1 || status=$?
    [ "$status" -eq 124 ] || { cat "$scratch/window.log" >&2; fail "the window ($*) ended with $status"; }
}
window
ls "$data/backup/"Database-*.edb >/dev/null 2>&1 || fail "the window did not start on $data"
mkdir -p "$scratch/family"
window --data "$scratch/family"
[ -s "$scratch/family/Database.edb" ] || fail "the window did not start on the --data folder"
ls "$scratch/family/backup/"Database-*.edb >/dev/null 2>&1 || fail "no backup in the --data folder"

# Nothing beside the installed programs, nothing in the working folder.
[ "$(ls -A "$root/usr/bin" | tr '\n' ' ')" = "tamvelo tamvelo-cli " ] ||
    fail "written beside the programs: $(ls -A "$root/usr/bin")"
[ ! -e "$scratch/Database.edb" ] || fail "a ledger in the working folder"
echo "package $deb installs and runs"
