#!/usr/bin/env python3
"""The functions of src that no path from the program reaches.

Builds the app library (data/libapp.so) in a build folder of its own, every function in
a section of its own (-ffunction-sections), then links it once more from all of src's
object files with --gc-sections: the linker keeps what the library's two exported entry
points, its static initialisers and what they reach (calls, vtables, tables of pointers)
can get to, and names every section it drops. Those are mapped back to demangled
functions and their source files:

  python3 tools/build/unreached.py                     # build-unreached, 4 jobs
  python3 tools/build/unreached.py --jobs 2 --out unreached.txt
  python3 tools/build/unreached.py --no-build          # list again from the built objects

What it counts as reached is what the linker must keep: a class whose vtable is kept keeps
all of its virtual functions, and a QObject's moc table keeps its signals, slots and
invokables, called or not. So the list holds no false "unreached" (short of a function
found only through dlsym), but it does not find every function no user reaches.

The build folder is large (the whole app without debug information, about 2 GB):
remove it when done (rm -rf build-unreached).
"""
import argparse
import collections
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# Names whose first part is one of these are library code instantiated in src's objects.
FOREIGN = {
    "std", "__gnu_cxx", "__cxxabiv1", "QtPrivate", "QtMetaContainerPrivate", "QtMetaTypePrivate", "QtGlobalStatic",
    "QtSharedPointer", "QHashPrivate", "QCoro", "nlohmann", "qcoro", "detail", "operator", "QtConcurrent",
    "QtPrivateLogging", "QtMocHelpers", "QtStringBuilder",
}


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, text=True, **kw)


def configure(build, jobs):
    if not os.path.exists(os.path.join(build, "build.ninja")):
        run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Unreached",
             "-DKESTROVE_BUILD_TESTS=OFF", "-DKESTROVE_UNITY_BUILD=OFF",
             "-DCMAKE_CXX_FLAGS=-O0 -g0 -ffunction-sections -fdata-sections"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build, "-j", str(jobs), "--target", "app"])


def ninja_inputs(build, target):
    out = run(["ninja", "-C", build, "-t", "query", target], capture_output=True).stdout
    inputs, section = [], None
    for line in out.splitlines():
        s = line.strip()
        if s.endswith(":") and s[:-1] in ("input", "outputs", "validations"):
            section = s[:-1]
            continue
        if line.startswith("  input:"):
            section = "input"
            continue
        if line.startswith("    ") and section == "input" and not s.startswith("|"):
            inputs.append(s)
    return inputs


def link_command(build):
    """The app library's link, its archives of src replaced by their object files."""
    lines = run(["ninja", "-C", build, "-t", "commands", "app"], capture_output=True).stdout.splitlines()
    link = next(l for l in reversed(lines) if "libapp.so" in l and " -shared " in l)
    body = link.strip()
    if body.startswith(": &&"):
        body = body[len(": &&"):]
    if body.endswith("&& :"):
        body = body[: -len("&& :")]
    args = shlex.split(body)
    out, archives = [], []
    i = 0
    while i < len(args):
        a = args[i]
        if a == "-o":
            out += ["-o", os.path.join("unreached", "libapp.so")]
            i += 2
            continue
        if a.endswith(".a") and not os.path.isabs(a) and os.path.exists(os.path.join(build, a)):
            archives.append(a)
            objects = [o for o in ninja_inputs(build, a) if o.endswith(".o")]
            out += objects
        else:
            out.append(a)
        i += 1
    # The archives stay after the objects: whatever an object needs that no object defines
    # still links as it did.
    out += archives
    out += ["-Wl,--gc-sections", "-Wl,--print-gc-sections"]
    return out


REMOVED = [
    re.compile(r"removing unused section (?P<file>.+?):\((?P<section>[^)]+)\)\s*$"),           # lld
    re.compile(r"removing unused section '(?P<section>[^']+)' in file '(?P<file>[^']+)'"),    # bfd
]


def removed_sections(build, command):
    os.makedirs(os.path.join(build, "unreached"), exist_ok=True)
    proc = subprocess.run(command, cwd=build, text=True, capture_output=True)
    if proc.returncode != 0:
        sys.stderr.write(proc.stderr[-4000:])
        raise SystemExit("the gc-sections link failed")
    for line in (proc.stdout + proc.stderr).splitlines():
        for rx in REMOVED:
            m = rx.search(line)
            if m:
                yield m.group("file"), m.group("section")
                break


def source_of(obj):
    """src/CMakeFiles/<target>.dir/<path>.o -> src/<path>, or none for generated code."""
    obj = obj.replace("\\", "/")
    m = re.search(r"CMakeFiles/[^/]+\.dir/(.+)\.o$", obj)
    if not m:
        return None
    rel = m.group(1)
    if "_autogen/" in rel or rel.startswith("__") or "/generated/" in rel:
        return None
    path = os.path.normpath(os.path.join("src", rel))
    return path if os.path.exists(os.path.join(ROOT, path)) else None


def demangle(names):
    if not names:
        return []
    out = run(["c++filt"], input="\n".join(names) + "\n", capture_output=True).stdout.splitlines()
    return out[: len(names)]


ANON = "(anonymous namespace)"


def qualified(name):
    """The qualified function name without its return type, parameters or clone suffix."""
    name = re.sub(r" \[clone [^\]]*\]", "", name)
    for prefix in ("non-virtual thunk to ", "virtual thunk to ", "covariant return thunk to "):
        if name.startswith(prefix):
            name = name[len(prefix):]
    name = name.replace(ANON, "@anon@")
    # The parameters start at the first "(" outside template brackets; a return type ends
    # at the last space before it outside brackets.
    depth, cut, space = 0, len(name), -1
    for i, c in enumerate(name):
        if c == "(" and depth == 0:
            cut = i
            break
        if c in "<[{(":
            depth += 1
        elif c in ">]})":
            depth -= 1
        elif c == " " and depth == 0:
            space = i
    q = name[space + 1:cut]
    # A local name (a lambda, a block) keeps the function it stands in: what follows the
    # parameters from "::" on.
    rest = name[cut:]
    m = re.search(r"\)(?: const)?(::.*)$", rest)
    if m and m.group(1).startswith("::{"):
        q += "()" + m.group(1)
    return q.replace("@anon@", ANON)


def owner(q):
    m = re.match(r"\(anonymous namespace\)|~?[A-Za-z_][A-Za-z0-9_]*", q)
    return m.group(0) if m else q


def project_names():
    """Classes, structs, enums and namespaces declared in src: a Q-name among them is ours."""
    names = set()
    # Definitions only: src declares many of Qt's classes ahead ("class QLabel;").
    rx = re.compile(r"\b(?:class|struct|namespace|enum(?:\s+class)?)\s+([A-Za-z_][A-Za-z0-9_]*)\s*"
                    r"(?:final\s*)?(?::[^;{()]*)?\{")
    for base, _, files in os.walk(os.path.join(ROOT, "src")):
        for f in files:
            if f.endswith((".h", ".cpp")):
                with open(os.path.join(base, f), encoding="utf-8", errors="replace") as fh:
                    names.update(rx.findall(fh.read()))
    return names


def ours(q, own):
    o = owner(q)
    if o == "(anonymous namespace)":
        return True
    if o in FOREIGN or o.startswith("__") or o.startswith("_Z"):
        return False
    if re.match(r"Q[A-Z]", o) or o.startswith("q") and o[1:2].isupper():
        return o in own
    return True


def report(pairs, own, fold):
    """(functions by source file, inline functions of headers with how many files hold one)."""
    mangled = sorted({s[len(".text."):] for _, s in pairs if s.startswith(".text.")})
    plain = dict(zip(mangled, demangle(mangled)))
    holders = collections.defaultdict(set)
    for obj, section in pairs:
        if section.startswith(".text."):
            src = source_of(obj)
            if src:
                holders[section[len(".text."):]].add(src)
    by_file, inline = collections.defaultdict(set), {}
    for sym, files in holders.items():
        name = plain.get(sym, sym)
        q = qualified(name) or name
        if q in ("bool", "void", "int") or not re.search(r"[A-Za-z]", q):
            q = name
        if name.startswith("decltype") or not ours(q, own):
            continue
        if fold:
            # A lambda or a block of an unreached function is that function's, and a template's
            # instance is reached or not with the function that uses it, which is listed.
            q = re.split(r"::\{lambda|::\{unnamed type|::\._anon", q)[0]
            if q.endswith("()"):
                q = q[:-2]
            if "<" in q or not q or q.startswith("("):
                if not q.startswith(ANON):
                    continue
        if len(files) > 1:
            # Defined in a header and dropped from every file that includes it.
            inline[q] = max(inline.get(q, 0), len(files))
        else:
            by_file[next(iter(files))].add(q)
    return by_file, inline


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build-unreached"))
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--no-build", action="store_true", help="use the objects built already")
    ap.add_argument("--all", action="store_true", help="list lambdas and blocks apart from their functions")
    ap.add_argument("--out", help="write the list here instead of printing it")
    args = ap.parse_args(argv)
    if not args.no_build:
        configure(args.build, args.jobs)
    pairs = list(removed_sections(args.build, link_command(args.build)))
    by_file, inline = report(pairs, project_names(), not args.all)
    lines = []
    total = sum(len(v) for v in by_file.values())
    folders = collections.Counter()
    for f, names in by_file.items():
        folders[os.path.dirname(f)] += len(names)
    lines.append(f"{total} unreached functions in {len(by_file)} files of src")
    for folder, n in sorted(folders.items()):
        lines.append(f"  {n:5d}  {folder}")
    for f in sorted(by_file):
        lines.append("")
        lines.append(f)
        for q in sorted(by_file[f]):
            lines.append("  " + q)
    if inline:
        lines.append("")
        lines.append(f"{len(inline)} inline functions of headers, dropped from every file that holds a copy")
        for q in sorted(inline):
            lines.append(f"  {q}  ({inline[q]} files)")
    text = "\n".join(lines) + "\n"
    if args.out:
        with open(args.out, "w", encoding="utf-8") as fh:
            fh.write(text)
        print(lines[0])
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main(sys.argv[1:])
