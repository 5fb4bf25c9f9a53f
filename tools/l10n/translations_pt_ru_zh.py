#!/usr/bin/env python3
"""Works the Portuguese, Russian and Chinese catalogues through by group.

  translations_pt_ru_zh.py todo [GROUP]      English of every key pt, ru or zh still lacks
  translations_pt_ru_zh.py apply FILE...     writes the translations of FILE into the catalogues
  translations_pt_ru_zh.py side CODE [GROUP] English and translation side by side, for review
  translations_pt_ru_zh.py glossary CODE     glossary terms whose translation a text ignores

A translation file holds one block per key; a line per language, or per plural form or
select case ("ru.few ...", "zh.open_hole ..."). "⏎" stands for a line break in a text.

  @tileTripSheet
  pt Planilha de manobra
  ru Лист СПО
  zh 起下钻记录表

Plural messages give the forms the counts of each language reach: Portuguese one (0 and
1), many (whole millions, "1000000 de ...") and other; Russian one, few and many (other,
which no whole number reaches, is the few form unless given); Chinese other alone. A zero
form is given where English has one. Applying checks placeholders, forms and cases
against English before it replaces the entry, so a slip stops here and not in the build.
"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_catalogue  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, "..", "..", "src", "l10n")
CODES = ("pt", "ru", "zh")
PLACEHOLDER = re.compile(r"\{([A-Za-z][A-Za-z0-9]*)\}")
FORMS = ["zero", "one", "two", "few", "many", "other"]
# The forms each language needs so that every count reads right.
NEEDED = {"pt": {"one", "many", "other"}, "ru": {"one", "few", "many", "other"}, "zh": {"other"}}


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
        return list(m["plural"]["forms"].items())
    return list(m["select"]["cases"].items())


def needed_forms(code, en):
    """Forms a plural message must give in a language: those the language's rules reach,
    narrowed to the ones English lists for the language where it lists them (a count shown
    as a bare number needs no agreement), plus zero where English has it."""
    p = en["plural"]
    listed = p.get("languageForms", {}).get(code)
    need = set(NEEDED[code])
    if listed is not None:
        need = (set(listed) & need) | {"other"}
    if "zero" in p["forms"]:
        need.add("zero")
    return need


def todo(group=None):
    en = load("en")["messages"]
    left = set()
    for code in CODES:
        left |= {m["key"] for m in load(code)["messages"] if m.get("untranslated")}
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
                if key in blocks:
                    sys.exit(f"{path}:{n}: {key} given twice")
                blocks[key] = {}
                continue
            head, _, text = line.partition(" ")
            code, _, part = head.partition(".")
            if key is None or code not in CODES:
                sys.exit(f"{path}:{n}: not a line of a block: {line[:40]}")
            if part in blocks[key].setdefault(code, {}):
                sys.exit(f"{path}:{n}: {key} {head} given twice")
            blocks[key][code][part] = text.replace("⏎", "\n")
    return blocks


def placeholders(t):
    return set(PLACEHOLDER.findall(t))


def build(code, en, parts, where):
    """The language entry for English message en from the parsed parts."""
    names = {a["name"] for a in en.get("args", [])}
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
        for c in cases:
            if placeholders(parts[c]) != placeholders(cases[c]):
                raise ValueError(f"{where}.{c}: placeholders differ from English")
        return {"key": en["key"], "select": {"cases": {c: parts[c] for c in cases}}}
    forms = dict(parts)
    if code == "ru" and "other" not in forms and "few" in forms:
        forms["other"] = forms["few"]
    bad = [f for f in forms if f not in FORMS]
    if bad:
        raise ValueError(f"{where}: unknown plural form {bad[0]}")
    lacking = needed_forms(code, en) - set(forms)
    if lacking:
        raise ValueError(f"{where}: lacks plural form(s) {sorted(lacking)}")
    count = en["plural"]["arg"]
    shown = set().union(*(placeholders(t) for t in en["plural"]["forms"].values())) - {count}
    for f, t in forms.items():
        if not placeholders(t) <= names:
            raise ValueError(f"{where}.{f}: unknown placeholder")
        if not shown <= placeholders(t):
            raise ValueError(f"{where}.{f}: drops a placeholder English shows")
    # A form that several counts reach must show the count (the generator's own rule).
    for f in generate_catalogue.multi_count_forms(code, forms):
        if count not in placeholders(forms[f]):
            raise ValueError(f"{where}.{f}: serves more than one count but does not show {{{count}}}")
    return {"key": en["key"], "plural": {"forms": {f: forms[f] for f in FORMS if f in forms}}}


def apply(paths):
    english = {m["key"]: m for m in load("en")["messages"]}
    blocks = {}
    for p in paths:
        for k, b in parse(p).items():
            blocks.setdefault(k, {}).update(b)
    errors, done = [], {}
    for code in CODES:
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


def side(code, group=None):
    mine = {m["key"]: m for m in load(code)["messages"]}
    for en in load("en")["messages"]:
        if group and group not in en["groups"]:
            continue
        m = mine[en["key"]]
        mark = " (untranslated)" if m.get("untranslated") else ""
        print(f"@{en['key']}{mark}")
        theirs = dict(english_texts(m))
        for f, t in english_texts(en):
            print(f"  en{'.' + f if f else ''}: {t}".replace("\n", "⏎"))
            if f in theirs:
                print(f"  {code}{'.' + f if f else ''}: {theirs.pop(f)}".replace("\n", "⏎"))
        for f, t in theirs.items():
            print(f"  {code}.{f}: {t}".replace("\n", "⏎"))


def glossary(code):
    """Lists texts whose English holds a glossary term but whose translation lacks the
    glossary's wording: a hint for the reviewing pass, not a rule (grammar bends words)."""
    terms = []
    with open(os.path.join(HERE, "glossary", f"{code}.tsv"), encoding="utf-8") as f:
        for line in f.read().splitlines()[1:]:
            cols = line.split("\t")
            if len(cols) >= 2 and cols[0] and cols[1]:
                terms.append((cols[0].lower(), cols[1]))
    mine = {m["key"]: m for m in load(code)["messages"]}
    for en in load("en")["messages"]:
        theirs = " ".join(t for _, t in english_texts(mine[en["key"]])).lower()
        english = " ".join(t for _, t in english_texts(en)).lower()
        for term, tr in terms:
            if re.search(r"\b" + re.escape(term) + r"\b", english):
                stem = tr.split(" (")[0].split(";")[0].lower()
                stem = stem[: max(4, len(stem) - 2)] if code != "zh" else stem
                if stem not in theirs:
                    print(f"{en['key']}: '{term}' -> '{tr}'")


if __name__ == "__main__":
    a = sys.argv[1:]
    if a and a[0] == "todo":
        todo(a[1] if len(a) > 1 else None)
    elif len(a) >= 2 and a[0] == "apply":
        sys.exit(apply(a[1:]))
    elif len(a) >= 2 and a[0] == "side":
        side(a[1], a[2] if len(a) > 2 else None)
    elif len(a) == 2 and a[0] == "glossary":
        glossary(a[1])
    else:
        sys.exit(__doc__)
