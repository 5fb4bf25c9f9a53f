// Requests answered without a model: opening a screen and plain file conversions.

#include "agent/engine/local_commands.h"
#include "core/utils/json.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

TEST(LocalNavigation, OpensTheScreenOnlyWithoutAttachments) {
  EXPECT_EQ(LocalCommands::navigationFor("Open  the MUD tanks", 0),
            (NavigationCommand{"mud_tanks", "I opened Mud Tanks."}));
  EXPECT_FALSE(LocalCommands::navigationFor("open the mud tanks", 1));
  EXPECT_EQ(LocalCommands::navigationFor("take me to the tubular specs", 0)->target, "datasheets");
  EXPECT_FALSE(LocalCommands::navigationFor("how big are the mud tanks", 0));

  QStringList calls;
  const auto go = [&](const QString& answer) {
    return [&calls, answer](Json input) -> QCoro::Task<QString> {
      calls << QString::fromStdString(input.dump());
      co_return answer;
    };
  };
  const NavigationCommand tanks{"mud_tanks", "I opened Mud Tanks."};
  EXPECT_EQ(loop::run(LocalCommands::completeNavigation(tanks, go(R"({"success":true})"))), "I opened Mud Tanks.");
  EXPECT_EQ(calls, QStringList{R"({"action":"go_to_screen","target":"mud_tanks"})"});
  for (const char* failed : {R"({"success":false})", "not json", R"({"success":"true"})", "[true]"})
    EXPECT_EQ(loop::run(LocalCommands::completeNavigation(tanks, go(failed))),
              "I opened Mud Tanks.\n\nOpen the screen manually to continue.")
        << failed;
  EXPECT_EQ(LocalCommands::datasheetReply("I opened the flange data sheets.", "{}"),
            "I opened the flange data sheets.\n\nOpen Data Sheets to view the result.");
}

namespace {

Json exported(const std::string& name, const std::string& preview = "") {
  return Json{{"__export__", Json{{"name", name}, {"summary", Json{{"preview", preview}}}}}};
}

ConversionOutcome convert(const QString& request, std::vector<std::optional<Json>> results,
                          QList<Json>* inputs = nullptr, bool stopAfterFirst = false) {
  QStringList names;
  for (size_t i = 0; i < results.size(); ++i) names << QString("f%1.pdf").arg(i);
  size_t at = 0;
  auto run = [&](Json input) -> QCoro::Task<std::optional<Json>> {
    if (inputs) *inputs << input;
    co_return results[at++];
  };
  return loop::run(LocalCommands::convert(request, "xlsx", names, run, [&] { return stopAfterFirst && at >= 1; }));
}

}  // namespace

TEST(DirectConversion, RepliesWithWhatConvertedAndTheLastFailure) {
  QList<Json> inputs;
  auto out = convert("convert these to excel, just the data", {exported("a.xlsx"), Json{{"error", "unreadable scan"}}},
                     &inputs);
  EXPECT_TRUE(out.handled);
  EXPECT_EQ(out.reply,
            "Done ✅ Your file is ready in the chat: a.xlsx\nOne file could not be converted: unreadable scan");
  EXPECT_EQ(out.historyText,
            out.reply + "\n(Converted with convert_file to xlsx; the file is in this chat for further edits.)");
  ASSERT_EQ(inputs.size(), 2);
  EXPECT_EQ(inputs[0], (Json{{"format", "xlsx"}, {"source", "f0.pdf"}, {"mode", "extract"}}));
  EXPECT_EQ(out.exports.size(), 1);

  out = convert("convert as is", {exported("a.xlsx", "12 [?] 4"), exported("b.xlsx")}, &inputs);
  EXPECT_EQ(out.reply,
            "Done ✅ Your file is ready in the chat: a.xlsx, b.xlsx\nA few values were unclear and are marked [?] — "
            "please check them.");
  EXPECT_EQ(inputs.back()["mode"], "as_is");

  // A later file failing without a text clears the earlier failure; nothing done and no
  // text leaves the request to the model.
  out = convert("convert", {Json{{"error", "x"}}, Json::object()});
  EXPECT_FALSE(out.handled);

  out = convert("convert", {std::nullopt, exported("never.xlsx")});
  EXPECT_EQ(out.reply, "One file could not be converted: The question was not answered.");

  out = convert("حوّل الملف", {exported("a.xlsx"), exported("b.xlsx")});
  EXPECT_EQ(out.reply, "تم ✅ الملف جاهز في المحادثة: a.xlsx، b.xlsx");

  out = convert("convert", {exported("a.xlsx"), exported("b.xlsx")}, nullptr, true);
  EXPECT_TRUE(out.stopped);
  EXPECT_TRUE(out.reply.isEmpty());
}
