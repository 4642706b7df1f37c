#!/bin/sh
# Installs the Debian packages that building, testing and running Glimmerdoc need.
# Safe to run again: it asks apt only for what is missing, and does not call apt
# at all when everything is there. Every name is a real Debian 12 package, not
# a name another package provides: dpkg-query never sees those as installed
# (tests/install/install-deps-test.sh).
set -eu

BUILD_PACKAGES="build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libzip-dev libchm-dev libgsf-1-dev libxml2-dev zlib1g-dev liblzma-dev libpng-dev
  libcli11-dev nlohmann-json3-dev libgtest-dev libgmock-dev
  libjpeg-dev libssl-dev
  libqpdf-dev libarchive-dev libtiff-dev libjbig2dec0-dev libisal-dev"
TEST_PACKAGES="clang libclang-rt-14-dev groff-base xvfb xauth unzip zip qt6-qpa-plugins libqt6svg6 fp-utils desktop-file-utils appstream
  slurm-wlm munge"

if [ "${1:-}" = "--test" ]; then
  WANTED="$BUILD_PACKAGES $TEST_PACKAGES"
else
  WANTED="$BUILD_PACKAGES"
fi

missing=""
for p in $WANTED; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing:$missing" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
