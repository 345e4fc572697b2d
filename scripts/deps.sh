#!/usr/bin/env bash
# Installs what building, running and testing need, from Debian's packages.
# Quick when everything is already there.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-websockets-dev qt6-svg-dev
  qt6-webengine-dev qt6-translations-l10n libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins libsqlite3-dev libpq-dev
  libxlsxwriter-dev libminizip-dev libcsv-dev zlib1g-dev libbenchmark-dev libsimdjson-dev libgl-dev libssl-dev libsodium-dev
  libcurl4-openssl-dev libsystemd-dev dpkg-dev fakeroot file desktop-file-utils systemd
  fonts-liberation fonts-dejavu-core fonts-dejavu-extra xvfb xauth unzip
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
