#!/usr/bin/env python3
"""Lists the names of the assistant's tools and actions spelled in more than one place.

A tool's name is the one the model calls it by; an action's is the one a tool posts on the
action bus for a screen. Each is spelled once, in agent/bridge/tool_names.h or
agent/bridge/action_names.h, and read everywhere else through its id (the declarations the
model reads take their names from the ids too), so a rename is one edit and a misspelling a
build error.

The names come from those two headers, any "name" of a declaration in the JSON texts of
src/agent/service/tool_declarations_data.cpp, the actions that code posts or takes by a
literal, and the perform_action declaration's list of actions. A place is a C++ string
literal whose whole text is a name, or, inside a raw literal (JSON), a "name" or an object
key that is a name. Comments are skipped, and so are names inside prose and a schema's enum,
which are the model's text.

Usage: check_tool_names.py <source root> [--list] [--report] [--names-from=<other root>]
  --list    print every name and its places
  --report  print the names spelled more than once and exit 0 (a count before and after)
  --names-from  take the names from another tree, to count an older tree by today's names
Exit 0 when every name is spelled once, 1 with one line per name spelled more than once.
"""
import os
import re
import sys

SUFFIXES = (".cpp", ".h")
NAME = re.compile(r"^[a-z][a-z0-9]*(?:_[a-z0-9]+)+$")
# In a JSON text, a declaration's "name" or a key naming a tool (a map from tool to schema);
# names in descriptions and in a schema's enum are the model's text, like any prose.
JSON_NAMING = re.compile(r'"name":\s*"([a-z0-9_]+)"|"([a-z0-9_]+)":\s*\{')
# Screens and tasks keyed by the same word as a tool: a key, not the tool's name.
KEYS = {
    ("src/agent/bridge/app_screens.cpp", "my_files"),
    ("src/agent/tasks/task_cases_builtin.cpp", "my_files"),
}


def literals(text):
    """Yields (line, text, raw) for each string literal of a C++ source, comments skipped;
    literals with only blanks between them are one, as the compiler joins them."""
    last = None
    for line, body, raw, start, end in scanned(text):
        if last and raw == last[2] and not text[last[4]:start].strip():
            last = (last[0], last[1] + body, raw, last[3], end)
            continue
        if last:
            yield last[:3]
        last = (line, body, raw, start, end)
    if last:
        yield last[:3]


def scanned(text):
    """Yields (line, text, raw, start, end) for each string literal, comments skipped."""
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif c == "'":
            start = i
            while start > 0 and (text[start - 1].isalnum() or text[start - 1] in "_'."):
                start -= 1
            if start < i and text[start].isdigit():
                i += 1  # a digit separator
                continue
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            line += text.count("\n", i, j)
            i = j + 1
        elif c == '"':
            raw = i > 0 and text[i - 1] == "R" and not (i > 1 and (text[i - 2].isalnum() and text[i - 2] not in "uUL8"))
            if raw:
                open_paren = text.find("(", i)
                delim = text[i + 1:open_paren]
                close = text.find(")" + delim + '"', open_paren)
                body = text[open_paren + 1:close]
                yield line, body, True, i - 1, close + len(delim) + 2
                line += text.count("\n", i, close)
                i = close + len(delim) + 2
            else:
                j = i + 1
                while j < n and text[j] != '"':
                    j += 2 if text[j] == "\\" else 1
                yield line, text[i + 1:j], False, i, j + 1
                i = j + 1
        else:
            i += 1


def sources(root):
    for base, dirs, names in os.walk(os.path.join(root, "src")):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(SUFFIXES):
                path = os.path.join(base, name)
                with open(path, encoding="utf-8") as f:
                    yield os.path.relpath(path, root).replace(os.sep, "/"), f.read()


def read(root, rel):
    path = os.path.join(root, rel)
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8") as f:
        return f.read()


def names(root, files):
    """The tool names and the action names the tree knows."""
    tools, actions = set(), set()
    for rel, text in files.items():
        if rel.endswith("/tool_names.h"):
            tools.update(re.findall(r'ToolName\s*\w*\s*[{(]\s*"([a-z0-9_]+)"', text))
        if rel.endswith("/action_names.h"):
            actions.update(body for _, body, _ in literals(text) if NAME.match(body))
        if rel.endswith("tool_declarations_data.cpp"):
            for _, body, raw in literals(text):
                if raw:
                    tools.update(re.findall(r'"name":\s*"([a-z0-9_]+)",\s*"description"', body))
            for listed in re.findall(r'(?:"name":\s*"perform_action"|agenttools::performAction,)[^\]]*?"action":\s*\{'
                                     r'\s*"type":\s*"string",\s*"enum":\s*\[([^\]]*)\]', text, re.S):
                actions.update(re.findall(r'"([a-z0-9_]+)"', listed))
        # Actions posted or taken by a literal name.
        actions.update(re.findall(r'make_shared<AgentAction>\([^;]*?,\s*(?:QStringLiteral|QLatin1String|QString)'
                                  r'\("([a-z0-9_]+)"\)', text, re.S))
        actions.update(re.findall(r'action\(\)\s*==\s*(?:QStringLiteral|QLatin1String|QString)?\(?"([a-z0-9_]+)"',
                                  text))
    return tools, actions


def places(files, wanted):
    found = {}
    for rel, text in files.items():
        for line, body, raw in literals(text):
            if raw:
                for m in JSON_NAMING.finditer(body):
                    name = m.group(1) or m.group(2)
                    if name in wanted:
                        found.setdefault(name, []).append(f"{rel}:{line + body.count(chr(10), 0, m.start())}")
            elif body in wanted and (rel, body) not in KEYS:
                found.setdefault(body, []).append(f"{rel}:{line}")
    return found


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.realpath(args[0])
    files = dict(sources(root))
    names_root = root
    for a in argv[1:]:
        if a.startswith("--names-from="):
            names_root = os.path.realpath(a.split("=", 1)[1])
    tools, actions = names(root, files if names_root == root else dict(sources(names_root)))
    found = places(files, tools | actions)
    twice = {name: where for name, where in found.items() if len(where) > 1}
    if "--list" in argv:
        for name in sorted(tools | actions):
            kind = "tool" if name in tools else "action"
            print(f"{kind} {name}: {len(found.get(name, []))}")
            for where in found.get(name, []):
                print(f"    {where}")
    for name in sorted(twice):
        print(f"{name} is spelled in {len(twice[name])} places: {', '.join(twice[name])}")
    extra = sum(len(w) - 1 for w in twice.values())
    print(f"{len(tools)} tool names, {len(actions)} action names; {len(twice)} spelled more than once "
          f"({extra} spellings too many)", file=sys.stderr)
    if "--report" in argv:
        return 0
    return 1 if twice else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
