#!/usr/bin/env python3
"""How the local backend's loopback guard (scripts/loopback_guard.py) serves its owner while
others hold its ports: the owner's keyed calls (one after another, each on a new
connection, to the stand-in of tests/cloud/emulator/guard_attack.py behind a guard on four
ports) counted alone, while another OS user floods one port with nothing but connect(), and
while the owner's own browser holds idle connections on all four.

    sudo python3 bench/loopback_guard_bench.py [--seconds S] [--owner UID]
                 [--processes N[,N...]] [--connections N] [--idle N] [--guard PATH]

Prints, for each case, the owner's calls a second, the share answered, and the median, p99
and longest time to an answer. Needs root: the flood runs as `nobody` (runuser), and an
owner other than root through setpriv. --guard runs another version of the guard (an
older one, to compare). Run it by hand; it is not part of the tests.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GUARD = os.path.join(ROOT, "scripts", "loopback_guard.py")
PARTS = os.path.join(ROOT, "tests", "cloud", "emulator", "guard_attack.py")
PYTHON = "/usr/bin/python3"
NOBODY = ["runuser", "-u", "nobody", "--"]


def as_user(uid, command):
    if uid == 0:
        return command
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "--"] + command


def start_guard(guard_path, uid, folder):
    state = os.path.join(folder, "state")
    os.mkdir(state)
    os.chmod(folder, 0o711)
    os.chown(state, uid, uid)
    os.chmod(state, 0o700)
    guard = subprocess.Popen(
        as_user(
            uid,
            [PYTHON, guard_path, "--state", state, "--expose", "a,b,c,d", "--", PYTHON, PARTS, "stand-in", state],
        ),
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        text=True,
    )
    for line in guard.stdout:
        if "serving" in line:
            break
    else:
        sys.exit("the guard did not start")
    with open(os.path.join(state, "ports.json")) as f:
        ports = json.load(f)
    return guard, state, [ports[n] for n in "abcd"]


def owner_calls(uid, state, ports, seconds):
    out = subprocess.run(
        as_user(uid, [PYTHON, PARTS, "calls", state, ",".join(map(str, ports)), str(seconds)]),
        capture_output=True,
        text=True,
        check=True,
    ).stdout
    return json.loads(out.strip().splitlines()[-1])


def beside(command, uid, state, ports, seconds, warm=1.0):
    """The owner's calls while `command` runs (started `warm` seconds before)."""
    other = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    time.sleep(warm)
    got = owner_calls(uid, state, ports, seconds)
    said = other.communicate()[0].strip()
    return got, said


def row(what, got, alone=None):
    share = f"{100 * got['answered'] / max(1, got['sent']):.0f} %"
    ratio = f" ({got['per_second'] / alone['per_second']:.2f} of alone)" if alone else ""
    print(
        f"{what:<44} {got['per_second']:>7.1f}/s{ratio:<16} answered {share:>5}  median {got['median_ms']} ms"
        f"  p99 {got['p99_ms']} ms  longest {got['max_ms']} ms",
        flush=True,
    )


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--owner", type=int, default=0)
    parser.add_argument("--processes", default="4,12")
    parser.add_argument("--connections", type=int, default=500)
    parser.add_argument("--idle", type=int, default=200)
    parser.add_argument("--guard", default=GUARD)
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("needs root: the flood runs as another user")
    with tempfile.TemporaryDirectory() as folder:
        guard, state, ports = start_guard(os.path.abspath(args.guard), args.owner, folder)
        try:
            seconds = args.seconds
            alone = owner_calls(args.owner, state, ports[:1], seconds)
            row("alone", alone)
            for n in map(int, args.processes.split(",")):
                flood = NOBODY + [PYTHON, PARTS, "flood", str(ports[0]), str(n), str(args.connections)]
                flood.append(str(seconds + 2))
                got, said = beside(flood, args.owner, state, ports[:1], seconds)
                row(f"another user: {n} × {args.connections} connect()", got, alone)
                print(f"{'':<44} ({said} made by the flood)", flush=True)
            churn = NOBODY + [PYTHON, PARTS, "churn", str(ports[0]), "12", str(seconds + 2)]
            got, said = beside(churn, args.owner, state, ports[:1], seconds)
            row("another user: 12 × connect() and reset", got, alone)
            print(f"{'':<44} ({said} made by the flood)", flush=True)
            alone4 = owner_calls(args.owner, state, ports, seconds)
            row("alone, on the four ports", alone4)
            idle = as_user(
                args.owner, [PYTHON, PARTS, "idle", ",".join(map(str, ports)), str(args.idle), str(seconds + 2)]
            )
            got, said = beside(idle, args.owner, state, ports, seconds)
            row(f"the owner's {args.idle} idle connections", got, alone4)
            print(f"{'':<44} ({said} opened by the idle side)", flush=True)
        finally:
            guard.terminate()
            guard.wait(10)


if __name__ == "__main__":
    main()
