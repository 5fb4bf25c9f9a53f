#!/usr/bin/env bash
# formula_bench's tally and trip grid recalculations beside LibreOffice Calc's on the same
# sheets: see run.py.
#   bash bench/calc_peer/run.sh [path/to/formula_bench] [--rounds N] [--cpu N]
exec python3 "$(cd "$(dirname "$0")" && pwd)/run.py" "$@"
