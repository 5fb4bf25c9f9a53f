// The staff console's functions. Each reads the caller's verified ID token and refuses
// anyone without the "admin" claim (403); every change leaves an "admin_audit" record of
// who did what to whom, stamped with the server's time.
const { getAuth } = require("firebase-admin/auth");
const { getFirestore, FieldValue } = require("firebase-admin/firestore");

module.exports = ({ post, forgetAccount }) => {
  function staffPost(name, handler) {
    return post(name, true, async (req, res, user) => {
      if (user.admin !== true) return res.status(403).json({ error: "admin only" });
      await handler(req.body || {}, res, user);
    });
  }

  async function audit(user, action, targets, extra = {}) {
    await getFirestore().collection("admin_audit").add({
      caller: user.uid,
      action,
      targets,
      ...extra,
      at: FieldValue.serverTimestamp(),
    });
  }

  function isoOf(value) {
    if (!value) return undefined;
    if (typeof value === "string") return value;
    if (typeof value.toDate === "function") return value.toDate().toISOString();
    return undefined;
  }

  // Every account, 1,000 at a time through the SDK, answered at once. Sign-in times are the
  // SDK's HTTP dates; "lastActive" is the ISO time of the account's document, when seeded.
  const listUsers = staffPost("adminListUsers", async (body, res) => {
    const users = [];
    let page;
    do {
      const result = await getAuth().listUsers(1000, page);
      users.push(...result.users);
      page = result.pageToken;
    } while (page);
    const docs = users.length
      ? await getFirestore().getAll(...users.map((u) => getFirestore().doc("users/" + u.uid)))
      : [];
    const rights = users.length
      ? await getFirestore().getAll(...users.map((u) => getFirestore().doc("ai_entitlements/" + u.uid)))
      : [];
    const out = users.map((u, i) => {
      const data = docs[i] && docs[i].exists ? docs[i].data() : {};
      const right = rights[i] && rights[i].exists ? rights[i].data() : {};
      const entry = {
        uid: u.uid,
        email: u.email || "",
        createdAt: u.metadata.creationTime,
        providers: (u.providerData || []).map((p) => p.providerId),
        emailConfirmed: !!u.emailVerified,
        isAdmin: !!(u.customClaims && u.customClaims.admin === true),
        disabled: !!u.disabled,
        suspended: right.suspended === true,
      };
      if (u.displayName) entry.displayName = u.displayName;
      if (u.metadata.lastSignInTime) entry.lastSignIn = u.metadata.lastSignInTime;
      const active = isoOf(data.lastActive);
      if (active) entry.lastActive = active;
      return entry;
    });
    res.status(200).json({ users: out });
  });

  const actions = {
    disable: (uid) => getAuth().updateUser(uid, { disabled: true }),
    enable: (uid) => getAuth().updateUser(uid, { disabled: false }),
    signOut: (uid) => getAuth().revokeRefreshTokens(uid),
    verifyEmail: (uid) => getAuth().updateUser(uid, { emailVerified: true }),
    // The emulator keeps the e-mail's code where the tests read it.
    sendPasswordReset: async (uid) => {
      const account = await getAuth().getUser(uid);
      if (!account.email) throw new Error("no e-mail address");
      await getAuth().generatePasswordResetLink(account.email);
    },
    delete: async (uid) => {
      const account = await getAuth().getUser(uid);
      if (account.customClaims && account.customClaims.admin === true) throw new Error("admin accounts are refused");
      await forgetAccount(uid);
    },
  };

  // One action on each named account; a result per account, in the order given.
  const accountAction = staffPost("adminAccountAction", async (body, res, user) => {
    const action = body.action;
    const uids = Array.isArray(body.uids) ? body.uids : null;
    if (typeof action !== "string" || !Object.prototype.hasOwnProperty.call(actions, action) || !uids) {
      return res.status(400).json({ error: "unknown action or no accounts" });
    }
    const results = [];
    for (const uid of uids) {
      if (typeof uid !== "string" || uid === "") {
        results.push({ uid: typeof uid === "string" ? uid : "", ok: false, error: "no user ID" });
        continue;
      }
      try {
        await actions[action](uid);
        results.push({ uid, ok: true });
      } catch (e) {
        results.push({ uid, ok: false, error: String((e && e.message) || e) });
      }
    }
    await audit(user, action, uids.filter((u) => typeof u === "string"), {
      failed: results.filter((r) => !r.ok).map((r) => r.uid),
    });
    res.status(200).json({ results });
  });

  // One account by its e-mail (404 for none), with the month's AI figures of its document.
  const lookupUser = staffPost("adminLookupUser", async (body, res) => {
    if (typeof body.email !== "string" || body.email.trim() === "") return res.status(400).json({ error: "no e-mail" });
    let u;
    try {
      u = await getAuth().getUserByEmail(body.email.trim());
    } catch (e) {
      if (e.code === "auth/user-not-found") return res.status(404).json({ error: "no such account" });
      throw e;
    }
    // The account's own document is the user's to write; what staff decide lives where
    // only the server writes.
    const right = await getFirestore().doc("ai_entitlements/" + u.uid).get();
    const usage = await getFirestore().doc("ai_usage_users/" + u.uid).get();
    const data = usage.exists ? usage.data() : {};
    const out = {
      uid: u.uid,
      email: u.email || "",
      isAdmin: !!(u.customClaims && u.customClaims.admin === true),
      suspended: right.exists && right.get("suspended") === true,
      createdAt: u.metadata.creationTime,
      monthToDateUsd: typeof data.monthToDateUsd === "number" ? data.monthToDateUsd : 0,
      monthToDateRequests: typeof data.monthToDateRequests === "number" ? data.monthToDateRequests : 0,
    };
    if (u.metadata.lastSignInTime) out.lastSignIn = u.metadata.lastSignInTime;
    res.status(200).json(out);
  });

  // Suspends or restores an account's AI access.
  const setEntitlement = staffPost("adminSetEntitlement", async (body, res, user) => {
    if (typeof body.email !== "string" || typeof body.suspended !== "boolean") {
      return res.status(400).json({ error: "e-mail and suspended are needed" });
    }
    let u;
    try {
      u = await getAuth().getUserByEmail(body.email);
    } catch (e) {
      if (e.code === "auth/user-not-found") return res.status(404).json({ error: "no such account" });
      throw e;
    }
    await getFirestore().doc("ai_entitlements/" + u.uid).set({ suspended: body.suspended }, { merge: true });
    await audit(user, body.suspended ? "suspendAi" : "restoreAi", [u.uid]);
    res.status(200).json({ ok: true });
  });

  // A push notification: to everyone ("audience": "all") or to every device of one account,
  // written where the app's inbox reads it. Device counts come from seeded documents
  // ("push_counts/all", "push_counts/<uid>"), as the real sender would report them.
  const sendNotification = staffPost("adminSendNotification", async (body, res, user) => {
    const title = typeof body.title === "string" ? body.title.trim() : "";
    const text = typeof body.body === "string" ? body.body.trim() : "";
    if (!title || !text) return res.status(400).json({ error: "A title and a message are needed." });
    const store = getFirestore();
    if (typeof body.email === "string") {
      let u;
      try {
        u = await getAuth().getUserByEmail(body.email.trim());
      } catch (e) {
        if (e.code === "auth/user-not-found") return res.status(404).json({ error: "No account uses that address." });
        throw e;
      }
      await store.collection("notifications").add({ uid: u.uid, title, body: text, sentAt: FieldValue.serverTimestamp() });
      await audit(user, "notifyUser", [u.uid]);
      const counts = await store.doc("push_counts/" + u.uid).get();
      const sent = counts.exists && typeof counts.get("devices") === "number" ? counts.get("devices") : 0;
      return res.status(200).json({ sent, failed: 0 });
    }
    await store.collection("notifications").add({ audience: "all", title, body: text, sentAt: FieldValue.serverTimestamp() });
    await audit(user, "notifyAll", []);
    const all = await store.doc("push_counts/all").get();
    const answer = {};
    if (all.exists && typeof all.get("devices") === "number") answer.devices = all.get("devices");
    res.status(200).json(answer);
  });

  // The AI providers' balances and spend, from seeded documents ("ai_provider_usage/<provider>").
  const aiUsage = staffPost("adminAiUsage", async (body, res) => {
    const docs = await getFirestore().collection("ai_provider_usage").get();
    res.status(200).json({ statuses: docs.docs.map((d) => ({ provider: d.id, ...d.data() })) });
  });

  // A balance entered by staff: money on an account, so a finite amount of zero or more.
  const setAiBalance = staffPost("adminSetAiBalance", async (body, res, user) => {
    const amount = body.balanceUsd;
    if (typeof body.provider !== "string" || body.provider === "" || typeof amount !== "number" ||
        !Number.isFinite(amount) || amount < 0) {
      return res.status(400).json({ error: "A provider and a balance of zero or more are needed." });
    }
    await getFirestore().doc("ai_provider_usage/" + body.provider).set(
      { source: "admin_balance", remainingUsd: amount, balanceSetAt: FieldValue.serverTimestamp() }, { merge: true });
    await audit(user, "setAiBalance", [body.provider], { balanceUsd: amount });
    res.status(200).json({ ok: true });
  });

  // The school's decisions. Lessons change status or text; the limit is a finite amount of
  // zero or more; "studyNow" studies the open cases (one lesson draft each) and "seed" adds
  // the first cases, unless they are there already.
  const school = staffPost("schoolAdmin", async (body, res, user) => {
    const store = getFirestore();
    const lessonStatus = { approve: "live", reject: "rejected", retire: "retired" };
    const action = body.action;
    if (lessonStatus[action] || action === "edit") {
      if (typeof body.id !== "string" || body.id === "") return res.status(400).json({ error: "A lesson id is needed." });
      const ref = store.doc("school_lessons/" + body.id);
      const lesson = await ref.get();
      if (!lesson.exists) return res.status(200).json({ problem: "No such lesson." });
      if (action === "edit") {
        if (typeof body.do !== "string") return res.status(400).json({ error: "The lesson text is needed." });
        if (body.do.trim() === "") return res.status(200).json({ problem: "A lesson needs an instruction." });
        await ref.update({ do: body.do, status: "draft" });
      } else {
        await ref.update({ status: lessonStatus[action] });
      }
      await audit(user, "school_" + action, [body.id]);
      return res.status(200).json({ ok: true });
    }
    if (action === "setLimit") {
      const usd = body.usd;
      if (typeof usd !== "number" || !Number.isFinite(usd) || usd < 0) {
        return res.status(400).json({ error: "A limit of zero or more dollars is needed." });
      }
      await store.doc("app_config/school").set({ dailyLimitUsd: usd }, { merge: true });
      await audit(user, "school_setLimit", [], { usd });
      return res.status(200).json({ ok: true });
    }
    if (action === "studyNow") {
      const open = await store.collection("school_cases").where("status", "==", "open").get();
      if (open.empty) return res.status(200).json({ studied: 0, reason: "no open cases" });
      for (const c of open.docs) {
        await c.ref.update({ status: "studied" });
        await store.collection("school_lessons").add({ do: "Check " + (c.get("signature") || c.id), status: "draft",
                                                       fromCase: c.id });
      }
      await audit(user, "school_studyNow", open.docs.map((d) => d.id));
      return res.status(200).json({ studied: open.size });
    }
    if (action === "seed") {
      const seeds = ["seed_kill_sheet_units", "seed_trip_sheet_gap"];
      let added = 0;
      for (const id of seeds) {
        const ref = store.doc("school_cases/" + id);
        if ((await ref.get()).exists) continue;
        await ref.set({ signature: id, status: "open", count: 1, signals: ["seeded"], lastSeen: FieldValue.serverTimestamp() });
        added++;
      }
      await audit(user, "school_seed", seeds);
      return res.status(200).json({ added });
    }
    return res.status(400).json({ error: "Unknown action." });
  });

  return {
    adminAiUsage: aiUsage,
    adminSetAiBalance: setAiBalance,
    adminSendNotification: sendNotification,
    adminListUsers: listUsers,
    adminAccountAction: accountAction,
    adminLookupUser: lookupUser,
    adminSetEntitlement: setEntitlement,
    schoolAdmin: school,
  };
};
