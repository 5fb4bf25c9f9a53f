#!/usr/bin/env python3
"""The Markdown benchmark's figures by instructions beside its times, on every document.

Usage: markdown_instructions.py BENCH_PROGRAM [--docs=a.md,b.md] [--rounds=N]

Runs each of vellum's app row, cmark's tree and md4c under callgrind (counting only inside
the benchmark's timedRun: the parse, not reading the file or decoding it first), then the
benchmark itself for the medians of its times and its peaks, and prints one table: for each
document its size, its carriage returns, the peers' instructions and times over vellum's
(above 1: vellum does the work in fewer), vellum's peak heap over the input, and the
machine's load as the document was measured; then the same over all the documents (the
sums of instructions and of times, the highest peak). The documents are the real ones the
benchmark lists (those bench/make_real_markdown_docs.py chose from the machine by its rule)
unless --docs names others. The benchmark's own checks (the trees hold the same headings,
and blocks where the dialects agree) must pass, or no table is printed.
"""
import os
import re
import subprocess
import sys
import tempfile

ROWS = ("vellum app", "cmark tree", "md4c")


def real_docs(bench):
    listed = subprocess.run([bench, "--list"], capture_output=True, text=True, check=True).stdout.split()
    return [d for d in listed if d.startswith("real-")]


def instructions(bench, row, doc):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                              "--toggle-collect=*timedRun*", bench, "--only=" + row, "--rounds=1",
                              "--docs=" + doc], capture_output=True, text=True)
        if run.returncode != 0:
            return None, run.stderr.strip().splitlines()[-1:] or ["failed"]
        with open(out) as f:
            for line in f:
                if line.startswith("summary:") or line.startswith("totals:"):
                    return int(line.split()[1]), None
    return None, ["no count"]


def main():
    bench = sys.argv[1]
    docs, rounds = None, "5"
    for a in sys.argv[2:]:
        if a.startswith("--docs="):
            docs = a[7:].split(",")
        elif a.startswith("--rounds="):
            rounds = a[9:]
    docs = docs or real_docs(bench)
    timed = subprocess.run([bench, "--no-stream", "--rounds=" + rounds, "--docs=" + ",".join(docs)],
                           capture_output=True, text=True)
    sys.stdout.write(timed.stdout)
    if timed.returncode != 0:
        sys.stderr.write(timed.stderr)
        sys.exit(1)
    figures = {}  # (doc, row) -> (KB, CRs, load, ms, peak)
    for line in timed.stdout.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) == 8 and cells[0] in docs and cells[1] != "—":
            ms = float(re.match(r"[\d.]+", cells[5]).group(0))
            figures[(cells[0], cells[4])] = (cells[1], cells[2], cells[3], ms, cells[7])
    print("\nBy instructions (callgrind, inside the timed call) and by time (medians of %s rounds); "
          "peer over vellum, above 1 is vellum ahead.\n" % rounds)
    print("| document | KB | CRs | cmark/vellum Ir | md4c/vellum Ir | cmark/vellum time | md4c/vellum time "
          "| vellum Ir | peak x input | load |")
    print("|---|---|---|---|---|---|---|---|---|---|")

    def ratio(a, b):
        return "%.2f" % (a / b) if a and b else "—"

    totals = {row: [0, 0.0] for row in ROWS}  # instructions and ms over the documents
    peaks, measured, incomplete = [], 0, False
    for doc in docs:
        if (doc, "vellum app") not in figures:
            print("| %s | — | — | — | — | — | — | — | — | — |" % doc)
            incomplete = True
            continue
        ir = {}
        for row in ROWS:
            ir[row], err = instructions(bench, row, doc)
            if err:
                print("%s / %s: %s" % (doc, row, " ".join(err)), file=sys.stderr)
        kb, crs, load, _, peak = figures[(doc, "vellum app")]
        ms = {row: figures.get((doc, row), (0, 0, 0, None, 0))[3] for row in ROWS}
        measured += 1
        peaks.append(float(peak))
        for row in ROWS:
            if ir[row] is None or ms[row] is None:
                incomplete = True
            else:
                totals[row][0] += ir[row]
                totals[row][1] += ms[row]

        print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            doc, kb, crs, ratio(ir["cmark tree"], ir["vellum app"]), ratio(ir["md4c"], ir["vellum app"]),
            ratio(ms["cmark tree"], ms["vellum app"]), ratio(ms["md4c"], ms["vellum app"]),
            "%.1f M" % (ir["vellum app"] / 1e6) if ir["vellum app"] else "—", peak, load))
    if measured:
        ir = {row: totals[row][0] for row in ROWS}
        ms = {row: totals[row][1] for row in ROWS}
        print("| all %d (sums%s) | | | %s | %s | %s | %s | %.1f M | %.2f (highest) | |" % (
            measured, "; some figures missing" if incomplete else "", ratio(ir["cmark tree"], ir["vellum app"]),
            ratio(ir["md4c"], ir["vellum app"]), ratio(ms["cmark tree"], ms["vellum app"]),
            ratio(ms["md4c"], ms["vellum app"]), ir["vellum app"] / 1e6, max(peaks)))


if __name__ == "__main__":
    main()
