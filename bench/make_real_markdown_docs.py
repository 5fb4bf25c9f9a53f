#!/usr/bin/env python3
"""Writes the Markdown benchmark's real documents from Markdown that ships on this machine.

Usage: make_real_markdown_docs.py OUT_DIR

Nobody here wrote these texts: Node's changelogs and API pages and npm's docs (Debian's
nodejs and npm packages), the Python and Debian package docs under /usr/share/doc, and the
READMEs and changelogs of the Node packages the project's tools install (~/.cache/kestrove).
Each document is whole files one after the other, in the order of their paths, a blank line
between two, cut at the last line end within its size; the bytes are the files' own, line
ends as found (some of the packages' files end their lines with CR LF). A document whose
sources are not on this machine is not written; real-docs.txt says what each one holds, or
why it is missing, and the benchmark prints that.
"""
import glob
import os
import sys

KB = 1024
MB = 1024 * KB
HOME = os.path.expanduser("~")


def files(*patterns):
    seen, out = set(), []
    for pattern in patterns:
        for path in sorted(glob.glob(pattern, recursive=True)):
            if not os.path.isfile(path) or os.path.getsize(path) < 256:
                continue
            real = os.path.realpath(path)
            with open(path, "rb") as f:
                data = f.read()
            # The same README often sits in two trees of packages: once is enough.
            key = (os.path.basename(path), len(data), hash(data))
            if real in seen or key in seen:
                continue
            seen.add(real)
            seen.add(key)
            out.append((path, data))
    return out


CHANGELOGS = "/usr/share/doc/nodejs/changelogs/*.md"
NODE_API = "/usr/share/doc/nodejs/api/*.md"
NODE_DOCS = "/usr/share/doc/nodejs/**/*.md"
NPM_DOCS = "/usr/lib/node_modules/**/*.md"
DEBIAN_DOCS = "/usr/share/doc/*/**/*.md"
PACKAGES = HOME + "/.cache/kestrove/**/node_modules/**/*.md"


def with_cr_first(sources):
    # The packages whose files end their lines with CR LF first, so that a short document
    # holds some of them too.
    return sorted(sources, key=lambda s: (b"\r" not in s[1], s[0]))


# name: (size, sources in order, must the document hold a CR)
DOCS = {
    "real-api-100kb.md": (100 * KB, lambda: files(NODE_API), False),
    "real-packages-cr-100kb.md": (100 * KB, lambda: with_cr_first(files(PACKAGES)), True),
    "real-changelog-1mb.md": (1 * MB, lambda: files(CHANGELOGS), False),
    "real-packages-cr-1mb.md": (1 * MB, lambda: with_cr_first(files(PACKAGES)) + files(NPM_DOCS), True),
    "real-changelogs-10mb.md": (10 * MB, lambda: files(CHANGELOGS, NODE_DOCS, NPM_DOCS), False),
    "real-all-cr-10mb.md": (
        10 * MB,
        lambda: with_cr_first(files(PACKAGES)) + files(DEBIAN_DOCS, NPM_DOCS, CHANGELOGS),
        True,
    ),
}


def build(size, sources):
    parts, used, total = [], [], 0
    for path, data in sources:
        if total >= size:
            break
        if parts:
            parts.append(b"\n\n")
            total += 2
        parts.append(data)
        used.append(path)
        total += len(data)
    text = b"".join(parts)
    if len(text) < size:
        return None, used
    cut = text.rfind(b"\n", 0, size)
    return text[: cut + 1 if cut > 0 else size], used


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    notes = []
    for name, (size, sources, needs_cr) in DOCS.items():
        path = os.path.join(out, name)
        text, used = build(size, sources())
        why = None
        if text is None:
            why = "only %d bytes of such Markdown on this machine" % sum(os.path.getsize(p) for p in used)
        elif needs_cr and b"\r" not in text:
            why = "no Markdown with CR line ends found on this machine"
        if why:
            if os.path.exists(path):
                os.remove(path)
            notes.append("%s\tmissing\t%s" % (name, why))
            continue
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(text)
        os.replace(tmp, path)
        notes.append("%s\t%d files\t%s .. %s" % (name, len(used), used[0], used[-1]))
    with open(os.path.join(out, "real-docs.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(notes) + "\n")


if __name__ == "__main__":
    main()
