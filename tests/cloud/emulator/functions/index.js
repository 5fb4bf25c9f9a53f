// Callable functions for the cloud client's tests.
const { onCall, HttpsError } = require("firebase-functions/v2/https");

// Answers what it was given and who called.
exports.echo = onCall((request) => ({
  data: request.data === undefined ? null : request.data,
  uid: request.auth ? request.auth.uid : null,
}));

// Needs a signed-in caller.
exports.whoami = onCall((request) => {
  if (!request.auth) throw new HttpsError("unauthenticated", "sign in first");
  return { uid: request.auth.uid };
});

// ---- HTTPS stand-ins of the app's own functions (POST, JSON, status codes) ----
// Each checks the caller's ID token with the admin SDK (the emulator's tokens are
// unsigned, so a forged claim would pass here; signatures are the real backend's).
// A test steers an answer through "test_control/<key>" (written as admin): for a
// function name, {"status": n, "body": "..."} replaces the answer. What came is kept
// under "test_calls/<key>/calls", where the key is the caller's uid, or for a call
// without a token "country-<country>" (presence) or "email-<address>" (reset e-mails).
const { onRequest } = require("firebase-functions/v2/https");
const { initializeApp } = require("firebase-admin/app");
const { getAuth } = require("firebase-admin/auth");
const { getFirestore, FieldValue } = require("firebase-admin/firestore");
const { getStorage } = require("firebase-admin/storage");
initializeApp();

async function caller(req) {
  const header = req.get("authorization") || "";
  if (!header.startsWith("Bearer ")) return null;
  try {
    return await getAuth().verifyIdToken(header.slice(7));
  } catch (e) {
    return { invalid: true };
  }
}

function keyFor(user, body) {
  if (user && user.uid) return user.uid;
  if (body && typeof body.country === "string") return "country-" + body.country;
  if (body && typeof body.email === "string") return "email-" + body.email.toLowerCase();
  return "anonymous";
}

async function record(name, key, req) {
  await getFirestore().collection("test_calls").doc(key).collection("calls").add({
    fn: name,
    body: req.body === undefined ? null : req.body,
    client: req.get("x-kestrove-client") || "",
    authorized: !!req.get("authorization"),
    at: FieldValue.serverTimestamp(),
  });
}

// The test's override of this function's answer, if any.
async function steered(name, key, res) {
  const doc = await getFirestore().collection("test_control").doc(key).get();
  const rule = doc.exists ? doc.get(name) : undefined;
  if (!rule) return false;
  res.status(rule.status || 200);
  if (rule.contentType) res.set("Content-Type", rule.contentType);
  res.send(rule.body === undefined ? "" : rule.body);
  return true;
}

function post(name, needsUser, handler) {
  return onRequest(async (req, res) => {
    if (req.method !== "POST") return res.status(405).send("");
    const user = await caller(req);
    if (user && user.invalid) return res.status(401).json({ error: "invalid token" });
    if (needsUser && !user) return res.status(401).json({ error: "sign in first" });
    const key = keyFor(user, req.body);
    await record(name, key, req);
    if (await steered(name, key, res)) return;
    await handler(req, res, user);
  });
}

exports.appStats = post("appStats", true, async (req, res) => res.status(200).json({ ok: true }));
exports.appPresence = post("appPresence", false, async (req, res) => res.status(200).json({ ok: true }));
// The local backend of a run by hand (scripts/run.sh) has no mail server: the account
// e-mails it would send are written as files into its mailbox folder instead, each with the
// link the user opens to confirm the address or reset the password. The tests' backend has
// no mailbox and only says the mail went.
const fs = require("fs");
const path = require("path");
function mailbox() {
  try {
    return JSON.parse(fs.readFileSync(path.join(__dirname, "local_mailbox.json"), "utf8")).folder || null;
  } catch (e) {
    return null;
  }
}

exports.sendAccountEmail = post("sendAccountEmail", false, async (req, res, user) => {
  const folder = mailbox();
  if (!folder) return res.status(200).json({ sent: true });
  const body = req.body || {};
  const email = (user && user.email) || (typeof body.email === "string" ? body.email : "");
  if (!email) return res.status(400).json({ error: "no address" });
  let subject = "Kestrove account";
  let link = "";
  try {
    if (body.kind === "verify") {
      subject = "Confirm your e-mail address";
      link = await getAuth().generateEmailVerificationLink(email);
    } else if (body.kind === "reset") {
      subject = "Reset your password";
      link = await getAuth().generatePasswordResetLink(email);
    }
  } catch (e) {
    return res.status(400).json({ error: String(e.message || e) });
  }
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  const name = new Date().toISOString().replace(/[:.]/g, "-") + "-" + (body.kind || "mail") + ".txt";
  const text = "To: " + email + "\nSubject: " + subject + "\n\n" + (link ? "Open this link: " + link + "\n" : "");
  fs.writeFileSync(path.join(folder, name + ".part"), text, { mode: 0o600 });
  fs.renameSync(path.join(folder, name + ".part"), path.join(folder, name));
  res.status(200).json({ sent: true });
});

exports.confirmEmailOwnership = post("confirmEmailOwnership", true, async (req, res, user) => {
  const existing = (await getAuth().getUser(user.uid)).customClaims || {};
  await getAuth().setCustomUserClaims(user.uid, { ...existing, emailConfirmed: true });
  res.status(200).json({ confirmed: true });
});

exports.rightToBeForgotten = post("rightToBeForgotten", true, async (req, res, user) => {
  const uid = user.uid;
  await getFirestore().recursiveDelete(getFirestore().doc("users/" + uid));
  await getStorage().bucket().deleteFiles({ prefix: "users/" + uid + "/" });
  await getAuth().deleteUser(uid);
  res.status(200).json({ deleted: true });
});

// Staff only: the server decides by the token's own claim.
exports.adminPing = post("adminPing", true, async (req, res, user) => {
  if (user.admin !== true) return res.status(403).json({ error: "admin only" });
  res.status(200).json({ ok: true });
});
