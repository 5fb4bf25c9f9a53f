#include "agent/conversation_memory.h"

#include "core/utils/json.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#include <string_view>

namespace {

const Json& emptyArray() {
  static const Json kEmpty = Json::array();
  return kEmpty;
}

// A history that is not a list reads as an empty one.
const Json& listOf(const Json& history) { return history.is_array() ? history : emptyArray(); }

const Json* field(const Json& map, std::string_view key) {
  if (!map.is_object()) return nullptr;
  // By hand: the map's own find measures the key anew against every name.
  for (auto it = map.begin(); it != map.end(); ++it) {
    const std::string& name = it.key();
    if (name.size() == key.size() && std::char_traits<char>::compare(name.data(), key.data(), key.size()) == 0)
      return &*it;
  }
  return nullptr;
}

QString textField(const Json& map, const char* key) {
  const Json* v = field(map, key);
  return v && v->is_string() ? QString::fromStdString(v->get_ref<const std::string&>()) : QString();
}

bool fieldIs(const Json& map, const char* key, std::string_view value) {
  const Json* v = field(map, key);
  return v && v->is_string() && v->get_ref<const std::string&>() == value;
}

bool isRole(const Json& message, std::string_view role) { return fieldIs(message, "role", role); }
bool isType(const Json& block, std::string_view type) { return fieldIs(block, "type", type); }

const Json* blocksOf(const Json& message) {
  const Json* content = field(message, "content");
  return content && content->is_array() ? content : nullptr;
}

// What each byte of UTF-8 text adds to its length in UTF-16 units: nothing for a
// continuation byte, two for the lead byte of a pair. Escaped in JSON, quotes, backslashes
// and the named control characters take two, the other control characters six.
struct ByteUnits {
  unsigned char plain[256];
  unsigned char escaped[256];
  constexpr ByteUnits() : plain(), escaped() {
    for (int b = 0; b < 256; ++b) {
      plain[b] = (b & 0xC0) == 0x80 ? 0 : b >= 0xF0 ? 2 : 1;
      escaped[b] = plain[b];
      if (b < 0x20) escaped[b] = 6;
      if (b == '"' || b == '\\' || b == '\b' || b == '\f' || b == '\n' || b == '\r' || b == '\t') escaped[b] = 2;
    }
  }
};
constexpr ByteUnits kByteUnits;

// UTF-16 units of UTF-8 text, without building a QString.
int utf16Length(std::string_view text) {
  qint64 n = 0;
  for (unsigned char b : text) n += kByteUnits.plain[b];
  return int(std::min<qint64>(n, INT32_MAX));
}

qint64 escapedLength(std::string_view text) {
  qint64 n = 2;
  for (unsigned char b : text) n += kByteUnits.escaped[b];
  return n;
}

// The length of the compact JSON encoding in UTF-16 units, without writing it out.
qint64 encodedLength(const Json& v) {
  switch (v.type()) {
    case Json::value_t::string: return escapedLength(v.get_ref<const std::string&>());
    case Json::value_t::object: {
      qint64 n = 2 + (v.empty() ? 0 : qint64(v.size()) - 1);
      for (auto it = v.begin(); it != v.end(); ++it) n += escapedLength(it.key()) + 1 + encodedLength(it.value());
      return n;
    }
    case Json::value_t::array: {
      qint64 n = 2 + (v.empty() ? 0 : qint64(v.size()) - 1);
      for (const Json& item : v) n += encodedLength(item);
      return n;
    }
    case Json::value_t::null: return 4;
    case Json::value_t::boolean: return v.get<bool>() ? 4 : 5;
    default: return qint64(v.dump().size());
  }
}

std::string encoded(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

QString encodedQ(const Json& value) { return QString::fromStdString(encoded(value)); }

QString cutWithEllipsis(const QString& text, int limit) {
  if (text.size() <= limit) return text;
  return ConversationMemory::cutBeforePair(text, limit) + u'…';
}

Json textBlock(const QString& text) { return Json{{"type", "text"}, {"text", text.toStdString()}}; }

bool hasImage(const Json& message) {
  if (!isRole(message, "user")) return false;
  const Json* blocks = blocksOf(message);
  if (!blocks) return false;
  return std::any_of(blocks->begin(), blocks->end(), [](const Json& b) { return isType(b, "image"); });
}

// A copy of the message with a new content list.
Json withContent(const Json& message, Json content) {
  Json copy = message;
  copy["content"] = std::move(content);
  return copy;
}

Json spentAttachment(Json block, const QString& name) {
  const QString text = textField(block, "text");
  if (text.size() <= ConversationMemory::kAttachmentKept) return block;
  const QString note = QStringLiteral(
                           "[Attached here: \"%1\" (%2 characters, the start is below). Call read_file with this "
                           "file name for the rest before you use or quote it.]\n")
                           .arg(name)
                           .arg(text.size());
  block["text"] =
      (note + ConversationMemory::cutBeforePair(text, ConversationMemory::kAttachmentStart) + u'…').toStdString();
  return block;
}

Json spentPdf(const Json& block) {
  QString note = QStringLiteral("[A PDF was attached here: \"%1\"").arg(textField(block, "title"));
  const Json* source = field(block, "source");
  const Json* data = source ? field(*source, "data") : nullptr;
  if (data && data->is_string()) {
    const double bytes = double(data->get_ref<const std::string&>().size()) * 3.0 / 4.0;
    note += QStringLiteral(" (%1 KB)").arg(qint64(std::ceil(bytes / 1024.0)));
  }
  note += QStringLiteral(
      ". Its pages are not sent on every step. Call read_file with this file name to see them again "
      "before you use or quote it.]");
  return textBlock(note);
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF): the JSON
// writer copies such text as it is, so its length can be told without writing it.
bool wellFormed(std::string_view text) {
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = b[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    auto cont = [&](size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
      return i + k < n && b[i + k] >= lo && b[i + k] <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF && cont(1)) i += 2;
    else if (c == 0xE0 && cont(1, 0xA0) && cont(2)) i += 3;
    else if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && cont(1) && cont(2)) i += 3;
    else if (c == 0xED && cont(1, 0x80, 0x9F) && cont(2)) i += 3;
    else if (c == 0xF0 && cont(1, 0x90) && cont(2) && cont(3)) i += 4;
    else if (c >= 0xF1 && c <= 0xF3 && cont(1) && cont(2) && cont(3)) i += 4;
    else if (c == 0xF4 && cont(1, 0x80, 0x8F) && cont(2) && cont(3)) i += 4;
    else return false;
  }
  return true;
}

bool allWellFormed(const Json& v) {
  switch (v.type()) {
    case Json::value_t::string: return wellFormed(v.get_ref<const std::string&>());
    case Json::value_t::object:
      for (auto it = v.begin(); it != v.end(); ++it)
        if (!wellFormed(it.key()) || !allWellFormed(it.value())) return false;
      return true;
    case Json::value_t::array:
      for (const Json& item : v)
        if (!allWellFormed(item)) return false;
      return true;
    default: return true;
  }
}

// The UTF-16 length of the compact encoding. Broken UTF-8 is written with replacement
// characters, whose count only the writer knows.
qint64 encodedUtf16Length(const Json& v) { return allWellFormed(v) ? encodedLength(v) : utf16Length(encoded(v)); }

// A tool input the model has already acted on: its numbers, truth values and short texts
// are enough for it to follow what it did.
std::optional<Json> spentInput(const Json& block) {
  const Json* input = field(block, "input");
  if (!input || !input->is_object()) return std::nullopt;
  const int length = int(std::min<qint64>(encodedUtf16Length(*input), INT32_MAX));
  if (length <= ConversationMemory::kInputKept) return std::nullopt;
  Json kept = Json::object();
  for (auto it = input->begin(); it != input->end(); ++it) {
    const Json& v = it.value();
    if (v.is_number() || v.is_boolean() ||
        (v.is_string() && utf16Length(v.get_ref<const std::string&>()) <= ConversationMemory::kInputTextKept))
      kept[it.key()] = v;
  }
  kept["_shortened"] = QStringLiteral(
                           "The rest of this input (%1 characters) is left out of the chat history. The result "
                           "says what the call did; read_file reads any file it made.")
                           .arg(length)
                           .toStdString();
  Json out = block;
  out["input"] = std::move(kept);
  return out;
}

// What an old screen result must keep whole: the table and the values still open.
std::optional<std::string> keptOfScreen(const std::string& text) {
  auto parsed = json::parse(std::string_view(text));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  Json kept = Json::object();
  for (const char* key : {"table", "assumed", "estimate", "still_needed"}) {
    auto it = parsed->find(key);
    if (it != parsed->end() && !it->is_null()) kept[key] = *it;
  }
  if (kept.empty()) return std::nullopt;
  return encoded(kept);
}

}  // namespace

QString ConversationMemory::cutBeforePair(const QString& text, int limit) {
  if (limit <= 0) return {};
  if (text.size() <= limit) return text;
  qsizetype at = limit;
  if (text[at - 1].isHighSurrogate() && text[at].isLowSurrogate()) --at;
  return text.left(at);
}

int ConversationMemory::sizeOf(const Json& message) {
  const Json* content = field(message, "content");
  if (!content) return 0;
  if (content->is_string()) return utf16Length(content->get_ref<const std::string&>());
  if (!content->is_array()) return 0;
  qint64 size = 0;
  for (const Json& block : *content) {
    if (!block.is_object()) continue;
    if (isType(block, "image") || isType(block, "document")) size += kMediaSize;
    else size += encodedLength(block);
  }
  return int(std::min<qint64>(size, INT32_MAX));
}

bool ConversationMemory::isUserMessage(const Json& message) {
  if (!isRole(message, "user")) return false;
  const Json* content = field(message, "content");
  if (!content) return false;
  if (content->is_string()) return !QString::fromStdString(content->get_ref<const std::string&>()).trimmed().isEmpty();
  if (!content->is_array()) return false;
  bool text = false;
  for (const Json& block : *content) {
    if (isType(block, "tool_result")) return false;
    if (isType(block, "text")) text = true;
  }
  return text;
}

QString ConversationMemory::userText(const Json& message) {
  const Json* content = field(message, "content");
  if (!content) return {};
  if (content->is_string()) return QString::fromStdString(content->get_ref<const std::string&>()).trimmed();
  if (!content->is_array()) return {};
  QStringList parts;
  for (const Json& block : *content) {
    if (!isType(block, "text")) continue;
    const QString t = textField(block, "text").trimmed();
    if (!t.isEmpty()) parts << t;
  }
  return parts.join(u'\n');
}

namespace {

// Both trims change only the blocks they shorten. Each first tells whether a message has
// anything to shorten, so that a long chat is copied only where it changes.
int lastAssistantOf(const std::vector<const Json*>& list) {
  for (int i = int(list.size()) - 1; i >= 0; --i)
    if (isRole(*list[size_t(i)], "assistant")) return i;
  return -1;
}

// What the spent-input trim makes of one block, or none when it leaves it as it is.
std::optional<Json> spentBlock(const Json& block, int i, int last, int lastAssistant) {
  if (const Json* attachment = field(block, "attachment")) {
    const QString name = attachment->is_string() ? QString::fromStdString(attachment->get_ref<const std::string&>())
                                                 : encodedQ(*attachment);
    Json out = block;
    out.erase("attachment");
    if (i != last) out = spentAttachment(std::move(out), name);
    return out;
  }
  if (i != last && isType(block, "document")) return spentPdf(block);
  if (i < lastAssistant && isType(block, "tool_use")) return spentInput(block);
  return std::nullopt;
}

int lastUserOf(const std::vector<const Json*>& list) {
  for (int i = int(list.size()) - 1; i >= 0; --i)
    if (ConversationMemory::isUserMessage(*list[size_t(i)])) return i;
  return -1;
}

// What the stale-result trim makes of one block, or none.
std::optional<Json> staleBlock(const Json& block) {
  const Json* result = isType(block, "tool_result") ? field(block, "content") : nullptr;
  if (!result || !result->is_string()) return std::nullopt;
  const std::string& text = result->get_ref<const std::string&>();
  if (utf16Length(text) <= ConversationMemory::kResultKept) return std::nullopt;
  QString kept;
  if (auto screen = keptOfScreen(text)) kept = QString::fromStdString(*screen);
  else kept = ConversationMemory::cutBeforePair(QString::fromStdString(text), ConversationMemory::kResultKept);
  Json out = block;
  out["content"] =
      (kept + QStringLiteral("… [older tool result shortened; run the tool again if you need the rest]")).toStdString();
  return out;
}

// A history with the trims applied, the untouched messages read where they stand.
class Trimmed {
 public:
  explicit Trimmed(const Json& history, bool spent = true, bool stale = true) {
    const Json& list = listOf(history);
    messages_.reserve(list.size());
    for (const Json& m : list) messages_.push_back(&m);
    if (spent) {
      const int last = int(messages_.size()) - 1;
      const int lastAssistant = lastAssistantOf(messages_);
      for (int i = 0; i <= last; ++i)
        apply(size_t(i), [&](const Json& block) { return spentBlock(block, i, last, lastAssistant); });
    }
    if (stale) {
      const int lastUser = lastUserOf(messages_);
      for (int i = 0; i < lastUser; ++i) apply(size_t(i), staleBlock);
    }
  }
  const std::vector<const Json*>& messages() const { return messages_; }
  Json copy(size_t from = 0) const {
    Json out = Json::array();
    for (size_t i = from; i < messages_.size(); ++i) out.push_back(*messages_[i]);
    return out;
  }

 private:
  // Each block of the message through `trim`; the message is copied on its first change.
  template <typename Trim>
  void apply(size_t i, const Trim& trim) {
    const Json* blocks = blocksOf(*messages_[i]);
    if (!blocks) return;
    for (size_t b = 0; b < blocks->size(); ++b) {
      std::optional<Json> changed = trim((*blocks)[b]);
      if (!changed) continue;
      Json& message = own(i);
      message["content"][b] = std::move(*changed);
      blocks = blocksOf(message);
    }
  }
  // The message as a copy of its own, made on the first change.
  Json& own(size_t i) {
    if (owned_.size() < messages_.size()) owned_.resize(messages_.size());
    if (!owned_[i]) {
      owned_[i] = std::make_unique<Json>(*messages_[i]);
      messages_[i] = owned_[i].get();
    }
    return *owned_[i];
  }
  std::vector<const Json*> messages_;
  std::vector<std::unique_ptr<Json>> owned_;
};

std::vector<const Json*> viewOf(const Json& history) {
  const Json& list = listOf(history);
  std::vector<const Json*> out;
  out.reserve(list.size());
  for (const Json& m : list) out.push_back(&m);
  return out;
}

// The window's first message given the size of every message.
int windowStartOf(const std::vector<const Json*>& list, const std::vector<qint64>& sizes, int budget) {
  const int n = int(list.size());
  if (n == 0) return 0;
  qint64 sum = 0;
  int candidate = 0;
  for (int i = n - 1; i >= 0; --i) {
    sum += sizes[size_t(i)];
    if (sum > budget && i != n - 1) {
      candidate = i + 1;
      break;
    }
  }
  for (int i = candidate; i < n; ++i)
    if (ConversationMemory::isUserMessage(*list[size_t(i)])) return i;
  for (int i = candidate - 1; i >= 0; --i)
    if (ConversationMemory::isUserMessage(*list[size_t(i)])) return i;
  return 0;
}

std::pair<QStringList, int> earlierUserMessagesOf(const std::vector<const Json*>& list, int start) {
  QStringList taken;
  int skipped = 0;
  qint64 total = 0;
  for (int i = std::min(start, int(list.size())) - 1; i >= 0; --i) {
    const Json& message = *list[size_t(i)];
    if (!ConversationMemory::isUserMessage(message)) continue;
    const QString text = cutWithEllipsis(ConversationMemory::userText(message), ConversationMemory::kEarlierCut);
    if (text.isEmpty()) continue;
    if (total + text.size() <= ConversationMemory::kEarlierUserBudget) {
      taken.prepend(text);
      total += text.size();
    } else {
      ++skipped;
    }
  }
  return {taken, skipped};
}

QStringList earlierAnswersOf(const std::vector<const Json*>& list, int start, int budget) {
  QStringList taken;
  qint64 total = 0;
  for (int i = std::min(start, int(list.size())) - 1; i >= 0; --i) {
    const Json& message = *list[size_t(i)];
    if (!isRole(message, "assistant")) continue;
    const QString plain = ConversationMemory::userText(message);
    if (plain.size() < ConversationMemory::kShortestAnswer) continue;
    const QString text = cutWithEllipsis(plain, ConversationMemory::kEarlierCut);
    if (total + text.size() <= budget) {
      taken.prepend(text);
      total += text.size();
    }
  }
  return taken;
}

std::optional<QString> earlierContextOf(const std::vector<const Json*>& list, int start,
                                        const std::optional<QString>& summary, int answerBudget) {
  if (start < 1) return std::nullopt;
  const auto [messages, skipped] = earlierUserMessagesOf(list, start);
  const QStringList answers = answerBudget > 0 ? earlierAnswersOf(list, start, answerBudget) : QStringList();
  const QString gist = summary ? summary->trimmed() : QString();
  if (messages.isEmpty() && answers.isEmpty() && gist.isEmpty()) return std::nullopt;
  QStringList lines{
      QStringLiteral("[EARLIER IN THIS SAME CHAT — the user already gave you this. Use it; do not ask for it again. "
                     "Continue the same task "
                     "when the newest message asks to change or add to it.]")};
  if (!gist.isEmpty()) lines << QStringLiteral("Summary of the earlier part:") << gist;
  if (!messages.isEmpty()) {
    lines << (skipped == 0 ? QStringLiteral("The user's earlier messages, word for word:")
                           : QStringLiteral("The user's earlier messages (the oldest %1 are covered by the summary):")
                                 .arg(skipped));
    for (const QString& m : messages) lines << QStringLiteral("- ") + m;
  }
  if (!answers.isEmpty()) {
    lines << QStringLiteral(
        "What you already told the user (values you read from their photos and files are here; use them, do not ask "
        "for "
        "them again):");
    for (const QString& a : answers) lines << QStringLiteral("- ") + a;
  }
  lines << QStringLiteral("[END OF EARLIER PART]");
  return lines.join(u'\n');
}

}  // namespace

Json ConversationMemory::withSpentInputsTrimmed(const Json& history) { return Trimmed(history, true, false).copy(); }

Json ConversationMemory::withStaleResultsTrimmed(const Json& history) { return Trimmed(history, false, true).copy(); }

int ConversationMemory::windowStart(const Json& history, int budget) {
  const std::vector<const Json*> list = viewOf(history);
  // Only the newest messages up to the budget are measured.
  std::vector<qint64> sizes(list.size(), 0);
  qint64 sum = 0;
  for (int i = int(list.size()) - 1; i >= 0; --i) {
    sizes[size_t(i)] = sizeOf(*list[size_t(i)]);
    sum += sizes[size_t(i)];
    if (sum > budget && i != int(list.size()) - 1) break;
  }
  return windowStartOf(list, sizes, budget);
}

std::pair<QStringList, int> ConversationMemory::earlierUserMessages(const Json& history, int start) {
  return earlierUserMessagesOf(viewOf(history), start);
}

QStringList ConversationMemory::earlierAnswers(const Json& history, int start, int budget) {
  return earlierAnswersOf(viewOf(history), start, budget);
}

std::optional<QString> ConversationMemory::earlierContext(const Json& history, int start,
                                                          const std::optional<QString>& summary, int answerBudget) {
  return earlierContextOf(viewOf(history), start, summary, answerBudget);
}

Json ConversationMemory::build(const Json& history, bool withEarlierPhotos, const std::optional<QString>& summary) {
  const Trimmed trimmed(history);
  const std::vector<const Json*>& list = trimmed.messages();
  // Each message measured once: for the limit and again for the window.
  std::vector<qint64> sizes(list.size());
  qint64 size = 0;
  for (size_t i = 0; i < list.size(); ++i) size += sizes[i] = sizeOf(*list[i]);
  if (size <= kWindowAbove) return trimmed.copy();

  const int start = windowStartOf(list, sizes, kWindowBudget);
  const auto earlier = earlierContextOf(list, start, summary, kAnswerBudget);
  Json window = trimmed.copy(size_t(start));
  if (!earlier || window.empty()) return window;

  std::vector<const Json*> photos;
  if (withEarlierPhotos) {
    for (int i = start - 1; i >= 0 && int(photos.size()) < kEarlierPhotos; --i) {
      const Json& message = *list[size_t(i)];
      if (!hasImage(message)) continue;
      std::vector<const Json*> own;
      for (const Json& block : *blocksOf(message))
        if (isType(block, "image")) own.push_back(&block);
      photos.insert(photos.begin(), own.begin(), own.end());
    }
    if (int(photos.size()) > kEarlierPhotos) photos.erase(photos.begin(), photos.end() - kEarlierPhotos);
  }

  Json& first = window[0];
  Json content = Json::array({textBlock(*earlier)});
  if (!photos.empty()) {
    content.push_back(textBlock(QStringLiteral("[Photos the user attached earlier in this chat:]")));
    for (const Json* photo : photos) content.push_back(*photo);
  }
  if (const Json* own = field(first, "content")) {
    if (own->is_array())
      for (const Json& block : *own) content.push_back(block);
    else if (own->is_string()) content.push_back(Json{{"type", "text"}, {"text", *own}});
  }
  first = withContent(first, std::move(content));
  return window;
}

Json ConversationMemory::withoutOldImages(const Json& history, bool allPhotosRead) {
  const Json& list = listOf(history);
  if (!allPhotosRead) return list;
  int lastImage = -1;
  for (int i = int(list.size()) - 1; i >= 0; --i)
    if (hasImage(list[size_t(i)])) {
      lastImage = i;
      break;
    }
  if (lastImage < 1) return list;
  const Json note = textBlock(
      QStringLiteral("[A photo was attached here; what was read from it is in \"Files in this chat\". Use read_file or "
                     "extract_document_data with its file name to look again.]"));
  Json out = Json::array();
  for (int i = 0; i < int(list.size()); ++i) {
    const Json& message = list[size_t(i)];
    if (i >= lastImage || !hasImage(message)) {
      out.push_back(message);
      continue;
    }
    Json content = Json::array();
    for (const Json& block : *blocksOf(message)) content.push_back(isType(block, "image") ? note : block);
    out.push_back(withContent(message, std::move(content)));
  }
  return out;
}

Json ConversationMemory::withNote(const Json& history, const QString& note) {
  const Json& list = listOf(history);
  if (note.isEmpty()) return list;
  int at = -1;
  for (int i = int(list.size()) - 1; i >= 0; --i)
    if (isRole(list[size_t(i)], "user")) {
      at = i;
      break;
    }
  if (at < 0) return list;
  Json out = list;
  const Json& message = list[size_t(at)];
  Json content = Json::array();
  if (const Json* own = field(message, "content")) {
    if (own->is_array()) content = *own;
    else if (own->is_string() && !own->get_ref<const std::string&>().empty())
      content.push_back(Json{{"type", "text"}, {"text", *own}});
  }
  content.push_back(textBlock(u'[' + note + u']'));
  out[size_t(at)] = withContent(message, std::move(content));
  return out;
}

QString ConversationMemory::transcript(const Json& history, int first, int end) {
  const Json& list = listOf(history);
  QStringList lines;
  const int stop = std::min(end, int(list.size()));
  for (int i = std::max(first, 0); i < stop; ++i) {
    const Json& message = list[size_t(i)];
    const QString label = isRole(message, "assistant") ? QStringLiteral("VESSIO") : QStringLiteral("USER");
    const Json* content = field(message, "content");
    if (!content) continue;
    if (content->is_string()) {
      const QString t = QString::fromStdString(content->get_ref<const std::string&>()).trimmed();
      if (!t.isEmpty()) lines << label + QStringLiteral(": ") + t;
      continue;
    }
    if (!content->is_array()) continue;
    for (const Json& block : *content) {
      if (isType(block, "text")) {
        const QString t = textField(block, "text").trimmed();
        if (!t.isEmpty()) lines << label + QStringLiteral(": ") + t;
      } else if (isType(block, "tool_use")) {
        const Json* input = field(block, "input");
        lines << QStringLiteral("VESSIO used ") + textField(block, "name") + QStringLiteral(" with ") +
                     cutWithEllipsis(input ? encodedQ(*input) : QStringLiteral("null"), kTranscriptCut);
      } else if (isType(block, "tool_result")) {
        const Json* result = field(block, "content");
        QString text;
        if (result && result->is_string()) text = QString::fromStdString(result->get_ref<const std::string&>());
        else if (result) text = encodedQ(*result);
        lines << QStringLiteral("RESULT: ") + cutWithEllipsis(text, kTranscriptCut);
      } else if (isType(block, "image")) {
        lines << label + QStringLiteral(": [image]");
      }
    }
  }
  return lines.join(u'\n');
}
