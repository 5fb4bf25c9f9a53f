/*
 * Follows a sheet's draft from an edit to the preferences store and back, with a small controller,
 * a fake clock and fake preferences. An edit announces a change, which arms a save 400 ms later;
 * the save goes through one write chain shared by all controllers to a key made of owner and
 * screen. A controller reads that key in initAutoSave and offers what it finds, so a draft must be
 * stored before that call. A change of owner first writes pending work under the old owner, then
 * resets the controller and reads the new owner's draft. Time moves only when a test advances
 * env.clock, so "nothing was written" can be checked to the millisecond.
 */
#include "core/auth/app_owner.h"
#include "core/auth/guest_data.h"
#include "core/database/auto_save_mixin.h"
#include "core/database/screen_state_repository.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <map>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// A worksheet controller reduced to a JSON state and an unsaved flag.
class SheetControllerBase : public AutoSaveMixin {
 public:
  // The default screen name matches kGuestTrip, the key most tests look at.
  explicit SheetControllerBase(QString screen = "trip_sheet_draft") : screen_(std::move(screen)) {}

  QString screenIdentifier() const override {
    if (failName) throw std::runtime_error("no name");
    return screen_;
  }
  Json serializeState() override {
    if (failSerialize) throw std::runtime_error("cannot serialise");
    return state;
  }
  // The draft is recorded before the failure switch is looked at, so a failed attempt shows up in
  // applied too, while state keeps its old value.
  void deserializeState(const Json& s) override {
    applied.push_back(s);
    if (failApply) throw std::runtime_error("cannot apply");
    state = s;
  }
  bool draftIsUnsaved() const override { return unsaved; }
  // Empties the state but leaves the unsaved flag and the failure switches as the test set them.
  void resetForNewOwner() override {
    ++resets;
    state = Json::object();
    notifyChanged();
    clearDraftState();  // must not wipe the old owner's stored draft
  }

  // State and flag are both in place before the change is announced, so a listener sees the
  // finished edit. Changing state directly, as some tests do, announces nothing and arms no save.
  void edit(const std::string& key, Json value) {
    state[key] = std::move(value);
    unsaved = true;
    notifyChanged();
  }

  Json state = Json::object();
  bool unsaved = false;
  bool failSerialize = false;
  bool failApply = false;
  bool failName = false;
  int resets = 0;
  std::vector<Json> applied;

 private:
  QString screen_;
};
using SheetController = AutoSaved<SheetControllerBase>;

// The payload is JSON text inside a JSON record, hence two parses. Each way to fail gives its own
// value: null for a missing key, "unreadable" for a broken record and "not json" for a broken
// payload, so a failed comparison shows where it went wrong.
Json storedPayload(const QString& key) {
  const auto text = Preferences::instance().getString(key);
  if (!text) return nullptr;
  const auto record = json::parse(*text);
  if (!record) return "unreadable";
  return json::parse(json::textOr(*record, "state_payload")).value_or(Json("not json"));
}

// Writes through the repository without any controller, so the draft counts as one this run's
// sheets did not leave. The owner comes first here but last in the repository call.
void storeDraft(const QString& owner, const QString& screen, const QString& payload) {
  SharedPrefsScreenStateRepository().saveScreenState(screen, payload, owner);
}

const QString kGuestTrip = "screen_state_guest_trip_sheet_draft";

class Drafts : public ::testing::Test {
 protected:
  // A fixture object is made anew for each test, and with it the clock and the store.
  DataLayerEnv env;
};

}  // namespace

TEST_F(Drafts, BurstOfEditsWritesOnce400msAfterTheLast) {
  SheetController c;
  c.initAutoSave();
  // Counted after initAutoSave, so that whatever starting up writes is left out.
  const int before = env.prefs.writes;
  for (int i = 0; i < 10; ++i) {
    c.edit("depth", i);
    env.clock.advance(30ms);
  }
  // The last edit came at 270 ms and the loop ended at 300 ms, so the save is due at 670 ms. This
  // step stops at 669 ms. A timer running from the first edit would have fired at 400 ms and
  // failed the next check.
  env.clock.advance(400ms - 30ms - 1ms);
  EXPECT_FALSE(env.prefs.contains(kGuestTrip));
  env.clock.advance(1ms);
  ASSERT_TRUE(env.prefs.contains(kGuestTrip));
  // The save adds the "_unsaved" entry to the serialised state from draftIsUnsaved.
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"depth", 9}, {"_unsaved", true}}));
  // One save: the working copy, the draft, and the removal of the working copy.
  EXPECT_EQ(env.prefs.writes - before, 3);
  EXPECT_FALSE(env.prefs.contains(SharedPrefsScreenStateRepository::writingKeyFor(kGuestTrip)));
}

TEST_F(Drafts, DisposeAndFlushWriteAtOnceOnlyWhatIsPending) {
  SheetController pending, idle("volume_sheet_draft");
  pending.initAutoSave();
  idle.initAutoSave();
  pending.edit("a", 1);
  // The call is static and reaches every live controller; the idle one has nothing pending and so
  // gets no key.
  AutoSaveMixin::flushAll();
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"a", 1}, {"_unsaved", true}}));
  EXPECT_FALSE(env.prefs.contains("screen_state_guest_volume_sheet_draft"));

  pending.edit("a", 2);
  pending.dispose();  // the app closes the screen
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"a", 2}, {"_unsaved", true}}));
  // Disposing takes the controller off the live list at once, although the object still exists;
  // the idle one is left.
  EXPECT_EQ(AutoSaveMixin::liveCount(), 1);
  const int before = env.prefs.writes;
  env.clock.advance(1s);
  EXPECT_EQ(env.prefs.writes, before);  // nothing left armed
}

TEST_F(Drafts, EmptyStateOrFailedSerialisationKeepsTheStoredDraft) {
  storeDraft("guest", "trip_sheet_draft", R"({"old":true})");
  SheetController c;
  c.initAutoSave();
  // Takes the offer first, so that what holds back the saves below is the empty or failing state
  // and not an open offer.
  c.restoreDraft();
  c.state = Json::object();
  c.notifyChanged();
  env.clock.advance(400ms);
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"old", true}}));

  LogCapture log;
  c.state = Json{{"x", 1}};
  c.failSerialize = true;
  c.notifyChanged();
  env.clock.advance(400ms);
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"old", true}}));
  // The log line carries the screen's name and the exception's own text.
  EXPECT_TRUE(log.contains("Auto-save serialization failed for [trip_sheet_draft]: cannot serialise"));
}

TEST_F(Drafts, CleanStateNeverOverwritesAnOfferedDraft) {
  storeDraft("guest", "trip_sheet_draft", R"({"rows":3,"_unsaved":true})");
  SheetController c;
  // A sheet that has just opened: it has content but no unsaved work.
  c.state = Json{{"rows", 0}};
  c.initAutoSave();
  ASSERT_TRUE(c.offeredDraft());
  c.notifyChanged();
  env.clock.advance(400ms);
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"rows", 3}, {"_unsaved", true}}));
  // Unsaved work does replace the offered draft, even though nobody took or dismissed the offer.
  c.edit("rows", 1);
  env.clock.advance(400ms);
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"rows", 1}, {"_unsaved", true}}));
}

// A draft is offered when it is a non-empty object not marked as saved; a missing "_unsaved" entry
// counts as unsaved. Arrays and unreadable text are not offered, although hasContent says yes to
// both.
TEST_F(Drafts, WhichStoredPayloadsAreOffered) {
  struct Case {
    const char* payload;
    bool offered;
  } cases[] = {{"{}", false},
               {"", false},
               {R"({"a":1,"_unsaved":false})", false},
               {R"({"a":1})", true},
               {R"({"a":1,"_unsaved":true})", true},
               {"[1,2]", false},
               {"not json", false}};
  for (const auto& k : cases) {
    storeDraft("guest", "trip_sheet_draft", k.payload);
    // The offer is read in initAutoSave, so each payload needs a controller made after it was
    // stored.
    SheetController c;
    c.initAutoSave();
    EXPECT_EQ(c.offeredDraft().has_value(), k.offered) << k.payload;
  }
}

TEST_F(Drafts, RestoreAppliesWithoutTheFlagAndWritesBack) {
  storeDraft("guest", "trip_sheet_draft", R"({"a":5,"_unsaved":true})");
  SheetController c;
  c.unsaved = true;
  c.initAutoSave();
  bool restored = false;
  // The references are passed as parameters because the coroutine frame keeps those. Captures
  // would live in the lambda object, which is gone at the end of this statement even if the
  // coroutine were still suspended.
  [](SheetController& c, bool& out) -> QCoro::Task<void> { out = co_await c.restoreDraft(); }(c, restored);
  EXPECT_TRUE(restored);
  ASSERT_EQ(c.applied.size(), 1u);
  EXPECT_EQ(c.applied[0], (Json{{"a", 5}}));
  EXPECT_FALSE(c.offeredDraft());
  // Changed without an announcement, so the save below can only have been armed by the restore. It
  // writes 6 and not 5 because the state is serialised when the timer fires.
  c.state["a"] = 6;
  env.clock.advance(400ms);
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"a", 6}, {"_unsaved", true}}));
}

TEST_F(Drafts, ADraftThatFailsToApplyLeavesTheSheetEvenWhenItsNameFailsToo) {
  storeDraft("guest", "trip_sheet_draft", R"({"a":5,"_unsaved":true})");
  SheetController c;
  c.initAutoSave();
  ASSERT_TRUE(c.offeredDraft());
  c.failApply = true;
  c.failName = true;  // the log line cannot name the screen: it must not throw out of the catch
  int notified = 0;
  QObject::connect(&c, &ChangeNotifier::changed, [&] { ++notified; });
  bool restored = false;
  [](SheetController& c, bool& out) -> QCoro::Task<void> { out = co_await c.restoreDraft(); }(c, restored);
  // True means that an offered draft was taken up, not that it was applied.
  EXPECT_TRUE(restored);
  EXPECT_EQ(c.state, Json::object());
  // Listeners are told although applying failed, since the offer they may be showing is gone.
  EXPECT_GE(notified, 1);
  // Nothing that runs as c is torn down should meet the throwing name: an exception leaving a
  // destructor would end the process.
  c.failName = false;
}

TEST_F(Drafts, DismissForgetAndKeep) {
  storeDraft("guest", "trip_sheet_draft", R"({"a":5})");
  SheetController c;
  c.initAutoSave();
  ASSERT_TRUE(c.offeredDraft());
  c.dismissDraft();  // clean state: the stored draft is cleared
  EXPECT_FALSE(c.offeredDraft());
  // Clearing leaves the key in place with an empty object as its payload, which is never offered.
  EXPECT_EQ(storedPayload(kGuestTrip), Json::object());

  c.edit("b", 1);
  // Drops the armed save as well; the second that follows would otherwise write the edit. The edit
  // itself stays in the sheet's state.
  c.forgetDraft();
  env.clock.advance(1s);
  EXPECT_EQ(storedPayload(kGuestTrip), Json::object());

  c.unsaved = true;
  // Writes at once, without the 400 ms wait, and includes "b" from the edit that was forgotten
  // above.
  c.keepForRestore();
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"b", 1}, {"_unsaved", true}}));
  // Starting a new sheet after keeping: the kept draft stays.
  c.clearKeepingDraft([&] {
    c.state = Json{{"fresh", true}};
    c.unsaved = false;
    c.notifyChanged();
    // Outside clearKeepingDraft this call would empty the stored draft, as a dismissal does.
    c.clearDraftState();
  });
  // Long enough for any save armed by the change inside the callback to have fired.
  env.clock.advance(1s);
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"b", 1}, {"_unsaved", true}}));
}

TEST_F(Drafts, OwnerSwitchStoresThePendingEditUnderTheOldOwnerAndReadsTheNew) {
  storeDraft("acct1", "trip_sheet_draft", R"({"mine":"acct1"})");
  SheetController c;
  c.initAutoSave();
  c.edit("guestWork", 1);
  // The clock does not move here, so the guest's edit reaches the store through the switch itself
  // and not through its timer.
  AppOwner::set("acct1");
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"guestWork", 1}, {"_unsaved", true}}));
  EXPECT_EQ(c.resets, 1);
  EXPECT_EQ(c.owner(), "acct1");
  ASSERT_TRUE(c.offeredDraft());
  EXPECT_EQ(*c.offeredDraft(), (Json{{"mine", "acct1"}}));
  // Later edits land under the new owner only.
  c.edit("acctWork", 2);
  env.clock.advance(400ms);
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"guestWork", 1}, {"_unsaved", true}}));
  // The payload has no "guestWork" because the reset emptied the state, and no "mine" because the
  // new unsaved work replaced the offered draft.
  EXPECT_EQ(storedPayload("screen_state_acct1_trip_sheet_draft"), (Json{{"acctWork", 2}, {"_unsaved", true}}));
}

TEST_F(Drafts, RefreshOfTheSameOwnerReloads) {
  SheetController c;
  c.initAutoSave();
  c.edit("a", 1);
  // Another screen's draft for the same owner must not turn up in this sheet's offer.
  storeDraft("guest", "volume_sheet_draft", "{}");
  // Goes through the same steps as a switch: write what is pending, reset, read again.
  AppOwner::refresh();
  EXPECT_EQ(c.resets, 1);
  ASSERT_TRUE(c.offeredDraft());  // its own pending edit, read back for the same owner
  EXPECT_EQ(*c.offeredDraft(), (Json{{"a", 1}, {"_unsaved", true}}));
  AppOwner::set(AppOwner::kGuest);  // no change, no revision bump
  EXPECT_EQ(c.resets, 1);
}

TEST_F(Drafts, OwnerKeysReplaceEveryOtherCharacter) {
  EXPECT_EQ(SharedPrefsScreenStateRepository::keyFor("a.b:c", "x"), "screen_state_a_b_c_x");
  EXPECT_EQ(SharedPrefsScreenStateRepository::prefixOf(), "screen_state_guest_");
}

// The text is trimmed first, and an object marked as saved counts as empty whatever else it holds.
// Text that cannot be parsed counts as content, so unknown data is not taken for nothing.
TEST_F(Drafts, HasContent) {
  EXPECT_FALSE(SharedPrefsScreenStateRepository::hasContent(std::nullopt));
  for (const char* none : {"", "   ", " {} ", R"({"_unsaved":false,"a":1})"})
    EXPECT_FALSE(SharedPrefsScreenStateRepository::hasContent(QString(none))) << none;
  for (const char* some : {"[]", "[1]", "not json", R"({"a":1})", R"({"_unsaved":true})"})
    EXPECT_TRUE(SharedPrefsScreenStateRepository::hasContent(QString(some))) << some;
}

TEST_F(Drafts, WriteChainSurvivesAFailingWrite) {
  LogCapture log;
  SheetController a, b("volume_sheet_draft");
  a.initAutoSave();
  b.initAutoSave();
  a.edit("a", 1);
  env.prefs.failWrites = true;
  // Both controllers share the write chain, so a failure that broke it would also stop the other
  // sheet's save below.
  a.saveDraftNow();
  env.prefs.failWrites = false;
  b.edit("b", 1);
  b.saveDraftNow();
  EXPECT_TRUE(log.contains("Auto-save failed for [trip_sheet_draft]: "));
  EXPECT_FALSE(env.prefs.contains(kGuestTrip));
  EXPECT_EQ(storedPayload("screen_state_guest_volume_sheet_draft"), (Json{{"b", 1}, {"_unsaved", true}}));
}

TEST_F(Drafts, ARefusedWriteIsReportedToTheCallerAndTheScreen) {
  SheetController c;
  c.initAutoSave();
  int heard = 0;
  QObject::connect(&c, &AutoSaveMixin::draftSaveFailed, [&] { ++heard; });
  c.edit("a", 1);
  env.prefs.failWrites = true;
  // Left empty, these would show that the coroutine never finished, which is different from
  // finishing with false.
  std::optional<bool> kept, flushed;
  [](SheetController& c, std::optional<bool>& out) -> QCoro::Task<void> { out = co_await c.saveDraftNow(); }(c, kept);
  EXPECT_EQ(kept, false);
  EXPECT_EQ(heard, 1);
  c.edit("a", 2);  // the timer's own write fails too, and says so
  env.clock.advance(400ms);
  EXPECT_EQ(heard, 2);
  c.edit("a", 3);
  [](std::optional<bool>& out) -> QCoro::Task<void> { out = co_await AutoSaveMixin::flushAll(); }(flushed);
  EXPECT_EQ(flushed, false);
  // The work is still held, and lands once the store takes writes again.
  EXPECT_EQ(c.state, (Json{{"a", 3}}));
  env.prefs.failWrites = false;
  c.edit("a", 4);
  [](SheetController& c, std::optional<bool>& out) -> QCoro::Task<void> { out = co_await c.saveDraftNow(); }(c, kept);
  EXPECT_EQ(kept, true);
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"a", 4}, {"_unsaved", true}}));
}

namespace {
// Preferences whose chosen write is cut off halfway, as by a crash: half the
// text lands, then the write fails.
class TearingPreferences final : public Preferences {
 public:
  std::optional<Json> value(const QString& key) const override {
    auto it = data.find(key);
    if (it == data.end()) return std::nullopt;
    return it->second;
  }
  // The key is forgotten before the throw, so one write is torn and the next one to the same key
  // goes through whole.
  bool setValue(const QString& key, const Json& v) override {
    if (key == tearKey && v.is_string()) {
      tearKey.clear();
      const std::string s = v.get<std::string>();
      data[key] = s.substr(0, s.size() / 2);
      throw std::runtime_error("process died");
    }
    data[key] = v;
    return true;
  }
  bool remove(const QString& key) override {
    data.erase(key);
    return true;
  }
  QStringList keys() const override {
    QStringList out;
    for (const auto& [k, v] : data) out << k;
    return out;
  }
  std::map<QString, Json> data;
  QString tearKey;
};
}  // namespace

TEST_F(Drafts, AWriteCutOffHalfwayLeavesACompleteDraftReadable) {
  // The repository works on whichever Preferences instance is current, so this one object serves
  // both stores.
  const SharedPrefsScreenStateRepository repo;
  for (bool tearWorkingCopy : {true, false}) {
    TearingPreferences prefs;
    Preferences::setInstance(&prefs);
    repo.saveScreenState("trip_sheet_draft", R"({"v":1})", "guest");
    // A save writes the working copy, then the draft, then removes the working copy. Whichever
    // write is torn, the other key still holds a complete record: the old draft in the first case,
    // the new working copy in the second.
    prefs.tearKey = tearWorkingCopy ? SharedPrefsScreenStateRepository::writingKeyFor(kGuestTrip) : kGuestTrip;
    EXPECT_THROW(repo.saveScreenState("trip_sheet_draft", R"({"v":2})", "guest"), std::runtime_error);
    const auto restored = repo.restoreScreenState("trip_sheet_draft", "guest");
    ASSERT_TRUE(restored) << tearWorkingCopy;
    // Torn working copy: the previous draft. Torn draft: the complete working copy.
    EXPECT_EQ(restored->statePayload, tearWorkingCopy ? R"({"v":1})" : R"({"v":2})");
    // The next save repairs the draft and drops the working copy.
    repo.saveScreenState("trip_sheet_draft", R"({"v":3})", "guest");
    EXPECT_EQ(repo.restoreScreenState("trip_sheet_draft", "guest")->statePayload, R"({"v":3})");
    EXPECT_FALSE(prefs.contains(SharedPrefsScreenStateRepository::writingKeyFor(kGuestTrip)));
    // The instance is set by pointer and prefs ends with this pass of the loop, so the fixture's
    // store has to be put back first.
    Preferences::setInstance(&env.prefs);
  }
}

TEST_F(Drafts, SavingKeepsIdAndCreationTimeAndDeletedRecordsReadAsNone) {
  const SharedPrefsScreenStateRepository repo;
  repo.saveScreenState("s", "{\"a\":1}", "guest");
  const auto first = repo.restoreScreenState("s", "guest");
  // The record's times come from the fake clock; without this step both saves would carry the same
  // update time.
  env.clock.advance(5s);
  repo.saveScreenState("s", "{\"a\":2}", "guest");
  const auto second = repo.restoreScreenState("s", "guest");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->id, first->id);
  EXPECT_EQ(second->createdAt, first->createdAt);
  EXPECT_NE(second->updatedAt, first->updatedAt);
  const Json stored = *json::parse(*env.prefs.getString("screen_state_guest_s"));
  std::vector<std::string> keys;
  for (auto it = stored.begin(); it != stored.end(); ++it) keys.push_back(it.key());
  // This order is not alphabetical, so the check also holds Json to keeping entries in the order
  // they were written.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "screen_identifier", "state_payload", "created_at", "updated_at",
                                            "is_deleted"}));
  Json deleted = stored;
  deleted["is_deleted"] = 1;
  env.prefs.setString("screen_state_guest_s", json::dump(deleted));
  EXPECT_FALSE(repo.restoreScreenState("s", "guest"));
}

TEST_F(Drafts, MigrateLegacyMovesOlderKeysOnce) {
  // Builds a full record as text; ensureDefaults fills in what the test does not set, such as the
  // id.
  auto legacy = [](const QString& screen, const QString& payload) {
    AppScreenState s;
    s.screenIdentifier = screen;
    s.statePayload = payload;
    s.ensureDefaults();
    return json::dump(s.toJson());
  };
  const QString oldTrip = legacy("trip_sheet_draft", R"({"old":1})");
  // Older keys have no owner part: the screen follows the prefix directly.
  env.prefs.setString("screen_state_trip_sheet_draft", oldTrip);
  env.prefs.setString("screen_state_volume_sheet_draft", legacy("volume_sheet_draft", R"({"old":2})"));
  // This key already has an owner. It can be told from an older one because its record names
  // "volume_sheet_draft" while the rest of the key reads "acct1_volume_sheet_draft".
  env.prefs.setString("screen_state_acct1_volume_sheet_draft", legacy("volume_sheet_draft", R"({"mine":1})"));
  env.prefs.setString("screen_state_guest_trip_sheet_draft", legacy("trip_sheet_draft", R"({"guest":1})"));
  env.prefs.setString("screen_state_other", legacy("elsewhere", "{}"));  // names another screen

  SharedPrefsScreenStateRepository::migrateLegacy(QString("acct1"));
  // The record moves as it was, with its id and times, so the whole text is compared.
  EXPECT_EQ(env.prefs.getString("screen_state_acct1_trip_sheet_draft"), oldTrip);
  EXPECT_EQ(storedPayload("screen_state_acct1_volume_sheet_draft"), (Json{{"mine", 1}}));  // existing key wins
  EXPECT_FALSE(env.prefs.contains("screen_state_trip_sheet_draft"));
  EXPECT_FALSE(env.prefs.contains("screen_state_volume_sheet_draft"));
  // The guest's own draft is not handed to the account.
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"guest", 1}}));
  EXPECT_TRUE(env.prefs.contains("screen_state_other"));
  EXPECT_EQ(env.prefs.getBool("screen_state.owners_migrated"), true);

  env.prefs.setString("screen_state_trip_sheet_draft", oldTrip);
  SharedPrefsScreenStateRepository::migrateLegacy(QString("acct2"));  // marker set: nothing happens
  EXPECT_TRUE(env.prefs.contains("screen_state_trip_sheet_draft"));
  EXPECT_FALSE(env.prefs.contains("screen_state_acct2_trip_sheet_draft"));
}

TEST_F(Drafts, MigrateLegacyWithoutOwnerDropsOlderKeys) {
  AppScreenState s;
  s.screenIdentifier = "trip_sheet_draft";
  s.statePayload = R"({"old":1})";
  s.ensureDefaults();
  env.prefs.setString("screen_state_trip_sheet_draft", json::dump(s.toJson()));
  const int before = env.prefs.keys().size();
  // With no owner to give them to, older drafts are removed rather than moved to the guest.
  SharedPrefsScreenStateRepository::migrateLegacy(std::nullopt);
  EXPECT_FALSE(env.prefs.contains("screen_state_trip_sheet_draft"));
  EXPECT_EQ(env.prefs.keys().size(), before);  // one removed, only the marker added
}

TEST(AppScreenStateRecord, ReadsRequiredTextsAndDeletedOnlyForOne) {
  EXPECT_FALSE(AppScreenState::fromJson(Json{{"screen_identifier", "s"}}));
  EXPECT_FALSE(AppScreenState::fromJson(Json{{"screen_identifier", 3}, {"state_payload", "{}"}}));
  // Only the number 1 marks a record as deleted; true and the text "1" do not.
  for (auto [flag, deleted] : std::vector<std::pair<Json, bool>>{{1, true}, {0, false}, {true, false}, {"1", false}}) {
    const auto s =
        AppScreenState::fromJson(Json{{"screen_identifier", "s"}, {"state_payload", "{}"}, {"is_deleted", flag}});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->isDeleted, deleted) << flag.dump();
    // The input has no id, so reading the record has to supply one.
    EXPECT_FALSE(s->id.isEmpty());
  }
}

TEST_F(Drafts, LeavingTheForegroundWritesPendingDraftsOnly) {
  DraftFlush::install();
  // A second install has to be harmless.
  DraftFlush::install();
  SheetController pending, idle("volume_sheet_draft");
  pending.initAutoSave();
  idle.initAutoSave();
  pending.edit("a", 1);
  // Emitting the signal by hand stands for the app losing focus. The draft is there right after
  // it, without any move of the clock.
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_EQ(storedPayload(kGuestTrip), (Json{{"a", 1}, {"_unsaved", true}}));
  EXPECT_FALSE(env.prefs.contains("screen_state_guest_volume_sheet_draft"));
  EXPECT_FALSE(pending.hasPendingSave());
}

TEST_F(Drafts, AReadSupersededByAnOwnerSwitchOffersNothing) {
  storeDraft("guest", "trip_sheet_draft", R"({"guest":1})");
  OneShot gate;
  // Holds the write chain until the gate opens. The task is kept in a variable so that it lives
  // through the whole test.
  auto blocker = AutoSaveMixin::writeChain().enqueue([&]() -> QCoro::Task<void> { return gate.wait(); });
  SheetController c;
  c.initAutoSave();     // the guest's read waits behind the write in progress
  AppOwner::set("u1");  // u1 has no draft
  // The guest's read can finish only now, when the owner is already u1. Its result belongs to the
  // old owner and must be thrown away.
  gate.complete();
  EXPECT_FALSE(c.offeredDraft());
  EXPECT_EQ(c.owner(), "u1");
}

// The offered draft knows whether this run of the app left it (the user went away from the
// sheet without saving) or found it from before (the app closed on unsaved work).
TEST_F(Drafts, AnOfferedDraftSaysWhetherThisRunLeftIt) {
  storeDraft("guest", "trip_sheet_draft", R"({"a":5,"_unsaved":true})");  // from an earlier run
  {
    SheetController c;
    c.initAutoSave();
    ASSERT_TRUE(c.offeredDraft());
    EXPECT_FALSE(c.offeredFromThisRun());
    c.dismissDraft();
    c.edit("b", 1);
    c.keepForRestore();  // the user leaves without saving
    EXPECT_TRUE(c.offeredFromThisRun());
    env.clock.advance(1s);
  }
  SheetController again;  // the sheet's screen made afresh later in the same run
  again.initAutoSave();
  ASSERT_TRUE(again.offeredDraft());
  // The first controller is gone by now, so the mark that this run left the draft is kept outside
  // the controllers.
  EXPECT_TRUE(again.offeredFromThisRun());
  // Something else wrote the draft since (another device's copy moved in): not this run's.
  storeDraft("guest", "trip_sheet_draft", R"({"c":2,"_unsaved":true})");
  SheetController other;
  other.initAutoSave();
  ASSERT_TRUE(other.offeredDraft());
  EXPECT_FALSE(other.offeredFromThisRun());
  other.dismissDraft();
  EXPECT_FALSE(other.offeredFromThisRun());  // nothing offered
}

// Signing in and keeping the guest's work: the sheet that was open goes on with its work in
// place, and a sheet the guest left is offered as left this run; neither is said to have been
// lost when the app closed, which it had not.
TEST_F(Drafts, WorkKeptAtSignInIsNeverSaidToBeLostWhenTheAppClosed) {
  auto claim = [](const QString& uid) {
    // The id is taken by value so that the coroutine has its own copy; a reference could outlive
    // the caller's string if the claim were suspended.
    auto run = [](QString u) -> QCoro::Task<void> { co_await GuestWork::claim(u, true, nullptr); };
    run(uid);
  };
  SheetController open("trip_sheet_draft"), left("kill_sheet_draft");
  open.initAutoSave();
  left.initAutoSave();
  open.edit("depth", 5000);
  left.edit("sidpp", 500);
  env.clock.advance(1s);
  left.keepForRestore();  // the guest went away from this one without saving
  env.clock.advance(1s);

  // The claim has to come before the switch: it hands the guest's drafts to the account, and the
  // switch then reads what the account holds.
  claim("u1");
  AppOwner::set("u1");
  env.clock.advance(1s);
  EXPECT_EQ(open.owner(), "u1");
  // The open sheet carries on with its work, so there is nothing to offer it; the one left earlier
  // gets an offer instead.
  EXPECT_FALSE(open.offeredDraft());
  EXPECT_EQ(open.state.value("depth", 0), 5000);
  ASSERT_TRUE(left.offeredDraft());
  EXPECT_TRUE(left.offeredFromThisRun());

  // A draft of the account's own from an earlier run is still offered as found from then.
  storeDraft("u2", "trip_sheet_draft", R"({"a":1})");
  // Nobody claimed anything for u2, so this switch takes the ordinary path and offers the
  // account's stored draft.
  AppOwner::set("u2");
  env.clock.advance(1s);
  ASSERT_TRUE(open.offeredDraft());
  EXPECT_FALSE(open.offeredFromThisRun());
}
