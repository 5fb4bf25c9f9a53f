#!/usr/bin/env bash
# Installs what is missing, builds Kestrove and starts it.
#
# A build without cloud options runs against the local backend: the cloud backend's own
# emulators, started here in the background on free loopback ports, with their data
# (accounts, sheets, files, settings) kept in the user's data folder between runs and
# saved again when the app exits (also on Ctrl+C) and every few minutes while it runs.
# A build with a project's options (-DKESTROVE_CLOUD_PROJECT_ID=... and the others) uses
# that project. Without node or Java the app starts device-only and says so where an
# account is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/setup.sh
if [ ! -x build/kestrove ]; then
  echo "Building Kestrove for the first time: this takes 10 to 30 minutes on a laptop; later starts take seconds."
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROVE_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" build/CMakeCache.txt; }
if [ -n "$(cache_value KESTROVE_CLOUD_PROJECT_ID)" ] || [ -n "$(cache_value KESTROVE_CLOUD_EMULATOR_HOST)" ]; then
  exec ./build/kestrove "$@"
fi

DATA_HOME=${XDG_DATA_HOME:-$HOME/.local/share}/Kestrove/local-backend
STATE="$DATA_HOME/run"
mkdir -p "$DATA_HOME"
# One backend per user: a second start only raises the running app (single instance),
# and must neither start a second backend nor save over the first one's data.
exec 7>"$DATA_HOME/.lock"
if ! flock -n 7; then
  exec ./build/kestrove "$@"
fi

echo "Starting the local backend (data in $DATA_HOME/data)"
CI= bash scripts/cloud_emulators.sh start "$STATE" --data "$DATA_HOME/data" --background 7>&- || true
# The app reads where the backend listens, or why it could not start, from its state file.
if [ -f "$STATE/state.json" ]; then
  export KESTROVE_LOCAL_BACKEND="$STATE/state.json"
fi

saver=""
mailer=""
stop_backend() {
  trap - EXIT INT TERM HUP
  [ -n "$saver" ] && kill "$saver" 2>/dev/null || true
  [ -n "$mailer" ] && kill "$mailer" 2>/dev/null || true
  echo "Saving and stopping the local backend"
  CI= bash "$ROOT/scripts/cloud_emulators.sh" stop "$STATE" 7>&- || true
}
trap stop_backend EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# A save now and then, so a machine that goes down loses at most a few minutes.
(
  exec 7>&-
  while sleep 300; do
    [ "$(cat "$STATE/status" 2>/dev/null)" = ready ] && CI= bash "$ROOT/scripts/cloud_emulators.sh" export "$STATE" > /dev/null 2>&1
  done
) &
saver=$!

# The local backend sends no e-mail: its account mails (address confirmation, password
# reset) arrive as files in its mailbox, and their links are shown here.
MAILBOX="$DATA_HOME/mail"
mkdir -p "$MAILBOX"
(
  exec 7>&-
  seen="$STATE/mail_seen"
  touch "$seen"
  while sleep 2; do
    # The mails the auth emulator keeps for itself (the app's fallback while the functions
    # still load) go into the mailbox too.
    python3 "$ROOT/scripts/local_backend_mail.py" "$STATE" "$MAILBOX" 2>/dev/null || true
    for f in "$MAILBOX"/*.txt; do
      [ -f "$f" ] || continue
      grep -qxF "$f" "$seen" && continue
      echo "$f" >> "$seen"
      echo
      echo "Mail from the local backend ($f):"
      sed 's/^/    /' "$f"
    done
  done
) &
mailer=$!

rc=0
./build/kestrove "$@" || rc=$?
exit $rc
