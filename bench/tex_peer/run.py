#!/usr/bin/env python3
"""Math layout beside pdfTeX on the same formulas: tex_math_bench's parse + layout of the reply
corpus (1,500 formulas, display style) against pdflatex setting the same formulas, by
instructions (callgrind) and by time, with pdfTeX's marginal cost per formula taken from two
documents of one preamble: one with every formula and one with the first few, so the start-up
(format, fonts, the preamble) cancels out.

pdfTeX sets the formulas twice: as displays (\\[ ... \\]) on pages shipped out to the PDF, as a
document holds them, and each into a box as our layout does (\\setbox0\\hbox{$\\displaystyle ...$}),
without the page builder and the PDF writer in its share; --pages or --boxes runs one of the
two. Both sides must do the same work or the run fails:
every formula of ours parses without an error, and pdflatex ends without an error having set
every formula of its document (its log's count).

  python3 bench/tex_peer/run.py [tex_math_bench] [--rounds N] [--cpu N] [--few N] [--pages | --boxes]
      [--no-instructions]

Needs Debian's texlive-latex-base and lmodern (installed here when missing, as root or
through sudo) and valgrind for the instruction counts. pdflatex runs as a program only."""
import argparse
import json
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PACKAGES = ["texlive-latex-base", "lmodern"]
PREAMBLE = r"""\documentclass{article}
\usepackage{lmodern}
\usepackage{amsmath}
\usepackage{color}
\newcount\setformulas
\begin{document}
"""


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def pinned(cpu):
    return ["taskset", "-c", str(cpu)] if cpu is not None else []


def ensure_peer():
    missing = [p for p in PACKAGES
               if subprocess.run(["dpkg-query", "-W", "-f=${Status}", p], capture_output=True,
                                 text=True).stdout.find("install ok installed") < 0]
    if missing:
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        print("installing", " ".join(missing), flush=True)
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        # Several engineers may set up at once on one machine: one installs, the others wait.
        lock = ["flock", "-w", "1800", os.path.join(os.environ.get("TMPDIR", "/tmp"), f"kestrove-setup-{os.getuid()}.lock")]
        subprocess.run(lock + sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + missing,
                       env=env, check=True)
    if not shutil.which("pdflatex"):
        sys.exit("pdflatex is not installed (texlive-latex-base)")


def document(formulas, pages):
    body = []
    for f in formulas:
        if pages:
            body.append("\\[" + f + "\\]\\global\\advance\\setformulas1\n")
        else:
            body.append("\\setbox0\\hbox{$\\displaystyle " + f + "$}\\global\\advance\\setformulas1\n")
    return PREAMBLE + "".join(body) + "\\typeout{FORMULAS SET: \\the\\setformulas}\n\\end{document}\n"


def run_tex(work, name, cpu, counted=False):
    """One pdflatex run of work/name.tex: (seconds, instructions or None, formulas set)."""
    cmd = ["pdflatex", "-interaction=batchmode", "-halt-on-error", f"-output-directory={work}", f"{name}.tex"]
    out = work / f"{name}.callgrind"
    if counted:
        cmd = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + cmd
    t = time.perf_counter()
    r = subprocess.run(pinned(cpu) + cmd, cwd=work, capture_output=True, text=True)
    seconds = time.perf_counter() - t
    log = (work / f"{name}.log").read_text(errors="replace")
    if r.returncode != 0 or re.search(r"^! ", log, re.M):
        error = re.search(r"^! .*(\n.*){0,3}", log, re.M)
        sys.exit(f"pdflatex failed on {name}.tex: {error.group(0) if error else r.returncode}")
    m = re.search(r"FORMULAS SET: (\d+)", log)
    instructions = totals(out) if counted else None
    return seconds, instructions, int(m.group(1)) if m else -1


def totals(path):
    for line in open(path):
        if line.startswith(("summary:", "totals:")):
            return int(line.split(":")[1].split()[0])
    sys.exit(f"no totals in {path}")


def ours_time(bench, formulas, cpu):
    out = subprocess.run(pinned(cpu) + [bench, f"--formulas={formulas}", "--benchmark_filter=^BM_ParseAndLayOut$",
                                        "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                                        "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
            return b["real_time"] * scale, int(b["formulas"])
    sys.exit("tex_math_bench gave no median")


def ours_instructions(bench, formulas, what, work):
    out = work / f"ours-{what}.callgrind"
    r = subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no", "--toggle-collect=texMathCountedWork",
                        f"--callgrind-out-file={out}", bench, f"--count={what}", f"--formulas={formulas}"],
                       capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"tex_math_bench --count={what} failed: {r.stderr[-2000:]}")
    return totals(out)


def compare(a, work, listed, formulas, n, k, pages, counting, ours):
    """One variant: pdfTeX's marginal cost against ours, printed; returns our instruction
    counts (the same for both variants, counted once)."""
    (work / "many.tex").write_text(document(formulas, pages))
    (work / "few.tex").write_text(document(formulas[:k], pages))
    # Each document once first: the aux file written, the fonts' files in the page cache.
    for name, want in (("many", n), ("few", k)):
        _, _, got = run_tex(work, name, a.cpu)
        if got != want:
            sys.exit(f"pdflatex set {got} formulas of {name}.tex, not {want}")
    how = "displays on pages" if pages else "boxes"
    print(f"\n== {n} formulas as {how}; pdfTeX's marginal cost from {n} and {k} formulas in one document")
    many, few, mine = [], [], []
    for r in range(a.rounds):
        many.append(run_tex(work, "many", a.cpu)[0])
        few.append(run_tex(work, "few", a.cpu)[0])
        seconds, count = ours_time(a.bench, listed, a.cpu)
        if count != n:
            sys.exit(f"tex_math_bench laid out {count} formulas, not {n}")
        mine.append(seconds / n)
        print(f"round {r + 1}: pdflatex {many[-1] * 1e3:.0f} ms ({n}) and {few[-1] * 1e3:.0f} ms ({k}); "
              f"ours {mine[-1] * 1e6:.1f} us a formula; load {load()}", flush=True)
    tex_us = (statistics.median(many) - statistics.median(few)) / (n - k) * 1e6
    our_us = statistics.median(mine) * 1e6
    print(f"time          ours {our_us:8.1f} us a formula   pdfTeX {tex_us:8.1f} us   "
          f"ratio {tex_us / our_us:.2f} (pdfTeX's cost over ours)")
    if not counting:
        print("instructions  — (valgrind is not installed, or --no-instructions)")
        return ours
    tex_many = run_tex(work, "many", None, counted=True)[1]
    tex_few = run_tex(work, "few", None, counted=True)[1]
    tex_ir = (tex_many - tex_few) / (n - k)
    if ours is None:
        ours = {w: ours_instructions(a.bench, listed, w, work) / n for w in ("all", "parse", "layout")}
    print(f"instructions  ours {ours['all']:10.0f} a formula (parse {ours['parse']:.0f}, layout {ours['layout']:.0f})"
          f"   pdfTeX {tex_ir:10.0f}   ratio {tex_ir / ours['all']:.2f} (goal: at least 10)")
    return ours


def main():
    here = pathlib.Path(__file__).resolve().parent
    p = argparse.ArgumentParser()
    p.add_argument("bench", nargs="?", default=str(here / "../../build-bench/bench/tex_math_bench"))
    p.add_argument("--rounds", type=int, default=5, help="timed runs of each document and of ours, alternated")
    p.add_argument("--cpu", type=int, default=None, help="the core every run is pinned to (default: not pinned)")
    p.add_argument("--few", type=int, default=10, help="formulas of the small document")
    p.add_argument("--pages", action="store_true", help="displays on pages alone")
    p.add_argument("--boxes", action="store_true", help="boxes alone")
    p.add_argument("--no-instructions", action="store_true")
    a = p.parse_args()
    if not os.access(a.bench, os.X_OK):
        sys.exit(f"no benchmark at {a.bench} (cmake --build build-bench --target tex_math_bench)")
    ensure_peer()
    counting = not a.no_instructions and shutil.which("valgrind")
    print("load average before:", load(), "; pinned to core", a.cpu if a.cpu is not None else "none")
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        listed = work / "formulas.txt"
        subprocess.run([a.bench, f"--write-formulas={listed}"], check=True, capture_output=True)
        formulas = [l for l in listed.read_text().split("\n") if l.strip()]
        n, k = len(formulas), min(a.few, len(formulas) - 1)
        ours = None
        for pages in [v for v in (True, False) if not (a.boxes and v) and not (a.pages and not v)]:
            ours = compare(a, work, listed, formulas, n, k, pages, counting, ours)
    print("load average after:", load())


if __name__ == "__main__":
    main()
