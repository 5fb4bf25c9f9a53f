#include "agent/memory/qa_cache.h"

#include "agent/checks/facts_ledger.h"
#include "core/ai/gemini_service.h"
#include "core/platform/document_store.h"
#include "core/runtime/clock.h"
#include "core/runtime/time_limit.h"
#include "core/utils/json.h"

#include <QDebug>
#include <QRegularExpression>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// One loaded entry, its keywords lower-cased once at load.
struct Entry {
  QString answer;
  bool autoPromoted = false;
  bool usable = false;  // not under review, with keywords, and texts where texts belong
  std::vector<QString> keywords;
};

std::optional<std::vector<Entry>>& shared() {
  static std::optional<std::vector<Entry>> entries;
  return entries;
}

Entry entryOf(const Json& data) {
  Entry e;
  if (!data.is_object()) return e;
  if (data.contains("flaggedForReview") && data["flaggedForReview"].is_boolean() &&
      data["flaggedForReview"].get<bool>())
    return e;
  if (!data.contains("answer") || !data["answer"].is_string()) return e;
  if (!data.contains("keywords") || !data["keywords"].is_array() || data["keywords"].empty()) return e;
  for (const Json& k : data["keywords"]) {
    if (!k.is_string()) return e;
    e.keywords.push_back(QString::fromStdString(k.get<std::string>()).toLower());
  }
  e.answer = QString::fromStdString(data["answer"].get<std::string>());
  e.autoPromoted =
      data.contains("autoPromoted") && data["autoPromoted"].is_boolean() && data["autoPromoted"].get<bool>();
  e.usable = true;
  return e;
}

bool latinOrDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// The keyword stands in the text with no Latin letter or digit glued to either side.
bool standsIn(const QString& text, const QString& keyword) {
  for (qsizetype at = text.indexOf(keyword); at >= 0 && at <= text.size(); at = text.indexOf(keyword, at + 1)) {
    const qsizetype end = at + keyword.size();
    if ((at == 0 || !latinOrDigit(text[at - 1])) && (end >= text.size() || !latinOrDigit(text[end]))) return true;
  }
  return false;
}

void log(const QString& line) { qDebug().noquote() << line; }

Json oneField(const char* key, Json value) {
  Json o = Json::object();
  o[key] = std::move(value);
  return o;
}

}  // namespace

DocumentStore* QACache::store() const { return store_ ? store_ : DocumentStore::registered(); }
Timers& QACache::timers() const { return timers_ ? *timers_ : Timers::instance(); }

int QACache::loadedCount() { return shared() ? int(shared()->size()) : -1; }
void QACache::resetForTesting() { shared().reset(); }

void QACache::setEntriesForTesting(const std::vector<Json>& entries) {
  std::vector<Entry> out;
  for (const Json& d : entries) out.push_back(entryOf(d));
  shared() = std::move(out);
}

bool QACache::isExpired(const Json& entry, const QDateTime& at) {
  if (!entry.is_object() || !entry.contains("expiresAt")) return false;
  const QDateTime t = DocumentStore::timestampOf(entry["expiresAt"]);
  return t.isValid() && t < at;
}

QCoro::Task<void> QACache::preload() {
  try {
    DocumentStore* s = store();
    if (!s)
      throw DocumentStoreError(QStringLiteral("unavailable"),
                               QStringLiteral("the cloud document store is not available"));
    Query q;
    q.collectionPath = QStringLiteral("qa_cache");
    q.where(QStringLiteral("active"), QueryFilter::Op::equal, true);
    const auto docs = co_await withTimeLimit(
        s->runQuery(q), kLimit,
        [] { return std::make_exception_ptr(DocumentStoreError("deadline-exceeded", "no answer within 10 s")); },
        timers());
    const QDateTime now = Clock::instance().now();
    std::vector<Entry> entries;
    for (const StoredDocument& d : docs)
      if (!isExpired(d.data, now)) entries.push_back(entryOf(d.data));
    shared() = std::move(entries);
  } catch (const std::exception& e) {
    shared() = std::vector<Entry>{};
    log(QStringLiteral("Cache preload skipped: ") + QString::fromUtf8(e.what()));
  }
}

bool QACache::mayAnswer(const QString& question, bool filesAttached) {
  if (filesAttached) return false;
  // Digit runs with their separators are one possessive run: no backtracking through them.
  static const QRegularExpression valueWithUnit(
      QStringLiteral(
          "[\\d\\x{0660}-\\x{0669}][\\d\\x{0660}-\\x{0669}.,\\x{066B}/ ]*+\\s*(?:psi|ppg|pcf|sg|ft|feet|m|in|"
          "inch(?:es)?|\"|bbls?|bbl/min|bpm|spm|gpm|lb/ft|lbs?|joints?|jts|stands?)(?![a-z])"),
      QRegularExpression::CaseInsensitiveOption);
  if (valueWithUnit.match(question).hasMatch()) return false;
  return extractFacts(question).isEmpty();
}

std::optional<CacheResult> QACache::lookup(const QString& question) {
  if (!shared() || shared()->empty()) return std::nullopt;
  const QString q = question.toLower().trimmed();
  for (const Entry& e : *shared()) {
    if (!e.usable) continue;
    bool all = true;
    for (const QString& k : e.keywords) all = all && standsIn(q, k);
    if (all) return CacheResult{e.answer, e.autoPromoted};
  }
  return std::nullopt;
}

CachePromoter::CachePromoter(QACache& cache, Generate generate) : cache_(cache), generate_(std::move(generate)) {
  if (!generate_)
    generate_ = [](QString prompt) -> QCoro::Task<QString> {
      const GeminiTextReply reply = co_await GeminiService::instance().generateJson(std::move(prompt));
      co_return reply.text;
    };
}

QString CachePromoter::prompt(const QString& question, const QString& lastAnswer) {
  return QStringList{
      "Given this question and answer from a real user session, output",
      "ONLY valid JSON with no explanation, markdown, or backticks.",
      "",
      "Question: " + question,
      "Existing answer: " + lastAnswer,
      "",
      "Output format:",
      "{",
      "  \"answer\": \"Clean concise answer under 80 words suitable for caching\",",
      "  \"keywords\": [\"keyword1\", \"keyword2\"]",
      "}",
      "",
      "The entry is shown to OTHER users, so it must be generic: remove names,",
      "companies, rigs, wells, locations and any numbers taken from this user's own",
      "data. If the answer only makes sense for this one user's data, output",
      "{\"answer\": null, \"keywords\": []}.",
      "",
      "Rules for keywords:",
      "- 1 to 2 keywords maximum",
      "- Use the most specific drilling terms in the question",
      "- A message containing ALL keywords should trigger this entry",
      "- Do not use generic words such as \"what\" or \"is\"",
  }
      .join(u'\n');
}

QCoro::Task<Json> CachePromoter::generateCacheEntry(QString question, QString lastAnswer) {
  const QString reply = co_await generate_(prompt(question, lastAnswer));
  const auto parsed = json::parse(reply);
  if (!parsed || !parsed->is_object())
    throw std::runtime_error(("The AI service returned malformed JSON:" + reply).toStdString());
  co_return *parsed;
}

QCoro::Task<void> CachePromoter::runPromotion() {
  try {
    DocumentStore* s = cache_.store();
    if (!s)
      throw DocumentStoreError(QStringLiteral("unavailable"),
                               QStringLiteral("the cloud document store is not available"));
    auto limited = [&](auto task) {
      return withTimeLimit(
          std::move(task), QACache::kLimit,
          [] { return std::make_exception_ptr(DocumentStoreError("deadline-exceeded", "no answer within 10 s")); },
          cache_.timers());
    };
    const auto last = co_await limited(s->getDocument(QStringLiteral("promotion_meta/lastRun")));
    if (last && last->is_object() && last->contains("runAt")) {
      const QDateTime runAt = DocumentStore::timestampOf((*last)["runAt"]);
      if (runAt.isValid()) {
        const qint64 hours = runAt.secsTo(Clock::instance().now()) / 3600;
        if (hours < kSpacingHours) {
          log(QStringLiteral("Promotion already ran %1h ago. Skipping.").arg(hours));
          co_return;
        }
      }
    }
    co_await s->setDocument(QStringLiteral("promotion_meta/lastRun"),
                            oneField("runAt", DocumentStore::serverTimestamp()), false);

    Query q;
    q.collectionPath = QStringLiteral("question_log");
    q.where(QStringLiteral("promoted"), QueryFilter::Op::equal, false);
    q.where(QStringLiteral("frequency"), QueryFilter::Op::greaterOrEqual, kMinFrequency);
    const auto logs = co_await limited(s->runQuery(q));
    for (const StoredDocument& doc : logs) {
      const Json& d = doc.data;
      if (!d.contains("original") || !d["original"].is_string() || !d.contains("lastAnswer") ||
          !d["lastAnswer"].is_string())
        throw std::runtime_error(("question log " + doc.id + " has no text question or answer").toStdString());
      const QString question = QString::fromStdString(d["original"].get<std::string>());
      const QString lastAnswer = QString::fromStdString(d["lastAnswer"].get<std::string>());
      const QString logPath = doc.path.isEmpty() ? QStringLiteral("question_log/") + doc.id : doc.path;
      try {
        const Json made = co_await generateCacheEntry(question, lastAnswer);
        const bool text = made.contains("answer") && made["answer"].is_string() &&
                          !QString::fromStdString(made["answer"].get<std::string>()).trimmed().isEmpty();
        const QString answer = text ? QString::fromStdString(made["answer"].get<std::string>()) : QString();
        // Shown to every user: an answer that carries one user's figures stays theirs.
        if (text && QACache::mayAnswer(answer, false)) {
          Json entry = Json::object();
          entry["question"] = question.toStdString();
          entry["answer"] = made["answer"];
          entry["keywords"] = made.contains("keywords") ? made["keywords"] : Json::array();
          entry["active"] = true;
          entry["hitCount"] = 0;
          entry["autoPromoted"] = true;
          entry["promotedAt"] = DocumentStore::serverTimestamp();
          entry["createdAt"] = DocumentStore::serverTimestamp();
          entry["sourceFrequency"] = d.contains("frequency") ? d["frequency"] : Json(nullptr);
          co_await s->addDocument(QStringLiteral("qa_cache"), entry);
          Json done = Json::object();
          done["promoted"] = true;
          done["promotedAt"] = DocumentStore::serverTimestamp();
          co_await s->updateDocument(logPath, done);
          co_await cache_.preload();
          log(QStringLiteral("Promoted to cache: ") + question);
        } else {
          Json personal = Json::object();
          personal["promoted"] = true;
          personal["personal"] = true;
          co_await s->updateDocument(logPath, personal);
        }
      } catch (const std::exception& e) {
        log(QStringLiteral("Promotion failed for \"%1\": %2").arg(question, QString::fromUtf8(e.what())));
      }
    }
  } catch (const std::exception& e) {
    log(QStringLiteral("CachePromoter.runPromotion encountered an error: ") + QString::fromUtf8(e.what()));
  }
}
