#!/usr/bin/env python3
"""formula_bench's grid recalculations beside LibreOffice Calc on the same sheets: the tally
grid's and the trip grid's, each in full (Calc: calculateAll(), median of 5) and after one
typed cell (Calc: the cell set and calculate(), 20 in a row, the mean), against
BM_<grid>FullRecalculation and the grid's one-typed-cell benchmark (medians of 5).
formula_bench writes the sheets Calc opens and a manifest of the edited cell and of the
cells whose figures both must end on (--write-sheets). Rounds alternate the two programs,
each pinned to the same core when --cpu is given; the figures are the medians of the
rounds. Both must end on the same figures, after the full recalculation and after the
typed cell, or the run fails: they did not do the same work.

  python3 bench/calc_peer/run.py [formula_bench] [--rounds N] [--cpu N]

Needs libreoffice-calc-nogui; Calc runs on a profile of its own in a temporary folder."""
import argparse
import json
import math
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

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
  full = &quot;&quot;
{read_full}
  edited = sheet.getCellByPosition({col}, {row})
  t0 = GetSystemTicks()
  For i = 0 To {changes1}
    edited.setValue({before} + (i + 1) / 100)
    doc.calculate()
  Next i
  change = GetSystemTicks() - t0
  edited.setValue({typed})
  doc.calculate()
  after = &quot;&quot;
{read_after}
  f = FreeFile
  Open &quot;{result}&quot; For Output As #f
  Print #f, times(0) &amp; &quot; &quot; &amp; times(1) &amp; &quot; &quot; &amp; times(2) &amp; &quot; &quot; &amp; times(3) &amp; &quot; &quot; &amp; times(4)
  Print #f, change
  Print #f, full
  Print #f, after
  Close #f
  doc.close(True)
  StarDesktop.terminate()
End Sub
</script:module>
"""


def pinned(cpu):
    return ["taskset", "-c", str(cpu)] if cpu is not None else []


def ours(bench, sheet, cpu):
    names = f"^({sheet['full']}|{sheet['typed']})$"
    out = subprocess.run(pinned(cpu) + [bench, f"--benchmark_filter={names}", "--benchmark_repetitions=5",
                                        "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    got = {b["run_name"]: b for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"}
    full, typed = got[sheet["full"]], got[sheet["typed"]]
    if "error_message" in full or "error_message" in typed:
        sys.exit(f"{sheet['name']}: {full.get('error_message') or typed.get('error_message')}")
    figures = [f["name"] for f in sheet["figures"]]
    return {"full_ms": full["real_time"], "change_ms": typed["real_time"], "typed": typed["typed"],
            "full": [full[n] for n in figures], "after": [typed[n] for n in figures]}


def reads(sheet, into):
    return "\n".join(f"  {into} = {into} &amp; &quot; &quot; &amp; Str(sheet.getCellByPosition({f['column']}, "
                     f"{f['row']}).getValue())" for f in sheet["figures"])


def calc(work, sheet, typed, cpu):
    profile = work / "profile"
    env = dict(os.environ, SAL_USE_VCLPLUGIN="svp")
    base = ["soffice", "--headless", "--norestore", f"-env:UserInstallation=file://{profile}"]
    if not (profile / "user/basic/Standard").exists():
        subprocess.run(base + ["--terminate_after_init"], env=env, capture_output=True)
    result = work / "result.txt"
    result.unlink(missing_ok=True)
    edit = sheet["edit"]
    (profile / "user/basic/Standard/Module1.xba").write_text(
        MACRO.format(url=f"file://{work / sheet['file']}", read_full=reads(sheet, "full"),
                     read_after=reads(sheet, "after"), col=edit["column"], row=edit["row"], before=repr(edit["before"]),
                     changes1=CHANGES - 1, typed=repr(typed), result=result))
    subprocess.run(pinned(cpu) + base + ["macro:///Standard.Module1.Run"], env=env, capture_output=True)
    if not result.exists():
        sys.exit("LibreOffice Calc gave no result (is libreoffice-calc-nogui installed?)")
    lines = result.read_text().split("\n")
    figures = [[float(v.replace(",", ".")) for v in lines[i].split()] for i in (2, 3)]
    return {"full_ms": statistics.median(float(t) for t in lines[0].split()), "change_ms": float(lines[1]) / CHANGES,
            "full": figures[0], "after": figures[1]}


def same(a, b):
    return not math.isnan(a) and abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def main():
    here = pathlib.Path(__file__).resolve().parent
    p = argparse.ArgumentParser()
    p.add_argument("bench", nargs="?", default=str(here / "../../build-bench/bench/formula_bench"))
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--cpu", type=int, default=None, help="the core both run on (default: not pinned)")
    a = p.parse_args()
    if not os.access(a.bench, os.X_OK):
        sys.exit(f"no benchmark at {a.bench} (cmake --build build-bench --target formula_bench)")
    print("load average before:", load(), "; pinned to core", a.cpu if a.cpu is not None else "none")
    summary = []
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        subprocess.run([a.bench, f"--write-sheets={work}"], check=True)
        sheets = json.loads((work / "sheets.json").read_text())["sheets"]
        for sheet in sheets:
            rounds = []
            names = [f["name"] for f in sheet["figures"]]
            for r in range(a.rounds):
                k = ours(a.bench, sheet, a.cpu)
                c = calc(work, sheet, k["typed"], a.cpu)
                for when in ("full", "after"):
                    for name, x, y in zip(names, k[when], c[when]):
                        if not same(x, y):
                            sys.exit(f"{sheet['name']}, round {r + 1}: not the same work: {name} "
                                     f"({'full recalculation' if when == 'full' else 'after the typed cell'}) "
                                     f"Kestrove {x!r}, Calc {y!r}")
                rounds.append((k, c))
                print(f"{sheet['name']} round {r + 1}: full {k['full_ms']:.2f} ms vs Calc {c['full_ms']:.1f} ms; "
                      f"one typed cell {k['change_ms']:.2f} ms vs Calc {c['change_ms']:.2f} ms; figures "
                      + " ".join(f"{n}={v:.6g}" for n, v in zip(names, k["after"])) + f" (both); load {load()}")
            for name, what in (("full recalculation", "full_ms"), ("one typed cell", "change_ms")):
                mine = statistics.median(k[what] for k, _ in rounds)
                peer = statistics.median(c[what] for _, c in rounds)
                summary.append(f"{sheet['name'] + ' grid, ' + name:32s} Kestrove {mine:9.2f} ms   "
                               f"LibreOffice Calc {peer:9.2f} ms   ratio {mine / peer:.2f} (Kestrove's time over Calc's)")
    print("\n".join(summary))
    print("load average after:", load())


if __name__ == "__main__":
    main()
