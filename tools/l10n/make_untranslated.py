#!/usr/bin/env python3
"""Brings the six translation files in line with English.

Keys English dropped are removed; keys a language lacks are added with the English text
and "untranslated": true, so the build keeps working until a translator fills them in.
Texts already translated (no "untranslated" mark) are kept as they are, as is the
order of English. Usage: make_untranslated.py [src/l10n]
"""
import json
import os
import sys

FORMS = ["zero", "one", "two", "few", "many", "other"]
# Plural forms a language may fill from the English form of the same name: those its
# rules reach for a single count only. Elsewhere (the Russian one form also serves 21,
# the French one form 0) the English "1 ..." would show a wrong number, so the other
# form, which shows the count, stands in.
SINGLE_COUNT_FORMS = {
    "ar": {"zero", "one", "two"},
    "es": {"zero", "one"},
    "fr": {"zero"},
    "pt": {"zero"},
    "ru": {"zero"},
    "zh": {"zero", "one"},
}


def untranslated(code, en):
    out = {"key": en["key"]}
    if "text" in en:
        out["text"] = en["text"]
    elif "plural" in en:
        en_forms = en["plural"]["forms"]
        wanted = en["plural"].get("languageForms", {}).get(code, list(en_forms))
        forms = {}
        for f in FORMS:
            if f not in wanted and f != "other":
                continue
            if f in en_forms and (f == "other" or f in SINGLE_COUNT_FORMS[code]):
                forms[f] = en_forms[f]
            else:
                forms[f] = en_forms["other"]
        out["plural"] = {"forms": forms}
    else:
        out["select"] = {"cases": dict(en["select"]["cases"])}
    out["untranslated"] = True
    return out


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src", "l10n")
    with open(os.path.join(src, "app_en.json"), encoding="utf-8") as f:
        english = json.load(f)["messages"]
    for code in SINGLE_COUNT_FORMS:
        path = os.path.join(src, f"app_{code}.json")
        old, head = {}, {"locale": code}
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
            old = {m["key"]: m for m in data.get("messages", [])}
            # Top-level marks such as "complete" stay with the file.
            head.update({k: v for k, v in data.items() if k != "messages"})
        msgs = []
        for en in english:
            have = old.get(en["key"])
            msgs.append(have if have is not None and not have.get("untranslated") else untranslated(code, en))
        with open(path, "w", encoding="utf-8") as f:
            json.dump(dict(head, messages=msgs), f, ensure_ascii=False, indent=1)
            f.write("\n")
        left = sum(1 for m in msgs if m.get("untranslated"))
        print(f"{code}: {len(msgs)} messages, {left} untranslated")


if __name__ == "__main__":
    main()
