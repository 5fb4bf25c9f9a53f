#!/usr/bin/env bash
# Takes every screen picture the test programs can take (each route of the shell, and the
# screens, cards and dialogs the screen tests build) into a folder, in English and Arabic,
# light and dark, for a before/after comparison with compare.sh.
#
#   tools/screens/shoot_all.sh build-tests /tmp/shots-before [program name pattern]
#
# The pictures come from the tests' own screen builders (tests/fakes/screen_shots.h), which
# are inert unless KESTROVE_SHOTS names a folder. Every test program runs whole, three at a
# time; the cloud and end-to-end programs need the backend's emulators and take no pictures,
# so they are left out. A pattern (e.g. 'tests_features_*') takes fewer.
set -uo pipefail
build=${1:?usage: shoot_all.sh <build folder> <picture folder> [program name pattern]}
out=${2:?usage: shoot_all.sh <build folder> <picture folder> [program name pattern]}
pattern=${3:-tests_*}
jobs=${KESTROVE_SHOT_JOBS:-3}
rm -rf "$out"
mkdir -p "$out/logs"
out=$(cd "$out" && pwd)
export QT_QPA_PLATFORM=offscreen KESTROVE_SHOTS="$out"
failed=0
for p in "$build"/tests/$pattern; do
  [ -x "$p" ] && [ -f "$p" ] || continue
  case $(basename "$p") in tests_cloud* | tests_e2e*) continue ;; esac
  echo "$p"
done | xargs -P "$jobs" -I{} sh -c '"$1" > "$2/logs/$(basename "$1").log" 2>&1 || echo "failed: $(basename "$1")"' _ {} "$out" |
  tee "$out/logs/failures.txt"
echo "$(find "$out" -name '*.png' | wc -l) pictures in $out"
