// Loaded into the emulators' command-line tool before anything else (node --require).
//
// The auth emulator keeps each password in clear inside its "hash"
// ("fakeHash:salt=…:password=…"), hands it to anyone who lists the accounts as admin and
// writes it so into the saved data (auth_export/accounts.json). Every password it stores
// or checks goes through one function of its own, hashPassword(password, salt); this
// replaces that function, as the module is loaded, with a salted scrypt, so what is kept,
// listed and saved is a hash, and a sign-in still compares hash with hash.
//
// scripts/local_backend_passwords.py turns the clear passwords of data saved before this
// into the same hashes; both must stay in step (same parameters, same text form).
const Module = require("module");
const crypto = require("crypto");

const kParams = { N: 16384, r: 8, p: 1, maxmem: 64 * 1024 * 1024 };

function hash(password, salt) {
  const key = crypto.scryptSync(String(password), String(salt), 32, kParams);
  return "scrypt:" + key.toString("base64");
}
exports.hash = hash;

const kTarget = /[\\/]emulator[\\/]auth[\\/]operations\.js$/;
const kOriginal = "function hashPassword(password, salt) {\n    return `fakeHash:salt=${salt}:password=${password}`;\n}";
const kReplacement =
  "function hashPassword(password, salt) {\n    return require(" + JSON.stringify(__filename) + ").hash(password, salt);\n}";

// A sign-up dates its account's "valid since" after hashing the password, and its first
// token's sign-in time before: a hash that takes milliseconds makes the two fall in
// different seconds now and then, and the functions' token check then calls that first
// token revoked. The sign-up's own time stands for both.
const kSignUpSince =
  "updates.passwordUpdatedAt = Date.now();\n        updates.validSince = (0, utils_1.toUnixTimestamp)(new Date()).toString();\n    }\n    if (reqBody.mfaInfo) {";
const kSignUpSinceFixed =
  "updates.passwordUpdatedAt = Date.now();\n        updates.validSince = (0, utils_1.toUnixTimestamp)(timestamp).toString();\n    }\n    if (reqBody.mfaInfo) {";

const compile = Module.prototype._compile;
Module.prototype._compile = function (content, filename) {
  if (kTarget.test(filename)) {
    if (content.includes(kOriginal) && content.includes(kSignUpSince)) {
      content = content.replace(kOriginal, kReplacement).replace(kSignUpSince, kSignUpSinceFixed);
    } else {
      // Another version of the tool: it runs as it is, and the start says so.
      console.error("[password hash] the auth emulator's password function was not found: passwords are kept in clear");
    }
  }
  return compile.call(this, content, filename);
};
