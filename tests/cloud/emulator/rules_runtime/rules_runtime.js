// Speaks the storage rules runtime's line protocol (one JSON object per line on
// stdin and stdout). It does not evaluate rules: it permits a request exactly when
// the object lies under users/<uid>/ of the signed-in caller.
const readline = require("readline");

function send(obj) {
  process.stdout.write(JSON.stringify(obj) + "\n");
}

function callerUid(variables) {
  try {
    const auth = variables.request.map_value.fields.auth;
    return auth.map_value.fields.uid.string_value || null;
  } catch (e) {
    return null;
  }
}

function permitted(context) {
  const uid = callerUid(context.variables || {});
  if (!uid) return false;
  // "/b/<bucket>/o/users/<uid>/..."
  const segments = String(context.path || "").split("/").filter((s) => s);
  const o = segments.indexOf("o");
  const rest = o >= 0 ? segments.slice(o + 1) : segments;
  return rest.length >= 2 && rest[0] === "users" && rest[1] === uid;
}

send({ id: -1, status: "ok" });
const rl = readline.createInterface({ input: process.stdin });
rl.on("line", (line) => {
  if (!line.trim()) return;
  let req;
  try {
    req = JSON.parse(line);
  } catch (e) {
    return;
  }
  if (req.action === "load_ruleset") {
    send({ id: req.id, status: "ok", errors: [], warnings: [], result: { rulesVersion: "2" } });
  } else if (req.action === "verify") {
    send({ id: req.id, status: "ok", errors: [], warnings: [], result: { permit: permitted(req.context || {}) } });
  } else {
    send({ id: req.id, status: "ok", errors: [], warnings: [], result: {} });
  }
});
rl.on("close", () => process.exit(0));
