#!/usr/bin/env python3
"""Chooses the Markdown benchmark's real documents from the machine by a rule, and copies them.

Usage: make_real_markdown_docs.py OUT_DIR

Nobody here chose or wrote these texts: the rule picks them from what is installed.

1. Candidates: every regular file (not a link) under /usr/share/doc and under every
   directory named node_modules below /usr, /opt and the home folder, whose name (without a
   trailing .gz) ends in .md or .markdown or starts with README, NEWS, CHANGELOG, CHANGES or
   HISTORY (any case); a .gz file is decompressed. A candidate holds 100 KB to 10 MB once
   decompressed; the same bytes found twice count once (the first path in sorted order).
2. Two kinds, each chosen apart: the Markdown files (named *.md or *.markdown) and the others
   (release notes and changelogs in plain text). Of each kind, four: for four sizes spread
   evenly on a log scale from the kind's smallest to its largest candidate, the candidate
   nearest each size (not one chosen already); so each kind's smallest and largest are in.
3. Line ends: when no chosen document ends every line with CR LF, the largest candidate that
   does is added; when the machine holds none, the chosen Markdown file of middle size is
   added again with every line end turned into CR LF (named "-crlf", and real-docs.txt says
   it was converted).

Each document is the file's bytes as found (decompressed), under a name made of its path.
real-docs.txt lists them in the order of their sizes, one a line: the name, "from", the
source path and the line ends, tab-separated; the benchmark reads the list from there, and
prints the reason of a missing kind in place of its figures.
"""
import gzip
import hashlib
import math
import os
import re
import sys

KB = 1024
MB = 1024 * KB
LOW, HIGH = 100 * KB, 10 * MB
PER_KIND = 4
NAMES = re.compile(r"(\.md|\.markdown)$|^(readme|news|changelog|changes|history)", re.I)
MARKDOWN = re.compile(r"\.(md|markdown)$", re.I)


def node_module_trees():
    roots = []
    for top in ("/usr", "/opt", os.path.expanduser("~")):
        for path, dirs, _ in os.walk(top):
            if os.path.basename(path) == "node_modules":
                roots.append(path)
                dirs[:] = []  # a tree inside it is part of it
            elif path.startswith("/usr/share/doc"):
                dirs[:] = []  # read on its own below
    return sorted(roots)


def candidates():
    seen, out = set(), []
    paths = []
    for root in ["/usr/share/doc"] + node_module_trees():
        for path, _, names in os.walk(root):
            paths += [os.path.join(path, n) for n in names]
    for path in sorted(set(paths)):
        name = os.path.basename(path)
        bare = name[:-3] if name.endswith(".gz") else name
        if not NAMES.search(bare) or os.path.islink(path) or not os.path.isfile(path):
            continue
        if not name.endswith(".gz") and not LOW <= os.path.getsize(path) <= HIGH:
            continue
        try:
            with open(path, "rb") as f:
                data = f.read()
            if name.endswith(".gz"):
                data = gzip.decompress(data)
        except (OSError, EOFError, gzip.BadGzipFile):
            continue
        if not LOW <= len(data) <= HIGH:
            continue
        digest = hashlib.sha1(data).digest()
        if digest in seen:
            continue
        seen.add(digest)
        out.append({"path": path, "data": data, "markdown": bool(MARKDOWN.search(bare))})
    return out


def all_crlf(data):
    lf = data.count(b"\n")
    return lf > 0 and data.count(b"\r\n") == lf


def spread(kind, n):
    """The candidates nearest n sizes spread evenly on a log scale over the kind's range."""
    if not kind:
        return []
    kind = sorted(kind, key=lambda c: (len(c["data"]), c["path"]))
    lo, hi = math.log(len(kind[0]["data"])), math.log(len(kind[-1]["data"]))
    chosen = []
    for k in range(min(n, len(kind))):
        target = lo + (hi - lo) * k / max(1, n - 1)
        rest = [c for c in kind if c not in chosen]
        chosen.append(min(rest, key=lambda c: (abs(math.log(len(c["data"])) - target), c["path"])))
    return chosen


def doc_name(path, suffix=""):
    if path.startswith("/usr/share/doc/"):
        rel = path[len("/usr/share/doc/"):]
    else:
        rel = path.rsplit("node_modules/", 1)[-1]
    rel = re.sub(r"\.gz$", "", rel)
    rel = re.sub(r"\.(md|markdown)$", "", rel, flags=re.I)
    slug = re.sub(r"[^A-Za-z0-9.+]+", "-", rel).strip("-").lower()
    return "real-%s%s.md" % (slug, suffix)


def line_ends(data):
    lf, crlf = data.count(b"\n"), data.count(b"\r\n")
    if lf and crlf == lf:
        return "every line CR LF"
    return "%d of %d lines CR LF" % (crlf, lf) if crlf else "LF"


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    found = candidates()
    markdown = [c for c in found if c["markdown"]]
    other = [c for c in found if not c["markdown"]]
    docs, notes = [], []
    for kind, label in ((markdown, "Markdown files (*.md)"), (other, "release notes and changelogs")):
        picked = spread(kind, PER_KIND)
        if not picked:
            notes.append("real-%s\tmissing\tno %s of 100 KB to 10 MB on this machine" % (
                "markdown" if kind is markdown else "notes", label))
        docs += [(doc_name(c["path"]), c["data"], c["path"], "") for c in picked]
    if not any(all_crlf(d[1]) for d in docs):
        crlf = [c for c in found if all_crlf(c["data"])]
        if crlf:
            c = max(crlf, key=lambda c: (len(c["data"]), c["path"]))
            docs.append((doc_name(c["path"]), c["data"], c["path"], ""))
        else:
            md = sorted((d for d in docs if MARKDOWN.search(d[2].replace(".gz", ""))), key=lambda d: len(d[1]))
            base = md[len(md) // 2] if md else (sorted(docs, key=lambda d: len(d[1]))[len(docs) // 2] if docs else None)
            if base:
                data = base[1].replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
                docs.append((doc_name(base[2], "-crlf"), data, base[2], "converted: every LF turned into CR LF, "))
            else:
                notes.append("real-crlf\tmissing\tno document to convert to CR LF line ends")
    docs.sort(key=lambda d: (len(d[1]), d[0]))
    # Documents of an earlier choice go, so that the benchmark's list is this one.
    for old in os.listdir(out):
        if old.startswith("real-") and old.endswith(".md") and old not in {d[0] for d in docs}:
            os.remove(os.path.join(out, old))
    lines = []
    for name, data, source, how in docs:
        tmp = os.path.join(out, name + ".tmp")
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, os.path.join(out, name))
        lines.append("%s\tfrom\t%s\t%s%s" % (name, source, how, line_ends(data)))
    with open(os.path.join(out, "real-docs.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines + notes) + "\n")
    print("%d candidates (%d Markdown files); chose %d" % (len(found), len(markdown), len(docs)))


if __name__ == "__main__":
    main()
