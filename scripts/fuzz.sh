#!/usr/bin/env bash
# Fuzzes the targets of tests/fuzz with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), each for the given time, four at a time at low priority, and
# prints each target's executions, coverage and findings.
#   bash scripts/fuzz.sh [seconds per target, default 600] [target ...]
# Installs clang 14 and its libFuzzer runtime (Debian's clang and libclang-rt-14-dev) when
# they are missing. Builds in build-fuzz (KESTROVE_FUZZ_BUILD_DIR); each target's grown
# corpus, log and crashing inputs are kept in build-fuzz/fuzz-runs/<target>. A crashing
# input worth keeping goes into tests/fuzz/corpus/<target> as failed-<what it shows>, so
# that the test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
EACH=${1:-600}
shift || true
BUILD=${KESTROVE_FUZZ_BUILD_DIR:-build-fuzz}
PARALLEL=${KESTROVE_FUZZ_PARALLEL:-4}

bash scripts/setup.sh
missing=()
command -v clang++ > /dev/null || missing+=(clang)
compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" > /dev/null || missing+=(libclang-rt-14-dev)
if ((${#missing[@]})); then
  SUDO=
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}"
fi

mkdir -p "$BUILD"
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROVE_BUILD_TESTS=ON \
  -DKESTROVE_FUZZ=ON > "$BUILD/configure.log"
cmake --build "$BUILD" -j "$PARALLEL" --target fuzz_targets

targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in tests/fuzz/*_fuzz.cpp; do
    n=$(basename "$f")
    targets+=("${n%_fuzz.cpp}")
  done
fi

run_one() {
  local t=$1 work="$BUILD/fuzz-runs/$1"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -n tests/fuzz/corpus/"$t"/* "$work/corpus/" 2> /dev/null || true
  # Qt's caches live as long as the process: leaks are not what is looked for here.
  ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen nice -n 10 "$BUILD/tests/fuzz/fuzz_$t" "$work/corpus" \
    -max_total_time="$EACH" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" > "$work/log" 2>&1 || true
}
export -f run_one
export BUILD EACH
printf '%s\n' "${targets[@]}" | xargs -P "$PARALLEL" -I{} bash -c 'run_one {}'

printf '%-14s %14s %8s %8s %8s %s\n' target executions cov features corpus findings
for t in "${targets[@]}"; do
  log="$BUILD/fuzz-runs/$t/log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "—")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo "—")
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo "—")
  corpus=$(find "$BUILD/fuzz-runs/$t/corpus" -type f | wc -l)
  found=$(find "$BUILD/fuzz-runs/$t/artifacts" -type f | wc -l)
  printf '%-14s %14s %8s %8s %8s %s\n' "$t" "$execs" "$cov" "$ft" "$corpus" "$found"
done
