#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests), installs it into the program
# folder program/ (outside build/, so a clean rebuild keeps the data), creates the database
# there when it is missing, and starts the program there.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
prog="$PWD/program"
stamp=build/.program-installed
# On a built tree where nothing changed since the last install, go straight to the program.
if [ ! -f "$stamp" ] || [ ! -x "$prog/heqi_receipt" ] ||
   [ -n "$(find . \( -path ./build -o -path ./program -o -path ./.git \) -prune -o \
           -newer "$stamp" -print -quit)" ]; then
  tools/build.sh heqi_receipt heqi_createdb program_files
  cmake --install build --prefix "$prog" --component portable >/dev/null
  touch "$stamp"
fi
[ -f "$prog/vyqDemo.mdb" ] || "$prog/heqi_createdb"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting on a virtual display (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$prog/heqi_receipt"
fi
exec "$prog/heqi_receipt"
