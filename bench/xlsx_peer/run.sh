#!/usr/bin/env bash
# The peer figures for data_audit_bench: the same workbook (5,000 rows × 20 columns,
# 19,996 formulas) read with Debian's python3-openpyxl in read-only mode and converted
# with xlsx2csv, and the same 5,000-line CSV sniffed with Python's csv.Sniffer and read
# with csv.reader; medians of 5, printed beside the bench's own medians.
# Needs the Release benchmark (folder build-bench) and python3-openpyxl and xlsx2csv
# (scripts/setup.sh installs them). Run by hand:
#   bash bench/xlsx_peer/run.sh [build-bench]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
bench=$build/bench/data_audit_bench
[ -x "$bench" ] || { echo "no $bench: cmake --build $build --target data_audit_bench" >&2; exit 1; }
# Debian's interpreter carries python3-openpyxl; the first python3 in PATH may be another.
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

uptime
echo "== data_audit_bench (Release, medians of 5)"
DATA_AUDIT_BENCH_FILES=$work QT_QPA_PLATFORM=offscreen "$bench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep median

echo "== peers (medians of 5)"
"$python" - "$work/book.xlsx" "$work/table.csv" <<'PY'
import csv, io, os, statistics, subprocess, sys, time
book, table = sys.argv[1], sys.argv[2]

def median_ms(f):
    times = []
    for _ in range(5):
        t = time.perf_counter()
        f()
        times.append((time.perf_counter() - t) * 1000)
    return statistics.median(times)

try:
    import openpyxl
    def read_openpyxl():
        wb = openpyxl.load_workbook(book, read_only=True)
        n = sum(1 for _ in wb.active.iter_rows(values_only=True))
        wb.close()
        assert n == 5000, n
    print(f"openpyxl {openpyxl.__version__} read-only, every row: {median_ms(read_openpyxl):.1f} ms")
except ImportError:
    print("openpyxl: not installed (python3-openpyxl)")

if subprocess.run(["sh", "-c", "command -v xlsx2csv"], capture_output=True).returncode == 0:
    def run_xlsx2csv():
        subprocess.run(["xlsx2csv", book, os.devnull], check=True)
    print(f"xlsx2csv, workbook to CSV: {median_ms(run_xlsx2csv):.1f} ms")
else:
    print("xlsx2csv: not installed")

text = open(table, encoding="utf-8").read()
def sniff():
    csv.Sniffer().sniff(text[:20000], delimiters="\t;|,")
def sniff_and_read():
    d = csv.Sniffer().sniff(text[:20000], delimiters="\t;|,")
    rows = list(csv.reader(io.StringIO(text), d))
    assert len(rows) == 5000, len(rows)
print(f"csv.Sniffer on the first 20,000 characters: {median_ms(sniff):.1f} ms")
print(f"csv.Sniffer and csv.reader, every line: {median_ms(sniff_and_read):.1f} ms")
PY
