#!/usr/bin/env bash
# The peer figure for BM_FullRecalculationTyped: LibreOffice Calc, headless, loads the same
# sheet and times calculateAll() (the full recalculation), best of five. Run by hand:
#   bash bench/calc_peer/run.sh
# Needs libreoffice-calc-nogui. Uses a profile of its own in a temporary folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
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
  best = 1E9
  For i = 1 To 5
    t0 = GetSystemTicks()
    doc.calculateAll()
    t = GetSystemTicks() - t0
    If t &lt; best Then best = t
  Next i
  v = doc.Sheets.getByIndex(0).getCellByPosition(9, 9999).getValue() &amp; &quot;; A10000 = &quot; &amp; doc.Sheets.getByIndex(0).getCellByPosition(0, 9999).getValue()
  f = FreeFile
  Open &quot;$work/result.txt&quot; For Output As #f
  Print #f, &quot;calculateAll best of 5: &quot; &amp; best &amp; &quot; ms; J10000 = &quot; &amp; v
  Close #f
  doc.close(True)
  StarDesktop.terminate()
End Sub
</script:module>
XML
soffice --headless --norestore "-env:UserInstallation=file://$work/profile" "macro:///Standard.Module1.Run" >/dev/null 2>&1 || true
cat "$work/result.txt"
