#!/usr/bin/env bash
# Builds into build/ (the build's own program folder is build/bin): the given targets, or
# everything. CMake configures only a build folder that is not configured yet; after that
# ninja re-runs it by itself when a CMakeLists.txt changes.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  launcher=()
  # A compiler cache, where the machine has one, makes rebuilds of other checkouts cheap.
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
ninja -C build "$@"
