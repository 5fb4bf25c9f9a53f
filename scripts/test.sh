#!/usr/bin/env bash
# Installs what is missing, builds Kestrove with its tests and runs every test headless.
# Extra arguments go to CMake (for example -DKESTROVE_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${KESTROVE_TEST_BUILD_DIR:-build-tests}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROVE_BUILD_TESTS=ON "$@"
cmake --build "$BUILD_DIR" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" -j "$(nproc)" --output-on-failure --timeout 300
