#!/usr/bin/env bash
# The one list of Debian packages Ledgerlark needs to build, run and test.
# Installs only what is missing; uses sudo when not root.
set -euo pipefail

PACKAGES=(
  # toolchain
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev ccache
  # libraries
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-multimedia-dev qt6-svg-dev qt6-qpa-plugins
  libqt6opengl6-dev libgl-dev libcrypto++-dev zlib1g-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev sqlite3
  qpdf poppler-utils ghostscript fonts-urw-base35 python3 python3-aiosmtpd
  wkhtmltopdf  # report_bench compares against it
  # running without a display, the default mail client
  xvfb xauth xdg-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
