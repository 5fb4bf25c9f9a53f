#!/usr/bin/env python3
"""Refuses HTTP clients made outside the app's one guarded HTTP path.

The app's own calls go through AppHttp (src/core/config/app_http.*: no redirect is
followed, the answer is capped, the whole call has a time-out), and the runner's cloud
client through its libcurl transport (runner/plugins/cloud/http_transport.*). Anywhere
else in src/ or runner/, naming QNetworkAccessManager or starting a libcurl handle is
refused, so no call can follow a redirect with a user's token or hold an answer whole.

Usage: check_http_layer.py <source root>
Exit 0 when nothing else makes an HTTP client, 1 with one line per offending use.
"""
import os
import re
import sys

RULES = [
    (re.compile(r"\bQNetworkAccessManager\b"), {"src/core/config/app_http.h", "src/core/config/app_http.cpp"},
     "QNetworkAccessManager outside AppHttp (src/core/config/app_http.*): send the call through AppHttp"),
    (re.compile(r"\bcurl_easy_init\b|\bcurl_multi_init\b"), {"runner/plugins/cloud/http_transport.cpp"},
     "a libcurl handle outside the cloud client's transport (runner/plugins/cloud/http_transport.cpp)"),
]
FOLDERS = ["src", "runner"]
SUFFIXES = (".cpp", ".h", ".hpp", ".cc")


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.realpath(argv[1])
    problems = []
    files = 0
    for folder in FOLDERS:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(base, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                files += 1
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for pattern, allowed, why in RULES:
                    if rel in allowed:
                        continue
                    for m in pattern.finditer(text):
                        line = text.count("\n", 0, m.start()) + 1
                        problems.append(f"{rel}:{line}: {why}")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} HTTP client(s) outside the guarded HTTP path")
        return 1
    print(f"http layer: {files} files, every HTTP client in its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
