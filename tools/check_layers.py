#!/usr/bin/env python3
"""Refuses includes across undeclared layer boundaries.

Reads the layer graph that CMake writes (build/layers.json: each target with its files and
the layers it uses) and checks every `#include "..."` of every file: a project header must
belong to the includer's own layer or to one it uses, directly or through others.

With `--floor <folder>=<layer>`, every source file under the folder must belong to that
layer: nothing there may sit in a layer above it (the core holds no composition root), and so
nothing there includes a header above it.

The in-house libraries stand apart from the app: each may use only the in-house libraries
named for it below (the math view, tesk_latex_view, uses tesk_latex; the Markdown view,
vellum_view, uses vellum and tesk_highlight), never app code.

With `--gui-only <layer>`, the layer's files include no Qt Widgets header: the parsers and
layout of the in-house libraries stay usable without a widget (their views are layers of
their own).

Usage: check_layers.py <layers.json> [--floor <folder>=<layer>]... [--gui-only <layer>]... <include root>...
Exit 0 when every include is declared, 1 with one line per offending include otherwise.
"""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
QT_WIDGETS_DIRS = ["/usr/include/x86_64-linux-gnu/qt6/QtWidgets", "/usr/include/qt6/QtWidgets"]


def widget_headers():
    """Names of the Qt Widgets headers (QWidget, QLabel, ..., and QtWidgets/<name>)."""
    names = {"QtWidgets"}
    for d in QT_WIDGETS_DIRS:
        if os.path.isdir(d):
            names.update(n for n in os.listdir(d) if n.startswith("Q") and "." not in n)
            break
    return names


def widget_problems(graph, layers):
    problems, names = [], widget_headers()
    for name in layers:
        for path in graph.get(name, {}).get("files", []):
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
            except OSError:
                continue
            for m in SYSTEM_INCLUDE.finditer(text):
                inc = m.group(1)
                base = inc.split("/", 1)[1] if inc.startswith("QtWidgets/") else inc
                if inc.startswith("QtWidgets/") or base in names and base not in GUI_TOO:
                    line = text.count("\n", 0, m.start()) + 1
                    problems.append(f"{path}:{line}: includes <{inc}> of Qt Widgets, but {name} is on Qt Core/Gui only")
    return problems


# Headers that Qt Gui has as well (forwarding names that happen to sit in both folders).
GUI_TOO = {"QAction", "QActionGroup", "QShortcut", "QFileSystemModel", "QUndoCommand", "QUndoGroup", "QUndoStack"}

# The in-house libraries and the only layers each may use.
LIBRARIES = {
    "vellum": set(),
    "tesk_highlight": set(),
    "tesk_latex": set(),
    "tesk_latex_view": {"tesk_latex"},
    "vellum_view": {"vellum", "tesk_highlight"},
}


def library_problems(graph):
    """In-house libraries that name a layer they may not use."""
    problems = []
    for name, allowed in LIBRARIES.items():
        if name not in graph:
            continue
        for used in closure(graph, name) - {name}:
            if used not in allowed:
                problems.append(f"{name}: uses {used}; an in-house library may use only {sorted(allowed) or 'Qt'}")
    return problems


def closure(graph, name):
    seen, todo = set(), [name]
    while todo:
        n = todo.pop()
        if n in seen or n not in graph:
            continue
        seen.add(n)
        todo.extend(graph[n]["uses"])
    return seen


def floor_problems(floors, owner):
    """Files under a floor folder that belong to another layer, or to none."""
    problems = []
    for folder, layer in floors:
        for dirpath, _, names in os.walk(folder):
            for n in sorted(names):
                if not n.endswith((".h", ".cpp")):
                    continue
                path = os.path.realpath(os.path.join(dirpath, n))
                found = owner.get(path)
                if found != layer:
                    problems.append(f"{path}: under {folder}, but {'in ' + found if found else 'in no layer'}, not {layer}")
    return problems


def main(argv):
    args, floors, gui_only = [], [], []
    it = iter(argv[1:])
    for a in it:
        if a == "--gui-only":
            gui_only.append(next(it, ""))
        elif a == "--floor":
            folder, _, layer = next(it, "").partition("=")
            if not layer:
                print(__doc__, file=sys.stderr)
                return 2
            floors.append((os.path.realpath(folder), layer))
        else:
            args.append(a)
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(args[0], encoding="utf-8") as f:
        graph = json.load(f)
    roots = [os.path.realpath(r) for r in args[1:]]
    owner = {}
    for name, layer in graph.items():
        for path in layer["files"]:
            owner.setdefault(os.path.realpath(path), name)
    problems = floor_problems(floors, owner) + widget_problems(graph, gui_only) + library_problems(graph)
    for name, layer in graph.items():
        allowed = closure(graph, name)
        for path in layer["files"]:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
            except OSError:
                continue  # generated and not written yet
            for m in INCLUDE.finditer(text):
                inc = m.group(1)
                here = os.path.dirname(os.path.realpath(path))
                target = None
                for base in [here] + roots:
                    cand = os.path.realpath(os.path.join(base, inc))
                    if cand in owner:
                        target = owner[cand]
                        break
                if target is None or target in allowed:
                    continue
                line = text.count("\n", 0, m.start()) + 1
                problems.append(f"{path}:{line}: includes \"{inc}\" of {target}, which {name} does not use")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} file(s) or include(s) across undeclared layer boundaries: declare the use in "
              "src/CMakeLists.txt (kestrove_layer/kestrove_feature USES) or move the code.")
        return 1
    print(f"layers: {len(graph)} targets, every include declared")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
