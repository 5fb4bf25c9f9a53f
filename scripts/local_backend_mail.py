#!/usr/bin/env python3
"""Copies the auth emulator's own account mails into the local backend's mailbox.

The app asks the backend's function to send an account mail (address confirmation, sign-in
link, password reset) and falls back on the auth service's own mail when the function does
not answer, as it does while the functions are still loading after a start. The emulator
sends no mail for that fallback: it only keeps the codes. One pass of this script writes
each code the mailbox does not hold yet as a mail file in the function's own form, so a user
who signed up in the first seconds finds the link where the README says.

    local_backend_mail.py STATE_DIR MAILBOX

A code is written only once it has been seen in two passes (the function writes its own
mail a moment after its code appears) and never twice (the written codes are kept in
STATE_DIR/mail_codes). A password reset links to the functions' page for choosing the new
password, as the function's own mail does, with the page's key of this start
(STATE_DIR/page_key) where the backend is sealed. The codes are asked for with the backend's
key (STATE_DIR/key). Any failure (backend not up yet, stopped) ends the pass quietly.
"""
import datetime
import json
import os
import sys
import urllib.parse
import urllib.request

SUBJECTS = {
    "VERIFY_EMAIL": ("verify", "Confirm your e-mail address"),
    "EMAIL_SIGNIN": ("signIn", "Sign in to Kestrove"),
    "PASSWORD_RESET": ("reset", "Reset your password"),
}


def read_lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return set(line.strip() for line in f if line.strip())
    except OSError:
        return set()


def read_key(path):
    """A key of this start's, or "" for a backend that runs open (none was made)."""
    try:
        with open(path, encoding="ascii") as f:
            return f.read().strip()
    except (OSError, ValueError):
        return ""


def reset_page(functions_port, project, code, page_key=""):
    """The page of the backend's functions where a reset mail's reader chooses a new password;
    a browser sends no header of the app's, so the link carries the key that opens that page."""
    fields = {"oobCode": code}
    if page_key:
        fields["k"] = page_key
    query = urllib.parse.urlencode(fields)
    return f"http://127.0.0.1:{functions_port}/{project}/us-central1/resetPasswordPage?{query}"


def mailbox_text(mailbox):
    text = []
    for name in os.listdir(mailbox):
        if name.endswith(".txt"):
            try:
                with open(os.path.join(mailbox, name), encoding="utf-8", errors="replace") as f:
                    text.append(f.read())
            except OSError:
                pass
    return "\n".join(text)


def main():
    state_dir, mailbox = sys.argv[1], sys.argv[2]
    try:
        with open(os.path.join(state_dir, "state.json"), encoding="utf-8") as f:
            state = json.load(f)
        port, project, functions = int(state["auth"]), state["projectId"], int(state["functions"])
        url = f"http://127.0.0.1:{port}/emulator/v1/projects/{project}/oobCodes"
        request = urllib.request.Request(url)
        key = read_key(os.path.join(state_dir, "key"))
        if key:
            request.add_header("X-Kestrove-Backend-Key", key)
        with urllib.request.urlopen(request, timeout=2) as answer:
            codes = json.load(answer).get("oobCodes", [])
    except (OSError, ValueError, KeyError, TypeError, AttributeError):
        return 0
    if not isinstance(codes, list):
        return 0
    written_path = os.path.join(state_dir, "mail_codes")
    pending_path = os.path.join(state_dir, "mail_codes_pending")
    written, pending = read_lines(written_path), read_lines(pending_path)
    held = mailbox_text(mailbox)
    seen_now = set()
    for entry in codes:
        if not isinstance(entry, dict):
            continue
        code, link, email = entry.get("oobCode"), entry.get("oobLink"), entry.get("email", "")
        if not code or not link or code in written or code in held:
            continue
        if code not in pending:
            seen_now.add(code)
            continue
        kind, subject = SUBJECTS.get(entry.get("requestType", ""), ("mail", "Kestrove account"))
        if entry.get("requestType") == "PASSWORD_RESET":
            # The emulator's own page sets no password from its link: the functions' page does.
            link = reset_page(functions, project, code, read_key(os.path.join(state_dir, "page_key")))
        stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H-%M-%S-%fZ")
        path = os.path.join(mailbox, f"{stamp}-{kind}.txt")
        with open(path + ".new", "w", encoding="utf-8") as f:
            f.write(f"To: {email}\nSubject: {subject}\n\nOpen this link: {link}\n")
        os.replace(path + ".new", path)
        with open(written_path, "a", encoding="utf-8") as f:
            f.write(code + "\n")
    with open(pending_path + ".new", "w", encoding="utf-8") as f:
        f.write("".join(c + "\n" for c in seen_now))
    os.replace(pending_path + ".new", pending_path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
