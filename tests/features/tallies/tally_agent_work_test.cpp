#include "editor_env.h"
#include "features/tallies/assistant/tally_agent_work.h"
#include "features/tallies/services/tally_library.h"
#include "support/run_until.h"
#include "tally_store_double.h"

#include <gtest/gtest.h>

using namespace tallytest;

namespace {

class TallyAgentSaves : public EditorTest {
 protected:
  QStringList names(TallyKind kind) {
    QStringList out;
    for (const TallyStoreSheet& s : settle(library.hubOf(kind)->sheets())) out << s.name;
    out.sort();
    return out;
  }
  std::optional<Json> read(TallyKind kind, const QString& name) { return settle(library.hubOf(kind)->read(name)); }
  MemoryHubs hubs;
  TallyLibrary library;
};

TEST_F(TallyAgentSaves, NamesAreCleanedBeforeSaving) {
  EXPECT_EQ(TallyAgentWork::cleanName("  Run\t2\x01 \n"), "Run 2");
  EXPECT_EQ(TallyAgentWork::cleanName("\x02\x03  "), "");
  EXPECT_EQ(TallyAgentWork::cleanName(QString(200, 'A')).size(), 70);
}

TEST_F(TallyAgentSaves, TakenNamesGetAFreeOneUnlessThisChatSavedIt) {
  const Json sheetJson = pipeTally(2).toJson();
  settle(library.hubOf(TallyKind::drillPipe)->write("Run", sheetJson, false));
  // Someone else's "Run": a free name, reported as renamed.
  const AgentSave a = settle(TallyAgentWork::save(library, TallyKind::drillPipe, "run", sheetJson, "chat-1"));
  EXPECT_EQ(a.name, "run (2)");
  EXPECT_EQ(a.renamedFrom, QString("run"));
  EXPECT_FALSE(a.saved.previous);
  EXPECT_EQ((*read(TallyKind::drillPipe, "run (2)"))["vessioChat"], "chat-1");
  // The same chat arriving at its own name overwrites it; another chat does not.
  const AgentSave again = settle(TallyAgentWork::save(library, TallyKind::drillPipe, "Run (2)", pipeTally(3).toJson(), "chat-1"));
  EXPECT_EQ(again.name, "Run (2)");
  EXPECT_FALSE(again.renamedFrom);
  ASSERT_TRUE(again.saved.previous);
  const AgentSave other = settle(TallyAgentWork::save(library, TallyKind::drillPipe, "run (2)", sheetJson, "chat-2"));
  EXPECT_EQ(other.name, "run (2) (2)");
  // Without a chat identifier nothing is stamped and a taken name is never overwritten.
  const AgentSave bare = settle(TallyAgentWork::save(library, TallyKind::drillPipe, "Run", sheetJson, ""));
  EXPECT_EQ(bare.name, "Run (3)");
  EXPECT_FALSE(read(TallyKind::drillPipe, "Run (3)")->contains("vessioChat"));
  // The sheet being replaced keeps its name.
  const AgentSave kept = settle(TallyAgentWork::save(library, TallyKind::drillPipe, "Run", sheetJson, "", QString("RUN")));
  EXPECT_EQ(kept.name, "Run");

  // Undo, newest first: the new files go and the overwritten one gets its rows back.
  settle(TallyAgentWork::undo(library, {again.saved, other.saved, bare.saved}));
  EXPECT_EQ(names(TallyKind::drillPipe), (QStringList{"Run", "Run (2)"}));
  EXPECT_EQ(TallySheet::fromJson(*read(TallyKind::drillPipe, "Run (2)"), TallyKind::drillPipe).items.size(), 2);
  settle(TallyAgentWork::undo(library, {a.saved}));
  EXPECT_EQ(names(TallyKind::drillPipe), QStringList{"Run"});
}

}  // namespace
