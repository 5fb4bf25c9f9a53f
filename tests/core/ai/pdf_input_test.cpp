// PDFs in the model's history and the sandbox's blocks.
#include "core/ai/pdf_input.h"
#include "core/utils/json.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>
#include "support/processor_time.h"

namespace {

Json message(const char* role, Json content) { return Json{{"role", role}, {"content", std::move(content)}}; }
// `n` counts base64 characters, not decoded bytes, and the upload threshold tested below is
// measured in the same way.
QString base64(qint64 n) { return QString(n, u'A'); }

}  // namespace

TEST(PdfInput, TheNewestDocumentsGetTheBudgetFirst) {
  const Json history = Json::array({message("user", Json::array({PdfInput::block("old.pdf", base64(5000000))})),
                                    message("user", Json::array({PdfInput::block("new.pdf", base64(5000000)),
                                                                 Json{{"type", "text"}, {"text", "see"}}}))});
  // Both documents together are too large. Going from the newest message back, new.pdf fits and
  // old.pdf is replaced by a text block in the same position, so the model still learns that it
  // was attached.
  const Json sent = PdfInput::withinLimit(history);
  EXPECT_EQ(sent[1]["content"][0]["title"], "new.pdf");
  EXPECT_EQ(sent[0]["content"][0]["type"], "text");
  EXPECT_TRUE(QString::fromStdString(sent[0]["content"][0]["text"].get<std::string>())
                  .startsWith("=== Attached: old.pdf (too large to send"));
  EXPECT_EQ(history[0]["content"][0]["type"], "document");  // the input is untouched
  // Photos take their share first.
  const Json withPhoto = Json::array({message(
      "user",
      Json::array({Json{{"type", "image"}, {"source", {{"type", "base64"}, {"data", base64(3000000).toStdString()}}}},
                   PdfInput::block("", base64(5000000))}))});
  // The photo's 3,000,000 leave too little for a document of 5,000,000. A document without a title
  // is called document.pdf in the note. rfind with position 0 tests for a prefix.
  EXPECT_EQ(PdfInput::withinLimit(withPhoto)[0]["content"][1]["text"].get<std::string>().rfind(
                "=== Attached: document.pdf", 0),
            0u);
  // With 1,000,000 already taken, a.pdf brings the sum to 5,000,000. b.pdf would make it 9,000,000
  // and is refused, but c.pdf then makes 5,800,000 and fits: a refused file takes nothing from the
  // budget and does not stop the ones after it.
  EXPECT_EQ(PdfInput::tooLargeToSend({{"a.pdf", 4000000}, {"b.pdf", 4000000}, {"c.pdf", 800000}}, 1000000),
            (QSet<QString>{"b.pdf"}));
  EXPECT_EQ(PdfInput::limitMegabytes(), 5);
}

TEST(PdfInput, OnlyDocumentsPastTheThresholdAreUploaded) {
  // The threshold is 3 * 1024 * 1024 = 3,145,728 characters: a document of exactly that size stays
  // inline, one more character and it is uploaded.
  const Json history = Json::array({message(
      "user", Json::array({PdfInput::block("at.pdf", base64(3145728)), PdfInput::block("over.pdf", base64(3145729)),
                           PdfInput::block("failing.pdf", base64(3145729))}))});
  QStringList uploaded;
  PdfInput::Uploader uploader = [&](QString title, QString data) -> QCoro::Task<std::optional<QString>> {
    uploaded << title + ":" + QString::number(data.size());
    // No id means that the upload failed; the block then keeps its base64 data, so the document is
    // not lost.
    if (title == "failing.pdf") co_return std::nullopt;
    co_return QString("file_1");
  };
  const Json out = loop::run(PdfInput::forModel(history, uploader, false));
  EXPECT_EQ(uploaded, QStringList({"over.pdf:3145729", "failing.pdf:3145729"}));
  EXPECT_EQ(out[0]["content"][0]["source"]["type"], "base64");
  // The whole source is replaced, so the data is not sent along with the file id.
  EXPECT_EQ(out[0]["content"][1]["source"].dump(), R"({"type":"file","file_id":"file_1"})");
  EXPECT_EQ(out[0]["content"][2]["source"]["type"], "base64");
  // With the last argument true the history comes back unchanged, even with documents past the
  // threshold.
  EXPECT_EQ(loop::run(PdfInput::forModel(history, uploader, true)), history);
}

TEST(PdfInput, PageCountReadsThePageTreeInOnePass) {
  // In the first row the answer is 12, not the sum of 27 nor the last count of 3, and /Count may
  // stand before or after /Type. In the second no tree has a count, so the single pages are
  // counted: two, as /Pages and /PageLabel do not match. A count too large for the type is
  // clamped.
  const std::pair<QByteArray, int> cases[] = {
      {"<< /Type /Pages /Kids [3 0 R] /Count 12 >> << /Count 12 /Type/Pages >> << /Type /Pages /Count 3 >>", 12},
      {"<</Type/Page>> <</Type /Page /Parent 2 0 R>> <</Type/Pages>> <</Type/PageLabel>>", 2},
      {"no tree at all", 0},
      {"<< /Type /Pages /Count 99999999999999999999 >>", PdfInput::kPageCountClamp},
      {"<< /Count 7 >> << /Type /Pages >>", 0},  // a ">" between them: not the tree's count
  };
  for (const auto& [pdf, pages] : cases) EXPECT_EQ(PdfInput::pageCount(pdf), pages) << pdf.constData();

  // "/Type/Pages" 20 MB long without a ">" costs one pass, not a square.
  QByteArray crafted;
  while (crafted.size() < 20 * 1000 * 1000) crafted += "/Type/Pages";
  // No ">" stands between the last "/Type/Pages" and this count, so it belongs to the tree and
  // must still be found.
  crafted += "/Count 5";
  testsupport::CpuTimer t;
  t.start();
  EXPECT_EQ(PdfInput::pageCount(crafted), 5);
  EXPECT_LT(t.elapsed(), 2000);  // a generous guard here; the bench holds the real figure
}

TEST(SandboxRoute, FileIdsAndServerBlocks) {
  const Json result = Json::parse(R"({"type":"code_execution_tool_result","content":{"content":[{"file_id":"file_a"},
    {"nested":[{"file_id":"file_b"},{"file_id":"file_a"},{"file_id":"other"}]}]}})");
  // Ids are collected at any nesting level shown here, in the order they are met, file_a just
  // once. "other" is left out because it lacks the file_ prefix.
  EXPECT_EQ(SandboxRoute::outputFileIds(result), QStringList({"file_a", "file_b"}));
  // The type of the outer block decides: an ordinary tool_result gives no ids, even if one is
  // inside.
  EXPECT_TRUE(
      SandboxRoute::outputFileIds(Json::parse(R"({"type":"tool_result","content":[{"file_id":"file_c"}]})")).isEmpty());
  // 10,000 deep: walked to the limit, no deeper, without running out of stack.
  Json deep = Json{{"file_id", "file_deep"}};
  // Moving the value into each new layer avoids copying the whole chain 10,000 times.
  for (int i = 0; i < 10000; ++i) deep = Json{{"x", std::move(deep)}};
  Json block{{"type", "bash_code_execution_tool_result"},
             {"content", Json::array({Json{{"file_id", "file_top"}}, std::move(deep)})}};
  EXPECT_EQ(SandboxRoute::outputFileIds(block), QStringList({"file_top"}));

  const Json history = Json::array(
      {message("user", "plain"),
       message("assistant", Json::array({Json{{"type", "server_tool_use"}}, Json{{"type", "web_search_tool_result"}}})),
       message("assistant", Json::array({Json{{"type", "text"}, {"text", "done"}}, Json{{"type", "container_upload"}},
                                         Json{{"type", "tool_result"}}}))});
  const Json clean = SandboxRoute::withoutServerBlocks(history);
  // Both blocks of this message are removed, and the placeholder keeps its content from being
  // empty.
  EXPECT_EQ(clean[1]["content"].dump(), R"x([{"type":"text","text":"(sandbox step)"}])x");
  // container_upload goes too, while an ordinary tool_result stays and the remaining blocks keep
  // their order.
  EXPECT_EQ(clean[2]["content"].dump(), R"([{"type":"text","text":"done"},{"type":"tool_result"}])");
  // Content that is a plain string has no blocks to filter and passes through as it is.
  EXPECT_EQ(clean[0], history[0]);
}
