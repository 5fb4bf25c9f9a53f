// The history each model call gets must stay the same byte for byte when the way it is
// worked out changes: a cached prompt prefix on the model's side, the sizes in the notes
// and the cut points all follow from it. Two chats of mixed texts (Arabic, emoji halves
// at the cut points, control characters, quotes, broken UTF-8, numbers of every kind,
// attachments, PDFs, photos, screen results, lists as tool results) are shaped and held
// against the shape stored in tests/fixtures/agent. Set KESTROVE_WRITE_SHAPES=1 to write
// the stored shapes anew (only after a change that is meant to change them).

#include "agent/conversation_memory.h"

#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

namespace {

// A small generator of its own, so the chats are the same on every standard library.
struct Rng {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t(state >> 33);
  }
  int below(int n) { return int(next() % uint32_t(n)); }
};

std::string piece(Rng& rng) {
  static const char* kPieces[] = {
      // clang-format off
      "mud weight 12.5 ppg ", "عمق البئر ٥٫٥ ppg ", "😀", "🛢️ pit ", "\"quoted\" ", "back\\slash ", "tab\tand\nline ",
      "\x01\x1f control ", "\xff\xfe broken ", "\xe2\x82 cut ", "日本語 ", "SIDPP 450 psi, TVD 10,000 ft. ", "| a | b |\n",
      "x", "\r\n", "\x7f", "é", "𝔸",
      // clang-format on
  };
  return kPieces[rng.below(int(std::size(kPieces)))];
}

std::string textOf(Rng& rng, int length) {
  std::string out;
  while (int(out.size()) < length) out += piece(rng);
  return out;
}

Json inputOf(Rng& rng, bool big) {
  Json input = Json::object();
  input["kind"] = "dp";
  input["count"] = rng.below(5000);
  input["ratio"] = double(rng.below(100000)) / 7.0;
  input["negative"] = -double(rng.below(1000)) / 3.0;
  input["confirmed"] = rng.below(2) == 0;
  input["nothing"] = nullptr;
  input["short"] = textOf(rng, 20 + rng.below(70));
  if (big) input["rows"] = textOf(rng, 500 + rng.below(900));
  input["nested"] = Json{{"tvd", rng.below(20000)}, {"list", Json::array({1, "two", 3.5, false})}};
  return input;
}

Json block(Rng& rng, const char* role) {
  switch (rng.below(role[0] == 'u' ? 7 : 3)) {
    case 0: return Json{{"type", "text"}, {"text", textOf(rng, 10 + rng.below(role[0] == 'u' ? 5000 : 900))}};
    case 1:
      if (role[0] == 'a')
        return Json{{"type", "tool_use"}, {"id", "t"}, {"name", "manage_tally"}, {"input", inputOf(rng, rng.below(2))}};
      return Json{{"type", "image"},
                  {"source", {{"type", "base64"}, {"data", std::string(100 + rng.below(400), 'A')}}}};
    case 2:
      if (role[0] == 'a') return Json{{"type", "text"}, {"text", textOf(rng, 40 + rng.below(300))}};
      return Json{{"type", "tool_result"}, {"tool_use_id", "t"}, {"content", textOf(rng, 100 + rng.below(1500))}};
    case 3: {
      Json screen = {
          {"status", "saved"}, {"table", textOf(rng, 200)}, {"other", textOf(rng, 800)}, {"still_needed", {"sidpp"}}};
      return Json{{"type", "tool_result"},
                  {"tool_use_id", "t"},
                  {"content", screen.dump(-1, ' ', false, Json::error_handler_t::replace)}};
    }
    case 4:
      return Json{{"type", "tool_result"},
                  {"tool_use_id", "t"},
                  {"content", Json::array({Json{{"type", "text"}, {"text", "listed"}}})}};
    case 5: {
      Json b = {{"type", "text"}, {"text", textOf(rng, 300 + rng.below(1200))}};
      if (rng.below(2)) b["attachment"] = "tally " + std::to_string(rng.below(9)) + ".xlsx";
      else b["attachment"] = Json{{"name", "page.pdf"}, {"pages", 3}};
      return b;
    }
    default:
      return Json{{"type", "document"},
                  {"title", "well plan.pdf"},
                  {"source", {{"data", std::string(1000 + rng.below(9000), 'Q')}}}};
  }
}

Json chat(uint64_t seed, int messages) {
  Rng rng{seed};
  Json h = Json::array();
  for (int i = 0; i < messages; ++i) {
    const char* role = i % 2 ? "assistant" : "user";
    const int kind = rng.below(10);
    if (kind < 4) {
      h.push_back({{"role", role}, {"content", textOf(rng, 5 + rng.below(i % 7 == 0 ? 4500 : 400))}});
    } else if (kind == 4) {
      h.push_back({{"role", role}, {"content", Json::array({"not a map", 5})}});
    } else if (kind == 5) {
      h.push_back({{"role", role}, {"content", nullptr}, {"extra", true}});
    } else {
      Json content = Json::array();
      for (int b = 1 + rng.below(3); b > 0; --b) content.push_back(block(rng, role));
      h.push_back({{"role", role}, {"content", std::move(content)}});
    }
  }
  return h;
}

// Every byte, broken UTF-8 included (a JSON text writer would have to replace it).
QByteArray bytesOf(const Json& v) {
  const std::vector<std::uint8_t> packed = Json::to_msgpack(v);
  return QByteArray(reinterpret_cast<const char*>(packed.data()), qsizetype(packed.size()));
}

QString storedPath(const char* name) {
  return QStringLiteral(KESTROVE_FIXTURES_DIR "/agent/") + QString::fromLatin1(name);
}

void expectStored(const Json& shaped, const char* name) {
  const QString path = storedPath(name);
  if (qEnvironmentVariableIntValue("KESTROVE_WRITE_SHAPES") == 1) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    out.write(bytesOf(shaped));
    return;
  }
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
  const QByteArray stored = in.readAll();
  if (bytesOf(shaped) == stored) return;
  // Name the first message that differs, for the one who has to find out why.
  const Json expected = Json::from_msgpack(std::vector<std::uint8_t>(stored.begin(), stored.end()));
  ASSERT_TRUE(expected.is_array() && shaped.is_array());
  EXPECT_EQ(shaped.size(), expected.size()) << name;
  for (size_t i = 0; i < std::min(shaped.size(), expected.size()); ++i)
    if (bytesOf(shaped[i]) != bytesOf(expected[i])) {
      ADD_FAILURE() << name << ": message " << i << " differs:\n"
                    << shaped[i].dump(-1, ' ', false, Json::error_handler_t::replace).substr(0, 2000) << "\nstored:\n"
                    << expected[i].dump(-1, ' ', false, Json::error_handler_t::replace).substr(0, 2000);
      return;
    }
  ADD_FAILURE() << name << " differs";
}

}  // namespace

TEST(ConversationMemory, ShapesOfMixedChatsStayByteForByte) {
  const Json small = chat(11, 40);
  const Json large = chat(29, 2600);
  const Json whole = ConversationMemory::build(small, true, std::nullopt);
  ASSERT_EQ(whole.size(), small.size());  // the small chat goes whole, trimmed
  expectStored(whole, "shape_small.msgpack");
  const Json window = ConversationMemory::build(large, true, QStringLiteral("the earlier part: a casing tally"));
  ASSERT_LT(window.size(), large.size());  // the large chat goes with a window and its note
  expectStored(window, "shape_window.msgpack");
  expectStored(ConversationMemory::build(large, false, std::nullopt), "shape_window_no_photos.msgpack");
  // The other readers of the same sizes and trims.
  Json parts = Json::array({ConversationMemory::windowStart(large), ConversationMemory::windowStart(large, 5000)});
  for (const Json& m : large) parts.push_back(ConversationMemory::sizeOf(m));
  expectStored(parts, "shape_sizes.msgpack");
  expectStored(ConversationMemory::withSpentInputsTrimmed(small), "shape_spent_inputs.msgpack");
  expectStored(ConversationMemory::withStaleResultsTrimmed(small), "shape_stale_results.msgpack");
}
