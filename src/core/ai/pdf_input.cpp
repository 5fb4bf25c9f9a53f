/*
 * Fits PDF attachments into a model request and cleans sandbox steps out of a conversation. Sizes
 * are counted in Base64 characters against one shared budget: images are charged first, then
 * documents, and a document that no longer fits becomes a text note. Large documents can instead
 * go through an uploader, after which the block carries a file id in place of its data. Page
 * counts come from scanning the raw PDF bytes without parsing the file. The sandbox half
 * recognises server-side blocks by their type, and both the collecting of file ids and the
 * stripping of blocks rest on that one test.
 */
#include "core/ai/pdf_input.h"

#include "core/utils/json.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The result points into the block itself, so it is valid only until that block is changed. Null
// means another type, a source that isn't Base64, or data that isn't a string.
const Json* base64Data(const Json& block, const char* type) {
  if (!block.is_object() || json::textOr(block, "type") != QLatin1String(type)) return nullptr;
  const Json* source = json::object(block, "source");
  if (!source || json::textOr(*source, "type") != QLatin1String("base64")) return nullptr;
  const Json* data = json::find(*source, "data");
  return data && data->is_string() ? data : nullptr;
}

// Counts the encoded characters, not the decoded bytes, because the budget is measured in the same
// unit; a missing string costs nothing.
qint64 lengthOf(const Json* data) { return data ? qint64(data->get_ref<const std::string&>().size()) : 0; }

QString titleOf(const Json& block) {
  const QString t = json::textOr(block, "title");
  return t.isEmpty() ? QStringLiteral("document.pdf") : t;
}

bool endsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// PDF whitespace as the page rules read it (Latin-1, so 0xA0 counts too).
bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0xA0; }
bool isWord(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace

Json PdfInput::block(const QString& title, const QString& base64) {
  return Json{{"type", "document"},
              {"source", {{"type", "base64"}, {"media_type", "application/pdf"}, {"data", json::toStd(base64)}}},
              {"title", json::toStd(title)}};
}

// Four Base64 characters carry three bytes, hence the 3/4: a budget of 20,000,000 characters would
// give 15.
int PdfInput::limitMegabytes() { return int(kBudget * 3 / 4 / 1000000); }

Json PdfInput::withinLimit(const Json& messages) {
  if (!messages.is_array()) return messages;
  qint64 budget = kBudget;
  // Images are charged before any document is looked at, wherever they stand, since they are not
  // dropped here. They can push the budget below zero, and then no document fits.
  for (const Json& m : messages)
    if (const Json* content = json::list(m, "content"))
      for (const Json& b : *content) budget -= lengthOf(base64Data(b, "image"));
  Json out = messages;
  // Walks from the last message back, so the newest documents get the room first. With 100 left
  // and documents of 60, 50 and 20 from newest to oldest, the 60 and the 20 stay and the 50
  // becomes a note: a refusal uses up no budget.
  for (size_t i = out.size(); i-- > 0;) {
    Json* content =
        out[i].is_object() && out[i].contains("content") && out[i]["content"].is_array() ? &out[i]["content"] : nullptr;
    if (!content) continue;
    for (Json& b : *content) {
      const Json* data = base64Data(b, "document");
      if (!data) continue;
      const qint64 n = lengthOf(data);
      if (n <= budget) {
        budget -= n;
        continue;
      }
      b = Json{{"type", "text"},
               {"text",
                json::toStd(QStringLiteral(
                                "=== Attached: %1 (too large to send, so you cannot see it. Do not answer from it or "
                                "guess what it says. If the user needs it, say so) ===")
                                .arg(titleOf(b)))}};
    }
  }
  return out;
}

// Takes the messages by value, so the coroutine owns them while it is suspended in an upload.
// Uploads run one after another, and without an uploader the messages come back unchanged.
QCoro::Task<Json> PdfInput::withUploads(Json messages, Uploader uploader) {
  if (!messages.is_array() || !uploader) co_return messages;
  for (Json& m : messages) {
    if (!m.is_object() || !m.contains("content") || !m["content"].is_array()) continue;
    for (Json& b : m["content"]) {
      const Json* data = base64Data(b, "document");
      if (!data || lengthOf(data) <= kUploadAbove) continue;
      auto upload = uploader(titleOf(b), QString::fromStdString(data->get<std::string>()));
      const std::optional<QString> id = co_await upload;
      // Only the source is replaced, so the title stays. When the upload yields no id, the block
      // keeps its inline data. The data pointer is dead after this assignment.
      if (id) b["source"] = Json{{"type", "file"}, {"file_id", json::toStd(*id)}};
    }
  }
  co_return messages;
}

QCoro::Task<Json> PdfInput::forModel(Json messages, Uploader uploader, bool inlineData) {
  if (inlineData) co_return messages;
  auto uploads = withUploads(std::move(messages), std::move(uploader));
  co_return co_await uploads;
}

// Applies the budget rule of withinLimit to files not yet in a message, in the order of the list:
// an entry that doesn't fit is named and takes no room from later ones. The result is a set of
// names, so entries sharing a name can't be told apart.
QSet<QString> PdfInput::tooLargeToSend(const QList<std::pair<QString, qint64>>& pdfs, qint64 photoBase64) {
  qint64 room = kBudget - photoBase64;
  QSet<QString> refused;
  for (const auto& [name, length] : pdfs) {
    if (length > room) refused.insert(name);
    else room -= length;
  }
  return refused;
}

// Takes the largest count tied to a page tree mark, because inner nodes of the tree count only
// their own branch. "<< /Type /Pages /Count 12 >>" gives 12. Without such a count of at least 1,
// the single "/Type /Page" objects are added up instead.
int PdfInput::pageCount(QByteArrayView pdf) {
  // One pass: the text between two ">" is a segment (the lazy "[^>]*?" of the rules never
  // crosses one). In a segment, a "/Count n" counts when a "/Type /Pages" stands before it
  // (the first count after each) or after it. The window is bounded so that a crafted
  // segment costs no more than its length.
  constexpr qsizetype kWindow = 64 * 1024;
  // Unsigned, so that the byte 0xA0 compares as 160 where plain char is signed.
  const auto* p = reinterpret_cast<const unsigned char*>(pdf.data());
  const qsizetype n = pdf.size();
  long long best = 0;
  long long pageObjects = 0;
  struct Count {
    qsizetype at, end;
    long long value;
  };
  std::vector<qsizetype> pagesAt;  // starts of "/Type /Pages" in this segment
  std::vector<Count> counts;
  const auto closeSegment = [&] {
    if (!pagesAt.empty() && !counts.empty()) {
      // Both lists are in ascending order, so c only moves forward and the pairing stays linear.
      size_t c = 0;
      for (qsizetype tp : pagesAt) {  // the first count after each pages mark
        while (c < counts.size() && counts[c].at < tp) ++c;
        if (c < counts.size() && counts[c].at - tp <= kWindow) best = std::max(best, counts[c].value);
      }
      for (const Count& k : counts) {  // a count with a pages mark after it
        const auto after = std::lower_bound(pagesAt.begin(), pagesAt.end(), k.end);
        if (after != pagesAt.end() && *after - k.end <= kWindow) best = std::max(best, k.value);
      }
    }
    pagesAt.clear();
    counts.clear();
  };
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if (c == '>') {
      closeSegment();
      continue;
    }
    if (c != '/') continue;
    if (i + 5 < n && std::memcmp(p + i, "/Type", 5) == 0) {
      qsizetype j = i + 5;
      while (j < n && isSpace(p[j])) ++j;
      if (j + 5 <= n && std::memcmp(p + j, "/Page", 5) == 0) {
        const qsizetype k = j + 5;
        // The character after the name decides: "/Pages" is a tree mark and "/Page" a page object,
        // while longer names such as "/PageLabel" are neither.
        if (k < n && p[k] == 's' && (k + 1 >= n || !isWord(p[k + 1]))) pagesAt.push_back(i);
        else if (k >= n || (p[k] != 's' && !isWord(p[k]))) ++pageObjects;
      }
    } else if (i + 6 < n && std::memcmp(p + i, "/Count", 6) == 0) {
      qsizetype j = i + 6;
      const qsizetype spaces = j;
      while (j < n && isSpace(p[j])) ++j;
      // At least one space is required, so "/Count3" is not read as a count.
      if (j == spaces) continue;
      long long value = 0;
      const qsizetype digits = j;
      while (j < n && p[j] >= '0' && p[j] <= '9') {
        value = std::min<long long>(value * 10 + (p[j] - '0'), kPageCountClamp);  // "99999999999999999999" clamps
        ++j;
      }
      if (j > digits) counts.push_back({i, j, value});
    }
  }
  // The text after the last ">" is a segment too, and nothing else would close it.
  closeSegment();
  if (best >= 1) return int(best);
  return int(std::min<long long>(pageObjects, kPageCountClamp));
}

bool SandboxRoute::isServerBlock(const Json& block) {
  if (!block.is_object()) return false;
  const Json* t = json::find(block, "type");
  if (!t || !t->is_string()) return false;
  const std::string& type = t->get_ref<const std::string&>();
  return type == "server_tool_use" || type == "container_upload" ||
         (endsWith(type, "_tool_result") && type != "tool_result");
}

// Gathers the ids that stand under a "file_id" key at any level of a result's content, without
// duplicates and only those starting with "file_". A node's own ids come before those of its
// children.
QStringList SandboxRoute::outputFileIds(const Json& block) {
  QStringList ids;
  if (!isServerBlock(block) || json::textOr(block, "type") == QLatin1String("server_tool_use") ||
      json::textOr(block, "type") == QLatin1String("container_upload"))
    return ids;
  const Json* content = json::find(block, "content");
  if (!content) return ids;
  // An explicit stack, so a result nested 10,000 deep neither overflows nor is walked past kMaxDepth.
  std::vector<std::pair<const Json*, int>> stack{{content, 0}};
  std::vector<std::pair<const Json*, int>> children;
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxDepth) continue;
    children.clear();
    if (node->is_object()) {
      for (auto it = node->begin(); it != node->end(); ++it) {
        if (it.key() == "file_id" && it->is_string()) {
          const QString id = QString::fromStdString(it->get<std::string>());
          if (id.startsWith(QLatin1String("file_")) && !ids.contains(id)) ids << id;
        }
        if (it->is_structured()) children.emplace_back(&*it, depth + 1);
      }
    } else if (node->is_array()) {
      for (const Json& item : *node)
        if (item.is_structured()) children.emplace_back(&item, depth + 1);
    }
    // Reversed onto the stack, so ids come out in the order they stand.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return ids;
}

// Plain tool_use and tool_result blocks stay. A conversation without server blocks is returned as
// it is.
Json SandboxRoute::withoutServerBlocks(const Json& messages) {
  if (!messages.is_array()) return messages;
  bool any = false;
  for (const Json& m : messages)
    if (const Json* content = json::list(m, "content"))
      for (const Json& b : *content) any = any || isServerBlock(b);
  if (!any) return messages;
  Json out = Json::array();
  for (const Json& m : messages) {
    const Json* content = json::list(m, "content");
    if (!content || std::none_of(content->begin(), content->end(), isServerBlock)) {
      out.push_back(m);
      continue;
    }
    Json kept = Json::array();
    for (const Json& b : *content)
      if (!isServerBlock(b)) kept.push_back(b);
    // A message made up only of server blocks keeps its place with this filler, so its content
    // isn't empty and the sequence of messages doesn't shift.
    if (kept.empty()) kept.push_back(Json{{"type", "text"}, {"text", "(sandbox step)"}});
    Json copy = m;
    copy["content"] = std::move(kept);
    out.push_back(std::move(copy));
  }
  return out;
}
