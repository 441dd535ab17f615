#!/usr/bin/env bash
# Makes the NSIS installer (packaging/windows/tamvelo.nsi) of a folder laid out to install:
#
#   scripts/windows/make-installer.sh DIST SETUP.exe VERSION
#
# DIST holds tamvelo.exe, tamvelo.ico and whatever else goes beside them; the installer installs
# exactly its files, and the uninstaller removes exactly those.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(cd "$1" && pwd)
setup=$2
version=$3
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT

# The file lists for the installer and the uninstaller, from what the folder holds.
files="$lists/installer-files.nsh"
unfiles="$lists/uninstaller-files.nsh"
: >"$files"
: >"$unfiles"
(cd "$dist" && find . -type d | sort) | while read -r d; do
  d=${d#./}
  [ "$d" = "." ] && continue
  echo "CreateDirectory \"\$INSTDIR\\${d//\//\\}\"" >>"$files"
done
(cd "$dist" && find . -type f | sort) | while read -r f; do
  f=${f#./}
  win=${f//\//\\}
  echo "File \"/oname=$win\" \"$dist/$f\"" >>"$files"
  echo "Delete \"\$INSTDIR\\$win\"" >>"$unfiles"
done
(cd "$dist" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
  d=${d#./}
  echo "RMDir \"\$INSTDIR\\${d//\//\\}\"" >>"$unfiles"
done

makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DOUTFILE="$setup" -DICON="$dist/tamvelo.ico" \
  -DFILES="$files" -DUNFILES="$unfiles" "$root/packaging/windows/tamvelo.nsi"

