#!/usr/bin/env python3
"""The local backend's mail copier against a stand-in of the auth emulator's code list.

A code is written after two passes and once only, a code whose mail the backend's function
already wrote is not written again, a reset links to the functions' page for a new password
with the page's key, the codes are asked for with the backend's key, and a backend that does
not answer writes nothing.
"""
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading

SCRIPT = sys.argv[1]
CODES = {"oobCodes": []}
KEYS = []  # the key header of each request


class Codes(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        KEYS.append(self.headers.get("X-Kestrove-Backend-Key"))
        body = json.dumps(CODES).encode()
        self.send_response(200 if self.path.endswith("/projects/demo-kestrove/oobCodes") else 404)
        self.send_header("Content-Type", "application/json")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def run(state, box):
    subprocess.run([sys.executable, SCRIPT, state, box], check=True)
    return sorted(n for n in os.listdir(box) if n.endswith(".txt"))


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Codes)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    failures = []

    def check(what, ok):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory() as state, tempfile.TemporaryDirectory() as box:
        # Not started yet: no state file, then a port nobody answers on.
        check("no state file writes nothing", run(state, box) == [])
        with open(os.path.join(state, "state.json"), "w") as f:
            json.dump({"projectId": "demo-kestrove", "auth": 1}, f)
        check("an unreachable backend writes nothing", run(state, box) == [])

        with open(os.path.join(state, "state.json"), "w") as f:
            json.dump({"projectId": "demo-kestrove", "auth": server.server_address[1], "functions": 5001}, f)
        for name, key in (("key", "k" * 64), ("page_key", "p" * 64)):
            with open(os.path.join(state, name), "w") as f:
                f.write(key + "\n")
        link = "http://127.0.0.1:1/emulator/action?mode=verifyEmail&oobCode=AAA&apiKey=fake"
        CODES["oobCodes"] = [{"email": "crew@rig.example", "oobCode": "AAA", "oobLink": link,
                              "requestType": "VERIFY_EMAIL"}]
        check("a code seen once waits", run(state, box) == [])
        names = run(state, box)
        check("a code seen twice is written", len(names) == 1 and names[0].endswith("-verify.txt"))
        if names:
            with open(os.path.join(box, names[0])) as f:
                text = f.read()
            check("the mail reads as the function's",
                  text == "To: crew@rig.example\nSubject: Confirm your e-mail address\n\nOpen this link: " + link + "\n")
        check("a written code is not written again", len(run(state, box)) == 1 and len(run(state, box)) == 1)

        # The function wrote its own mail for this code: no second mail for it.
        with open(os.path.join(box, "2026-01-01T00-00-00-000Z-reset.txt"), "w") as f:
            f.write("To: crew@rig.example\nSubject: Reset your password\n\nOpen this link: http://x/?oobCode=BBB\n")
        CODES["oobCodes"].append({"email": "crew@rig.example", "oobCode": "BBB", "oobLink": "http://x/?oobCode=BBB",
                                  "requestType": "PASSWORD_RESET"})
        run(state, box)
        check("a code the function mailed is left to its mail", len(run(state, box)) == 2)

        # A reset mailed by nobody yet: its link is the page that asks for the new password.
        CODES["oobCodes"].append({"email": "crew@rig.example", "oobCode": "C+C/", "requestType": "PASSWORD_RESET",
                                  "oobLink": "http://127.0.0.1:1/emulator/action?mode=resetPassword&oobCode=C%2BC%2F"})
        run(state, box)
        names = run(state, box)
        check("a reset code is written", len(names) == 3)
        resets = [n for n in names if n.endswith("-reset.txt") and not n.startswith("2026-01-01")]
        if resets:
            with open(os.path.join(box, resets[0])) as f:
                text = f.read()
            check("the reset mail links to the page for a new password",
                  "Open this link: http://127.0.0.1:5001/demo-kestrove/us-central1/resetPasswordPage?oobCode=C%2BC%2F&k="
                  + "p" * 64 + "\n" in text)
        check("every request carries the backend's key", KEYS and all(k == "k" * 64 for k in KEYS))

        # A malformed answer ends the pass quietly.
        CODES["oobCodes"] = "not a list"
        check("a malformed answer writes nothing", len(run(state, box)) == 3)
    server.shutdown()
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
