#!/usr/bin/env python3
"""Replaces the clear passwords in the local backend's saved accounts with their hashes.

The auth emulator used to save each password in clear ("fakeHash:salt=S:password=P" in
auth_export/accounts.json). The emulators now start with tests/cloud/emulator/password_hash.js,
which stores "scrypt:<base64>" instead; data saved before that is brought to the same form
here, before the emulators import it, so its accounts still sign in with their passwords.

    local_backend_passwords.py DATA_DIR

Only accounts.json changes (written beside and renamed into place); a file that does not
read is left alone. Prints how many passwords it hashed.
"""
import base64
import hashlib
import json
import os
import re
import sys

# The same parameters and text form as password_hash.js.
N, R, P, KEY_BYTES = 16384, 8, 1, 32
CLEAR = re.compile(r"fakeHash:salt=(.*?):password=(.*)", re.S)


def hashed(password, salt):
    key = hashlib.scrypt(password.encode("utf-8"), salt=salt.encode("utf-8"), n=N, r=R, p=P, dklen=KEY_BYTES,
                         maxmem=64 * 1024 * 1024)
    return "scrypt:" + base64.b64encode(key).decode("ascii")


def main():
    path = os.path.join(sys.argv[1], "auth_export", "accounts.json")
    try:
        with open(path, encoding="utf-8") as f:
            accounts = json.load(f)
    except (OSError, ValueError):
        return 0
    users = accounts.get("users") if isinstance(accounts, dict) else None
    if not isinstance(users, list):
        return 0
    changed = 0
    for user in users:
        if not isinstance(user, dict) or not isinstance(user.get("passwordHash"), str):
            continue
        m = CLEAR.fullmatch(user["passwordHash"])
        if not m or m.group(1) != user.get("salt"):
            continue
        user["passwordHash"] = hashed(m.group(2), m.group(1))
        changed += 1
    if changed:
        with open(path + ".new", "w", encoding="utf-8") as f:
            json.dump(accounts, f, indent=2)
        os.chmod(path + ".new", 0o600)
        os.replace(path + ".new", path)
    print(changed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
