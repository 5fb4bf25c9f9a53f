#!/usr/bin/env python3
"""ai_stream_bench's SSE reader beside eventsource-parser 4.1.3 (npm, on Node, run as a
black box) on the same 64 MiB of 1 KiB events in the same pieces. Rounds alternate the two
programs, each pinned to the same core when --cpu is given; in each round ours runs 5
repetitions of BM_SseParser and the peer 5 timed passes (after one untimed pass). Both
must read the same events, by count and by the sum of their "seq" numbers, or the run
fails. The figures are the medians of every timed run of each side.

  python3 bench/ai_stream_peer/run.py [ai_stream_bench] [--rounds N] [--cpu N]

Installs eventsource-parser into a temporary folder (npm)."""
import argparse
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

PEER = "eventsource-parser@4.1.3"
REPETITIONS = 5


def pinned(cpu):
    return ["taskset", "-c", str(cpu)] if cpu is not None else []


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def ours(bench, cpu):
    out = subprocess.run(pinned(cpu) + [bench, "--benchmark_filter=^BM_SseParser$",
                                        f"--benchmark_repetitions={REPETITIONS}", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    if not runs:
        sys.exit("BM_SseParser gave no runs")
    return {"ms": [b["real_time"] for b in runs], "events": int(runs[-1]["events"]),
            "seq_sum": int(runs[-1]["seq_sum"]), "bytes_per_second": statistics.median(b["bytes_per_second"] for b in runs)}


def peer(work, cpu):
    out = subprocess.run(pinned(cpu) + ["node", str(work / "peer.mjs"), str(REPETITIONS)], cwd=work, check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def main():
    here = pathlib.Path(__file__).resolve().parent
    p = argparse.ArgumentParser()
    p.add_argument("bench", nargs="?", default=str(here / "../../build-bench/bench/ai_stream_bench"))
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--cpu", type=int, default=None, help="the core both run on (default: not pinned)")
    a = p.parse_args()
    if not os.access(a.bench, os.X_OK):
        sys.exit(f"no benchmark at {a.bench} (cmake --build build-bench --target ai_stream_bench)")
    if not shutil.which("node") or not shutil.which("npm"):
        sys.exit("node and npm are needed for the peer")
    print("load average before:", load(), "; pinned to core", a.cpu if a.cpu is not None else "none")
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        subprocess.run(["npm", "init", "-y"], cwd=work, check=True, capture_output=True)
        subprocess.run(["npm", "install", "--silent", PEER], cwd=work, check=True, capture_output=True)
        shutil.copy(here / "peer.mjs", work / "peer.mjs")
        mine, theirs = [], []
        for r in range(a.rounds):
            k = ours(a.bench, a.cpu)
            e = peer(work, a.cpu)
            if (k["events"], k["seq_sum"]) != (e["events"], e["seq_sum"]):
                sys.exit(f"round {r + 1}: not the same events: Kestrove {k['events']} (seq sum {k['seq_sum']}), "
                         f"{PEER} {e['events']} (seq sum {e['seq_sum']})")
            mine += k["ms"]
            theirs += e["ms"]
            print(f"round {r + 1}: Kestrove median {statistics.median(k['ms']):.1f} ms, {PEER} median "
                  f"{statistics.median(e['ms']):.1f} ms; {k['events']} events, seq sum {k['seq_sum']} (both); "
                  f"load {load()}")
    m, t = statistics.median(mine), statistics.median(theirs)
    mib = e["bytes"] / 1048576
    print(f"SSE reader, {mib:.0f} MiB: Kestrove median {m:.1f} ms ({mib / (m / 1000):.0f} MiB/s) over {len(mine)} runs; "
          f"{PEER} (JSON.parse per event) median {t:.1f} ms ({mib / (t / 1000):.0f} MiB/s) over {len(theirs)} runs; "
          f"ratio {t / m:.2f} (the peer's time over ours: above 1 is faster than the peer)")
    print("load average after:", load())


if __name__ == "__main__":
    main()
