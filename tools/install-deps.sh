#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; skips what is there.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-translations-l10n
          libsqlcipher-dev sqlcipher libsodium-dev libfreexl-dev libxlsxwriter-dev python3-xlrd
          poppler-utils
          xvfb xauth imagemagick fontconfig fonts-arphic-uming fonts-wqy-microhei unicode-data)
# One query for all of them: this runs at every start of the program.
installed=" $(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null |
  awk '$2 == "ii" { print $1 }' | tr '\n' ' ') "
missing=()
for p in "${packages[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
