#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; skips what is there.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-translations-l10n
          libsqlcipher-dev sqlcipher libsodium-dev libfreexl-dev libxlsxwriter-dev python3-xlrd
          poppler-utils
          xvfb xauth imagemagick fontconfig fonts-arphic-uming fonts-wqy-microhei unicode-data)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
