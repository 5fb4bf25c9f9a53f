#!/usr/bin/env python3
"""Helps a translator work through the catalogue by group.

  translations.py todo CODE [GROUP]     English texts of the keys CODE still has untranslated
  translations.py apply FILE...         writes the translations of FILE into the catalogues

A translation file holds blocks, one per key:

  @tileTripSheet
  es Hoja de viaje
  fr Feuille de manœuvre
  ar ورقة المناورة

A plural message gives one line per form ("es.one ...", "ar.two ..."), a select message
one line per case ("fr.open_hole ..."). "⏎" stands for a line break inside a text.
Applying checks each text against English (placeholders, forms, cases) before it
replaces the untranslated entry, so a slip stops here and not in the build.
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "..", "..", "src", "l10n")
PLACEHOLDER = re.compile(r"\{([A-Za-z][A-Za-z0-9]*)\}")
FORMS = ["zero", "one", "two", "few", "many", "other"]


def load(code):
    with open(os.path.join(SRC, f"app_{code}.json"), encoding="utf-8") as f:
        return json.load(f)


def save(code, data):
    with open(os.path.join(SRC, f"app_{code}.json"), "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1)
        f.write("\n")


def english_texts(m):
    if "text" in m:
        return [("", m["text"])]
    if "plural" in m:
        return [(f, t) for f, t in m["plural"]["forms"].items()]
    return [(c, t) for c, t in m["select"]["cases"].items()]


def todo(code, group=None):
    en = load("en")["messages"]
    left = {m["key"] for m in load(code)["messages"] if m.get("untranslated")}
    for m in en:
        if m["key"] not in left or (group and group not in m["groups"]):
            continue
        args = ",".join(a["name"] for a in m.get("args", []))
        print(f"@{m['key']}" + (f" ({args})" if args else ""))
        for f, t in english_texts(m):
            print(f"  {f + ': ' if f else ''}{t}".replace("\n", "⏎"))


def parse(path):
    blocks, key = {}, None
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("@"):
                key = line[1:].split()[0]
                blocks.setdefault(key, {})
                continue
            head, _, text = line.partition(" ")
            if key is None or not head:
                sys.exit(f"{path}:{n}: text outside a block")
            code, _, part = head.partition(".")
            blocks[key].setdefault(code, {})[part] = text.replace("⏎", "\n")
    return blocks


def placeholders(t):
    return set(PLACEHOLDER.findall(t))


def build(code, en, parts, where):
    """The language entry for English message en from the parsed parts."""
    if "text" in en:
        if set(parts) != {""}:
            raise ValueError(f"{where}: a text message takes one line")
        t = parts[""]
        if placeholders(t) != placeholders(en["text"]):
            raise ValueError(f"{where}: placeholders {sorted(placeholders(t))} differ from English")
        return {"key": en["key"], "text": t}
    if "select" in en:
        cases = en["select"]["cases"]
        if set(parts) != set(cases):
            raise ValueError(f"{where}: cases {sorted(parts)} differ from English {sorted(cases)}")
        return {"key": en["key"], "select": {"cases": {c: parts[c] for c in cases}}}
    forms = {f: parts[f] for f in FORMS if f in parts}
    if set(forms) != set(parts) or "other" not in forms:
        raise ValueError(f"{where}: bad plural forms {sorted(parts)}")
    names = {a["name"] for a in en.get("args", [])}
    for f, t in forms.items():
        if not placeholders(t) <= names:
            raise ValueError(f"{where}.{f}: unknown placeholder")
    return {"key": en["key"], "plural": {"forms": forms}}


def apply(paths):
    english = {m["key"]: m for m in load("en")["messages"]}
    blocks = {}
    for p in paths:
        blocks.update(parse(p))
    errors, done = [], {}
    for code in ("ar", "es", "fr", "pt", "ru", "zh"):
        if not any(code in b for b in blocks.values()):
            continue
        data = load(code)
        index = {m["key"]: i for i, m in enumerate(data["messages"])}
        count = 0
        for key, b in blocks.items():
            if code not in b:
                continue
            if key not in english or key not in index:
                errors.append(f"{key}: not in the catalogue")
                continue
            try:
                data["messages"][index[key]] = build(code, english[key], b[code], f"{code} {key}")
                count += 1
            except ValueError as e:
                errors.append(str(e))
        save(code, data)
        done[code] = count
    for e in errors:
        print(e, file=sys.stderr)
    print(" ".join(f"{c}: {n}" for c, n in done.items()))
    return 1 if errors else 0


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "todo":
        todo(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)
    elif len(sys.argv) >= 3 and sys.argv[1] == "apply":
        sys.exit(apply(sys.argv[2:]))
    else:
        sys.exit(__doc__)
