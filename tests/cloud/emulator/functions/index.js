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
