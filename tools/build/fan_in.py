#!/usr/bin/env python3
"""How many translation units of a built tree parse each of some headers.

Reads the dependencies Ninja recorded (`ninja -t deps`) in a build folder:

  python3 tools/build/fan_in.py build-tests nlohmann/json.hpp l10n/app_localizations.h
  python3 tools/build/fan_in.py build-tests --top 20     # the 20 headers most units parse

A header is matched by the end of its path. Precompiled headers' own units are counted
as one unit each, like any other object.
"""
import argparse
import collections
import subprocess
import sys


def deps(build):
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True, text=True).stdout
    unit, table = None, {}
    for line in out.splitlines():
        if not line.strip():
            unit = None
        elif not line.startswith(" "):
            unit = line.split(":")[0]
            table[unit] = []
        elif unit:
            table[unit].append(line.strip())
    return table


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("headers", nargs="*")
    ap.add_argument("--top", type=int, default=0, help="list the headers most units parse")
    args = ap.parse_args(argv)
    table = deps(args.build)
    units = [u for u in table if u.endswith(".o")]
    print(f"{len(units)} units")
    for h in args.headers:
        n = sum(1 for u in units if any(d.endswith(h) for d in table[u]))
        print(f"{n:6d}  {h}")
    if args.top:
        counts = collections.Counter(d for u in units for d in set(table[u]) if not d.endswith((".cpp", ".cc")))
        for d, n in counts.most_common(args.top):
            print(f"{n:6d}  {d}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
