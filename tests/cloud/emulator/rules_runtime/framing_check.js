// Reads the rules-runtime stand-in as the storage emulator does: every chunk from its
// stdout is parsed as one JSON answer. Requests are sent back to back while this side
// is busy, so answers written without waiting would arrive glued together.
const { spawn } = require("child_process");
const path = require("path");

const script = process.argv[2] || path.join(__dirname, "rules_runtime.py");
const child = spawn("python3", [script], { stdio: ["pipe", "pipe", "inherit"] });
const answers = [];
let glued = 0;
let sent = false;

function busy(ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {}
}

const verify = (id, uid, object) => ({
  id,
  action: "verify",
  context: {
    path: `/b/bucket/o/${object}`,
    variables: { request: { map_value: { fields: { auth: { map_value: { fields: { uid: { string_value: uid } } } } } } } },
  },
});
const requests = [
  { id: 0, action: "load_ruleset", context: {} },
  verify(1, "u1", "users/u1/files/a.txt"),
  verify(2, "u1", "users/u2/files/a.txt"),
  verify(3, "u2", "users/u2/files/b/c.pdf"),
  { id: 4, action: "verify", context: { path: "/b/bucket/o/users/u1/x" } },
];
const expected = { 0: undefined, 1: true, 2: false, 3: true, 4: false };

child.stdout.on("data", (buf) => {
  const text = buf.toString("utf-8").trim();
  if (!text) return;
  let answer;
  try {
    answer = JSON.parse(text);
  } catch (e) {
    glued += 1;
    return;
  }
  if (answer.id === -1 && !sent) {
    sent = true;
    for (const r of requests) child.stdin.write(JSON.stringify(r) + "\n");
    busy(300);
    return;
  }
  answers.push(answer);
  if (answers.length === requests.length) child.stdin.end();
});

const timer = setTimeout(() => {
  console.error(`no full set of answers within 10 s (${answers.length} read, ${glued} chunk(s) held more than one)`);
  child.kill();
  process.exit(1);
}, 10000);

child.on("exit", () => {
  clearTimeout(timer);
  const problems = [];
  if (glued) problems.push(`${glued} chunk(s) held more than one answer`);
  if (answers.length !== requests.length) problems.push(`${answers.length} of ${requests.length} answers read one by one`);
  for (const a of answers) {
    const want = expected[a.id];
    const got = a.result ? a.result.permit : undefined;
    if (!(a.id in expected) || got !== want) problems.push(`answer ${a.id}: permit ${got}, expected ${want}`);
  }
  if (problems.length) {
    console.error(problems.join("\n"));
    process.exit(1);
  }
  console.log(`${answers.length} answers, each read on its own`);
});
