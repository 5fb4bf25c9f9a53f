#!/usr/bin/env bash
# Installs what is missing, builds Kestrove and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROVE_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"
exec ./build/kestrove "$@"
