#!/usr/bin/env python3
"""Moves the catalogue's callers from the umbrella header to the group headers.

The catalogue is generated as one header per key group (l10n/<group>_texts.h, class
<Group>Texts, reached with <group>Texts(catalogue)) plus the umbrella
l10n/app_localizations.h, which keeps every key as a member of AppLocalizations. A file
that includes the umbrella rebuilds whenever any key changes; a file that includes the
group headers it uses rebuilds only when one of those groups changes.

This script, run from the repository's top (or given it with --root):
  - writes src/l10n/catalogue_groups.txt, the groups that own keys (a key's first group),
    which the build reads to know the generated files;
  - rewrites every call of a key on a catalogue, `l.key(...)` or `p->key(...)`, into
    `<group>Texts(l).key(...)` / `<group>Texts(*p).key(...)`, and `l.localeName()` into
    `localeNameOf(l)`; a call already written so but naming a key's old group is moved
    to the new one;
  - rewrites what needed the whole class into forms that do not: `AppLocalizations::of(w)`
    into `l10n::catalogueOf(w)`, member pointers to keys without arguments
    (`&AppLocalizations::key`, also through an alias such as `using L = AppLocalizations;`)
    into `l10n::text<&<Group>Texts::key>`, their type `QString (AppLocalizations::*)() const`
    into `l10n::Text`, and their calls `(l.*t)()` into `t(l)`;
  - replaces the umbrella's include line with the group headers a file uses (the
    factories, std::unique_ptr of a catalogue and catalogueOf take
    l10n/app_localizations_fwd.h, the facts l10n/catalogue_facts.h), unless the file still
    needs the whole class, and adds or drops group includes as calls come and go.

It is idempotent: run it again after merging code that adds keys or old-style calls.
--check changes nothing and exits 1 when a file would change.
"""
import argparse
import json
import os
import re
import sys

UMBRELLA = '#include "l10n/app_localizations.h"'
FWD = "l10n/app_localizations_fwd.h"
ROOTS = ["src", "tests", "bench", "runner"]
GROUP_LIST = os.path.join("src", "l10n", "catalogue_groups.txt")
IDENT = re.compile(r"[A-Za-z0-9_]")
# Words that end a receiver when scanning back: `return (x).key()` wraps `(x)` only.
KEYWORDS = set("""return co_return co_yield co_await throw case else do sizeof new delete and or not
const constexpr auto if while for switch""".split())
# Uses that need the whole AppLocalizations class, so the umbrella stays (what this script
# rewrites is gone by the time this is asked).
NEEDS_WHOLE = re.compile(r"AppLocalizations\s*::|sizeof\s*\(\s*AppLocalizations|new\s+AppLocalizations\b|"
                         r"\bAppLocalizations\s*[({]")
FACTS = "l10n/catalogue_facts.h"
TEXT = "l10n/catalogue_text.h"
USES_FWD = re.compile(r"localeNameOf|catalogueOf|newAppLocalizations|AppLocalizations")
USES_FACTS = re.compile(r"kCatalogueKey|untranslatedCount")
USES_TEXT = re.compile(r"l10n::text\s*<|l10n::Text\b")
ALIAS = re.compile(r"\busing\s+(\w+)\s*=\s*(?:const\s+)?AppLocalizations\s*;")
# Names bound to a catalogue: `const AppLocalizations& name` (variables, members,
# parameters) and `AppLocalizations& name(` (functions returning one).
BOUND = re.compile(r"AppLocalizations\s*>?\s*[&*]?\s*(\w+)\s*(\(?)")
BOUND_AUTO = re.compile(r"auto\s*&\s*(\w+)\s*=\s*(?:l10n::stringsFor|AppStrings::\w+|textsOf)\s*\(")
KNOWN_FUNCS = {"stringsFor", "current", "english", "of", "textsOf"}


def group_class(group):
    return group[0].upper() + group[1:] + "Texts"


def group_accessor(group):
    return group + "Texts"


def group_file(group):
    return re.sub(r"([A-Z])", lambda c: "_" + c.group(1).lower(), group) + "_texts"


def group_include(group):
    return f'#include "l10n/{group_file(group)}.h"'


MASKED = re.compile(r"//[^\n]*|/\*.*?\*/|\bR\"([^()\\ ]{0,16})\((?:.|\n)*?\)\1\"|\"(?:\\.|[^\"\\\n])*\"|"
                    r"(?<![0-9A-Fa-f])'(?:\\.|[^'\\\n])*'", re.S)


def mask(text):
    """The text with comments and string/char literals blanked (same length, newlines
    kept), so that searches see code only."""
    return MASKED.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def skip_ws_back(t, k):
    while k >= 0 and t[k] in " \t\r\n":
        k -= 1
    return k


def match_open(t, k):
    close = t[k]
    opening = {")": "(", "]": "[", "}": "{"}[close]
    depth = 0
    while k >= 0:
        if t[k] in ")]}":
            depth += 1
        elif t[k] in "([{":
            depth -= 1
            if depth == 0:
                return k if t[k] == opening else None
        k -= 1
    return None


def receiver(t, dot):
    """The span [start, end) of the postfix expression before the member access at dot
    (the index of '.' or of '-' in '->'), or None when it is not a plain one."""
    k = skip_ws_back(t, dot - 1)
    if k < 0:
        return None
    end = k + 1
    start = None
    while True:
        if k < 0:
            return None
        c = t[k]
        if c in ")]":
            o = match_open(t, k)
            if o is None:
                return None
            start = o
            kk = skip_ws_back(t, o - 1)
            if kk >= 0 and (IDENT.match(t[kk]) or t[kk] in ")]"):
                if IDENT.match(t[kk]):
                    s = kk
                    while s > 0 and IDENT.match(t[s - 1]):
                        s -= 1
                    if t[s:kk + 1] in KEYWORDS:
                        return start, end
                k = kk
                continue
            if kk >= 0 and t[kk] == ">":
                return None  # a template's call or a cast: leave it to a person
            return start, end
        if IDENT.match(c):
            s = k
            while s > 0 and IDENT.match(t[s - 1]):
                s -= 1
            if t[s:k + 1] in KEYWORDS or t[s].isdigit():
                return (start, end) if start is not None else None
            start = s
            kk = skip_ws_back(t, s - 1)
            if kk >= 1 and t[kk - 1:kk + 1] == "::":
                k = skip_ws_back(t, kk - 2)
                continue
            if kk >= 1 and t[kk - 1:kk + 1] == "->":
                k = skip_ws_back(t, kk - 2)
                continue
            if kk >= 0 and t[kk] == "." and (kk == 0 or t[kk - 1] != "."):
                k = skip_ws_back(t, kk - 1)
                continue
            return start, end
        return None


def last_name(expr):
    """The name that ends a receiver and whether it is called: `a.b` -> (b, False),
    `l10n::stringsFor(this)` -> (stringsFor, True)."""
    e = expr.strip()
    called = False
    if e.endswith(")"):
        o = match_open(e, len(e) - 1)
        if o is None:
            return None, False
        e = e[:o].rstrip()
        called = True
        if not e:
            return None, False
    m = re.search(r"(\w+)$", e)
    return (m.group(1) if m else None), called


class Catalogue:
    def __init__(self, root):
        with open(os.path.join(root, "src", "l10n", "app_en.json"), encoding="utf-8") as f:
            data = json.load(f)
        self.group_of = {}
        self.groups = []
        self.plain = set()  # keys without arguments: the ones a member pointer can name
        for m in data["messages"]:
            g = m["groups"][0]
            self.group_of[m["key"]] = g
            if not m.get("args"):
                self.plain.add(m["key"])
            if g not in self.groups:
                self.groups.append(g)
        self.accessors = {group_accessor(g): g for g in self.groups}


def sources(root):
    for top in ROOTS:
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = [d for d in dirnames if not d.startswith("build") and d != "node_modules" and not d.startswith(".")]
            if os.path.relpath(dirpath, root).startswith(os.path.join("src", "l10n")):
                continue
            for name in filenames:
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(dirpath, name)


def bound_names(texts):
    """Names that hold or return a catalogue anywhere in the code."""
    vars_, funcs = set(), set(KNOWN_FUNCS)
    for t in texts:
        for m in BOUND.finditer(t):
            if ">" in m.group(0):  # a std::unique_ptr: `p(make())` is a variable, `p()` a function
                vars_.add(m.group(1))
                funcs.add(m.group(1))
            else:
                (funcs if m.group(2) else vars_).add(m.group(1))
        for alias in ALIAS.findall(t):
            for m in re.finditer(r"\b" + alias + r"\s*[&*]\s*(\w+)\s*(\(?)", t):
                (funcs if m.group(2) else vars_).add(m.group(1))
        for m in BOUND_AUTO.finditer(t):
            vars_.add(m.group(1))
    return vars_, funcs


def foreign_names(texts_by_path, cat):
    """Keys that other classes have as members too: member calls of them in files that
    cannot see the catalogue, or function declarations of them in headers."""
    keys = set(cat.group_of) | {"localeName"}
    out = set()
    call = re.compile(r"(?:\.|->)\s*([a-z]\w*)\s*\(")
    decl = re.compile(r"\b([a-z]\w*)\s*\(")
    for path, (text, masked) in texts_by_path.items():
        sees = UMBRELLA in text or '_texts.h"' in text or FWD in text
        if not sees:
            out |= {m.group(1) for m in call.finditer(masked) if m.group(1) in keys}
        if path.endswith(".h") and "app_localizations" not in path:
            out |= {m.group(1) for m in decl.finditer(masked) if m.group(1) in keys}
    return out


POINTER_TYPE = r"QString\s*\(\s*(?:{names})\s*::\s*\*\s*(\w*)\s*\)\s*\(\s*\)\s*const\b"
MEMBER_POINTER = r"&\s*(?:{names})\s*::\s*([a-z]\w*)\b(?!\s*\()"
POINTER_CALL = re.compile(r"(\.\*|->\*)")


def apply_edits(text, edits):
    edits.sort()
    out, pos = [], 0
    for s, e, r in edits:
        if s < pos:
            continue
        out.append(text[pos:s])
        out.append(r)
        pos = e
    out.append(text[pos:])
    return "".join(out)


def rewrite_whole_uses(text, cat, vars_, funcs, notes, path):
    """Rewrites the uses of the whole class that have a form without it: the scope lookup,
    member pointers to keys and their calls."""
    masked = mask(text)
    names = ["AppLocalizations"] + ALIAS.findall(masked)
    alt = "|".join(re.escape(n) for n in names)
    edits = []
    for m in re.finditer(r"\bAppLocalizations\s*::\s*of\s*\(", masked):
        edits.append((m.start(), m.end(), "l10n::catalogueOf("))
    for m in re.finditer(POINTER_TYPE.format(names=alt), masked):
        edits.append((m.start(), m.end(), "l10n::Text" + (" " + m.group(1) if m.group(1) else "")))
    for m in re.finditer(MEMBER_POINTER.format(names=alt), masked):
        key = m.group(1)
        if key not in cat.group_of or key not in cat.plain:
            continue
        edits.append((m.start(), m.end(), f"l10n::text<&{group_class(cat.group_of[key])}::{key}>"))
    text = apply_edits(text, edits)
    masked = mask(text)
    # An alias that only served the member pointers goes with them: a line `using L = ...;`
    # whose name is used nowhere else in its block.
    drop = []
    for m in re.finditer(r"^[ \t]*using\s+(\w+)\s*=\s*(?:const\s+)?AppLocalizations\s*;[ \t]*\n", masked, re.M):
        depth, end = 0, len(masked)
        for i in range(m.end(), len(masked)):
            if masked[i] == "{":
                depth += 1
            elif masked[i] == "}":
                depth -= 1
                if depth < 0:
                    end = i
                    break
        if not re.search(r"\b" + m.group(1) + r"\b", masked[m.end():end]):
            drop.append((m.start(), m.end(), ""))
    if drop:
        text = apply_edits(text, drop)
        masked = mask(text)
    if not USES_TEXT.search(masked):
        return text
    # Calls of the texts as member pointers, `(l.*t)()`, become calls of the Text, `t(l)`.
    edits = []
    for m in POINTER_CALL.finditer(masked):
        op = m.start()
        span = receiver(masked, op)
        open_ = span and skip_ws_back(masked, span[0] - 1)
        line = text.count("\n", 0, op) + 1
        if not span or open_ is None or open_ < 0 or masked[open_] != "(":
            notes.append(f"{path}:{line}: left a member-pointer call: not of the form (catalogue.*text)()")
            continue
        close = match_close(masked, open_)
        call = close is not None and re.match(r"\s*\(\s*\)", masked[close + 1:])
        if not call:
            notes.append(f"{path}:{line}: left a member-pointer call: not of the form (catalogue.*text)()")
            continue
        last, called = last_name(masked[span[0]:span[1]])
        if not ((called and last in funcs) or (not called and last in vars_)):
            notes.append(f"{path}:{line}: left a member-pointer call: its receiver is not known as a catalogue")
            continue
        recv = text[span[0]:span[1]].strip()
        if m.group(1) == "->*":
            recv = "*" + recv
        mp = text[m.end():close].strip()
        if not re.fullmatch(r"[\w.\[\]:]+(?:\(\))?", mp) and not (mp.startswith("(") and match_close(mp, 0) == len(mp) - 1):
            mp = f"({mp})"
        edits.append((open_, close + 1 + call.end(), f"{mp}({recv})"))
    return apply_edits(text, edits)


def match_close(t, k):
    depth = 0
    for i in range(k, len(t)):
        if t[i] in "([{":
            depth += 1
        elif t[i] in ")]}":
            depth -= 1
            if depth == 0:
                return i
    return None


MEMBER_CALL = re.compile(r"(\.|->)(\s*)([a-z]\w*)(\s*)\(")


def rewrite(text, cat, foreign, vars_, funcs, notes, path):
    masked = mask(text)
    local_vars, _ = bound_names([masked])
    edits = []  # (start, end, replacement)
    for m in MEMBER_CALL.finditer(masked):
        name = m.group(3)
        if name != "localeName" and name not in cat.group_of:
            continue
        dot = m.start(1)
        span = receiver(masked, dot)
        line = text.count("\n", 0, dot) + 1
        if span is None:
            notes.append(f"{path}:{line}: left {name}: its receiver is not a plain expression")
            continue
        rs, re_ = span
        expr = text[rs:re_]
        last, called = last_name(masked[rs:re_])
        if name == "localeName":
            close = re.match(r"\s*\)", masked[m.end():])
            if not close:
                continue
            # No other class of the project has a localeName(): any receiver is a catalogue.
            known = (called and last in funcs) or (not called and last in vars_) or "localeName" not in foreign
            if not known:
                continue
            inner = ("*" + expr) if m.group(1) == "->" else expr
            edits.append((rs, m.end() + close.end(), f"localeNameOf({inner})"))
            continue
        group = cat.group_of[name]
        accessor = group_accessor(group)
        if called and last and last.endswith("Texts") and last[:1].islower():
            if last != accessor:  # the key moved to another group
                a = masked.rfind(last, rs, re_)
                edits.append((a, a + len(last), accessor))
            continue
        if name in foreign:
            # Another class has a member of this name too: only a receiver bound to a
            # catalogue (a short name only when bound so in this very file) is taken.
            if called:
                known = last in funcs
            else:
                known = last in vars_ and (len(last) > 2 or last in local_vars)
            if not known:
                continue
        inner = ("*" + expr) if m.group(1) == "->" else expr
        edits.append((rs, m.start(2), f"{accessor}({inner}){text[re_:dot]}."))
    if not edits:
        return text
    edits.sort()
    out, pos = [], 0
    for s, e, r in edits:
        if s < pos:
            continue  # inside an edit already made: the next pass takes it
        out.append(text[pos:s])
        out.append(r)
        pos = e
    out.append(text[pos:])
    return "".join(out)


INCLUDE_LINE = re.compile(r'^#include "l10n/(\w+)\.h"[^\n]*\n', re.M)


def fix_includes(text, cat, foreign, notes, path):
    masked = mask(text)
    used = set()
    for m in re.finditer(r"\b(\w+Texts)\s*\(", masked):
        if m.group(1) in cat.accessors:
            used.add(cat.accessors[m.group(1)])
    for g in cat.groups:
        if re.search(r"\b" + group_class(g) + r"\b", masked):
            used.add(g)
    needs_fwd = bool(USES_FWD.search(masked))
    whole = NEEDS_WHOLE.search(masked)
    for alias in ALIAS.findall(masked):
        whole = whole or re.search(r"\b" + alias + r"\s*::", masked)
    leftover = []
    for m in MEMBER_CALL.finditer(masked):
        if m.group(3) not in cat.group_of or m.group(3) in foreign:
            continue  # a name other classes have too, on a receiver not known as a catalogue
        span = receiver(masked, m.start(1))
        last, called = last_name(masked[span[0]:span[1]]) if span else (None, False)
        if not (called and last and last.endswith("Texts")):
            leftover.append(f"{m.group(3)} (line {text.count(chr(10), 0, m.start()) + 1})")
    has_umbrella = UMBRELLA in text
    if has_umbrella and (whole or leftover):
        why = f"uses {whole.group(0).strip()}" if whole else f"calls {', '.join(leftover[:3])} on a receiver not known as a catalogue"
        notes.append(f"{path}: keeps the whole catalogue: {why}")
        return text  # the umbrella holds every group already
    wanted = [group_include(g) for g in sorted(used, key=group_file)]
    if USES_FACTS.search(masked):
        wanted.append(f'#include "{FACTS}"')
    if USES_TEXT.search(masked) and not used:
        wanted.append(f'#include "{TEXT}"')
    lines_present = {m.group(0).rstrip("\n").split("//")[0].strip() for m in INCLUDE_LINE.finditer(text)}
    # Drop the group headers no longer used (and the umbrella).
    def keep(m):
        inc = m.group(0).rstrip("\n").split("//")[0].strip()
        if inc == UMBRELLA:
            return m.group(0)
        name = m.group(1)
        cls = re.sub(r"_(\w)", lambda c: c.group(1).upper(), name)
        cls = cls[0].upper() + cls[1:]
        if name.endswith("_texts") and inc not in wanted and not re.search(r"\b" + cls + r"\b", masked):
            return ""  # a group header no longer used
        return m.group(0)
    block = list(wanted)
    if not used and not (USES_TEXT.search(masked) and not used) and needs_fwd and f'#include "{FWD}"' not in lines_present:
        block.insert(0, f'#include "{FWD}"')
    if has_umbrella:
        missing = [b for b in block if b not in lines_present]
        text = text.replace(UMBRELLA + "\n", "".join(b + "\n" for b in missing), 1)
        return INCLUDE_LINE.sub(keep, text)
    text = INCLUDE_LINE.sub(keep, text)
    missing = [b for b in block if b not in text]
    if not missing:
        return text
    anchors = list(re.finditer(r'^#include "l10n/\w+\.h"[^\n]*\n', text, re.M)) or list(re.finditer(r'^#include "[^"]+"[^\n]*\n', text, re.M))
    if not anchors:
        anchors = list(re.finditer(r"^#include [^\n]*\n", text, re.M))
    at = anchors[-1].end() if anchors else 0
    if not anchors:
        notes.append(f"{path}: no include line to put the group headers after")
    return text[:at] + "".join(b + "\n" for b in missing) + text[at:]


def write_groups(root, cat, check):
    path = os.path.join(root, GROUP_LIST)
    text = ("# The catalogue's groups that own keys (a key's first group), one per line. Written by\n"
            "# tools/l10n/split_catalogue.py; the build generates one header per line.\n"
            + "".join(g + "\n" for g in sorted(cat.groups)))
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except OSError:
        pass
    if not check:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return True


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=".")
    ap.add_argument("--check", action="store_true", help="change nothing; exit 1 when a file would change")
    ap.add_argument("files", nargs="*", help="only these files (default: every source file)")
    args = ap.parse_args(argv)
    root = args.root
    cat = Catalogue(root)
    changed = []
    if write_groups(root, cat, args.check):
        changed.append(GROUP_LIST)
    paths = [os.path.join(root, p) for p in args.files] if args.files else list(sources(root))
    texts = {}
    for p in (paths if args.files else sources(root)):
        with open(p, encoding="utf-8", errors="surrogateescape") as f:
            t = f.read()
        texts[p] = (t, mask(t))
    if args.files:
        every = {p: None for p in sources(root)}
        for p in every:
            if p not in texts:
                with open(p, encoding="utf-8", errors="surrogateescape") as f:
                    t = f.read()
                texts.setdefault(p, (t, mask(t)))
    foreign = foreign_names(texts, cat)
    vars_, funcs = bound_names(m for _, m in texts.values())
    notes = []
    umbrella_left = []
    for p in paths:
        text, masked = texts[p]
        sees = UMBRELLA in text or "_texts.h\"" in text or FWD in text
        if not sees:
            continue
        new = rewrite_whole_uses(text, cat, vars_, funcs, notes, os.path.relpath(p, root))
        for _ in range(4):  # a receiver that holds another call is taken on a later pass
            again = rewrite(new, cat, foreign, vars_, funcs, notes, os.path.relpath(p, root))
            if again == new:
                break
            new = again
        new = fix_includes(new, cat, foreign, notes, os.path.relpath(p, root))
        if UMBRELLA in new:
            umbrella_left.append(os.path.relpath(p, root))
        if new != text:
            changed.append(os.path.relpath(p, root))
            if not args.check:
                with open(p, "w", encoding="utf-8", errors="surrogateescape") as f:
                    f.write(new)
    for n in notes:
        print(n)
    print(f"{'would change' if args.check else 'changed'} {len(changed)} file(s); "
          f"{len(umbrella_left)} still include the whole catalogue:")
    for p in sorted(umbrella_left):
        print(f"  {p}")
    if args.check and changed:
        for p in changed:
            print(f"needs rewriting: {p}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
