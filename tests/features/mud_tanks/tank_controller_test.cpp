/*
 * Drives the mud tank controller through its whole life, from loading and editing to drafting,
 * saving and reloading, and compares the systems in memory with what reached the guest's
 * preferences, the cloud store and the mirror. Tests built on the fixture set up storage and owner
 * first, then make the controller, which loads at once from whatever the current owner has. Edits
 * go through awaited calls, and whole systems are compared as JSON text, so a change in one field
 * is enough to fail. The assistant's input arrives over a process-wide action bus, so a test that
 * leaves an action pending has to consume it. The remaining tests force slow, failing or malformed
 * storage and check what stays in memory.
 */
#include "agent/bridge/agent_action_bus.h"
#include "core/auth/guest_data.h"
#include "core/database/firestore_service.h"
#include "core/utils/json.h"
#include "tank_test_env.h"

#include <QFile>
#include <QSignalSpy>
#include <random>

namespace {
// Comparing the full dump covers each field that toJson writes, including ones a test does not
// name.
QString text(const MudTankSystem& s) { return json::dump(s.toJson()); }

// An action's age counts from its construction here, not from the post: the thirty second test
// builds one, moves the clock and only then posts it.
AgentActionPtr createAction(Json data) {
  return std::make_shared<AgentAction>(std::move(data), QStringLiteral("create_mud_tank_system"));
}
}  // namespace

using TankController = TankEnv;

TEST_F(TankController, TheGuestPathKeepsTheDocumentAsWritten) {
  MudTankController& c = make();
  const QString id = addSystem();
  const MudTank a = addTank(id, "Pit 1", 10, 40);
  addTank(id, "Pit 2", 12.5, 60);
  MudTank b = system().tanks[1];
  ASSERT_TRUE(finish(c.combineTanks(id, {a.id, b.id}, 0xFFFFC107, "Suction")));
  // The tank is fetched again by id because `a` is a copy taken before the grouping and knows
  // nothing of its group.
  ASSERT_TRUE(finish(c.recordTankHistory(id, *c.tankById(id, a.id), TankOpType::fill,
                                         {QString("first"), std::nullopt, std::nullopt, std::nullopt, 5})));
  GeneralInfo info;
  info.wellName = "W-1";
  info.date = QDateTime(QDate(2026, 2, 3), QTime(10, 0));
  ASSERT_TRUE(finish(c.updateSystemGeneralInfo(id, info)));
  const QString written = text(system());
  // The system's date text follows from the general info's QDateTime, with the time of day
  // dropped.
  EXPECT_EQ(system().date, "2026-02-03");

  // The next start reads the preferences file afresh.
  reopenPrefs();
  // Shows that the data really lies in the reopened file, so the load below cannot be living off
  // the first controller's memory.
  ASSERT_TRUE(filePrefs->value(GuestData::kPrefix + "mud_tanks"));
  MudTankController& again = make();
  ASSERT_EQ(again.systems().size(), 1);
  EXPECT_EQ(text(system()), written);
  // The list is compared as a whole, so any additional mirror call would fail as well as a missing
  // one.
  EXPECT_EQ(mirror->calls, QStringList{"copy 1"});
}

TEST_F(TankController, TheCloudPathWritesTheUsersCollectionAndMirrors) {
  auto cloud = env.signIn("u1");
  // Sign-in and owner both come before make(), so the load and each later save go to u1's
  // collection rather than the guest's.
  AppOwner::set("u1");
  make();
  const QString id = addSystem("Rig 7 pits");
  addTank(id, "Pit 1", 10, 40);
  const QString written = text(system());
  const auto doc = cloud.store->doc("users/u1/mud_tanks/" + id);
  ASSERT_TRUE(doc);
  // The same text is expected in memory, in the cloud document and in the mirror's last put; the
  // mirror must not lag behind by one edit.
  EXPECT_EQ(json::dump(*doc), written);
  ASSERT_FALSE(mirror->puts.isEmpty());
  EXPECT_EQ(mirror->puts.last().name, "Rig 7 pits");
  EXPECT_EQ(json::dump(mirror->puts.last().map), written);

  MudTankController& again = make();
  ASSERT_EQ(again.systems().size(), 1);
  EXPECT_EQ(text(system()), written);
  // Loading hands the loaded systems to the mirror in one copy call, not in one put per system.
  ASSERT_EQ(mirror->copies.size(), 1);
  EXPECT_EQ(mirror->copies[0][0].id, id);

  // A rename is handed to the mirror under the same id, which replaces the older file.
  ASSERT_TRUE(finish(again.updateSystemName(id, "Rig 7")));
  EXPECT_EQ(mirror->calls.last(), "put " + id + " Rig 7");
  ASSERT_TRUE(finish(again.deleteSystem(id)));
  EXPECT_FALSE(cloud.store->doc("users/u1/mud_tanks/" + id));
  EXPECT_EQ(mirror->calls.last(), "remove " + id);
  EXPECT_TRUE(again.systems().isEmpty());
}

// Tanks in a group behave like connected vessels: their volumes are pooled and spread so that they
// all stand at the same level.
TEST_F(TankController, AGroupStandsAtOneLevel) {
  MudTankController& c = make();
  const QString id = addSystem();
  const MudTank a = addTank(id, "A", 10, 100);
  const MudTank b = addTank(id, "B", 30, 300);
  ASSERT_TRUE(finish(c.combineTanks(id, {a.id, b.id}, 0xFF2196F3, "G")));
  // Starts from the current tank, which carries its group id; sending back the older `a` would
  // also send back a tank without a group.
  MudTank changed = *c.tankById(id, a.id);
  changed.currentVolume = 200;
  ASSERT_TRUE(finish(c.updateTank(id, changed)));
  // A's new 200 plus B's 300 makes 500 bbl over 10 + 30 = 40 bbl per foot, so the level is 12.5
  // ft. A then holds 12.5 * 10 = 125 and B 12.5 * 30 = 375. The copy sent in still carried its
  // earlier level, so the changed volume decides.
  EXPECT_EQ(c.tankById(id, a.id)->currentLevel, 12.5);
  EXPECT_EQ(c.tankById(id, b.id)->currentLevel, 12.5);
  EXPECT_EQ(c.tankById(id, a.id)->currentVolume, 125);
  EXPECT_EQ(c.tankById(id, b.id)->currentVolume, 375);
  EXPECT_EQ(c.getGroupTanks(id, system().groups[0].id).size(), 2);

  // Leaving the group keeps the level; the definition stays without members.
  ASSERT_TRUE(finish(c.uncombineTank(id, a.id)));
  ASSERT_TRUE(finish(c.uncombineTank(id, b.id)));
  EXPECT_EQ(c.tankById(id, b.id)->currentVolume, 375);
  EXPECT_EQ(system().groups.size(), 1);

  // Unknown tanks make no group and write nothing; an unknown group id is appended.
  const int writes = env.prefs.writes + filePrefs->keys().size();
  const QString before = text(system());
  // Having nothing to combine counts as success, so callers cannot tell from the result whether a
  // group was made.
  ASSERT_TRUE(finish(c.combineTanks(id, {"nobody"}, 0xFF000000, "X")));
  EXPECT_EQ(text(system()), before);
  EXPECT_EQ(env.prefs.writes + filePrefs->keys().size(), writes);
  ASSERT_TRUE(finish(c.updateGroup(id, "g-new", "New", 0xFF4CAF50, {a.id})));
  EXPECT_EQ(system().groups.last().id, "g-new");
  EXPECT_EQ(c.tankById(id, a.id)->groupId, "g-new");
  // Deleting a group also clears the membership of its tanks, so none is left pointing at an id
  // that no longer exists.
  ASSERT_TRUE(finish(c.deleteGroup(id, "g-new")));
  EXPECT_FALSE(c.tankById(id, a.id)->isCombined());
}

// The target index counts positions before the moved tank is taken out, as list widgets report a
// drop.
TEST_F(TankController, ReorderingMovesAsAListReports) {
  MudTankController& c = make();
  const QString id = addSystem();
  for (const char* n : {"T0", "T1", "T2", "T3"}) addTank(id, n, 10, 0);
  auto names = [&] {
    QStringList out;
    for (const auto& t : system().tanks) out << t.name;
    return out;
  };
  // Moving down, the removal shifts the target by one: T0 leaves index 0, so target 3 becomes 2
  // and T0 lands before T3.
  ASSERT_TRUE(finish(c.reorderTanks(id, 0, 3)));
  EXPECT_EQ(names(), (QStringList{"T1", "T2", "T0", "T3"}));
  // Moving up needs no such correction, since the removal happens behind the target.
  ASSERT_TRUE(finish(c.reorderTanks(id, 3, 0)));
  EXPECT_EQ(names(), (QStringList{"T3", "T1", "T2", "T0"}));
  const QString before = text(system());
  // Index 5 lies beyond the end of four tanks; the request is ignored, yet still reported as a
  // success.
  ASSERT_TRUE(finish(c.reorderTanks(id, 0, 5)));
  EXPECT_EQ(text(system()), before);
}

TEST_F(TankController, DraftsHoldTheBoardsChangesUntilCommitted) {
  MudTankController& c = make();
  const QString id = addSystem();
  const MudTank a = addTank(id, "A", 10, 10);
  // Reads the stored record anew on each call, so it shows what was persisted and not what the
  // controller holds.
  const auto guest = [&] { return json::dump(GuestData::readCollection("mud_tanks")[id.toStdString()]); };
  const QString stored = guest();

  c.startDraft(id);
  EXPECT_FALSE(c.isDraftDirty(id));
  QSignalSpy changed(&c, &ChangeNotifier::changed);
  env.clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(finish(c.updateTankBoardLayout(id, a.id, 0.3, 0.4, 0.2, 0.2)));
  EXPECT_TRUE(c.isDraftDirty(id));
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(guest(), stored);  // nothing written during the draft

  c.rollbackDraft(id);
  EXPECT_FALSE(c.isInDraft(id));
  // Rollback brings back the state at startDraft, where the first tank still had the default place
  // of slot 0.
  EXPECT_EQ(c.tankById(id, a.id)->boardX, 0.01);
  EXPECT_EQ(guest(), stored);
  ASSERT_TRUE(finish(c.updateTankBoardLayout(id, a.id, 0.3, 0.4, 0.2, 0.2)));
  EXPECT_NE(guest(), stored);  // out of draft, a change is written again

  // A committed draft is written once, in its final state.
  c.startDraft(id);
  const int putsBefore = int(mirror->puts.size());
  // The last of the five moves has i = 4. Multiplying 0.1 by 4 only shifts the exponent, so the
  // result equals the literal 0.4 and the exact comparison further down holds.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(finish(c.updateTankBoardLayout(id, a.id, 0.1 * i, 0, 0.2, 0.2)));
  EXPECT_EQ(mirror->puts.size(), putsBefore);
  ASSERT_TRUE(finish(c.commitDraft(id)));
  EXPECT_EQ(mirror->puts.size(), putsBefore + 1);
  EXPECT_EQ((*json::parse(guest()))["tanks"][0]["boardX"].get<double>(), 0.4);
  EXPECT_FALSE(c.isDraftDirty(id));
}

// The age limit is inclusive: an action 30 seconds old is carried out, one 31 seconds old is
// dropped.
TEST_F(TankController, TheAssistantsActionIsTakenForThirtySeconds) {
  MudTankController& c = make();
  auto fresh =
      createAction({{"system_name", "Rig 9"}, {"tanks", Json::array({{{"name", "Pit A"}, {"bbl_per_inch", 1.5}}})}});
  env.clock.advance(std::chrono::seconds(30));
  AgentActionBus::instance().post(fresh);
  finish(c.idle());
  ASSERT_EQ(c.systems().size(), 1);
  EXPECT_EQ(system().name, "Rig 9");
  EXPECT_EQ(c.lastCreatedSystemId(), system().id);
  // 1.5 bbl per inch times 12 inches gives 18 bbl per foot. No depth was sent, so the default of 8
  // applies.
  EXPECT_EQ(system().tanks[0].capacityPerFt, 18);
  EXPECT_EQ(system().tanks[0].depth, 8);
  EXPECT_FALSE(AgentActionBus::instance().pending());

  auto stale = createAction({{"system_name", "Too late"}});
  env.clock.advance(std::chrono::seconds(31));
  AgentActionBus::instance().post(stale);
  finish(c.idle());
  EXPECT_EQ(c.systems().size(), 1);
  // A stale action is consumed too; otherwise it would stay pending on the bus.
  EXPECT_FALSE(AgentActionBus::instance().pending());

  // Another name is left for other listeners.
  AgentActionBus::instance().post(std::make_shared<AgentAction>(Json::object(), QStringLiteral("fill_tally")));
  EXPECT_TRUE(AgentActionBus::instance().pending());
  // The bus outlives the test, so the action nobody took is removed before another test can find
  // it.
  AgentActionBus::instance().consume();
}

// Runs without the fixture and therefore installs its own preferences in memory.
TEST(AssistantTanks, TheKeyTable) {
  MemoryPreferences prefs;
  prefs.install();
  using assistanttanks::tankFrom;
  const MudTank perInch = tankFrom({{"name", "A"}, {"bbl_per_inch", 1.5}});
  EXPECT_EQ(perInch.capacityPerFt, 18);
  EXPECT_EQ(perInch.depth, 8);
  // Capacity comes from the floor area: 10 * 8 = 80 cubic feet per foot of depth, over 5.6146
  // cubic feet per barrel, about 14.25. The total of 200 over 8 ft would have given 25, so the
  // dimensions win over the total. Nor is the depth worked out from the total.
  const MudTank dims = tankFrom({{"length", 10}, {"width", 8}, {"total_capacity", 200}});
  EXPECT_EQ(dims.depth, 8);
  EXPECT_DOUBLE_EQ(dims.capacityPerFt, 80 / 5.6146);
  EXPECT_EQ(dims.name, "Tank");
  // Numbers sent as text are parsed. The total agrees with the rest: 12.5 * 8 = 100.
  const MudTank textCpf = tankFrom({{"capacity_per_ft", "12.5"}, {"total_volume_bbl", 100}});
  EXPECT_EQ(textCpf.capacityPerFt, 12.5);
  EXPECT_EQ(textCpf.depth, 8);
  // The figures fit a board scaled to nine tenths inside a margin of 0.05: x = 0 gives 0.05, y = 1
  // gives 0.05 + 0.9 = 0.95, and a size of 0.5 gives 0.45.
  const MudTank placed = tankFrom({{"boardX", 0}, {"boardY", 1}, {"boardWidth", 0.5}, {"boardHeight", 0.5}});
  EXPECT_DOUBLE_EQ(placed.boardX, 0.05);
  EXPECT_DOUBLE_EQ(placed.boardY, 0.95);
  EXPECT_DOUBLE_EQ(placed.boardWidth, 0.45);
  EXPECT_DOUBLE_EQ(placed.boardHeight, 0.45);
  const MudTank xOnly = tankFrom({{"boardX", 0.5}});
  EXPECT_FALSE(xOnly.isPlaced());  // the slot's default place follows when it is added
  // Lenient where the assistant writes loosely; never a number that is not finite.
  struct Flag {
    Json value;
    bool active;
  };
  for (const Flag& f :
       {Flag{"yes", true}, Flag{"false", false}, Flag{1, true}, Flag{"maybe", false}, Flag{Json::array(), false}})
    EXPECT_EQ(tankFrom({{"is_active", f.value}}).isActive, f.active) << f.value.dump();
  // An unreadable value under one spelling does not settle the matter: the other spelling is still
  // consulted.
  EXPECT_TRUE(tankFrom({{"is_active", "perhaps"}, {"isActive", true}}).isActive);
  // "1e999" is beyond the range of a double, and 1e200 * 1e200 overflows although each side is
  // finite, so derived results need the check as much as parsed ones. Volume, weight and capacity
  // fall back to 0, the depth to its default of 8.
  const MudTank wild = tankFrom({{"capacity_per_ft", "1e999"},
                                 {"weight", "nan"},
                                 {"length", 1e200},
                                 {"width", 1e200},
                                 {"current_volume", "Infinity"},
                                 {"depth", nullptr}});
  EXPECT_EQ(wild.capacityPerFt, 0);
  EXPECT_EQ(wild.weight, 0);
  EXPECT_EQ(wild.currentVolume, 0);
  EXPECT_EQ(wild.depth, 8);
  // JSON has no form for a number that is not finite; one dumped as null would raise this count
  // above the tank's single regular null.
  EXPECT_EQ(json::dump(wild.toJson()).count("null"), 1);
}

TEST_F(TankController, TheAssistantsSystemIsBoundedAndWholeWhateverItSends) {
  MudTankController& c = make();
  Json many = Json::array();
  // Names are numbers and flags are mixed types on purpose. With the string added below, the list
  // is longer than the cap and also holds an item that is no tank.
  for (int i = 0; i < 130; ++i) many.push_back({{"name", i}, {"is_active", i % 3 == 0 ? Json("on") : Json(7)}});
  many.push_back("not a tank");
  AgentActionBus::instance().post(createAction({{"system_name", 42}, {"tanks", many}}));
  finish(c.idle());
  ASSERT_EQ(c.systems().size(), 1);
  EXPECT_EQ(system().name, "42");
  EXPECT_EQ(system().tanks.size(), MudTankController::kMaxAssistantTanks);
  // Slot 9 has the same x as slot 1, so the slots wrap into rows instead of running off the board.
  EXPECT_EQ(system().tanks[9].boardX, 0.14);  // slot 9
  EXPECT_TRUE(system().tanks[0].isActive);

  // Random maps: a system with what could be read, never a crash, never a number that
  // is not finite in the stored document. (The guest's store in memory: the file would be
  // rewritten and synced for every system.)
  Preferences::setInstance(&env.prefs);
  // Each round below expects exactly one system, so the one made above has to go first.
  ASSERT_TRUE(finish(c.deleteSystem(system().id)));
  // The fixed seed makes each run build the same maps, so a failure can be repeated.
  std::mt19937 rng(20260301);
  // Several keys are rival spellings of one quantity, so a random map can hold contradicting
  // values for it.
  const std::vector<std::string> keys{
      "name",          "length",          "width",        "depth",          "capacity_per_ft",  "bbl_per_foot",
      "capacityPerFt", "capacity_per_in", "bbl_per_inch", "total_capacity", "total_volume_bbl", "boardX",
      "boardY",        "boardWidth",      "boardHeight",  "is_active",      "isActive",         "dead_volume",
      "mud_type_id",   "weight",          "viscosity",    "current_volume", "current_level",    "junk"};
  // A lambda cannot name itself, so it receives itself as `self` in order to recurse.
  auto value = [&](int depth, auto& self) -> Json {
    switch (rng() % 11) {
      case 0: return nullptr;
      case 1: return bool(rng() % 2);
      // Shifts the generator's 32-bit range to -2^31 up to 2^31 - 1, so negative integers occur as
      // well.
      case 2: return static_cast<long long>(rng()) - (1ll << 31);
      // Exponents run from -1050 to 1049, which reaches from subnormal numbers to beyond the
      // largest double, near 2^1024, where the result is infinity.
      case 3: return std::ldexp(double(rng()) / rng.max(), int(rng() % 2100) - 1050);
      case 4: return std::numeric_limits<double>::infinity();
      case 5: return std::vector<std::string>{"1e999", "nan", "-inf", "12,5", "", " 7 ", "0x10"}[rng() % 7];
      case 6: return -std::nan("");
      case 7: {
        // Containers open only at depths 0 to 2 and hold at most three entries each, which bounds
        // the recursion.
        if (depth > 2) return "deep";
        Json a = Json::array();
        for (int i = 0, n = int(rng() % 4); i < n; ++i) a.push_back(self(depth + 1, self));
        return a;
      }
      case 8: {
        if (depth > 2) return 0;
        Json o = Json::object();
        for (int i = 0, n = int(rng() % 4); i < n; ++i) o[keys[rng() % keys.size()]] = self(depth + 1, self);
        return o;
      }
      // Cases 9 and 10 give ordinary values from 0 to about 571, so some fields are plausible
      // among the broken ones.
      default: return double(rng() % 4000) / 7;
    }
  };
  for (int round = 0; round < 150; ++round) {
    Json data = Json::object();
    if (rng() % 4) data["system_name"] = value(0, value);
    // One round in five sends an arbitrary value in place of the list; if that happens to be an
    // array, tanks are appended to it all the same.
    Json tanks = rng() % 5 ? Json::array() : value(0, value);
    if (tanks.is_array())
      for (int i = 0, n = int(rng() % 6); i < n; ++i) {
        Json t = rng() % 6 ? Json::object() : value(1, value);
        if (t.is_object())
          for (int k = 0, m = int(rng() % 10); k < m; ++k) t[keys[rng() % keys.size()]] = value(1, value);
        tanks.push_back(t);
      }
    data["tanks"] = tanks;
    AgentActionBus::instance().post(createAction(data));
    finish(c.idle());
    // Whatever was sent, exactly one system must appear, even with no name or with tanks that are
    // not a list.
    ASSERT_EQ(c.systems().size(), 1) << data.dump();
    // Numbers are checked on the Json value before it is turned into text, where one that is not
    // finite could no longer be told from a null.
    const Json doc = c.systems().last().toJson();
    for (const auto& t : doc["tanks"])
      for (const auto& [k, v] : t.items())
        if (v.is_number()) {
          EXPECT_TRUE(std::isfinite(v.get<double>())) << k;
        }
    // What was built must also be readable again, because a document that fromJson refuses is
    // skipped at the next load.
    ASSERT_TRUE(MudTankSystem::fromJson(*json::parse(json::dump(doc)))) << data.dump();
    // Leaves the controller empty for the next round's count.
    ASSERT_TRUE(finish(c.deleteSystem(c.systems().last().id)));
  }
  // Puts the fixture's file-backed preferences back in place of the memory ones.
  Preferences::setInstance(filePrefs.get());
}

TEST_F(TankController, AnUnreadableDocumentIsSkippedAndTheRestLoad) {
  Json records = Json::object();
  // create() assigns its own id, so it is replaced to match the key the record is stored under.
  records["good"] = MudTankSystem::create("Good").toJson();
  records["good"]["id"] = "good";
  // The number as a tank name spoils the whole system, not just that tank: the log names the
  // system id and the path to the field.
  records["bad"] = {{"id", "bad"}, {"name", "Bad"}, {"tanks", {{{"id", "t"}, {"name", 5}}}}};
  records["long"] = {{"id", "long"}, {"name", "Long"}, {"tanks", Json::array()}};
  // Counting up to and including kMaxTanks gives one tank more than is allowed.
  for (int i = 0; i <= MudTankSystem::kMaxTanks; ++i)
    records["long"]["tanks"].push_back({{"id", std::to_string(i)}, {"name", "T"}});
  ASSERT_TRUE(GuestData::writeCollection("mud_tanks", records));
  // Capturing starts before make(), because the messages are logged during the load.
  LogCapture log;
  MudTankController& c = make();
  ASSERT_EQ(c.systems().size(), 1);
  EXPECT_EQ(system().name, "Good");
  EXPECT_TRUE(log.contains("Skipped an unreadable mud tank system bad: system \"tanks\" item 0: tank \"name\""));
  EXPECT_TRUE(log.contains("Skipped an unreadable mud tank system long"));
}

// A load belongs to the owner it was started for. If the owner changes while it is under way, its
// answer must neither show up in the list nor reach the new owner's storage.
TEST_F(TankController, ALoadForTheFormerOwnerIsDropped) {
  Json guestRecords = Json::object();
  guestRecords["gsys"] = MudTankSystem::create("Guest pits").toJson();
  guestRecords["gsys"]["id"] = "gsys";
  ASSERT_TRUE(GuestData::writeCollection("mud_tanks", guestRecords));
  auto cloud = env.signIn("u1");
  Json theirs = MudTankSystem::create("U1 pits").toJson();
  theirs["id"] = "u1sys";
  cloud.store->put("users/u1/mud_tanks/u1sys", theirs);
  AppOwner::set("u1");
  // The account's load is slow to answer; meanwhile the user signs out.
  cloud.store->holdQueries = std::make_shared<OneShot>();
  // Returns while the account's query is still held, as isLoading shows.
  MudTankController& c = makeNow();
  EXPECT_TRUE(c.isLoading());
  cloud.session->user.reset();
  // Records the list size at each notification, so the order of emptying and refilling can be
  // checked and not just the end result.
  QList<qsizetype> seen;
  QObject::connect(&c, &ChangeNotifier::changed, &c, [&] { seen << c.systems().size(); });
  AppOwner::set(AppOwner::kGuest);
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_EQ(seen.first(), 0);  // emptied and told before the guest's systems arrive
  ASSERT_EQ(c.systems().size(), 1);
  EXPECT_EQ(system().id, "gsys");
  // Lets u1's late answer arrive after the guest's systems are already loaded; the list must stay
  // as it was.
  cloud.store->holdQueries->complete();
  finish(c.idle());
  ASSERT_EQ(c.systems().size(), 1);
  EXPECT_EQ(system().id, "gsys");
  EXPECT_FALSE(c.isLoading());
  // Forces a save after the late answer, so that a leaked system would show in the guest's stored
  // collection.
  ASSERT_TRUE(finish(c.updateSystemName("gsys", "Guest pits 2")));
  const Json stored = GuestData::readCollection("mud_tanks");
  EXPECT_FALSE(stored.contains("u1sys"));
  EXPECT_EQ(stored["gsys"]["name"], "Guest pits 2");
}

// While one write is under way, later saves only change memory and wait; a single further write
// then carries the newest state for all of them.
TEST_F(TankController, SavesRunOneAfterAnotherAndTheLatestStateWins) {
  auto cloud = env.signIn("u1");
  AppOwner::set("u1");
  MudTankController& c = make();
  const QString id = addSystem("S");
  const QString path = "users/u1/mud_tanks/" + id;
  cloud.store->holdWrites = std::make_shared<OneShot>();
  // Drops the write made by addSystem, so the counts below cover only the three renames.
  cloud.store->calls.clear();
  QList<bool> results;
  auto save = [&](const char* name) {
    // The task uses `c` and `results` by reference across a suspension, so both have to live until
    // it ends; finish(c.idle()) sees to that before the test returns.
    return spawn([&c, &results, id, name]() -> QCoro::Task<void> {
      auto t = c.updateSystemName(id, QString::fromLatin1(name));
      results << co_await t;
    });
  };
  auto first = save("A");
  auto second = save("B");
  auto third = save("C");
  EXPECT_EQ(system().name, "C");                           // in memory at once
  EXPECT_EQ(cloud.store->calls.filter("set ").size(), 1);  // the second write waits for the first
  cloud.store->holdWrites->complete();
  cloud.store->holdWrites.reset();
  finish(c.idle());
  // B and C both report success although one write served them: a save is fulfilled once a state
  // that includes its change is stored.
  EXPECT_EQ(results, (QList<bool>{true, true, true}));
  EXPECT_EQ((*cloud.store->doc(path))["name"], "C");
  EXPECT_EQ(cloud.store->calls.filter("set ").size(), 2);  // the first state, then the latest once
}

TEST_F(TankController, AFailedWriteIsToldAndKeptInMemory) {
  auto cloud = env.signIn("u1");
  AppOwner::set("u1");
  MudTankController& c = make();
  const QString id = addSystem("S");
  // Only "set" fails, and only from here on, since addSystem above needed its own write to
  // succeed.
  cloud.store->failWhen = [](const QString& op, const QString&) -> std::optional<QString> {
    if (op == "set") return QStringLiteral("resource-exhausted");
    return std::nullopt;
  };
  QSignalSpy problems(&c, &MudTankController::saveProblem);
  LogCapture log;
  // A failed save reports false and signals once, but does not undo the edit: the new name stays
  // and the system is marked as unsaved.
  EXPECT_FALSE(finish(c.updateSystemName(id, "Renamed")));
  EXPECT_EQ(problems.count(), 1);
  EXPECT_TRUE(c.hasUnsavedChanges(id));
  EXPECT_EQ(system().name, "Renamed");
  EXPECT_TRUE(log.contains("Error saving mud tank system"));
  cloud.store->failWhen = nullptr;
  // The next save writes the change kept in memory, even with nothing new to add.
  c.startDraft(id);
  // The draft changed nothing, yet the commit writes, because the earlier failure left the system
  // unsaved.
  EXPECT_TRUE(finish(c.commitDraft(id)));
  EXPECT_EQ((*cloud.store->doc("users/u1/mud_tanks/" + id))["name"], "Renamed");
  EXPECT_TRUE(finish(c.updateSystemName(id, "Renamed again")));
  EXPECT_FALSE(c.hasUnsavedChanges(id));
  EXPECT_EQ((*cloud.store->doc("users/u1/mud_tanks/" + id))["name"], "Renamed again");
}

TEST_F(TankController, TheLogKeepsItsNewestEntriesWithinTheBound) {
  MudTankController& c = make();
  const QString id = addSystem();
  const MudTank a = addTank(id, "A", 10, 10);
  c.startDraft(id);  // held in memory: no document written per entry
  // Runs one past the limit, with volumes 0 up to kMaxLogEntries. New entries go to the front, so
  // the first ends with the highest volume and the entry with volume 0 is the one pushed out.
  for (int i = 0; i <= MudTankController::kMaxLogEntries; ++i) {
    MudTank after = a;
    after.currentVolume = i;
    ASSERT_TRUE(finish(
        c.recordTankHistory(id, after, TankOpType::fill, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1})));
  }
  ASSERT_EQ(system().operationsLog.size(), MudTankController::kMaxLogEntries);
  EXPECT_EQ(system().operationsLog.first().volumeAfterBbl, MudTankController::kMaxLogEntries);
  EXPECT_EQ(system().operationsLog.last().volumeAfterBbl, 1);  // the oldest went
  ASSERT_TRUE(finish(c.commitDraft(id)));
  // Firestore limits a document to 1 MiB, and the log is stored inside the system's document.
  // Bytes are counted in UTF-8, since a QString's length counts UTF-16 units.
  EXPECT_LT(json::dump(system().toJson()).toUtf8().size(), 1024 * 1024);

  // Entries are deleted by id, because an index shifts whenever a new one is put in front.
  const QString entry = system().operationsLog[3].id;
  ASSERT_TRUE(finish(c.deleteOperation(id, entry)));
  EXPECT_EQ(system().operationsLog.size(), MudTankController::kMaxLogEntries - 1);
  ASSERT_TRUE(finish(c.clearOperations(id)));
  EXPECT_TRUE(system().operationsLog.isEmpty());
}

TEST_F(TankController, BoardPlacesAreGivenAndReset) {
  MudTankController& c = make();
  const QString id = addSystem();
  for (const char* n : {"T0", "T1", "T2"}) addTank(id, n, 10, 0);
  // Each tank added takes the next free slot: none lands on another.
  EXPECT_EQ(system().tanks[0].boardX, 0.01);
  // Slots step by 0.13: 0.01, 0.14, 0.27. With the default width of 0.12 this leaves a gap of 0.01
  // between neighbours.
  EXPECT_EQ(system().tanks[1].boardX, 0.14);
  EXPECT_EQ(system().tanks[2].boardX, 0.27);
  ASSERT_TRUE(finish(c.resetBoardLayouts(id)));
  EXPECT_EQ(system().tanks[2].boardX, 0.27);
  MudTank t = system().tanks[1];
  // A tank with no width does not count as placed, so ensureBoardLayouts gives it the default size
  // again.
  t.boardWidth = 0;
  ASSERT_TRUE(finish(c.updateTank(id, t)));
  ASSERT_TRUE(finish(c.ensureBoardLayouts(id)));
  EXPECT_EQ(system().tanks[1].boardWidth, 0.12);
  // Unusable input is brought into range, not refused: NaN for x becomes 0, the width 0.001 is
  // raised to 0.015 and the height 9 is cut to 1.5.
  ASSERT_TRUE(finish(c.updateTankBoardLayout(id, t.id, std::nan(""), 0.2, 0.001, 9)));
  EXPECT_EQ(system().tanks[1].boardX, 0);
  EXPECT_EQ(system().tanks[1].boardWidth, 0.015);
  EXPECT_EQ(system().tanks[1].boardHeight, 1.5);
}
