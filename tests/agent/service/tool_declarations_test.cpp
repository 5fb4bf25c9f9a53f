#include "agent/service/tool_declarations.h"
#include "agent/tools/perform_action_tool.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

namespace {

QStringList names(const Json& list) { return GeminiToolAdapter::namesOf(list); }

const Json& declarationNamed(const Json& list, const char* name) {
  for (const Json& d : list)
    if (d.value("name", std::string()) == name) return d;
  static const Json none;
  return none;
}

// Every schema node has a type and only the keys the models understand.
void expectCleanSchema(const Json& node, const QSet<QString>& allowed, const std::string& where) {
  ASSERT_TRUE(node.is_object()) << where;
  EXPECT_TRUE(node.contains("type") && node["type"].is_string()) << where;
  for (auto it = node.begin(); it != node.end(); ++it)
    EXPECT_TRUE(allowed.contains(QString::fromStdString(it.key()))) << where << " has " << it.key();
  if (node.contains("properties"))
    for (auto it = node["properties"].begin(); it != node["properties"].end(); ++it)
      expectCleanSchema(it.value(), allowed, where + "." + it.key());
  if (node.contains("items")) expectCleanSchema(node["items"], allowed, where + "[]");
}

// The declarations exactly as a form sends them, one line each, against the stored copy in
// tests/fixtures/agent. A wording meant to reach the models is stored again with
// KESTROVE_WRITE_DECLARATIONS=1; any other difference is a fault in how the texts are kept.
void expectStored(const Json& declarations, const char* name) {
  QByteArray lines;
  for (const Json& d : declarations) lines += QByteArray::fromStdString(d.dump()) + '\n';
  const QString path = QStringLiteral(KESTROVE_FIXTURES_DIR "/agent/") + QString::fromLatin1(name);
  if (qEnvironmentVariableIntValue("KESTROVE_WRITE_DECLARATIONS") == 1) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    out.write(lines);
    return;
  }
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
  const QList<QByteArray> stored = in.readAll().split('\n');
  const QList<QByteArray> now = lines.split('\n');
  ASSERT_EQ(now.size(), stored.size()) << name;
  for (qsizetype i = 0; i < now.size(); ++i)
    EXPECT_EQ(now[i].toStdString(), stored[i].toStdString()) << name << " line " << i + 1;
}

}  // namespace

TEST(ToolDeclarations, BothFormsSendWhatIsStored) {
  expectStored(GeminiToolAdapter::claudeDeclarationsFor(ToolSelection::allGroups(), false),
               "tool_declarations_messages.jsonl");
  expectStored(GeminiToolAdapter::geminiDeclarations(ToolSelection::allGroups()), "tool_declarations_gemini.jsonl");
}

TEST(ToolRegistry, TheTwentyThreeToolsInOrderWithCleanSchemas) {
  const Json& tools = KestroveToolRegistry::tools();
  // clang-format off
  const QStringList expected = {"ask_user", "navigate_and_fill", "extract_document_data", "manage_mud_tanks",
                                "read_kill_sheet_state", "manage_kill_sheet", "manage_trip_sheet",
                                "calculate_hole_volumes", "calculate_mud_pump", "manage_tally", "display_mud_tanks",
                                "convert_units", "create_custom_tab", "calculate_formula", "lookup_tubular",
                                "search_past_chats", "convert_file", "create_file", "edit_spreadsheet",
                                "edit_document", "read_file", "check_data", "my_files"};
  // clang-format on
  EXPECT_EQ(names(tools), expected);
  const QSet<QString> allowed = {"type", "description", "enum", "items", "properties", "required"};
  for (const Json& d : tools) {
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d.begin().key(), "name");
    EXPECT_FALSE(d.at("description").get<std::string>().empty());
    EXPECT_EQ(d.at("input_schema").at("type"), "object");
    expectCleanSchema(d.at("input_schema"), allowed, d.at("name").get<std::string>());
  }
}

TEST(ToolRegistry, RequiredLists) {
  EXPECT_EQ(KestroveToolRegistry::requiredOf(QStringLiteral("navigate_and_fill")),
            QStringList({"screen", "known_fields", "missing_fields"}));
  EXPECT_EQ(KestroveToolRegistry::requiredOf(QStringLiteral("ask_user")),
            QStringList({"question", "field_name", "options", "collected_count", "total_required"}));
  EXPECT_FALSE(KestroveToolRegistry::requiredOf(QStringLiteral("read_file")).has_value());
  EXPECT_FALSE(KestroveToolRegistry::requiredOf(QStringLiteral("query_database")).has_value());  // not a registry tool
  for (const char* empty : {"extract_document_data", "read_kill_sheet_state", "calculate_hole_volumes"})
    EXPECT_EQ(KestroveToolRegistry::requiredOf(QString::fromUtf8(empty)), QStringList()) << empty;
  for (const Json& d : KestroveToolRegistry::tools()) {
    const QString name = json::textOr(d, "name");
    if (QStringList{"read_file", "extract_document_data", "read_kill_sheet_state", "calculate_hole_volumes"}.contains(
            name))
      continue;
    EXPECT_FALSE(KestroveToolRegistry::requiredOf(name).value_or(QStringList()).isEmpty()) << name.toStdString();
  }
  const Json* sheet =
      json::object(KestroveToolRegistry::find(QStringLiteral("edit_spreadsheet"))->at("input_schema"), "properties");
  EXPECT_EQ(sheet->at("operations").at("items").at("properties").at("op").at("enum").size(), 14u);
}

// The model may name only the actions the tool takes, and every one of them.
TEST(ToolRegistry, PerformActionOffersTheActionsTheToolTakes) {
  const Json& shared = GeminiToolAdapter::sharedDeclarations();
  const Json& perform = declarationNamed(shared, "perform_action");
  ASSERT_TRUE(perform.is_object());
  const QStringList offered = json::texts(perform.at("input_schema").at("properties").at("action"), "enum");
  const QStringList& taken = PerformActionTool::actions();
  EXPECT_EQ(QSet<QString>(offered.begin(), offered.end()), QSet<QString>(taken.begin(), taken.end()));
  EXPECT_EQ(offered.size(), taken.size());
}

TEST(GeminiToolAdapter, GroupsChooseTheDeclarations) {
  const Json all = GeminiToolAdapter::declarationsFor(ToolSelection::allGroups());
  EXPECT_EQ(all.size(), 36u);
  const QStringList allNames = names(all);
  EXPECT_EQ(QSet<QString>(allNames.begin(), allNames.end()).size(), 36);
  const Json none = GeminiToolAdapter::declarationsFor({});
  EXPECT_EQ(names(none),
            QStringList({"ask_user",          "navigate_and_fill",   "convert_units",     "create_custom_tab",
                         "calculate_formula", "lookup_tubular",      "search_past_chats", "my_files",
                         "query_database",    "navigate_app",        "search_files",      "get_history",
                         "perform_action",    "get_user_preference", "add_user_rule",     "list_user_rules",
                         "remove_user_rule",  "set_user_preference", "export_data",       "save_user_fact"}));
}

TEST(GeminiToolAdapter, EagerStreamingOnlyOnTheLargeFileTools) {
  const Json eager = GeminiToolAdapter::claudeDeclarationsFor(ToolSelection::allGroups(), true);
  int marked = 0;
  for (const Json& d : eager)
    if (d.contains("eager_input_streaming")) {
      ++marked;
      EXPECT_EQ((--d.end()).key(), "eager_input_streaming");
    }
  EXPECT_EQ(marked, 4);
  EXPECT_FALSE(KestroveToolRegistry::find(QStringLiteral("create_file"))->contains("eager_input_streaming"));
  for (const Json& d : GeminiToolAdapter::claudeDeclarationsFor({ToolGroup::killSheet}, true))
    EXPECT_FALSE(d.contains("eager_input_streaming"));
  for (const Json& d : GeminiToolAdapter::claudeDeclarationsFor(ToolSelection::allGroups(), false))
    EXPECT_FALSE(d.contains("eager_input_streaming"));
}

TEST(GeminiToolAdapter, TheGeminiForm) {
  const Json gemini = GeminiToolAdapter::geminiDeclarations(ToolSelection::allGroups());
  ASSERT_EQ(gemini.size(), 36u);
  const QSet<QString> allowed = {"type", "description", "enum", "items", "properties", "required"};
  for (const Json& d : gemini) {
    EXPECT_EQ(d.size(), 3u);
    EXPECT_EQ(d.at("parameters").at("type"), "OBJECT");
    expectCleanSchema(d.at("parameters"), allowed, d.at("name").get<std::string>());
  }
  const Json& tally = declarationNamed(gemini, "manage_tally").at("parameters");
  EXPECT_EQ(tally.at("properties").at("mode").at("enum").size(), 6u);
  EXPECT_EQ(tally.at("properties").at("rows").at("items").at("type"), "OBJECT");
  EXPECT_TRUE(tally.at("properties").at("rows").at("items").contains("properties"));
  const Json anthropicTally =
      declarationNamed(GeminiToolAdapter::claudeDeclarationsFor(ToolSelection::allGroups(), false), "manage_tally");
  EXPECT_FALSE(anthropicTally.at("input_schema").at("properties").at("mode").contains("enum"));

  EXPECT_EQ(declarationNamed(gemini, "list_user_rules").at("parameters"),
            Json({{"type", "OBJECT"}, {"properties", Json::object()}}));
  EXPECT_FALSE(declarationNamed(gemini, "read_file").at("parameters").contains("required"));
  EXPECT_EQ(declarationNamed(gemini, "extract_document_data").at("parameters").at("required"), Json::array());
  const Json anthropic = GeminiToolAdapter::claudeDeclarationsFor(ToolSelection::allGroups(), false);
  EXPECT_EQ(declarationNamed(anthropic, "query_database").at("input_schema").at("properties").at("limit").at("default"),
            10);
  EXPECT_FALSE(
      declarationNamed(gemini, "query_database").at("parameters").at("properties").at("limit").contains("default"));
}

TEST(GeminiToolAdapter, SchemaConversion) {
  const Json node = Json::parse(R"({"type":"array","default":3,"description":"d","extra":{"x":1}})");
  EXPECT_EQ(GeminiToolAdapter::schema(node),
            Json::parse(R"({"type":"ARRAY","description":"d","items":{"type":"OBJECT"}})"));
  const Json nested = Json::parse(
      R"({"type":"object","properties":{"b":{"type":"number"},"a":{"type":"array","items":{"type":"string","enum":["x"]}}}})");
  const Json out = GeminiToolAdapter::schema(nested);
  EXPECT_EQ(out.at("properties").begin().key(), "b");  // order kept
  EXPECT_EQ(out.at("properties").at("a").at("items"), Json::parse(R"({"type":"STRING","enum":["x"]})"));
}
