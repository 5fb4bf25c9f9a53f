#!/usr/bin/env bash
# BM_FullRecalculationTyped beside its peer: LibreOffice Calc, headless, loads the same
# sheet and times calculateAll() (the full recalculation) five times; the benchmark runs
# five repetitions. Both figures are medians of five. Run by hand after a Release build:
#   bash bench/calc_peer/run.sh [path/to/formula_bench]   (default: build-bench/bench/formula_bench)
# Needs libreoffice-calc-nogui. Uses a profile of its own in a temporary folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../../build-bench/bench/formula_bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/typed_sheet.py" "$work/typed.fods"

# A fresh profile, made once by a first start; its standard Basic module then holds the
# timing macro.
soffice --headless --norestore --terminate_after_init "-env:UserInstallation=file://$work/profile" >/dev/null 2>&1 || true
lib="$work/profile/user/basic/Standard"
cat > "$lib/Module1.xba" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub Run
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = &quot;Hidden&quot;
  args(0).Value = True
  doc = StarDesktop.loadComponentFromURL(&quot;$(printf 'file://%s' "$work/typed.fods")&quot;, &quot;_blank&quot;, 0, args())
  doc.calculateAll()
  Dim times(4) As Long
  For i = 0 To 4
    t0 = GetSystemTicks()
    doc.calculateAll()
    times(i) = GetSystemTicks() - t0
  Next i
  For i = 0 To 3
    For j = 0 To 3 - i
      If times(j) &gt; times(j + 1) Then
        t = times(j)
        times(j) = times(j + 1)
        times(j + 1) = t
      End If
    Next j
  Next i
  v = doc.Sheets.getByIndex(0).getCellByPosition(9, 9999).getValue() &amp; &quot;; A10000 = &quot; &amp; doc.Sheets.getByIndex(0).getCellByPosition(0, 9999).getValue()
  f = FreeFile
  Open &quot;$work/result.txt&quot; For Output As #f
  Print #f, &quot;LibreOffice calculateAll, median of 5: &quot; &amp; times(2) &amp; &quot; ms; J10000 = &quot; &amp; v
  Close #f
  doc.close(True)
  StarDesktop.terminate()
End Sub
</script:module>
XML
soffice --headless --norestore "-env:UserInstallation=file://$work/profile" "macro:///Standard.Module1.Run" >/dev/null 2>&1 || true
cat "$work/result.txt"
if [ -x "$bench" ]; then
  ours=$("$bench" --benchmark_filter='^BM_FullRecalculationTyped$' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_median"?$/ { gsub(/"/, "", $5); printf "%.1f %s", $3, $5 }')
  echo "Kestrove BM_FullRecalculationTyped, median of 5: $ours"
else
  echo "Kestrove: no benchmark at $bench (build build-bench first)" >&2
fi
