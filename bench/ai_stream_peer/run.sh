#!/usr/bin/env bash
# ai_stream_bench's SSE reader beside eventsource-parser 4.1.3 on the same bytes and pieces,
# the event counts checked, both medians and the ratio printed: see run.py.
#   bash bench/ai_stream_peer/run.sh [path/to/ai_stream_bench] [--rounds N] [--cpu N]
exec python3 "$(cd "$(dirname "$0")" && pwd)/run.py" "$@"
