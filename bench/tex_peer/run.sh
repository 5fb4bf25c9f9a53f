#!/usr/bin/env bash
# tex_math_bench's parse + layout beside pdflatex on the same formulas: see run.py.
#   bash bench/tex_peer/run.sh [path/to/tex_math_bench] [--rounds N] [--cpu N] [--few N] [--pages]
exec python3 "$(cd "$(dirname "$0")" && pwd)/run.py" "$@"
