#!/usr/bin/env python3
"""Git merge driver for the message catalogues (src/l10n/app_<code>.json).

Branches that each add or change messages touch the same array, so a line merge
conflicts on almost every pair of branches. This driver merges by message key:
the order is ours, followed by the keys only theirs added (in their order); a key
changed on one side only takes that side's entry; a key changed on both sides
differently keeps ours and is reported on stderr (exit 1, so git marks a conflict).
A key removed on one side and untouched on the other is removed.

Set up once per clone:
  git config merge.l10n.name "message catalogue merge"
  git config merge.l10n.driver "python3 tools/l10n/merge_catalogue.py %O %A %B"
(.gitattributes names the files.)
"""
import json
import sys


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError):
        return None
    return data


def by_key(data):
    return {m["key"]: m for m in (data or {}).get("messages", [])}


def main():
    base_path, ours_path, theirs_path = sys.argv[1:4]
    base, ours, theirs = load(base_path), load(ours_path), load(theirs_path)
    if ours is None or theirs is None:
        return 1
    b, o, t = by_key(base), by_key(ours), by_key(theirs)
    clash = []
    out = []
    for key, mine in o.items():
        if key in t:
            other = t[key]
            if mine == other:
                out.append(mine)
            elif b.get(key) == mine:
                out.append(other)
            elif b.get(key) == other:
                out.append(mine)
            else:
                clash.append(key)
                out.append(mine)
        elif key in b and b[key] == mine:
            continue  # removed by theirs, untouched by us
        else:
            out.append(mine)
    for key, other in t.items():
        if key in o:
            continue
        if key in b and b[key] == other:
            continue  # removed by us, untouched by theirs
        out.append(other)
    # Marks beside the messages ("locale", "complete"): a mark one side changed is taken from
    # that side.
    merged = {}
    for key in list(ours.keys()) + [k for k in theirs.keys() if k not in ours]:
        if key == "messages":
            merged[key] = out
            continue
        b_val, o_val, t_val = (base or {}).get(key), ours.get(key), theirs.get(key)
        value = t_val if o_val == b_val else o_val
        if value is not None:
            merged[key] = value
    if "messages" not in merged:
        merged["messages"] = out
    with open(ours_path, "w", encoding="utf-8") as f:
        json.dump(merged, f, ensure_ascii=False, indent=1)
        f.write("\n")
    if clash:
        sys.stderr.write("catalogue keys changed on both sides (ours kept): %s\n" % ", ".join(clash[:20]))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
