#!/usr/bin/env python3
"""formula_bench's sheet recalculation beside LibreOffice Calc on the same sheet
(chain_sheet.py): the full recalculation (Calc: calculateAll(), median of 5) and one typed
cell halfway down the chain (Calc: the cell set and calculate(), 20 in a row, the mean),
against BM_SheetFullRecalculation and BM_SheetOneCellChange (medians of 5). Rounds alternate
the two programs, each pinned to the same core; the figures are the medians of the rounds.
Both must end on the same figures (column A of the chain's last row and column C of the
step after the typed cell, after the full recalculation and after the typed cell), or the run
fails: they did not do the same work.

  python3 bench/calc_peer/run.py [formula_bench] [--rounds N] [--cpu N]

Needs libreoffice-calc-nogui; Calc runs on a profile of its own in a temporary folder."""
import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

ROWS, COLS, STRIDE = 10000, 10, 7919
EDITED_ROW, EDITED_COLUMN = 5000 * STRIDE % ROWS, 3
NEXT_ROW = 5001 * STRIDE % ROWS  # the step after the typed cell: its column C reads it
LAST_ROW = (ROWS - 1) * STRIDE % ROWS
CHANGES = 20

MACRO = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub Run
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = &quot;Hidden&quot;
  args(0).Value = True
  doc = StarDesktop.loadComponentFromURL(&quot;{url}&quot;, &quot;_blank&quot;, 0, args())
  sheet = doc.Sheets.getByIndex(0)
  doc.calculateAll()
  Dim times(4) As Long
  For i = 0 To 4
    t0 = GetSystemTicks()
    doc.calculateAll()
    times(i) = GetSystemTicks() - t0
  Next i
  full = sheet.getCellByPosition(0, {last}).getValue()
  fullNext = sheet.getCellByPosition(2, {next}).getValue()
  edited = sheet.getCellByPosition({col}, {row})
  t0 = GetSystemTicks()
  For i = 0 To {changes1}
    edited.setValue(i)
    doc.calculate()
  Next i
  change = GetSystemTicks() - t0
  edited.setValue({typed})
  doc.calculate()
  after = sheet.getCellByPosition(0, {last}).getValue()
  afterNext = sheet.getCellByPosition(2, {next}).getValue()
  f = FreeFile
  Open &quot;{result}&quot; For Output As #f
  Print #f, times(0) &amp; &quot; &quot; &amp; times(1) &amp; &quot; &quot; &amp; times(2) &amp; &quot; &quot; &amp; times(3) &amp; &quot; &quot; &amp; times(4)
  Print #f, change
  Print #f, Str(full) &amp; &quot; &quot; &amp; Str(fullNext)
  Print #f, Str(after) &amp; &quot; &quot; &amp; Str(afterNext)
  Close #f
  doc.close(True)
  StarDesktop.terminate()
End Sub
</script:module>
"""


def pinned(cpu):
    return ["taskset", "-c", str(cpu)] if cpu is not None else []


def ours(bench, cpu):
    out = subprocess.run(pinned(cpu) + [bench, "--benchmark_filter=^BM_Sheet(FullRecalculation|OneCellChange)$",
                                        "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                                        "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    got = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            got[b["run_name"]] = b
    full, change = got["BM_SheetFullRecalculation"], got["BM_SheetOneCellChange"]
    return {"full_ms": full["real_time"], "full_last": full["last"], "full_next": full["after_edit"],
            "change_ms": change["real_time"], "change_last": change["last"], "change_next": change["after_edit"],
            "typed": int(round(change["typed"]))}


def calc(work, fods, typed, cpu):
    profile = work / "profile"
    env = dict(os.environ, SAL_USE_VCLPLUGIN="svp")
    base = ["soffice", "--headless", "--norestore", f"-env:UserInstallation=file://{profile}"]
    if not (profile / "user/basic/Standard").exists():
        subprocess.run(base + ["--terminate_after_init"], env=env, capture_output=True)
    result = work / "result.txt"
    result.unlink(missing_ok=True)
    (profile / "user/basic/Standard/Module1.xba").write_text(
        MACRO.format(url=f"file://{fods}", last=LAST_ROW, next=NEXT_ROW, col=EDITED_COLUMN, row=EDITED_ROW,
                     changes1=CHANGES - 1, typed=typed, result=result))
    subprocess.run(pinned(cpu) + base + ["macro:///Standard.Module1.Run"], env=env, capture_output=True)
    if not result.exists():
        sys.exit("LibreOffice Calc gave no result (is libreoffice-calc-nogui installed?)")
    lines = result.read_text().split("\n")
    times = [float(t) for t in lines[0].split()]
    full, change = ([float(v.replace(",", ".")) for v in lines[i].split()] for i in (2, 3))
    return {"full_ms": statistics.median(times), "change_ms": float(lines[1]) / CHANGES, "full_last": full[0],
            "full_next": full[1], "change_last": change[0], "change_next": change[1]}


def same(a, b):
    return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))


def load():
    return open("/proc/loadavg").read().split()[:3]


def main():
    here = pathlib.Path(__file__).resolve().parent
    p = argparse.ArgumentParser()
    p.add_argument("bench", nargs="?", default=str(here / "../../build-bench/bench/formula_bench"))
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--cpu", type=int, default=None, help="the core both run on (default: not pinned)")
    a = p.parse_args()
    if not os.access(a.bench, os.X_OK):
        sys.exit(f"no benchmark at {a.bench} (build build-bench first)")
    print("load average before:", " ".join(load()), "; pinned to core", a.cpu if a.cpu is not None else "none")
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        fods = work / "chain.fods"
        subprocess.run([sys.executable, str(here / "chain_sheet.py"), str(fods)], check=True)
        rounds = []
        for r in range(a.rounds):
            k = ours(a.bench, a.cpu)
            c = calc(work, fods, k["typed"], a.cpu)
            for what in ("full_last", "full_next", "change_last", "change_next"):
                if not same(k[what], c[what]):
                    sys.exit(f"round {r + 1}: not the same work: {what} Kestrove {k[what]!r}, Calc {c[what]!r}")
            rounds.append((k, c))
            print(f"round {r + 1}: full {k['full_ms']:.1f} ms vs Calc {c['full_ms']:.1f} ms; one cell "
                  f"{k['change_ms']:.2f} ms vs Calc {c['change_ms']:.2f} ms; figures {k['full_last']:.4f} "
                  f"{k['full_next']:.4f} / {k['change_last']:.4f} {k['change_next']:.4f} (both)")
    for name, what in (("full recalculation", "full_ms"), ("one typed cell", "change_ms")):
        mine = statistics.median(k[what] for k, _ in rounds)
        peer = statistics.median(c[what] for _, c in rounds)
        print(f"{name:20s} Kestrove {mine:8.2f} ms   LibreOffice Calc {peer:8.2f} ms   "
              f"ratio {mine / peer:.2f} (Kestrove's time over Calc's)")
    print("load average after:", " ".join(load()))


if __name__ == "__main__":
    main()
