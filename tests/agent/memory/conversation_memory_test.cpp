/*
 * Holds the rules of ConversationMemory to exact results on small histories built by hand. The
 * helpers make messages whose content is either a plain string or a list of blocks, and the tests
 * pass them to the static functions and compare the returned texts, indexes and sizes. Lengths are
 * chosen to sit on a limit and one past it, so a limit moved by one character shows up. The last
 * test feeds odd shapes from a seeded generator and checks only bounds on size.
 */
#include "agent/conversation_memory.h"

#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using CM = ConversationMemory;

Json user(const QString& text) { return Json{{"role", "user"}, {"content", text.toStdString()}}; }
Json assistant(const QString& text) { return Json{{"role", "assistant"}, {"content", text.toStdString()}}; }
Json text(const QString& t) { return Json{{"type", "text"}, {"text", t.toStdString()}}; }
Json image() { return Json{{"type", "image"}, {"source", {{"data", "AAAA"}}}}; }
Json blocks(const char* role, Json content) { return Json{{"role", role}, {"content", std::move(content)}}; }
// The fixed id is the one toolResult points to, so a call and a result made by these helpers
// belong together.
Json toolUse(Json input) {
  return Json{{"type", "tool_use"}, {"id", "t1"}, {"name", "manage_tally"}, {"input", std::move(input)}};
}
Json toolResult(const std::string& content) {
  return Json{{"type", "tool_result"}, {"tool_use_id", "t1"}, {"content", content}};
}
QString chars(int n, QChar c = u'x') { return QString(n, c); }
// get throws when the value is not a string, so a result of the wrong shape ends the test instead
// of being compared as empty text.
QString str(const Json& v) { return QString::fromStdString(v.get<std::string>()); }

// A history of exactly `size` characters: a long first user message and a short last one.
Json historyOfSize(int size) { return Json::array({user(chars(size - 2)), user(QStringLiteral("hi"))}); }

}  // namespace

TEST(ConversationMemory, WindowAppliesOnlyAboveTheLimit) {
  // 199998 characters plus the 2 of "hi" make 200000. The role names do not count, and a history
  // of just this size goes out unchanged.
  const Json exact = historyOfSize(200000);
  EXPECT_EQ(CM::build(exact, false, std::nullopt), exact);

  const Json over = historyOfSize(200001);
  const Json sent = CM::build(over, false, std::nullopt);
  // Only "hi" is left as a message. Its plain string has become a list of blocks, with the note
  // about the earlier part as block 0 and its own text as block 1.
  ASSERT_EQ(sent.size(), 1u);
  const QString head = str(sent[0]["content"][0]["text"]);
  EXPECT_TRUE(head.startsWith(QStringLiteral("[EARLIER IN THIS SAME CHAT"))) << head.left(80).toStdString();
  EXPECT_TRUE(head.endsWith(QStringLiteral("[END OF EARLIER PART]")));
  // The long message is cut to 4000 and "…" in the earlier note.
  EXPECT_TRUE(head.contains(QStringLiteral("- ") + chars(4000) + QStringLiteral("…\n")));
  EXPECT_EQ(str(sent[0]["content"][1]["text"]), QStringLiteral("hi"));
}

TEST(ConversationMemory, WindowStartCases) {
  // A very long last message alone exceeds the budget: the window starts at it.
  Json h = Json::array({user("a"), assistant("b"), user(chars(50000))});
  EXPECT_EQ(CM::windowStart(h), 2);
  // Tool traffic at the end: back to the real user message before it.
  Json tool = blocks("user", Json::array({toolResult(chars(40000).toStdString())}));
  // The tool result has the role "user" too but does not count as a question. A window starting
  // there would hold a result without the call it answers, so the start goes back past both to
  // index 1.
  h = Json::array({user("a"), user("question"), blocks("assistant", Json::array({toolUse({{"x", 1}})})), tool});
  EXPECT_EQ(CM::windowStart(h), 1);
  // No real user message anywhere: 0, and build sends the whole trimmed history.
  h = Json::array({assistant(chars(150000)), assistant(chars(100000))});
  EXPECT_EQ(CM::windowStart(h), 0);
  // The 250000 characters are over the limit, yet both messages are sent, because there is no user
  // message at which the history could be cut.
  EXPECT_EQ(CM::build(h, false, std::nullopt).size(), 2u);
  EXPECT_EQ(CM::windowStart(Json::array()), 0);
}

TEST(ConversationMemory, EarlierContextNeedsSomethingToSay) {
  Json h = Json::array({blocks("user", Json::array({toolResult("r")})), assistant("short"), user(chars(250000))});
  // Start 0 means that nothing was left out, so there is no note even though a summary is given.
  EXPECT_FALSE(CM::earlierContext(h, 0, QStringLiteral("sum")).has_value());
  // Nothing before index 2 is worth telling: a tool result is not a user message, "short" is below
  // the length an answer needs, and a summary of spaces counts as none.
  EXPECT_FALSE(CM::earlierContext(h, 2, QStringLiteral("   ")).has_value());
  const Json sent = CM::build(h, true, QStringLiteral("  "));
  ASSERT_EQ(sent.size(), 1u);
  // Without a note the message passes on as it was, its content still a plain string and not a
  // list of blocks.
  EXPECT_EQ(sent[0], h[2]);

  const auto withSummary = CM::earlierContext(h, 2, QStringLiteral("  the gist  "));
  ASSERT_TRUE(withSummary);
  EXPECT_TRUE(withSummary->contains(QStringLiteral("\nSummary of the earlier part:\nthe gist\n")));
}

TEST(ConversationMemory, EarlierUserMessagesBudget) {
  // Oldest first: 100 chars, then 4000, then 15000 worth of newer messages.
  Json h = Json::array({user(chars(100, u'a')), user(chars(4000, u'b')), user(chars(4000, u'c')),
                        user(chars(4000, u'd')), user(chars(4000, u'e')), user(chars(3000, u'f')), user("now")});
  // The newer messages c to f take 3 * 4000 + 3000 = 15000 characters, which leaves no room for b.
  // The very first message is kept all the same, so the gap is in the middle: a, then c to f, with
  // one skipped.
  const auto [taken, skipped] = CM::earlierUserMessages(h, 6);
  EXPECT_EQ(skipped, 1);
  ASSERT_EQ(taken.size(), 5);
  EXPECT_EQ(taken.first(), chars(100, u'a'));
  EXPECT_EQ(taken.last(), chars(3000, u'f'));
  const auto note = CM::earlierContext(h, 6, std::nullopt);
  ASSERT_TRUE(note);
  EXPECT_TRUE(note->contains(QStringLiteral("The user's earlier messages (the oldest 1 are covered by the summary):")));

  // 4000 goes whole, 4001 is cut.
  h = Json::array({user(chars(4000, u'a')), user(chars(4001, u'b')), user("now")});
  const auto [cut, none] = CM::earlierUserMessages(h, 2);
  EXPECT_EQ(none, 0);
  // The mark is added after the cut, so the text of 4001 characters comes back as 4000 and "…",
  // again 4001 long.
  EXPECT_EQ(cut, QStringList({chars(4000, u'a'), chars(4000, u'b') + u'…'}));
}

TEST(ConversationMemory, EarlierAnswersSkipShortOnes) {
  Json h = Json::array(
      {user("q"), assistant(chars(39)), assistant(chars(40, u'y')), assistant(chars(5000, u'z')), user("now")});
  // An answer of 39 characters is skipped and one of 40 is kept. The results stand in the order of
  // the chat, oldest first.
  EXPECT_EQ(CM::earlierAnswers(h, 4, 10000), QStringList({chars(40, u'y'), chars(4000, u'z') + u'…'}));
  // The long answer does not fit into 100 and is left out whole, not cut down further, while the
  // 40 characters of the other one still get in.
  EXPECT_EQ(CM::earlierAnswers(h, 4, 100), QStringList({chars(40, u'y')}));
}

TEST(ConversationMemory, CutsNeverSplitAPair) {
  // Each emoji takes two UTF-16 units, at 3999 and 4000 for the first. A cut at 4000 would keep
  // only its first half, which is no valid character, so the cut moves back to 3999.
  const QString pairs = QString(3999, u'a') + QString::fromUtf8("😀😀");
  Json h = Json::array({user(pairs), user("now")});
  const auto [taken, skipped] = CM::earlierUserMessages(h, 1);
  ASSERT_EQ(taken.size(), 1);
  EXPECT_EQ(taken[0], QString(3999, u'a') + u'…');
  // "a😀" is 3 units long: a cut at 2 falls inside the pair and gives "a", a cut at 3 falls behind
  // it and keeps everything.
  EXPECT_EQ(CM::cutBeforePair(QString::fromUtf8("a😀"), 2), QStringLiteral("a"));
  EXPECT_EQ(CM::cutBeforePair(QString::fromUtf8("a😀"), 3), QString::fromUtf8("a😀"));

  // The same case for tool results, whose limit is 600: the pair takes units 599 and 600, so 599
  // characters stay. The message "next" is what makes this result an old one.
  const QString result = QString(599, u'r') + QString::fromUtf8("😀") + chars(100);
  Json stale = Json::array({user("q"), blocks("user", Json::array({toolResult(result.toStdString())})), user("next")});
  const QString kept = str(CM::withStaleResultsTrimmed(stale)[1]["content"][0]["content"]);
  EXPECT_TRUE(kept.startsWith(QString(599, u'r') + u'…'));
}

TEST(ConversationMemory, SpentToolInputs) {
  // 600 JSON characters stay; 601 keep only numbers, truth values and short texts.
  auto inputOf = [](int length) {
    Json in = {{"n", 12.5}, {"ok", true}, {"short", "abc"}, {"list", Json::array({1, 2})}, {"long", ""}};
    // Measures the JSON text with "long" still empty, 57 characters here. Each 'x' adds exactly
    // one more, so 601 needs 544 of them. The length must not be below this base, or the
    // subtraction turns into a huge size_t.
    const int base = int(in.dump().size());
    in["long"] = std::string(size_t(length - base), 'x');
    return in;
  };
  for (int length : {600, 601}) {
    const Json in = inputOf(length);
    ASSERT_EQ(int(in.dump().size()), length);
    // The answer "done" makes the call a spent one. If the call were in the last assistant
    // message, it would stay whole at any size.
    Json h = Json::array({user("q"), blocks("assistant", Json::array({toolUse(in)})), assistant("done"), user("next")});
    const Json out = CM::withSpentInputsTrimmed(h);
    const Json& got = out[1]["content"][0]["input"];
    if (length == 600) {
      EXPECT_EQ(got, in);
    } else {
      EXPECT_EQ(got["n"], 12.5);
      EXPECT_EQ(got["ok"], true);
      EXPECT_EQ(got["short"], "abc");
      // The list goes although it is tiny, because it is neither a number, a truth value nor a
      // text. The note under "_shortened" gives the size of the whole input before trimming.
      EXPECT_FALSE(got.contains("list"));
      EXPECT_FALSE(got.contains("long"));
      EXPECT_TRUE(str(got["_shortened"]).startsWith(QStringLiteral("The rest of this input (601 characters)")));
    }
  }
  // The last assistant message's call is the current one: it stays whole.
  Json h = Json::array({user("q"), blocks("assistant", Json::array({toolUse(inputOf(900))}))});
  EXPECT_EQ(CM::withSpentInputsTrimmed(h), h);
}

TEST(ConversationMemory, SpentPdfAndAttachments) {
  const Json pdf = {{"type", "document"}, {"title", "Well plan.pdf"}, {"source", {{"data", std::string(1366, 'A')}}}};
  Json h = Json::array({blocks("user", Json::array({pdf, text("read it")}))});
  // No answer follows the PDF yet, so it must still reach the model whole. The "ok" added next
  // makes it spent, and a text block takes its place at the same index.
  EXPECT_EQ(CM::withSpentInputsTrimmed(h), h);
  h.push_back(assistant("ok"));
  const QString note = str(CM::withSpentInputsTrimmed(h)[0]["content"][0]["text"]);
  // 1366 * 3 / 4 = 1024.5 bytes: 2 KB rounded up.
  EXPECT_TRUE(note.startsWith(QStringLiteral("[A PDF was attached here: \"Well plan.pdf\" (2 KB). Its pages")))
      << note.toStdString();

  Json att = text(chars(601));
  att["attachment"] = "mud.txt";
  // The same attachment stands once before the answer and once after it, so one call shows both
  // the spent and the fresh treatment.
  h = Json::array({blocks("user", Json::array({att})), assistant("ok"), blocks("user", Json::array({att}))});
  const Json out = CM::withSpentInputsTrimmed(h);
  // The "attachment" key is taken off even where the text stays whole. In the spent message the
  // name moves into the note, followed by the first 400 characters.
  EXPECT_FALSE(out[2]["content"][0].contains("attachment"));
  EXPECT_EQ(str(out[2]["content"][0]["text"]), chars(601));
  EXPECT_EQ(str(out[0]["content"][0]["text"]), QStringLiteral("[Attached here: \"mud.txt\" (601 characters, the start "
                                                              "is below). Call read_file with this file name for the "
                                                              "rest before you use or quote it.]\n") +
                                                   chars(400) + u'…');
}

TEST(ConversationMemory, StaleResults) {
  // A result that is a JSON object is shortened by key and not by length: "table" stays with all
  // its 900 characters, "still_needed" stays too, and "screen" and "assumed" go.
  Json screen = {{"screen", "tally"}, {"table", std::string(900, 't')}, {"assumed", nullptr}, {"still_needed", {"od"}}};
  Json h = Json::array({user("q"),
                        blocks("user", Json::array({toolResult(screen.dump()), toolResult(chars(700).toStdString())})),
                        user("next"), blocks("user", Json::array({toolResult(chars(700).toStdString())}))});
  const Json out = CM::withStaleResultsTrimmed(h);
  const QString suffix = QStringLiteral("… [older tool result shortened; run the tool again if you need the rest]");
  Json kept = {{"table", std::string(900, 't')}, {"still_needed", {"od"}}};
  // This compares texts, so the order of the keys in the kept object matters as well.
  EXPECT_EQ(str(out[1]["content"][0]["content"]), QString::fromStdString(kept.dump()) + suffix);
  EXPECT_EQ(str(out[1]["content"][1]["content"]), chars(600) + suffix);
  EXPECT_EQ(out[3], h[3]);  // the current request's results stay whole
}

TEST(ConversationMemory, PhotosAndNotes) {
  Json older = blocks("user", Json::array({text("first"), image()}));
  Json newer = blocks("user", Json::array({text("second"), image()}));
  Json h = Json::array({older, assistant("a"), newer});
  // With false as the second argument, even the older photo stays.
  EXPECT_EQ(CM::withoutOldImages(h, false), h);
  const Json out = CM::withoutOldImages(h, true);
  EXPECT_TRUE(str(out[0]["content"][1]["text"])
                  .startsWith(QStringLiteral(
                      "[A photo was attached here; what was read from it is in \"Files in this chat\".")));
  EXPECT_EQ(out[2], newer);

  // Five photos in the dropped part: the four newest come back after the heading.
  Json big = Json::array();
  for (int i = 0; i < 5; ++i) {
    Json photo = image();
    // The extra key numbers the photos, which are otherwise alike, so that the checks below can
    // tell which ones came back and in what order.
    photo["n"] = i;
    big.push_back(blocks("user", Json::array({text("photo"), photo})));
  }
  big.push_back(assistant(chars(200000)));
  big.push_back(user("now"));
  const Json sent = CM::build(big, true, std::nullopt);
  ASSERT_EQ(sent.size(), 1u);
  const Json& c = sent[0]["content"];
  // Seven blocks: the note, the heading, four photos and the text "now". Photo 0 is the one left
  // out, and photos 1 to 4 keep their order.
  ASSERT_EQ(c.size(), 7u);
  EXPECT_EQ(c[1]["text"], "[Photos the user attached earlier in this chat:]");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c[size_t(2 + i)]["n"], i + 1);
  EXPECT_EQ(c[6]["text"], "now");
}

TEST(ConversationMemory, WithNoteAndTranscript) {
  Json h = Json::array({user("q"), blocks("assistant", Json::array({toolUse({{"a", 1}})})),
                        blocks("user", Json::array({toolResult("ok")}))});
  const Json out = CM::withNote(h, QStringLiteral("sheet"));
  // The last message holds a tool result, and the note goes in behind it as a block of its own, in
  // square brackets. An empty note, or a history without a user message, changes nothing.
  EXPECT_EQ(out[2]["content"].size(), 2u);
  EXPECT_EQ(out[2]["content"][1]["text"], "[sheet]");
  EXPECT_EQ(CM::withNote(h, QString()), h);
  EXPECT_EQ(CM::withNote(Json::array({assistant("x")}), QStringLiteral("n")), Json::array({assistant("x")}));

  h = Json::array({user("   "), blocks("user", Json::array({image(), text(" hi ")})),
                   blocks("assistant", Json::array({toolUse({{"a", 1}})})),
                   blocks("user", Json::array({toolResult(chars(601).toStdString())})), assistant("done")});
  // The blank message gives no line, and each block gets a line with its own prefix. The end 99
  // lies past the five messages and is taken as the end of the history; a start behind the end
  // gives an empty text.
  EXPECT_EQ(CM::transcript(h, 0, 99),
            QStringLiteral("USER: [image]\nUSER: hi\nVESSIO used manage_tally with {\"a\":1}\nRESULT: ") + chars(600) +
                QStringLiteral("…\nVESSIO: done"));
  EXPECT_EQ(CM::transcript(h, 4, 2), QString());
}

TEST(ConversationMemory, MessageNotions) {
  EXPECT_TRUE(CM::isUserMessage(user("x")));
  EXPECT_FALSE(CM::isUserMessage(user("  ")));
  // One tool result is enough to make it tool traffic, even with a text beside it. A photo without
  // text does not count as a user message either.
  EXPECT_FALSE(CM::isUserMessage(blocks("user", Json::array({text("x"), toolResult("r")}))));
  EXPECT_FALSE(CM::isUserMessage(blocks("user", Json::array({image()}))));
  EXPECT_FALSE(CM::isUserMessage(assistant("x")));
  EXPECT_EQ(CM::userText(blocks("user", Json::array({text(" a "), text(" "), Json{{"type", "text"}}, text("b")}))),
            QStringLiteral("a\nb"));
  // An image counts as a flat 2000 whatever its data, the stray 5 counts as nothing, and the text
  // block counts with its JSON text.
  EXPECT_EQ(CM::sizeOf(blocks("user", Json::array({image(), 5, text("ab")}))), 2000 + int(text("ab").dump().size()));
  EXPECT_EQ(CM::sizeOf(user(QString::fromUtf8("a😀"))), 3);
  EXPECT_EQ(CM::sizeOf(Json{{"content", 12}}), 0);
  // A block counts as its compact JSON encoding, in UTF-16 units.
  const Json odd = {{"type", "tool_use"},
                    {"name", "q\"\\\n\t\x01"},
                    {"input", {{"a", Json::array({1, -2.5, true, nullptr, "é😀"})}, {"b", Json::object()}}}};
  // Turned into a QString first because the size is in UTF-16 units: "é😀" is 6 bytes in UTF-8 but
  // only 3 units.
  const QString dumped = QString::fromStdString(odd.dump());
  EXPECT_EQ(CM::sizeOf(blocks("assistant", Json::array({odd}))), dumped.size());
}

TEST(ConversationMemory, UnchangedPartsPassOnAsTheyAre) {
  Json h = Json::array({user("q"), assistant("a"), user("r")});
  // Nothing is left out of so short a chat, so the summary is not used.
  EXPECT_EQ(CM::build(h, true, QStringLiteral("s")), h);
  EXPECT_EQ(CM::withoutOldImages(h, true), h);
}

TEST(ConversationMemory, RandomHistoriesNeverCrashOrGrow) {
  // The seed is fixed and numbers are drawn by remainder, not by a standard distribution, whose
  // results may differ between libraries. A failing round therefore comes back on every run.
  std::mt19937 rng(57);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  auto randomValue = [&]() -> Json {
    switch (pick(6)) {
      case 0: return 12;
      case 1: return nullptr;
      case 2: return Json::array({1, "x"});
      case 3: return std::string(size_t(pick(2000)), 'v');
      case 4: return Json::object({{"k", "v"}});
      default: return true;
    }
  };
  const char* types[] = {"text", "image", "document", "tool_use", "tool_result", "odd"};
  for (int round = 0; round < 200; ++round) {
    Json h = Json::array();
    const int n = pick(30);
    for (int i = 0; i < n; ++i) {
      if (pick(10) == 0) {
        h.push_back(randomValue());
        continue;
      }
      Json m = {{"role", pick(2) ? "user" : (pick(2) ? "assistant" : "system")}};
      if (pick(3) == 0) {
        m["content"] = pick(4) == 0 ? randomValue() : Json(std::string(size_t(pick(3000)), 'c'));
      } else {
        Json content = Json::array();
        for (int b = pick(5); b > 0; --b) {
          if (pick(6) == 0) {
            content.push_back(randomValue());
            continue;
          }
          Json block = {{"type", types[pick(6)]}};
          // Each key is set in one of three cases, with a value of any type, so blocks lack fields
          // they need or carry them in the wrong type.
          for (const char* key : {"text", "input", "content", "name", "title", "source", "attachment"})
            if (pick(3) == 0) block[key] = randomValue();
          content.push_back(block);
        }
        m["content"] = content;
      }
      h.push_back(m);
    }
    if (round == 0) h.push_back(user(chars(5 * 1024 * 1024)));
    auto total = [](const Json& x) {
      qint64 s = 0;
      for (const Json& m : x) s += CM::sizeOf(m);
      return s;
    };
    const Json built = CM::build(h, pick(2) == 0, QStringLiteral("sum"));
    // The result may be larger than the input because of the added note, for which 20000
    // characters are allowed.
    EXPECT_LE(total(built), total(h) + 20000);
    // A message has at most 4 blocks, as pick(5) ends at 4, and each may grow by 400 characters
    // when a note replaces a photo.
    EXPECT_LE(total(CM::withoutOldImages(h, true)), total(h) + 400 * qint64(h.size()) * 4);
    // In round 0 the extra message makes n + 1 the true end; in the other rounds it is one past
    // the end.
    EXPECT_LE(CM::transcript(h, 0, n + 1).size(),
              qint64(h.dump(-1, ' ', false, Json::error_handler_t::replace).size()) + 1000);
    EXPECT_EQ(CM::build(Json::object(), true, std::nullopt), Json::array());
  }
}
