#!/usr/bin/env python3
"""Chooses real code for the highlighting benchmark from the machine by a rule, beside the code
the benchmark gathers itself, and writes it as texts for its --from option.

Usage: make_real_code.py BENCH_PROGRAM OUT_DIR

Nobody here chose these files: the rule picks them from what is installed, and none is a
file the benchmark's own gathering takes, so a grammar is timed on code it was not tuned on.

1. Candidates: every regular file (not a link) under /usr/share, /usr/lib, /usr/include, /etc
   and the home folder whose name ends in ".<extension>" of a grammar, or is one of the whole file names it
   takes (the benchmark's --lexers lists them), of 1 KB to 256 KB, that decodes as UTF-8,
   holds no NUL and no line over 4,000 characters (minified files, one line of a kind no
   reader writes), and whose path names no highlighter, editor syntax, pattern matcher,
   Markdown, TeX or spreadsheet implementation (the words below, looked at before the file
   is read). A file that the benchmark gathers (its --gathered list), or the same bytes as
   one, is no candidate; the same bytes found twice count once (the first path in sorted
   order). An extension that several grammars list is a candidate of each.
2. For each grammar, its candidates (a Perl file up to its data section, which the
   benchmark leaves out too) in the order of the SHA-1 of their paths (a fixed order
   that nobody picks), taken whole until 512 KB; the last one is cut at a line end there. A
   grammar with less than 256 KB of them has what there is repeated to 256 KB (a short text
   would time the calls more than the highlighting).
3. OUT_DIR/<grammar>.txt holds the text; OUT_DIR/real-code.txt lists, for each grammar, the
   files taken, or "missing" and why when the machine has none.
"""
import hashlib
import os
import re
import subprocess
import sys

KB = 1024
LOW, HIGH, PER_GRAMMAR, LEAST = 1 * KB, 256 * KB, 512 * KB, 256 * KB
# A line from which on a file holds no more code (Perl's data section), as the benchmark
# cuts its own files there: in a text of many files it would make every later file data too.
STOP = {"perl": re.compile(rb"^__(?:END|DATA)__\b", re.M)}
ROOTS = ("/usr/share", "/usr/lib", "/usr/include", "/etc", os.path.expanduser("~"))
# Paths never read: highlighters and the grammars or syntax files of editors, pattern
# matchers, and the Markdown, TeX and spreadsheet implementations (as the benchmark leaves out).
EXCLUDED = (
    "pygments", "highlight", "markdown", "commonmark", "cmark", "md4c", "mistune", "marked", "remark",
    "micromark", "prism", "hljs", "shiki", "idlelib", "colorize", "lexer", "sphinx", "docutils", "/vim",
    "emacs", "syntax", "latex", "katex", "mathjax", "texmf", "/tex/", "formula", "openpyxl", "xlsx", "calc",
    "textmate", "texlive", "luatex", "pdftex", "regex", "grammar", "sourceview", "kate", "nano", "/mc/",
    "enscript", "geany", "gedit", "codemirror", "ace-builds", "monaco", "rouge", "coderay", "chroma",
    "tree-sitter", "treesitter", "tmlanguage", "sublime", "tokeniz", "/re/", "sre_", "re2", "pcre", "onig",
)


def grammars(bench):
    out = {}
    listed = subprocess.run([bench, "--lexers"], capture_output=True, text=True, check=True).stdout
    for line in listed.splitlines():
        name, _, extensions, names = (line.split("\t") + ["", "", ""])[:4]
        out[name] = ({e for e in extensions.split(",") if e}, {n for n in names.split(",") if n})
    return out


def gathered(bench):
    listed = subprocess.run([bench, "--gathered"], capture_output=True, text=True, check=True).stdout
    return {line.split("\t", 1)[1] for line in listed.splitlines() if "\t" in line}


def text_of(path):
    try:
        if os.path.islink(path) or not os.path.isfile(path) or not LOW <= os.path.getsize(path) <= HIGH:
            return None
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if b"\0" in data:
        return None
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return None
    if any(len(line) > 4000 for line in text.split("\n")):
        return None
    return data


def main():
    bench, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    table = grammars(bench)
    taken_by_bench = gathered(bench)
    bench_bytes = set()
    for p in taken_by_bench:
        try:
            with open(p, "rb") as f:
                bench_bytes.add(hashlib.sha1(f.read()).digest())
        except OSError:
            pass
    by_extension, by_name = {}, {}
    for g, (extensions, names) in table.items():
        for e in extensions:
            by_extension.setdefault(e.lower(), []).append(g)
        for n in names:
            by_name.setdefault(n, []).append(g)
    paths = []
    for root in ROOTS:
        for path, dirs, names in os.walk(root):
            dirs.sort()
            paths += [os.path.join(path, n) for n in names]
    candidates = {g: [] for g in table}
    seen = set()
    for path in sorted(set(paths)):
        if any(word in path.lower() for word in EXCLUDED) or path in taken_by_bench:
            continue
        name = os.path.basename(path)
        owners = list(by_name.get(name, []))
        if "." in name:
            owners += by_extension.get(name.rsplit(".", 1)[1].lower(), [])
        if not owners:
            continue
        data = text_of(path)
        if data is None:
            continue
        digest = hashlib.sha1(data).digest()
        if digest in seen or digest in bench_bytes:
            continue
        seen.add(digest)
        for g in owners:
            candidates[g].append((hashlib.sha1(path.encode()).hexdigest(), path, data))
    listing = []
    for g in sorted(table):
        chosen, size, text = [], 0, b""
        for _, path, data in sorted(candidates[g]):
            if size >= PER_GRAMMAR:
                break
            stop = STOP.get(g) and STOP[g].search(data)
            if stop:
                data = data[: stop.start()]
                if not data.strip():
                    continue
            if not data.endswith(b"\n"):
                data += b"\n"
            if size + len(data) > PER_GRAMMAR:
                data = data[: data.rfind(b"\n", 0, PER_GRAMMAR - size) + 1]
                if not data:
                    break
            chosen.append(path)
            text += data
            size += len(data)
        target = os.path.join(out, g + ".txt")
        if not chosen:
            if os.path.exists(target):
                os.remove(target)
            extensions, names = table[g]
            wanted = " ".join(["*." + e for e in sorted(extensions)] + sorted(names)) or "no file names"
            listing.append("%s\tmissing\tno file named %s of 1 KB to 256 KB under %s beside those the benchmark "
                           "gathers" % (g, wanted, ", ".join(ROOTS)))
            continue
        real = text
        while len(text) < LEAST:
            text += real
        with open(target, "wb") as f:
            f.write(text)
        listing.append("%s\t%d files\t%d KB%s\t%s" % (g, len(chosen), size // KB,
                                                       ", repeated" if len(text) > size else "", " ".join(chosen)))
    with open(os.path.join(out, "real-code.txt"), "w") as f:
        f.write("\n".join(listing) + "\n")
    for line in listing:
        print(line[:200])


if __name__ == "__main__":
    main()
