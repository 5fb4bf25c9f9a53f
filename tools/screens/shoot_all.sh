#!/usr/bin/env bash
# Takes every screen picture the test programs can take (each route of the shell, and the
# screens, cards and dialogs the screen tests build) into a folder, in English and Arabic,
# light and dark, for a before/after comparison with compare.sh.
#
#   tools/screens/shoot_all.sh build-tests /tmp/shots-before
#
# The pictures come from the tests' own screen builders (tests/fakes/screen_shots.h), which
# are inert unless KESTROVE_SHOTS names a folder; the cloud and end-to-end tests take none
# and are left out. Extra arguments go to ctest (e.g. -R Tally to take fewer).
set -euo pipefail
build=${1:?usage: shoot_all.sh <build folder> <picture folder> [ctest arguments]}
out=${2:?usage: shoot_all.sh <build folder> <picture folder> [ctest arguments]}
shift 2
jobs=${KESTROVE_SHOT_JOBS:-3}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Every picture's fonts and sizes as on a rig laptop at 100 %.
export QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1 QT_ENABLE_HIGHDPI_SCALING=0
export KESTROVE_SHOTS="$out"
ctest --test-dir "$build" -j"$jobs" --timeout 600 -E '^(cloud|Store|Auth|E2e|e2e)' "$@" > "$out/ctest.log" 2>&1 || {
  echo "some tests failed while taking pictures; see $out/ctest.log" >&2
}
echo "$(find "$out" -name '*.png' | wc -l) pictures in $out"
