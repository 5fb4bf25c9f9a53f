#!/usr/bin/env bash
# Formats every tracked C++ source with clang-format 14 (Debian 12's), each folder by the
# .clang-format nearest to it. With --check nothing is changed: the sources that differ
# from their formatting are listed and the exit status is 1.
# Left alone: highlighter samples under tests/fixtures and sources a generator writes (their
# first line says "// Written by tools/..."; their generator's check keeps them).
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
[ "${1:-}" = "--check" ] && check=1
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
version=$("$CLANG_FORMAT" --version 2>/dev/null | grep -oE 'version [0-9]+' | grep -oE '[0-9]+' || true)
if [ "$version" != "14" ]; then
  echo "format: this tree is formatted with clang-format 14; found '${version:-none}' ($CLANG_FORMAT)." >&2
  echo "format: install Debian 12's clang-format, or set CLANG_FORMAT to a clang-format 14." >&2
  exit 2
fi
sources() {
  git ls-files -z -- '*.cpp' '*.h' ':!:tests/fixtures/**' |
    while IFS= read -r -d '' f; do
      IFS= read -r first < "$f" || true
      case "$first" in "// Written by tools/"*) ;; *) printf '%s\0' "$f" ;; esac
    done
}
if [ "$check" = 0 ]; then
  sources | xargs -0 -P "$(nproc)" -n 32 "$CLANG_FORMAT" -i --style=file
  exit 0
fi
differ=$(sources | xargs -0 -P "$(nproc)" -n 32 "$CLANG_FORMAT" --dry-run --style=file 2>&1 |
  grep -oE '^[^:]+\.(cpp|h):[0-9]+:[0-9]+: (warning|error): code should be clang-formatted' |
  cut -d: -f1 | sort -u || true)
if [ -n "$differ" ]; then
  echo "These sources differ from their formatting:"
  echo "$differ" | sed 's/^/  /'
  echo "Run: bash scripts/format.sh   (formats every tracked source with clang-format 14)"
  exit 1
fi
echo "format: every tracked source matches its formatting."
