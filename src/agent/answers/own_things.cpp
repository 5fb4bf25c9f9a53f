#include "agent/answers/own_things.h"

#include "core/runtime/time_limit.h"

#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

bool OwnThings::pointsAtOwn(const QString& request) {
  static const QRegularExpression own(
      QString::fromUtf8(
          R"(\b(our|ours|my|mine|the last|last (time|one|well|job|bha|tally|kill sheet)|same as|as before|like before|)"
          R"(previous)\b|عندنا|لدينا|حقنا|حقي|خاصتي|خاصتنا|ملفي|ملفاتي|الأخير|الاخير|السابق|نفس |مثل المرة)"),
      QRegularExpression::CaseInsensitiveOption);
  return own.match(request).hasMatch();
}

QCoro::Task<QString> OwnThings::gather(QString request, bool skip, Search search) {
  if (skip || !search || !pointsAtOwn(request)) co_return QString();
  QList<OwnFileHit> hits;
  try {
    hits = co_await search(request);
  } catch (...) {
    co_return QString();  // the turn goes on without the note
  }
  QStringList lines;
  for (const OwnFileHit& hit : hits) {
    if (lines.size() >= kMaxFiles) break;
    const QString snippet = hit.text.trimmed();
    if (!(hit.score >= 1.0) || snippet.isEmpty()) continue;
    lines << u'[' + hit.file + QStringLiteral("] ") + snippet;
  }
  QString text = lines.join(u'\n');
  if (text.isEmpty()) co_return QString();
  if (text.size() > kNoteLength) {
    qsizetype at = kNoteLength;
    if (text[at - 1].isHighSurrogate() && text[at].isLowSurrogate()) --at;  // never half of a pair
    text.truncate(at);
  }
  co_return QStringLiteral("From the user's own files (step 1 of the order; name the file you use):\n") + text;
}

namespace {
// A coroutine of its own (not a lambda's body), so the wait outlives the function object.
QCoro::Task<QList<OwnFileHit>> searchStore(QString request, Timers* timers) {
  const OwnFilesLookup& lookup = AgentLookups::ownFiles();
  if (!lookup) throw std::runtime_error("no file store");
  co_return co_await withTimeLimit(
      lookup(request, OwnThings::kMaxFiles), OwnThings::kSearchLimit,
      [] { return std::make_exception_ptr(std::runtime_error("the file search took too long")); }, *timers);
}
}  // namespace

OwnThings::Search OwnThings::storeSearch(Timers& timers) {
  Timers* t = &timers;
  return [t](QString request) { return searchStore(std::move(request), t); };
}
