#!/usr/bin/env python3
"""Chooses the Markdown benchmark's real documents from the machine by a rule, and copies them.

Usage: make_real_markdown_docs.py OUT_DIR

Nobody here chose or wrote these texts: the rule picks them from what is installed.

1. Candidates: every regular file (not a link) under /usr/share/doc and under every
   directory named node_modules below /usr, /opt and the home folder, whose name (without a
   trailing .gz) ends in .md or .markdown or starts with README, NEWS, CHANGELOG, CHANGES or
   HISTORY (any case); a .gz file is decompressed. A candidate holds 100 KB to 10 MB once
   decompressed (the smaller named files are read only to build a document of a shape, 4.);
   the same bytes found twice count once (the first path in sorted order).
2. Two kinds, each chosen apart: the Markdown files (named *.md or *.markdown) and the others
   (release notes and changelogs in plain text). Of each kind, four: for four sizes spread
   evenly on a log scale from the kind's smallest to its largest candidate, the candidate
   nearest each size (not one chosen already); so each kind's smallest and largest are in.
3. Line ends: when no chosen document ends every line with CR LF, the largest candidate that
   does is added; when the machine holds none, the chosen Markdown file of middle size is
   added again with every line end turned into CR LF (named "-crlf", and real-docs.txt says
   it was converted).
4. Shapes the size spread may miss, each chosen apart from all candidates (not only its kind)
   by what marks it; the candidate that holds the most of it is added unless chosen already:
   - CR LF with a definition: a candidate whose every line ends with CR LF that holds a link
     definition and a bracket text spanning lines (the largest such). Where the machine holds
     none, the candidate with the most bracket texts spanning lines, with every line end
     turned into CR LF and, when it defines no link, "[license]: LICENSE" added as its last
     line (named "-crlf-definition"; real-docs.txt says so);
   - nested lists: the most list items indented by two spaces or more, per KB (500 at least);
   - raw HTML: of the Markdown files, the most lines that open with an HTML tag after at most
     three spaces (100 at least: Markdown holds fewer of them than the other shapes' lines); a
     page written in HTML (a changelog.html) is no Markdown;
   - tab-indented: the most lines that open with a tab (500 at least);
   - long tables: the most rows of pipe tables (a header, a delimiter row, its rows). Where no
     candidate holds a table of 500 rows, one document of every table found in the files the
     name rule takes at any size up to 10 MB, in the order of their paths, a blank line
     between ("real-tables-gathered"; built, as real-docs.txt says);
   - many definitions: the most link definitions. Where no candidate holds 1000, the Markdown
     files of the one directory whose Markdown files (at any size up to 10 MB) hold the most,
     one after another in the order of their names, up to 10 MB ("-joined"; built likewise).
   Where nothing on the machine has a shape, real-docs.txt names it as missing with the reason.

Each document is the file's bytes as found (decompressed), under a name made of its path.
real-docs.txt lists them in the order of their sizes, one a line: the name, "from", the
source path and what was chosen for, how it was built where it was and the line ends,
tab-separated; the benchmark reads the list from there, prints it, and prints the reason of
a missing kind in place of its figures.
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
        if not name.endswith(".gz") and os.path.getsize(path) > HIGH:
            continue
        try:
            with open(path, "rb") as f:
                data = f.read()
            if name.endswith(".gz"):
                data = gzip.decompress(data)
        except (OSError, EOFError, gzip.BadGzipFile):
            continue
        if len(data) > HIGH:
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


# ---- Shapes (4.) -----------------------------------------------------------------------------

SPANNING_BRACKET = re.compile(r"\[[^\[\]\n]*\n[^\[\]\n]*\]")
DEFINITION = re.compile(r"^ {0,3}\[[^\]^\n][^\]\n]{0,998}\]:", re.M)
NESTED_ITEM = re.compile(r"^ {2,}(?:[-*+]|\d{1,9}[.)])(?: |$)", re.M)
HTML_LINE = re.compile(r"^ {0,3}</?[A-Za-z][A-Za-z0-9-]*(?:[\s/>]|$)", re.M)
TAB_LINE = re.compile(r"^\t", re.M)
DELIMITER_ROW = re.compile(r"^ {0,3}\|?\s*:?-+:?\s*(?:\|\s*:?-+:?\s*)*\|?\s*$")


def text_of(c):
    """The candidate's text with LF line ends, decoded as UTF-8 (a wrong byte as U+FFFD)."""
    if "text" not in c:
        c["text"] = c["data"].decode("utf-8", "replace").replace("\r\n", "\n").replace("\r", "\n")
    return c["text"]


def tables_of(text):
    """The pipe tables of a text: (its lines, its rows) each; a header, a delimiter row and the
    lines after it that hold a "|", up to a blank line."""
    lines, out, i = text.split("\n"), [], 1
    while i < len(lines):
        if "|" in lines[i] and "|" in lines[i - 1] and DELIMITER_ROW.match(lines[i]):
            j = i + 1
            while j < len(lines) and lines[j].strip() and "|" in lines[j]:
                j += 1
            out.append(("\n".join(lines[i - 1:j]), j - i - 1))
            i = j
        else:
            i += 1
    return out


def count(pattern, c):
    return len(pattern.findall(text_of(c)))


def longest_table(c):
    return max((rows for _, rows in tables_of(text_of(c))), default=0)


def best(found, score, least):
    """The candidate of the highest score (the first path of equal ones), None below `least`."""
    scored = [(score(c), c["path"], c) for c in found]
    scored = [s for s in scored if s[0] >= least]
    return max(scored, key=lambda s: (s[0], [-ord(ch) for ch in s[1]]))[2] if scored else None


def shapes(found, small):
    """The documents of the shapes (4.): (name, bytes, source, how) each, or (name, None, reason)."""
    out = []
    # CR LF with a definition and bracket texts spanning lines.
    crlf = [c for c in found if all_crlf(c["data"]) and DEFINITION.search(text_of(c))
            and SPANNING_BRACKET.search(text_of(c))]
    if crlf:
        c = max(crlf, key=lambda c: (len(c["data"]), c["path"]))
        out.append((doc_name(c["path"]), c["data"], c["path"], "CR LF with a definition; "))
    else:
        c = best(found, lambda c: count(SPANNING_BRACKET, c), 1)
        if c:
            text = text_of(c)
            how = "CR LF with a definition; built: every line end turned into CR LF"
            if not DEFINITION.search(text):
                text = text.rstrip("\n") + "\n\n[license]: LICENSE\n"
                how += ", \"[license]: LICENSE\" added as its last line"
            data = text.replace("\n", "\r\n").encode("utf-8")
            out.append((doc_name(c["path"], "-crlf-definition"), data, c["path"],
                        how + " (no CR LF text with a definition and bracket texts spanning lines here); "))
        else:
            out.append(("real-crlf-definition", None, "no text with a bracket text spanning lines on this machine"))
    kb = lambda c: len(c["data"]) / KB
    for label, name, score, least in (
            ("nested lists", "real-nested-lists", lambda c: count(NESTED_ITEM, c) / kb(c)
             if count(NESTED_ITEM, c) >= 500 else 0, 1e-9),
            ("raw HTML lines", "real-html-lines", lambda c: count(HTML_LINE, c) if c["markdown"] else 0, 100),
            ("tab-indented lines", "real-tab-lines", lambda c: count(TAB_LINE, c), 500)):
        c = best(found, score, least)
        if c:
            out.append((doc_name(c["path"]), c["data"], c["path"], label + "; "))
        else:
            kind = "Markdown file" if name == "real-html-lines" else "candidate"
            out.append((name, None, "no %s with %d %s on this machine" % (kind, least if least >= 1 else 500, label)))
    # Long tables.
    c = best(found, longest_table, 500)
    if c:
        out.append((doc_name(c["path"]), c["data"], c["path"], "long tables; "))
    else:
        tables = [(t, c["path"]) for c in small for t, _ in tables_of(text_of(c))]
        if tables:
            data = "\n\n".join(t for t, _ in tables).encode("utf-8") + b"\n"
            files = len({p for _, p in tables})
            out.append(("real-tables-gathered.md", data, "%d files" % files,
                        "long tables; built: the %d tables of %d files one after another (no table of 500 rows "
                        "here); " % (len(tables), files)))
        else:
            out.append(("real-tables-gathered", None, "no pipe table on this machine"))
    # Many definitions.
    c = best(found, lambda c: count(DEFINITION, c), 1000)
    if c:
        out.append((doc_name(c["path"]), c["data"], c["path"], "many definitions; "))
    else:
        dirs = {}
        for c in small:
            if c["markdown"]:
                dirs.setdefault(os.path.dirname(c["path"]), []).append(c)
        if dirs:
            folder, files = max(dirs.items(), key=lambda d: (sum(count(DEFINITION, c) for c in d[1]), d[0]))
            parts, size = [], 0
            for c in sorted(files, key=lambda c: os.path.basename(c["path"])):
                if size + len(c["data"]) + 1 > HIGH:
                    break
                parts.append(c["data"] if c["data"].endswith(b"\n") else c["data"] + b"\n")
                size += len(parts[-1])
            data = b"".join(parts)
            defs = len(DEFINITION.findall(data.decode("utf-8", "replace")))
            out.append((doc_name(folder + "/joined.md"), data, folder,
                        "many definitions; built: the %d Markdown files of the folder one after another, %d "
                        "definitions (no file of 1000 here); " % (len(parts), defs)))
        else:
            out.append(("real-many-definitions", None, "no Markdown file on this machine"))
    return out


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    small = candidates()
    found = [c for c in small if len(c["data"]) >= LOW]
    markdown = [c for c in found if c["markdown"]]
    other = [c for c in found if not c["markdown"]]
    docs, notes = [], []
    for kind, label in ((markdown, "Markdown files (*.md)"), (other, "release notes and changelogs")):
        picked = spread(kind, PER_KIND)
        if not picked:
            notes.append("real-%s\tmissing\tno %s of 100 KB to 10 MB on this machine" % (
                "markdown" if kind is markdown else "notes", label))
        docs += [(doc_name(c["path"]), c["data"], c["path"], "size spread; ") for c in picked]
    if not any(all_crlf(d[1]) for d in docs):
        crlf = [c for c in found if all_crlf(c["data"])]
        if crlf:
            c = max(crlf, key=lambda c: (len(c["data"]), c["path"]))
            docs.append((doc_name(c["path"]), c["data"], c["path"], "CR LF; "))
        else:
            md = sorted((d for d in docs if MARKDOWN.search(d[2].replace(".gz", ""))), key=lambda d: len(d[1]))
            base = md[len(md) // 2] if md else (sorted(docs, key=lambda d: len(d[1]))[len(docs) // 2] if docs else None)
            if base:
                data = base[1].replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
                docs.append((doc_name(base[2], "-crlf"), data, base[2], "CR LF; converted: every LF turned into CR LF, "))
            else:
                notes.append("real-crlf\tmissing\tno document to convert to CR LF line ends")
    for shape in shapes(found, small):
        if shape[1] is None:
            notes.append("%s\tmissing\t%s" % (shape[0], shape[2]))
        elif shape[2] in {d[2] for d in docs if d[1] == shape[1]}:
            continue  # chosen already, as it is
        else:
            docs.append(shape)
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
