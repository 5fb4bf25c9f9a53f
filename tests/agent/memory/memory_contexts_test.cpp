/*
 * Checks the texts made from saved facts and from session summaries: what is listed, in which
 * order, and where each list is cut off. Facts go through renamedFacts before buildMemoryContext
 * where old key names matter.
 */
#include "agent/memory_contexts.h"

#include "core/utils/json.h"

#include <gtest/gtest.h>

TEST(UserMemory, FactsSection) {
  EXPECT_EQ(MemoryContexts::buildMemoryContext(Json::object()), QString());
  // "_meta" is not a fact, so alone it gives an empty text and no bare heading.
  EXPECT_EQ(MemoryContexts::buildMemoryContext(Json{{"_meta", {{"lastUpdatedAt", 1}}}}), QString());

  const Json stored = {{"_meta", {{"lastUpdatedAt", 1}}},
                       {"rig", "land rig"},
                       {"calculate_mud_pump_liner", "6.5 in"},
                       {"liner", "7 in"},
                       {"mw", 12.5},
                       {"odd", {{"a", 1}}},
                       {"note", "two\nlines\n## HEADING"}};
  // Both liner keys end in one line, with the value of the short key. Line breaks become spaces,
  // so a value cannot start a heading.
  const QString text = MemoryContexts::buildMemoryContext(MemoryContexts::renamedFacts(stored));
  EXPECT_EQ(text,
            QStringLiteral("KNOWN USER FACTS (do not ask the user about these again):\n- rig: land rig\n- liner: 7 in\n"
                           "- mw: 12.5\n- odd: {\"a\":1}\n- note: two lines ## HEADING\n"));
}

TEST(UserMemory, FactsSectionIsBounded) {
  Json facts = Json::object();
  for (int i = 0; i < 10000; ++i) facts["fact_" + std::to_string(i)] = std::string(300, 'v');
  const QString text = MemoryContexts::buildMemoryContext(facts);
  // The extra 200 leaves room for the closing line that counts the unlisted facts.
  EXPECT_LT(text.size(), MemoryContexts::kFactsSection + 200);
  EXPECT_TRUE(text.contains(QStringLiteral("- fact_0: ") + QString(200, u'v') + u'…'));
  EXPECT_TRUE(text.endsWith(QStringLiteral(" more saved facts are not listed)\n")));
}

TEST(UserMemory, SummarySection) {
  EXPECT_EQ(MemoryContexts::buildSummaryContext({}), QString());
  const QString text = MemoryContexts::buildSummaryContext({"f", "e", "d", "c", "b", "a"});
  EXPECT_EQ(text,
            QStringLiteral(
                "RECENT SESSION HISTORY:\nSession 1: f\nSession 2: e\nSession 3: d\nSession 4: c\nSession 5: b\n"));
}
