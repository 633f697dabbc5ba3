#!/usr/bin/env bash
# Installs what is missing, builds, creates the database beside the program when it is
# missing, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh
bin=build/bin
[ -f "$bin/vyqDemo.mdb" ] || "$bin/heqi_createdb"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting on a virtual display (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$bin/heqi_receipt"
fi
exec "$bin/heqi_receipt"
