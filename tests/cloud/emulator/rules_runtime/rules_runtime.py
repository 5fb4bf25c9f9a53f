#!/usr/bin/env python3
"""Speaks the storage rules runtime's line protocol (one JSON object per line on stdin
and stdout). It does not evaluate rules: it permits a request exactly when the object
lies under users/<uid>/ of the signed-in caller.

The storage emulator parses each chunk it reads from our stdout as one JSON document,
so two answers read together are both dropped and their uploads hang. Each answer is
therefore written only once the one before it has been read."""
import fcntl
import json
import os
import stat
import struct
import sys
import termios
import time
import urllib.parse


def unread_bytes(fd):
    """Bytes written to `fd` that the other end has not read yet."""
    # On a socket (what the emulator gives us) the send queue holds them until read;
    # on a pipe both ends see the same buffer.
    request = termios.TIOCOUTQ if stat.S_ISSOCK(os.fstat(fd).st_mode) else termios.FIONREAD
    try:
        return struct.unpack("i", fcntl.ioctl(fd, request, b"\0\0\0\0"))[0]
    except OSError:
        return 0


def send(obj):
    data = (json.dumps(obj) + "\n").encode()
    # A reader that stops for good must not stall us for good: after 10 s write anyway.
    deadline = time.monotonic() + 10
    while unread_bytes(1) > 0 and time.monotonic() < deadline:
        time.sleep(0.001)
    while data:
        data = data[os.write(1, data):]


def caller_uid(variables):
    try:
        return variables["request"]["map_value"]["fields"]["auth"]["map_value"]["fields"]["uid"]["string_value"] or None
    except (KeyError, TypeError):
        return None


def object_segments(path):
    """The segments of the object's name in "/b/<bucket>/o/<name>", or None when one of
    them is empty, "." or ".." at any stage of percent-decoding: the emulator resolves
    "users/B/../A/f" and "users/B/%2e%2e/A/f" to A's object, so neither may pass as B's."""
    parts = str(path or "").lstrip("/").split("/")
    if len(parts) < 4 or parts[0] != "b" or parts[2] != "o":
        return None
    name = "/".join(parts[3:])
    if name.endswith("/"):
        name = name[:-1]  # a listing's prefix
    for _ in range(8):
        segments = name.split("/")
        if any(s in ("", ".", "..") for s in segments):
            return None
        decoded = urllib.parse.unquote(name)
        if decoded == name:
            return segments
        name = decoded
    return None


def permitted(context):
    uid = caller_uid(context.get("variables") or {})
    if not uid:
        return False
    rest = object_segments(context.get("path"))
    return rest is not None and len(rest) >= 2 and rest[0] == "users" and rest[1] == uid


def main():
    send({"id": -1, "status": "ok"})
    for line in sys.stdin:
        if not line.strip():
            continue
        try:
            request = json.loads(line)
        except ValueError:
            continue
        if not isinstance(request, dict):
            continue
        answer = {"id": request.get("id"), "status": "ok", "errors": [], "warnings": []}
        action = request.get("action")
        if action == "load_ruleset":
            answer["result"] = {"rulesVersion": "2"}
        elif action == "verify":
            answer["result"] = {"permit": permitted(request.get("context") or {})}
        else:
            answer["result"] = {}
        send(answer)


if __name__ == "__main__":
    main()
