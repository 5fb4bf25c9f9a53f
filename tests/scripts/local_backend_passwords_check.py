#!/usr/bin/env python3
"""The hashing of clear passwords in saved accounts, against the emulator's own hash.

Saved accounts with a clear password get exactly the hash that the auth emulator, with
password_hash.js loaded, makes for that password and salt (so they still sign in); other
accounts and a second pass change nothing; a file that does not read is left as it is.

    local_backend_passwords_check.py SCRIPT PASSWORD_HASH_JS
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

SCRIPT, PRELOAD = sys.argv[1], os.path.abspath(sys.argv[2])
SKIP = 77


def node_hash(password, salt):
    code = "process.stdout.write(require(process.argv[1]).hash(process.argv[2], process.argv[3]))"
    return subprocess.run(["node", "-e", code, PRELOAD, password, salt], check=True, capture_output=True,
                          text=True).stdout


def migrate(data):
    return subprocess.run([sys.executable, SCRIPT, data], check=True, capture_output=True, text=True).stdout.strip()


def main():
    if not shutil.which("node"):
        print("node is not installed")
        return SKIP
    failures = []
    with tempfile.TemporaryDirectory() as data:
        os.makedirs(os.path.join(data, "auth_export"))
        path = os.path.join(data, "auth_export", "accounts.json")
        users = [
            {"localId": "a", "salt": "fakeSaltAAA", "passwordHash": "fakeHash:salt=fakeSaltAAA:password=hunter2 ü:x"},
            {"localId": "b", "salt": "fakeSaltBBB", "passwordHash": "scrypt:already"},
            {"localId": "c", "email": "google@example.com"},
            # A salt that is not the account's own: not the emulator's form, left alone.
            {"localId": "d", "salt": "fakeSaltDDD", "passwordHash": "fakeHash:salt=other:password=p"},
        ]
        with open(path, "w", encoding="utf-8") as f:
            json.dump({"kind": "identitytoolkit#DownloadAccountResponse", "users": users}, f)
        if migrate(data) != "1":
            failures.append("one clear password should have been hashed")
        with open(path, encoding="utf-8") as f:
            after = {u["localId"]: u for u in json.load(f)["users"]}
        if after["a"]["passwordHash"] != node_hash("hunter2 ü:x", "fakeSaltAAA"):
            failures.append("the hash differs from the emulator's: " + after["a"]["passwordHash"])
        if "hunter2" in open(path, encoding="utf-8").read():
            failures.append("the password is still in the file")
        for uid in "bcd":
            if after[uid] != next(u for u in users if u["localId"] == uid):
                failures.append(f"account {uid} changed")
        if oct(os.stat(path).st_mode & 0o777) != oct(0o600):
            failures.append("the rewritten file is readable by others")
        if migrate(data) != "0":
            failures.append("a second pass hashed again")
        with open(path, "w", encoding="utf-8") as f:
            f.write("{not json")
        migrate(data)
        if open(path, encoding="utf-8").read() != "{not json":
            failures.append("a file that does not read was changed")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
