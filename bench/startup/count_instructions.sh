#!/usr/bin/env bash
# The start-up benchmark's load-free figure: the instructions each program runs, every thread
# counted, from its start to the line that ends startup_bench's wait ("[Kestrove start]
# dashboard drawn", "[bare window] drawn"), under valgrind's callgrind. The program is started
# as startup_bench starts it (a home folder of its own, the runtime folder in memory, no cloud
# backend, offscreen unless QT_QPA_PLATFORM says otherwise); the counts are dumped the moment
# its line arrives, then it is stopped. A warm-up start of each comes first. Run by hand:
#
#   bash bench/startup/count_instructions.sh [build dir] [folder to keep the profiles in]
#
# The build dir is a bench build (build-bench unless given); the profiles are kept when a
# folder is given (read them with callgrind_annotate --inclusive=yes).
set -euo pipefail
build=${1:-build-bench}
keep=${2:-}
kestrove="$build/kestrove"
bare="$build/bench/bare_qt_window"
for p in "$kestrove" "$bare"; do
  [[ -x $p ]] || { echo "no $p: build startup_bench in $build first" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }

work=$(mktemp -d)
runtime=$(mktemp -d /dev/shm/kestrove-count-XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$runtime"' EXIT
chmod 700 "$work" "$runtime"
export HOME="$work" XDG_CONFIG_HOME="$work" XDG_DATA_HOME="$work" XDG_CACHE_HOME="$work" XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
unset KESTROVE_LOCAL_BACKEND

# count <name> <line> <program> [arguments]: prints the instructions up to the line.
count() {
  local name=$1 line=$2
  shift 2
  local out="$work/$name.callgrind" log="$work/$name.log"
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" 2>"$log" &
  local pid=$! waited=0
  until grep -q -F "$line" "$log"; do
    sleep 0.05
    waited=$((waited + 1))
    if ((waited > 2400)) || ! kill -0 "$pid" 2>/dev/null; then
      echo "$name did not draw" >&2
      kill "$pid" 2>/dev/null || true
      return 1
    fi
  done
  callgrind_control --dump "$pid" >/dev/null 2>&1
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The dump asked for is the first numbered part; the one written at the stop is left out.
  local dump="$out.1"
  [[ -f $dump ]] || dump="$out"
  [[ -n $keep ]] && mkdir -p "$keep" && cp "$dump" "$keep/$name.callgrind"
  sed -n 's/^summary: \([0-9]*\).*/\1/p' "$dump" | head -1
}

# The warm-up: libraries and fonts into the page cache, the app's settings written once.
for p in "$bare" "$kestrove"; do
  timeout 10 "$p" >/dev/null 2>&1 &
  sleep 2
  kill $! 2>/dev/null || true
  wait $! 2>/dev/null || true
done

b=$(count bare "[bare window] drawn" "$bare")
t=$(count text "[bare window] drawn" "$bare" --text)
k=$(count kestrove "[Kestrove start] dashboard drawn" "$kestrove")
echo "platform $QT_QPA_PLATFORM: instructions to the first frame, every thread"
printf 'bare Qt window          %12d\n' "$b"
printf 'bare window with text   %12d\n' "$t"
printf 'Kestrove dashboard      %12d\n' "$k"
awk -v k="$k" -v b="$b" -v t="$t" \
  'BEGIN { printf "ratio %.2f against the bare window; against the window with text %.2f (target at most 2.00)\n", k / b, k / t }'
