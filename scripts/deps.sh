#!/usr/bin/env bash
# Installs every Debian package the project builds, tests or runs with, when one is missing.
# Quick and silent when all are present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  liblunar-date-dev libglib2.0-dev  # only to check the lunar table in a test
  xvfb xauth fonts-noto-cjk fonts-wqy-microhei poppler-utils
  libxlsxwriter-dev libminizip-dev libexpat1-dev
  unicode-data bzip2
  clang libclang-rt-14-dev
  dpkg-dev librsvg2-bin desktop-file-utils appstream
)

. "$(dirname "$0")/need-packages.sh"
tamvelo_need "${packages[@]}"
