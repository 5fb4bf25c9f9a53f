// The user's file store against the emulators: the device store in a temporary folder,
// the cloud half over the runner's cloud client, and the store's functions served by
// either the stand-in of tests/support or the functions emulator's own (the local
// backend's), each case run on both.

#include "cloud/accounts/accounts_env.h"
#include "core/auth/app_owner.h"
#include "core/config/app_http.h"
#include "core/utils/json.h"
#include "features/files/services/cloud_files_service.h"
#include "features/files/services/zephyl_service.h"
#include "support/files_functions.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

// Picks which server answers the store's functions. StoreCloud takes it as its test parameter,
// while the two plain fixtures below fix it to one value.
enum class Functions { standIn, emulator };

// Holds everything a case works with and does no setup of its own: a derived fixture's SetUp has
// to call start() before any helper is used, because app, admin and service are null until then.
struct StoreCloudBase : ::testing::Test {
  // Sets up in dependency order: the clients first, then the address the functions answer at, and
  // last the service over the device and cloud halves. The address has to be known before a case
  // makes its first function call.
  void start(Functions served) {
    REQUIRE_EMULATORS();
    const auto& p = EmulatorPorts::get();
    app = std::make_unique<AppCloud>(env);
    admin = std::make_unique<EmulatorAdmin>(env);
    if (served == Functions::standIn) {
      functions = std::make_unique<FilesFunctions>(
          FilesFunctions::Emulators{p.projectId, p.bucket, p.auth, p.firestore, p.storage, p.key});
      FirebaseEndpoints::setConfig({p.projectId, "us-central1", QUrl(functions->origin())});
    } else {
      // The emulator's functions at their own address, as the app has them: the addresses
      // they hand out (a shared file's bytes) are on it, and the app's calls there carry the
      // backend's key.
      CloudOptions direct = CloudStart::options();
      // Only the functions address changes in this copy of the options; the other emulators stay
      // as CloudStart had them. The same address then goes to both CloudStart and
      // FirebaseEndpoints, so the two agree on where the functions are.
      direct.emulators->functions = p.direct().functions;
      CloudStart::setOptions(direct);
      FirebaseEndpoints::setConfig({p.projectId, "us-central1", direct.emulators->functions});
    }
    service = std::make_unique<ZephylService>(device, cloud);
    // The instance is a plain pointer into the unique_ptr above, so it is valid only as long as
    // service is. TearDown clears it first for that reason.
    ZephylService::setInstance(service.get());
  }
  // Undoes start() from the outside in: the global pointer goes before the service it points to,
  // and the owner returns to guest so that the next case doesn't inherit this one's account. The
  // service is released before the functions and the app. Resetting a null pointer does nothing,
  // so this also works after a start() that ended early.
  void TearDown() override {
    ZephylService::setInstance(nullptr);
    AppOwner::set(AppOwner::kGuest);
    service.reset();
    functions.reset();
    app.reset();
  }
  // Signs a new account in and makes it the app's owner.
  QString signUp(const QString& email = CloudTestEnv::uniqueEmail()) {
    // A second sign-up in one case is how the cases switch users, so the account before it is
    // signed out first. The default address is evaluated anew at each call, which gives every call
    // without an argument an account of its own.
    if (app->auth().currentUser()) await(app->auth().signOut());
    const QString uid = app->signUp(email);
    AppOwner::set(uid);
    return uid;
  }
  // Adds through the service, as the app does, to the device alone unless where says otherwise.
  // The progress callback is moved into the options, and a null one means no reports are wanted.
  BrainFile add(const QString& name, const QByteArray& bytes, const QString& mime, const QString& folder = {},
                BrainWhere where = BrainWhere::device, ZephylService::Progress progress = nullptr) {
    ZephylService::AddOptions o;
    o.folder = folder;
    o.where = where;
    o.onProgress = std::move(progress);
    return await(service->add(name, bytes, mime, o));
  }
  // Looks the file up in a list fetched at that moment, so the result shows its present name,
  // folder and copies. Cases call it again before each step instead of keeping a BrainFile across
  // changes. The first match wins, so names have to be unique within a case. A missing name
  // records a failure and returns an empty file, and the case runs on.
  BrainFile named(const QString& name) {
    for (const BrainFile& f : await(service->list()))
      if (f.name() == name) return f;
    ADD_FAILURE() << "no file " << name.toStdString();
    return {};
  }
  // Renders the list as sorted text so that one comparison covers name, folder and place, whatever
  // order the list came in. A file b.csv in "Rig 7" that is only on the device reads "b.csv@Rig 7
  // d-"; at the top level, in both places, a.txt reads "a.txt@ dc".
  QStringList names() {
    QStringList out;
    for (const BrainFile& f : await(service->list()))
      out << QStringLiteral("%1@%2 %3%4").arg(f.name(), f.folder(), f.local ? "d" : "-", f.cloud ? "c" : "-");
    out.sort();
    return out;
  }
  // openShare takes the bare token, so what follows "/#/brain/" is cut out of the link first.
  Json shared(const QString& link) { return await(cloud->openShare(link.section("/#/brain/", 1))); }
  // Turns the outcome of a step into text: "code: message" when it throws CloudFileException,
  // "none" when it finishes. Other exception types pass through and fail the case. Callers that
  // care only for the code cut the text at the first colon.
  QString refusal(const std::function<QCoro::Task<void>()>& step) {
    try {
      await(step());
    } catch (const CloudFileException& e) {
      return e.code() + ": " + e.message();
    }
    return "none";
  }
  // "code: message" of a function's refusal of this body, or "none".
  QString refusalOf(const QString& function, const Json& body) {
    // The lambda is a coroutine that reaches function and body through its captures, so the
    // closure has to live until the task ends. It does, because refusal() awaits the task while
    // its argument still exists.
    return refusal([&]() -> QCoro::Task<void> { co_await cloud->post(function, body); });
  }
  // Only fills in the request; nothing is sent until the caller hands it to cloud->upload.
  CloudUpload upload(const QString& name, const QByteArray& bytes, const QString& mime, const QString& folder = {}) {
    CloudUpload u;
    u.name = name;
    u.bytes = bytes;
    u.mimeType = mime;
    u.folder = folder;
    return u;
  }
  // Goes straight to the cloud half, past the service and the device store. The file's own name
  // serves as its content, so "log.txt" holds the seven bytes "log.txt".
  CloudFile uploaded(const QString& name, const QString& folder = {}) {
    return await(cloud->upload(upload(name, name.toUtf8(), "text/plain", folder)));
  }

  // Members are built in this order and destroyed in reverse. env comes first because the clients
  // made from it may need it to the end, and dir comes before device because device's initializer
  // reads dir.path().
  CloudTestEnv env;
  std::unique_ptr<AppCloud> app;
  std::unique_ptr<EmulatorAdmin> admin;
  std::unique_ptr<FilesFunctions> functions;
  QTemporaryDir dir;
  std::shared_ptr<IoLocalStore> device = std::make_shared<IoLocalStore>(dir.path());
  std::shared_ptr<CloudFilesService> cloud = std::make_shared<CloudFilesService>();
  std::unique_ptr<ZephylService> service;
};

// The same cases on both servers of the functions.
struct StoreCloud : StoreCloudBase, ::testing::WithParamInterface<Functions> {
  void SetUp() override { start(GetParam()); }
};
// Supplies the last part of the test's name, as in
// Served/StoreCloud.TheFunctionsRefuseBadRequests/StandIn. GoogleTest wants these unique and
// limited to letters, digits and underscores.
std::string servedBy(const ::testing::TestParamInfo<Functions>& info) {
  return info.param == Functions::standIn ? "StandIn" : "Emulator";
}
// What needs no functions, or only the emulator's.
struct StoreCloudData : StoreCloudBase {
  void SetUp() override { start(Functions::standIn); }
};
struct StoreCloudEmulator : StoreCloudBase {
  void SetUp() override { start(Functions::emulator); }
};

}  // namespace

// Without this line the TEST_P cases would not run at all. With it each one runs twice, once per
// server, so a case may expect only what both servers answer alike.
INSTANTIATE_TEST_SUITE_P(Served, StoreCloud, ::testing::Values(Functions::standIn, Functions::emulator), servedBy);

TEST_P(StoreCloud, AddedToBothPlacesThenOrganizedAndDeleted) {
  const QString uid = signUp();
  // 300 * 1024 is 307200 bytes, and the progress checks below compare with that number.
  const QByteArray bytes(300 * 1024, 'k');
  std::vector<std::pair<qint64, qint64>> progress;
  add("Kill sheet.pdf", bytes, "application/pdf", {}, BrainWhere::both, [&](qint64 sent, qint64 total) {
    progress.push_back({sent, total});
  });
  ASSERT_FALSE(progress.empty());
  // The reports have to open with (0, 307200) and close with (307200, 307200). How many come
  // between is left open, since that depends on how the upload is cut up.
  EXPECT_EQ(progress.front(), (std::pair<qint64, qint64>(0, bytes.size())));
  EXPECT_EQ(progress.back(), (std::pair<qint64, qint64>(bytes.size(), bytes.size())));
  // The device copy and the cloud copy make one entry marked "dc", not two entries with the same
  // name.
  EXPECT_EQ(names(), QStringList{"Kill sheet.pdf@ dc"});

  // The cloud copy on its own: listed, ready, and its bytes come back.
  const QList<CloudFile> listed = await(cloud->listFiles());
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed[0].size, bytes.size());
  EXPECT_TRUE(listed[0].path.startsWith("users/" + uid + "/"));
  EXPECT_EQ(await(cloud->download(listed[0])), bytes);
  // Reads the record itself and not the cloud half's view of it: a finished upload stands at
  // user_files/<uid>/files/<id> with the status "ready".
  EXPECT_EQ(await(app->store().getDocument("user_files/" + uid + "/files/" + listed[0].id))->value("status", ""),
            "ready");

  await(service->createFolder("Rig 7/Logs"));
  // Each change goes through the service and is then checked in both the merged list and the
  // cloud's own, so a change that reached only the device copy would show up here.
  await(service->moveToFolder(named("Kill sheet.pdf"), "Rig 7/Logs"));
  await(service->rename(named("Kill sheet.pdf"), "Kill sheet Well 3.pdf"));
  EXPECT_EQ(names(), QStringList{"Kill sheet Well 3.pdf@Rig 7/Logs dc"});
  const CloudFile moved = await(cloud->listFiles()).first();
  EXPECT_EQ(moved.name, "Kill sheet Well 3.pdf");
  EXPECT_EQ(moved.folder, "Rig 7/Logs");
  EXPECT_TRUE(await(cloud->folders()).contains("Rig 7/Logs"));
  // createCategory returns the value the category is stored under, which is what setCategory takes
  // and what the cloud lists. The label typed in is not used again.
  const QString category = await(service->createCategory("Rig logs"));
  await(service->setCategory(named("Kill sheet Well 3.pdf"), category));
  EXPECT_EQ(await(cloud->listFiles()).first().category, category);
  EXPECT_EQ(await(cloud->categories()), QStringList{category});

  await(service->remove(named("Kill sheet Well 3.pdf")));
  EXPECT_TRUE(names().isEmpty());
  EXPECT_TRUE(await(cloud->listFiles()).isEmpty());
  // The id was kept in moved before the removal, as no list can give it any more. Counting the
  // objects in storage shows that the bytes went too, and not only the record.
  EXPECT_EQ(admin->objectsUnder("users/" + uid + "/files/" + moved.id), 0);
}

TEST_P(StoreCloud, DeviceOnlyFilesGoUpOnceAndCloudOnlyFilesComeDown) {
  signUp();
  add("a.txt", "first file", "text/plain");
  add("b.csv", "1,2\n", "text/csv", "Rig 7");
  EXPECT_EQ(names(), (QStringList{"a.txt@ d-", "b.csv@Rig 7 d-"}));
  // Automatic upload on: the sync sends every device-only file, and nothing on its second run.
  int reports = 0;
  // The result is the number of files sent, here a.txt and b.csv. The list is passed in, so the
  // second call below needs a newly fetched one to see that both now have cloud copies.
  EXPECT_EQ(await(service->uploadPending(await(service->list()), [&](const BrainFile&, qint64, qint64) { ++reports; })),
            2);
  EXPECT_GT(reports, 0);
  EXPECT_EQ(names(), (QStringList{"a.txt@ dc", "b.csv@Rig 7 dc"}));
  // A null progress callback is allowed, and with nothing left to send the count is 0.
  EXPECT_EQ(await(service->uploadPending(await(service->list()), nullptr)), 0);
  // A file that lives only in the cloud is kept on the device on request.
  add("only up there.txt", "cloud text", "text/plain", {}, BrainWhere::cloud);
  EXPECT_TRUE(names().contains("only up there.txt@ -c"));
  await(service->keepOnDevice(named("only up there.txt")));
  EXPECT_TRUE(names().contains("only up there.txt@ dc"));
  // The text matches what was added with BrainWhere::cloud, so the copy now on the device came
  // down with its content intact.
  EXPECT_EQ(await(service->bytesOf(named("only up there.txt"))), "cloud text");
  // A device-only file copied to the cloud by hand.
  add("c.txt", "third", "text/plain");
  ASSERT_TRUE(await(service->copyToCloud(named("c.txt"))).has_value());
  EXPECT_TRUE(names().contains("c.txt@ dc"));
  // Four files: a.txt, b.csv, "only up there.txt" and c.txt. Keeping the third on the device added
  // no second cloud record.
  EXPECT_EQ(await(cloud->listFiles()).size(), 4);
}

TEST_P(StoreCloud, LinksOpenForAnotherUserAsTheirPermissionAllows) {
  const QString ownerEmail = CloudTestEnv::uniqueEmail();
  const QString readerEmail = CloudTestEnv::uniqueEmail();
  const QString owner = signUp(ownerEmail);
  // A folder that lives only on the device: sharing it uploads it first.
  add("notes.txt", "mud weight 1.45", "text/plain", "Rig 7");
  add("plan.pdf", "%PDF-1.4 plan", "application/pdf", "Rig 7/Plans");
  add("elsewhere.pdf", "not shared", "application/pdf");
  // As the screen does: each link is made from the list as it stands after the last one.
  const auto rig7 = [&] { return QList<BrainFile>{named("notes.txt"), named("plan.pdf")}; };
  std::map<QString, QString> links;
  // The two blanks given as the address count as no address: the reader, whom nobody named, opens
  // these three links further down. No lifetime is given either.
  for (const QString permission : {"view", "download", "copy"})
    links[permission] = await(service->share(std::nullopt, rig7(), "Rig 7", permission, "folder", "  "));
  // Seven days and an address that isn't the reader's, so this link must be refused to the reader
  // even though its permission is "copy".
  links["mine only"] = await(service->share(7, rig7(), "Rig 7", "copy", "folder", "someone@example.com"));
  links["stopped"] = await(service->share(std::nullopt, {named("plan.pdf")}, {}, "download", "file", {}));
  links["ended"] = await(service->share(30, {named("plan.pdf")}, {}, "download", "file", {}));
  EXPECT_TRUE(links["view"].startsWith(FilesFunctions::kLinkBase + "/#/brain/"));
  EXPECT_TRUE(names().contains("notes.txt@Rig 7 dc"));
  EXPECT_EQ(await(cloud->listFiles()).size(), 2);  // uploaded once, whatever the number of links
  const QString stoppedToken = links["stopped"].section("/#/brain/", 1);
  await(cloud->revokeShare(stoppedToken));
  const QString endedToken = links["ended"].section("/#/brain/", 1);
  // Moves the end of a 30-day link to yesterday, which saves waiting for it. The final true
  // merges, so only expiresAt changes and the rest of the record stays as the function wrote it.
  await(admin->store->setDocument(
      "brain_shares/" + endedToken,
      Json{{"expiresAt", DocumentStore::timestamp(QDateTime::currentDateTimeUtc().addDays(-1))}}, true));
  // The owner's live list: every link, the stopped one marked.
  std::vector<Json> mine;
  // The watch is tied to this object and is given up by deleting it, before the list its callback
  // fills goes out of scope.
  auto* context = new QObject;
  cloud->watchMyShares(
      context, [&](const std::vector<Json>& s) { mine = s; }, [](QString) {});
  // Six links: the three permissions, then "mine only", "stopped" and "ended". Stopped and expired
  // links stay in the owner's list.
  ASSERT_TRUE(spinUntil([&] { return mine.size() == 6; }));
  delete context;
  int stopped = 0;
  for (const Json& s : mine) stopped += s.value("revoked", false) ? 1 : 0;
  // The expired link is not counted as revoked; running out and being stopped are separate states.
  EXPECT_EQ(stopped, 1);
  // Revoking a link is the owner's alone, checked by the server.
  signUp(readerEmail);
  // The answer is "not-found", the same as for a link that doesn't exist, so the reader doesn't
  // learn that it belongs to someone else. The view link still opens below, which shows that it
  // wasn't stopped.
  EXPECT_EQ(refusal([&] { return cloud->revokeShare(links["view"].section("/#/brain/", 1)); }).section(':', 0, 0),
            "not-found");

  struct Case {
    const char* link;
    bool pdf, text;  // whether the bytes of each may be fetched
  };
  // The view link hands out the text file's bytes but not the PDF's. The download and copy links
  // hand out both.
  for (const Case& c : {Case{"view", false, true}, Case{"download", true, true}, Case{"copy", true, true}}) {
    SCOPED_TRACE(c.link);
    const Json opened = shared(links[c.link]);
    // The owner's address comes back in lower case, whatever capitals it was signed up with.
    EXPECT_EQ(opened.value("owner", ""), ownerEmail.toLower().toStdString());
    EXPECT_EQ(opened.value("permission", ""), c.link);
    // Keyed by name, so the checks don't depend on the order in which the share lists its files.
    std::map<std::string, Json> files;
    for (const Json& f : opened["files"]) files[f.value("name", "")] = f;
    ASSERT_EQ(files.size(), 2u);  // the folder and the folder under it, not the rest
    EXPECT_EQ(files["plan.pdf"].value("folder", ""), "Rig 7/Plans");
    const QString token = links[c.link].section("/#/brain/", 1);
    // Passes on the id and size exactly as the opened share gave them, so the reader needs nothing
    // from the owner's own records.
    const auto fetch = [&](const std::string& name) {
      return await(cloud->fetchSharedFile(token, json::toQ(files[name].value("id", "")), files[name].value("size", 0)));
    };
    EXPECT_EQ(fetch("notes.txt"), std::optional<QByteArray>("mud weight 1.45"));
    if (c.pdf) {
      EXPECT_EQ(fetch("plan.pdf"), std::optional<QByteArray>("%PDF-1.4 plan"));
    } else {
      // The refusal has to come from the server, because the call names a real file of this share.
      // 13 is the length of "%PDF-1.4 plan".
      EXPECT_EQ(refusal([&]() -> QCoro::Task<void> {
                  co_await cloud->fetchSharedFile(token, json::toQ(files["plan.pdf"].value("id", "")), 13);
                }),
                "permission-denied: This link is view only.");
    }
  }
  // Copied into the reader's own store, in both places.
  const Json copyFile = shared(links["copy"])["files"][0];
  // Copying is a fetch followed by an ordinary add to the reader's own store. Whichever file the
  // share lists first will do, as only the count is checked afterwards.
  const auto bytes = await(cloud->fetchSharedFile(links["copy"].section("/#/brain/", 1),
                                                  json::toQ(copyFile.value("id", "")), copyFile.value("size", 0)));
  ASSERT_TRUE(bytes);
  add(json::toQ(copyFile.value("name", "")), *bytes, json::toQ(copyFile.value("mimeType", "")),
      json::toQ(copyFile.value("folder", "")), BrainWhere::both);
  EXPECT_EQ(await(cloud->listFiles()).size(), 1);

  // Each reason has its own message. The reader's address isn't confirmed either, but for "mine
  // only" the mismatch is what gets reported; a matching address that is unconfirmed gets another
  // message, as the next case shows.
  const std::map<QString, QString> refused{
      {"mine only", "permission-denied: This link is meant for another e-mail address."},
      {"stopped", "permission-denied: This link was stopped by its owner."},
      {"ended", "permission-denied: This link has expired."}};
  for (const auto& [link, why] : refused)
    EXPECT_EQ(refusal([&, &link = link]() -> QCoro::Task<void> {
                co_await cloud->openShare(links[link].section("/#/brain/", 1));
              }),
              why)
        << link.toStdString();
  // No link was made with this token. Only the code is compared, so the wording of the message is
  // free to change.
  EXPECT_EQ(
      refusal([&]() -> QCoro::Task<void> { co_await cloud->openShare("tokentokentokentokenXX"); }).section(':', 0, 0),
      "not-found");
  (void)owner;
}

// A link for one address: whoever signs up first with that address, never confirming it,
// neither lists nor fetches the files; the address's confirmed owner does both.
TEST_P(StoreCloud, ALinkForAnAddressOpensOnlyForItsConfirmedOwner) {
  const QString readerEmail = CloudTestEnv::uniqueEmail();
  signUp();
  add("casing.pdf", "casing tally", "application/pdf", {}, BrainWhere::both);
  const QString link = await(service->share(std::nullopt, {named("casing.pdf")}, {}, "download", "file", readerEmail));
  const QString token = link.section("/#/brain/", 1);
  const QString fileId = await(cloud->listFiles()).first().id;

  // Signing up in capitals still counts as the address the link names: the refusal below asks for
  // confirmation and doesn't speak of another address.
  const QString reader = signUp(readerEmail.toUpper());
  const QString unconfirmed = "permission-denied: Confirm your e-mail address to open this link.";
  EXPECT_EQ(refusal([&]() -> QCoro::Task<void> { co_await cloud->openShare(token); }), unconfirmed);
  // Opening and fetching are checked apart, since a caller who already knows the file's id could
  // skip the opening. 12 is the length of "casing tally".
  EXPECT_EQ(refusal([&]() -> QCoro::Task<void> { co_await cloud->fetchSharedFile(token, fileId, 12); }), unconfirmed);

  admin->updateAccount(reader, Json{{"emailVerified", true}});
  // Whether an address is confirmed is written into the ID token when it is issued, so a new one
  // is forced after the account changes; the token already held would still say unconfirmed.
  await(app->auth().idToken(true));
  const Json opened = shared(link);
  ASSERT_EQ(opened["files"].size(), 1u);
  EXPECT_EQ(await(cloud->fetchSharedFile(token, fileId, 12)), std::optional<QByteArray>("casing tally"));
}

TEST_P(StoreCloud, AnotherSignedInUserReadsNoneOfIt) {
  const QString owner = signUp();
  add("casing.pdf", "casing", "application/pdf", "Rig 7", BrainWhere::both);
  await(service->createFolder("Rig 9"));
  const QString link = await(service->share(std::nullopt, {named("casing.pdf")}, {}, "view", "file", {}));
  // Keeps the owner's file id and storage path before the users change, so that the other user can
  // aim at records that really exist.
  const CloudFile mine = await(cloud->listFiles()).first();

  signUp();
  EXPECT_TRUE(await(cloud->listFiles()).isEmpty());
  EXPECT_TRUE(await(cloud->folders()).isEmpty());
  DocumentStore& store = app->store();
  // True only when the store refuses with "permission-denied". A task that succeeds, or fails with
  // another code such as "not-found", gives false and fails the check. The parameter is auto
  // because the calls return tasks of different types.
  const auto denied = [&](auto task) {
    try {
      await(std::move(task));
    } catch (const DocumentStoreError& e) {
      return e.code() == "permission-denied";
    }
    return false;
  };
  EXPECT_TRUE(denied(store.getDocument("user_files/" + owner)));
  EXPECT_TRUE(denied(store.getDocument("user_files/" + owner + "/files/" + mine.id)));
  EXPECT_TRUE(denied(store.queryCollection("user_files/" + owner + "/files")));
  EXPECT_TRUE(denied(store.getDocument("brain_shares/" + link.section("/#/brain/", 1))));
  Query q;
  q.collectionPath = "brain_shares";
  // Even a query narrowed to the owner's links is refused, so the links can't be listed by someone
  // who knows the owner's id.
  q.where("ownerId", QueryFilter::Op::equal, json::str(owner));
  EXPECT_TRUE(denied(store.runQuery(q)));
  // Nor may anyone but the functions write the records the app reads.
  EXPECT_TRUE(denied(store.setDocument(
      "user_files/" + PluginRegistry::instance().get<CloudSession>()->currentUser()->uid + "/files/forged",
      Json{{"status", "ready"}, {"name", "forged"}}, false)));
  // Storage has its own error type and says "unauthorized" where the document store says
  // "permission-denied".
  EXPECT_EQ(failureCode<StorageError>(app->client->storage()->download(mine.path, 1024)), "unauthorized");
  // Through the functions neither: another's file id is not found.
  CloudShareRequest r;
  r.scope = "file";
  r.permission = "copy";
  r.fileId = mine.id;
  EXPECT_EQ(refusal([&]() -> QCoro::Task<void> { co_await cloud->createShare(r); }).section(':', 0, 0), "not-found");
}

// Takes an upload apart into its three steps: ask for a slot, send the bytes, confirm. Between
// them it checks what the list and the record show.
TEST_P(StoreCloud, OnlyAConfirmedUploadWithItsBytesIsListed) {
  const QString uid = signUp();
  // The size announced, 4, is the length of "1,2\n", the bytes sent further down.
  const Json slot =
      await(cloud->post("filesRequestUpload", Json{{"name", "tally.csv"}, {"size", 4}, {"mimeType", "text/csv"}}));
  const QString id = json::textOr(slot, "id");
  const QString path = json::textOr(slot, "path");
  EXPECT_EQ(path, "users/" + uid + "/files/" + id + "/tally.csv");
  // Confirmed before its bytes arrived: refused, and the slot stays unlisted.
  EXPECT_EQ(refusalOf("filesConfirmUpload", Json{{"id", json::toStd(id)}}),
            "failed-precondition: The file's bytes never arrived.");
  EXPECT_TRUE(await(cloud->listFiles()).isEmpty());
  // The record already exists after the request, with the status "pending". The list leaves it out
  // until the confirmation.
  EXPECT_EQ(await(app->store().getDocument("user_files/" + uid + "/files/" + id))->value("status", ""), "pending");
  // The bytes go to the slot's path in storage, as the app sends them; the size is storage's.
  await(PluginRegistry::instance().get<FileStorage>()->upload(path, "1,2\n", "text/csv"));
  const Json confirmed = await(cloud->post("filesConfirmUpload", Json{{"id", json::toStd(id)}, {"text", "1 2"}}));
  // The default of -1 makes a missing size fail the comparison and not pass for a number.
  EXPECT_EQ(confirmed.value("size", -1), 4);
  const QList<CloudFile> listed = await(cloud->listFiles());
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed[0].id, id);
  // The "text" sent with the confirmation comes back as the listed file's textIndex.
  EXPECT_EQ(listed[0].textIndex, "1 2");
  EXPECT_EQ(listed[0].mimeType, "text/csv");
  EXPECT_TRUE(listed[0].uploadedAt.has_value());
}

TEST_P(StoreCloud, TheFunctionsRefuseBadRequests) {
  signUp();
  const CloudFile mine = uploaded("mine.txt");
  // A working link to everything, so that the brainShareFile rows further down fail because of the
  // file id and not because of the token.
  const QString all =
      await(cloud->createShare(CloudShareRequest{std::nullopt, {}, {}, "view", "all", {}})).section("/#/brain/", 1);
  // One row per request: the function, the body posted to it and the exact "code: message" it must
  // answer. Both servers have to agree to the letter.
  struct Case {
    const char* function;
    Json body;
    const char* refusal;
  };
  // The rows sit just past the edges: a name of 256 characters, a lifetime of 0 days and one of
  // 366. A size of -1 gets the same answer as no size at all. A malformed token is "not-found"
  // when a link is opened, while a malformed file id is "invalid-argument".
  const std::vector<Case> cases{
      {"filesRequestUpload", Json{{"name", "a/b.txt"}, {"size", 1}}, "invalid-argument: Bad file name."},
      {"filesRequestUpload", Json{{"name", std::string(256, 'n')}, {"size", 1}}, "invalid-argument: Bad file name."},
      {"filesRequestUpload", Json{{"name", "a.txt"}}, "invalid-argument: \"size\" is missing."},
      {"filesRequestUpload", Json{{"name", "a.txt"}, {"size", -1}}, "invalid-argument: \"size\" is missing."},
      {"filesRequestUpload", Json{{"size", 1}}, "invalid-argument: \"name\" is missing."},
      {"filesConfirmUpload", Json{{"id", "a/b"}}, "invalid-argument: Bad id."},
      {"filesDelete", Json{{"id", "nosuchfileatall"}}, "not-found: That file is not in your Zephyl."},
      {"filesOrganize", Json{{"action", "fly"}}, "invalid-argument: Unknown action fly"},
      {"filesOrganize", Json{{"action", "move"}, {"id", "nosuchfileatall"}},
       "not-found: That file is not in your Zephyl."},
      {"filesOrganize", Json{{"action", "rename"}, {"id", json::toStd(mine.id)}},
       "invalid-argument: \"name\" is missing."},
      {"filesOrganize", Json{{"action", "renameFolder"}, {"folder", "Rig 7"}}, "invalid-argument: \"to\" is missing."},
      {"brainShareCreate", Json{{"scope", "everything"}, {"permission", "view"}}, "invalid-argument: Bad scope."},
      {"brainShareCreate", Json{{"scope", "all"}, {"permission", "edit"}}, "invalid-argument: Bad permission."},
      {"brainShareCreate", Json{{"scope", "all"}, {"permission", "view"}, {"days", 0}},
       "invalid-argument: Bad lifetime."},
      {"brainShareCreate", Json{{"scope", "all"}, {"permission", "view"}, {"days", 366}},
       "invalid-argument: Bad lifetime."},
      {"brainShareCreate", Json{{"scope", "folder"}, {"permission", "view"}},
       "invalid-argument: \"folder\" is missing."},
      {"brainShareCreate", Json{{"scope", "file"}, {"permission", "view"}}, "invalid-argument: \"fileId\" is missing."},
      {"brainShareRevoke", Json{{"token", "tokentokentokentokenXX"}}, "not-found: No such link of yours."},
      {"brainShareOpen", Json{{"token", "a/b"}}, "not-found: This link does not exist."},
      {"brainShareFile", Json{{"token", json::toStd(all)}, {"fileId", "nosuchfileatall"}},
       "not-found: That file is not in this share."},
      {"brainShareFile", Json{{"token", json::toStd(all)}}, "invalid-argument: \"fileId\" is missing."},
  };
  for (const Case& c : cases) EXPECT_EQ(refusalOf(c.function, c.body), c.refusal) << c.function << " " << c.body.dump();
  EXPECT_EQ(await(cloud->listFiles()).size(), 1);  // none of them made a record

  // Without a token, or with one the Auth emulator never gave, nothing is done.
  for (const QString& bearer : {QString(), QStringLiteral("forged")}) {
    // The request is built by hand because the cloud half would add the signed-in user's own
    // token. The App Check headers stay, so the missing or forged sign-in is what sets it apart.
    FirebaseEndpoints::Headers headers = FirebaseEndpoints::appCheckHeaders();
    if (!bearer.isEmpty()) headers += FirebaseEndpoints::authenticatedHeaders(bearer);
    const AppHttpAnswer a = await(AppHttp::postFunction(
        "filesDelete", headers, QByteArray::fromStdString(Json{{"id", json::toStd(mine.id)}}.dump()),
        std::chrono::seconds(30), 4096, Timers::instance()));
    EXPECT_EQ(a.status, 401) << bearer.toStdString();
    // An answer that isn't JSON becomes a null value here and fails the comparison without
    // throwing. No token and a forged one get the same body.
    EXPECT_EQ(json::parse(QString::fromUtf8(a.body)).value_or(Json()),
              (Json{{"code", "unauthenticated"}, {"error", "Sign in first."}}));
  }
  // The refused calls asked for mine.txt to be deleted, so its presence shows that nothing was
  // done.
  EXPECT_EQ(await(cloud->listFiles()).size(), 1);
}

TEST_P(StoreCloud, FoldersAndCategoriesChangeWithTheFilesInThem) {
  signUp();
  // "Rig 7" is created twice and has to be listed once. "Rig 70" is there because it begins with
  // the same letters without lying under "Rig 7".
  for (const QString f : {"Rig 7", "Rig 7/Logs", "Rig 70", "Rig 7"}) await(cloud->createFolder(f));
  EXPECT_EQ(await(cloud->folders()), (QStringList{"Rig 7", "Rig 7/Logs", "Rig 70"}));
  uploaded("log.txt", "Rig 7/Logs");
  const CloudFile top = uploaded("top.txt", "Rig 7");
  const CloudFile other = uploaded("other.txt", "Rig 70");
  // A folder renamed takes the folders and files under it along, and no look-alike.
  await(cloud->renameFolder("Rig 7", "Rig 9"));
  // The renamed folders keep their places: sorted by name, "Rig 70" would come first. A match on
  // the bare prefix would also have turned "Rig 70" into "Rig 90".
  EXPECT_EQ(await(cloud->folders()), (QStringList{"Rig 9", "Rig 9/Logs", "Rig 70"}));
  std::map<QString, QString> folderOf;
  for (const CloudFile& f : await(cloud->listFiles())) folderOf[f.name] = f.folder;
  EXPECT_EQ(folderOf,
            (std::map<QString, QString>{{"log.txt", "Rig 9/Logs"}, {"top.txt", "Rig 9"}, {"other.txt", "Rig 70"}}));
  // Renamed onto a folder that is there already: one entry.
  await(cloud->renameFolder("Rig 9/Logs", "Rig 70"));
  // log.txt followed its folder and now lies in "Rig 70" beside other.txt, which the last
  // comparison of this case confirms.
  EXPECT_EQ(await(cloud->folders()), (QStringList{"Rig 9", "Rig 70"}));
  await(cloud->deleteFolder("Rig 9"));
  EXPECT_EQ(await(cloud->folders()), QStringList{"Rig 70"});

  for (const QString c : {"my:Logs", "my:Plans", "my:Logs"}) await(cloud->createCategory(c));
  EXPECT_EQ(await(cloud->categories()), (QStringList{"my:Logs", "my:Plans"}));
  await(cloud->setCategory(other, "my:Plans"));
  await(cloud->deleteCategory("my:Logs"));
  EXPECT_EQ(await(cloud->categories()), QStringList{"my:Plans"});
  // An empty folder name stands for the top level.
  await(cloud->moveToFolder(top, ""));
  std::map<QString, QString> shown;
  for (const CloudFile& f : await(cloud->listFiles())) shown[f.name] = f.folder + " " + f.category;
  // Each value is the folder, a space, then the category. "Rig 70 " is a file in a folder without
  // a category, and " " is a file with neither. other.txt keeps "my:Plans" although "my:Logs" was
  // deleted.
  EXPECT_EQ(shown,
            (std::map<QString, QString>{{"log.txt", "Rig 70 "}, {"top.txt", " "}, {"other.txt", "Rig 70 my:Plans"}}));
}

TEST_P(StoreCloud, ASharedFileAddressServesOnceAndOnlyTheAddressee) {
  const QString readerEmail = CloudTestEnv::uniqueEmail();
  signUp();
  const CloudFile plan = await(cloud->upload(upload("plan.pdf", "%PDF-1.4 plan", "application/pdf")));
  // Limited to the reader, written with other capitals than the reader signed up with.
  const QString link =
      await(cloud->createShare(CloudShareRequest{7, plan.id, {}, "download", "file", readerEmail.toUpper()}));
  const QString token = link.section("/#/brain/", 1);
  EXPECT_GE(token.size(), 20);
  // The reader, whose address is confirmed (an address's link opens for no one else).
  const QString reader = signUp(readerEmail);
  admin->updateAccount(reader, Json{{"emailVerified", true}});
  const Json opened = shared(link);
  ASSERT_EQ(opened["files"].size(), 1u);
  EXPECT_EQ(opened["files"][0].value("name", ""), "plan.pdf");
  EXPECT_EQ(opened["files"][0].value("size", 0), 13);

  // Asks for the address alone, without fetching, so that the case can use it by hand more than
  // once.
  const QUrl address(json::textOr(await(cloud->sharedFile(token, plan.id)), "url"));
  AppHttpRequest get;
  get.url = address;
  // The request sets nothing but the address, so the address itself is what gives access. That is
  // why it may serve only one time.
  EXPECT_EQ(await(AppHttp::send(get)).body, "%PDF-1.4 plan");
  EXPECT_EQ(await(AppHttp::send(get)).status, 403);  // used once already
  // setQuery replaces the whole query, leaving the right path with a signature nobody issued.
  get.url.setQuery("sig=" + QString(32, 'A'));
  EXPECT_EQ(await(AppHttp::send(get)).status, 403);  // never handed out
  // A fresh address for each fetch.
  EXPECT_EQ(await(cloud->fetchSharedFile(token, plan.id, 13)), std::optional<QByteArray>("%PDF-1.4 plan"));
}

TEST_F(StoreCloudEmulator, TheTestsSteerAndSeeTheFilesFunctions) {
  const QString uid = signUp();
  // Makes one function answer 503 for this user alone. The body has no code of its own, so the
  // app's error takes its code from the status, "error_503", and its message from "error".
  admin->steer(uid, "filesRequestUpload", 503, R"({"error": "down for a while"})");
  EXPECT_EQ(refusal([&]() -> QCoro::Task<void> { co_await cloud->upload(upload("a.txt", "a", "text/plain")); }),
            "error_503: down for a while");
  admin->unsteer(uid);
  uploaded("a.txt");
  // The steered call is recorded as well as the real one, which makes two.
  EXPECT_EQ(admin->calls(uid, "filesRequestUpload").size(), 2u);
  const std::vector<Json> confirms = admin->calls(uid, "filesConfirmUpload");
  // One confirmation for two uploads: the first one stopped at the refused request and never got
  // as far as confirming.
  ASSERT_EQ(confirms.size(), 1u);
  EXPECT_TRUE(confirms[0].value("authorized", false));
}

TEST_F(StoreCloudEmulator, AForgottenAccountLeavesNoFilesNorLinks) {
  const QString uid = signUp();
  const CloudFile f = uploaded("a.txt", "Rig 7");
  await(cloud->createFolder("Rig 7"));
  const QString token =
      await(cloud->createShare(CloudShareRequest{std::nullopt, {}, {}, "copy", "all", {}})).section("/#/brain/", 1);
  await(cloud->post("rightToBeForgotten"));
  // These reads go through the admin's store, so an empty answer means that the document is gone
  // and not that the rules hid it.
  EXPECT_FALSE(await(admin->store->getDocument("user_files/" + uid)).has_value());
  EXPECT_FALSE(await(admin->store->getDocument("user_files/" + uid + "/files/" + f.id)).has_value());
  EXPECT_FALSE(await(admin->store->getDocument("brain_shares/" + token)).has_value());
  // The prefix is the user's whole folder in storage, not only the files part below it.
  EXPECT_EQ(admin->objectsUnder("users/" + uid + "/"), 0);
}

TEST_F(StoreCloudData, BackupHoldsEveryCollectionInOrder) {
  const QString uid = signUp();
  // Two collections get one document each, and the rest stay empty so that the backup's handling
  // of empty collections shows too.
  await(app->store().setDocument(
      "users/" + uid + "/kill_sheets/k1",
      Json{{"name", "Well 3"}, {"at", DocumentStore::timestamp(QDateTime(QDate(2026, 2, 1), QTime(6, 0), Qt::UTC))}},
      false));
  await(app->store().setDocument("users/" + uid + "/well_records/w1", Json{{"depth", 3050.5}}, false));
  const CloudBackup backup = await(cloud->appDataZip());
  EXPECT_TRUE(backup.name.startsWith("Kestrove backup ") && backup.name.endsWith(".zip")) << backup.name.toStdString();
  QTemporaryDir out;
  const QString path = out.filePath("backup.zip");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(backup.bytes);
  // Closed before Python starts, because bytes still in the write buffer would be missing from the
  // archive it opens.
  f.close();
  // Python's reader lists the twelve entries in order and reads them back.
  QProcess py;
  // With -c the path arrives as sys.argv[1]. One line is printed per entry, the name and then its
  // JSON, and sorted keys keep the text stable for the comparisons below.
  py.start("python3", {"-c",
                       "import sys, zipfile, json\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "for n in z.namelist(): print(n, json.dumps(json.loads(z.read(n)), sort_keys=True))\n",
                       path});
  // A machine without Python skips the case; a Python that starts and then fails is a real
  // failure.
  if (!py.waitForStarted(5000)) GTEST_SKIP() << "python3 is not there";
  ASSERT_TRUE(py.waitForFinished(30000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split('\n');
  QStringList entries;
  // The name is what comes before the first space, which works as long as no collection has a
  // space in its name.
  for (const QString& l : lines) entries << l.section(' ', 0, 0);
  QStringList expected;
  for (const QString& c : CloudFilesService::backupCollections()) expected << c + ".json";
  EXPECT_EQ(entries, expected);
  // The document was written without an "id" field. The backup adds it from the document's path,
  // so that a row can be traced back to where it came from.
  EXPECT_TRUE(lines[0].contains("\"name\": \"Well 3\"") && lines[0].contains("\"id\": \"k1\""))
      << lines[0].toStdString();
  // An empty collection still gets its entry, holding an empty list.
  EXPECT_EQ(lines[1], "trip_sheets.json []");
  EXPECT_TRUE(lines.last().contains("3050.5"));
}
