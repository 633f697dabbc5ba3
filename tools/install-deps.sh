#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need; skips what is there.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-charts-dev libqt6opengl6-dev
          qt6-translations-l10n
          libsqlcipher-dev sqlcipher libsodium-dev libfreexl-dev libxlsxwriter-dev libminizip-dev zlib1g-dev
          libpq-dev postgresql-15 postgresql-client-15
          python3-xlrd poppler-utils
          xvfb xauth imagemagick fontconfig fonts-arphic-uming fonts-wqy-microhei unicode-data
          dpkg-dev file desktop-file-utils appstream lintian)

fail() {
  echo "install-deps: $*" >&2
  exit 1
}

# One query for all of them: this runs at every start of the program. dpkg-query exits non-zero
# as soon as one of the names is not installed, which is exactly the case this script is for, so
# its status is not taken as a failure; what it printed is what counts.
status=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null) || true
installed=" $(awk '$2 == "ii" { printf "%s ", $1 }' <<<"$status")"
missing=()
for p in "${packages[@]}"; do
  if [[ "$installed" != *" $p "* ]]; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null ||
    fail "these packages are missing and installing them needs root; run as root or install sudo: ${missing[*]}"
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq ||
  fail "'apt-get update' failed; check the network and /etc/apt/sources.list, then try again"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" ||
  fail "'apt-get install' failed for: ${missing[*]}"
