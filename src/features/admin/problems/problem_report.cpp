/*
 * Turns rows read from the document store into one report of what went wrong for users over a
 * range of days. loadProblems makes three reads and hands their rows to ProblemReport, whose
 * constructor folds the error rows into groups through groupErrors and keeps only the contact
 * messages among the suggestions. After that, summary and toText just format what the constructor
 * stored. Many row fields go through field, which makes text of a value of whatever JSON type, so
 * an oddly typed field does not stop the report.
 */
#include "features/admin/problems/problem_report.h"

#include "core/diagnostics/error_reporter.h"
#include "core/platform/document_store.h"
#include "core/utils/json.h"

#include <QDebug>
#include <QHash>
#include <QLocale>
#include <algorithm>

namespace admin {

namespace {

const QString kDot = QStringLiteral(" \u00b7 ");

// A string comes back without its JSON quotes, null as empty text, and another type in its JSON
// form: 12 gives "12" and true gives "true".
QString textForm(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return QString();
  return QString::fromStdString(v.dump());
}

// A missing key and a null value both give none, so callers can choose a fallback with value_or;
// an empty string still counts as a value.
std::optional<QString> field(const Json& row, const char* key) {
  const Json* v = json::find(row, key);
  if (!v || v->is_null()) return std::nullopt;
  return textForm(*v);
}

// The list serves as a set that keeps first-seen order. With rows newest first, the first entries
// therefore come from the newest rows.
void addTo(QStringList& set, const Json& row, const char* key) {
  if (const auto v = field(row, key))
    if (!set.contains(*v)) set << *v;
}

// Adds an "s" unless the count is 1: "0 users", "1 user", "2 users".
QString plural(long long n, const char* noun) {
  return QString::number(n) + u' ' + QString::fromLatin1(noun) + (n == 1 ? QString() : QStringLiteral("s"));
}

// The C locale keeps month names in English whatever the system language is.
QString format(const QDateTime& t, const char* pattern) {
  return QLocale::c().toString(t, QString::fromLatin1(pattern));
}

// Continuation lines get five spaces so that a multi-line value stays under its entry. Callers
// clip first, so these spaces do not use up the length limit.
QString indented(QString text) { return text.replace(u'\n', QStringLiteral("\n     ")); }

}  // namespace

// The mark comes on top of the limit: six characters clipped to 3 give three characters and the
// mark, while a text of exactly n stays whole.
QString clipped(const QString& text, int n) { return text.size() > n ? text.left(n) + QChar(0x2026) : text; }

std::optional<QDateTime> ProblemReport::timeOf(const Json& record, const char* key) {
  const Json* v = json::find(record, key);
  if (!v) return std::nullopt;
  const QDateTime t = DocumentStore::timestampOf(*v);
  if (!t.isValid()) return std::nullopt;
  return t.toLocalTime();
}

// Screens and windows are cut to the first three, but panels and builds are listed in full. Window
// and panel share one line, and a line with nothing to say is not written, so the result can be
// empty.
QStringList ErrorGroup::whereLines() const {
  QStringList out;
  if (!routes.isEmpty()) out << QStringLiteral("Screen: ") + routes.mid(0, 3).join(QStringLiteral(" | "));
  QStringList parts;
  if (!windows.isEmpty()) parts << QStringLiteral("Window: ") + windows.mid(0, 3).join(QStringLiteral(", "));
  if (!panels.isEmpty()) parts << QStringLiteral("Vessio panel: ") + panels.join(QStringLiteral(", "));
  if (!parts.isEmpty()) out << parts.join(kDot);
  if (!after.isEmpty()) out << QStringLiteral("After: ") + after;
  if (!builds.isEmpty()) out << QStringLiteral("Build: ") + builds.join(QStringLiteral(", "));
  return out;
}

// byKey holds a group's index in the vector, not a pointer, because push_back may move the groups.
// Rows should come newest first, since stack, context and after are taken from the first row of a
// group that has a non-empty one.
std::vector<ErrorGroup> groupErrors(const std::vector<Json>& rows, int* skipped) {
  std::vector<ErrorGroup> groups;
  QHash<QString, size_t> byKey;
  int left = 0;
  for (const Json& row : rows) {
    // Every signed-in user writes these records: one with a time that is not the store's
    // is left out, never the whole range.
    std::optional<QDateTime> when;
    // A missing or null time is accepted: the row still counts in its group but cannot move
    // lastSeen.
    if (const Json* ts = json::find(row, "timestamp"); ts && !ts->is_null()) {
      const QDateTime t = DocumentStore::timestampOf(*ts);
      if (!t.isValid()) {
        ++left;
        qWarning().noquote() << "Admin problems: an error record with a bad time left out:"
                             << QString::fromStdString(ts->dump()).left(80);
        continue;
      }
      when = t.toLocalTime();
    }
    if (!row.is_object()) {
      ++left;
      continue;
    }
    const QString feature = field(row, "feature").value_or(QStringLiteral("Unknown"));
    const QString message = ErrorReporter::plainMessage(field(row, "errorMessage").value_or(QString()));
    // Rows with the same feature and the same first 160 characters of message share a group, which
    // shows the message of its first row uncut.
    const QString key = feature + u'|' + message.left(160);
    auto found = byKey.find(key);
    if (found == byKey.end()) {
      found = byKey.insert(key, groups.size());
      groups.push_back(ErrorGroup{feature, message});
    }
    ErrorGroup& g = groups[*found];
    ++g.count;
    const QString stack = field(row, "stack").value_or(QString());
    // One stack without the local address clears the flag for good, and so does a row with no
    // stack.
    if (!stack.contains(QLatin1String("//localhost"))) g.localOnly = false;
    addTo(g.users, row, "userId");
    addTo(g.platforms, row, "platform");
    addTo(g.versions, row, "appVersion");
    if (when && (!g.lastSeen || *g.lastSeen < *when)) g.lastSeen = when;
    if (g.stack.isEmpty()) g.stack = stack;
    if (g.context.isEmpty()) g.context = field(row, "context").value_or(QString());
    addTo(g.routes, row, "route");
    addTo(g.windows, row, "window");
    addTo(g.panels, row, "panel");
    addTo(g.builds, row, "build");
    if (g.after.isEmpty()) g.after = field(row, "after").value_or(QString());
  }
  // Sorting waits until the loop is done because it makes the indices in byKey stale. It is
  // stable, so groups of equal count stay in the order of their first rows: counts 2, 5, 2 become
  // 5, 2, 2 with the two 2s in their old order.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const ErrorGroup& a, const ErrorGroup& b) { return a.count > b.count; });
  if (skipped) *skipped = left;
  return groups;
}

ProblemReport::ProblemReport(const std::vector<Json>& errorRows, QDateTime start,
                             const std::vector<Json>& suggestionRows, std::vector<Json> reportRows, QDateTime end)
    : start_(std::move(start)), end_(std::move(end)) {
  // This call sets skipped_, so the count below must come after it: 120 rows with 3 skipped give
  // 117.
  errors_ = groupErrors(errorRows, &skipped_);
  errorCount_ = int(errorRows.size()) - skipped_;
  // Both lists sit behind shared pointers to const, so copies of a report share them. The
  // accessors dereference without a check, so both pointers must be set here even when a list is
  // empty.
  reports_ = std::make_shared<const std::vector<Json>>(std::move(reportRows));
  std::vector<Json> contact;
  for (const Json& s : suggestionRows)
    if (json::textOr(s, "category") == QLatin1String("contact")) contact.push_back(s);
  messages_ = std::make_shared<const std::vector<Json>>(std::move(contact));
}

// Skipped rows do not count: a range whose error rows were all left out, with no reports or
// messages, is empty, although summary still mentions them.
bool ProblemReport::isEmpty() const { return errors_.empty() && reports_->empty() && messages_->empty(); }

QString ProblemReport::summary() const {
  QString s = plural(errorCount_, "error report") + QStringLiteral(" in ") +
              plural(static_cast<long long>(errors_.size()), "kind") + kDot +
              plural(static_cast<long long>(reports_->size()), "Vessio report") + kDot +
              plural(static_cast<long long>(messages_->size()), "message") + QStringLiteral(" from users");
  if (skipped_ > 0)
    s += kDot + plural(skipped_, "error record") + QStringLiteral(" left out (a time that is not the store's)");
  return s;
}

// Compares dates, not times, so a start and an end at different hours of one day give a single
// date.
QString ProblemReport::rangeLabel() const {
  if (start_.date() == end_.date()) return format(start_, "d MMM yyyy");
  return format(start_, "d MMM yyyy") + QStringLiteral(" to ") + format(end_, "d MMM yyyy");
}

// The summary goes before the empty check so that skipped rows are named even when there is
// nothing else to list. A section without entries gets no heading.
QString ProblemReport::toText() const {
  QString o;
  auto line = [&o](const QString& s) { o += s + u'\n'; };
  line(QStringLiteral("Kestrove problems, ") + rangeLabel());
  line(summary());
  if (isEmpty()) {
    line(QStringLiteral("\nNo problems were recorded."));
    return o;
  }
  if (!errors_.empty()) {
    line(QStringLiteral("\n== App errors (most frequent first) =="));
    int n = 0;
    for (const ErrorGroup& g : errors_) {
      // The feature and the message go in through one two-argument call, which replaces both
      // places in a single pass. With chained calls, a "%3" inside the feature text would be taken
      // for a place to fill.
      line(QStringLiteral("\n%1. [%2] %3").arg(++n).arg(g.feature, g.message));
      QString facts = QStringLiteral("   ") + plural(g.count, "time") + kDot + plural(g.users.size(), "user");
      if (g.lastSeen) facts += QStringLiteral(" \u00b7 last ") + format(*g.lastSeen, "d MMM HH:mm");
      if (!g.platforms.isEmpty()) facts += kDot + g.platforms.join(QStringLiteral(", "));
      if (!g.versions.isEmpty()) facts += kDot + g.versions.join(QStringLiteral(", "));
      if (g.localOnly) facts += QStringLiteral(" \u00b7 local test build, not the live app");
      line(facts);
      for (const QString& w : g.whereLines()) line(QStringLiteral("   ") + clipped(w, 400));
      if (!g.context.isEmpty()) line(QStringLiteral("   Where: ") + indented(clipped(g.context, 600)));
      if (!g.stack.isEmpty()) {
        line(QStringLiteral("   Stack:"));
        int shown = 0;
        for (const QString& s : g.stack.split(u'\n')) {
          const QString t = s.trimmed();
          if (t.isEmpty()) continue;
          // Blank lines were passed over before this count, so up to 12 lines with text are
          // written and the thirteenth ends the loop.
          if (shown++ == 12) break;
          line(QStringLiteral("     ") + t);
        }
      }
    }
  }
  if (!reports_->empty()) {
    line(QStringLiteral("\n== Vessio reports =="));
    for (const Json& r : *reports_) {
      QString head = QStringLiteral("\n- ");
      if (const auto t = timeOf(r, "timestamp")) head += format(*t, "d MMM HH:mm") + kDot;
      head += field(r, "problem").value_or(QStringLiteral("report")) + kDot +
              (json::textOr(r, "kind") == QLatin1String("user") ? QStringLiteral("reported by the user")
                                                                : QStringLiteral("found automatically"));
      if (const auto title = field(r, "title")) head += kDot + *title;
      line(head);
      const std::tuple<const char*, const char*, int> fields[] = {{"reason", "Reason", 300},
                                                                  {"comment", "User says", 500},
                                                                  {"question", "Question", 400},
                                                                  {"answer", "Answer", 400}};
      for (const auto& [key, label, limit] : fields) {
        // Trimmed before the test, so a value of spaces alone gets no line.
        const QString v = field(r, key).value_or(QString()).trimmed();
        if (!v.isEmpty())
          line(QStringLiteral("  ") + QString::fromLatin1(label) + QStringLiteral(": ") + indented(clipped(v, limit)));
      }
      QStringList facts;
      if (const auto p = field(r, "platform")) facts << *p;
      if (const auto v = field(r, "appVersion")) facts << *v;
      // Rounded to whole seconds: 12,400 ms reads "12 s".
      if (const auto d = json::real(r, "durationMs"))
        facts << QString::number(qRound64(*d / 1000.0)) + QStringLiteral(" s");
      if (const auto u = field(r, "userId")) facts << QStringLiteral("user ") + *u;
      if (!facts.isEmpty()) line(QStringLiteral("  ") + facts.join(kDot));
    }
  }
  if (!messages_->empty()) {
    line(QString());
    line(QStringLiteral("== Messages from users (\"Contact us\") =="));
    for (const Json& m : *messages_) {
      QString head = QStringLiteral("\n- ");
      if (const auto t = timeOf(m, "createdAt")) head += format(*t, "d MMM HH:mm") + kDot;
      // The sender's email names the writer when there is one; otherwise the user id does, and
      // with neither the place stays empty.
      const Json* sender = json::object(m, "sender");
      const auto email = sender ? json::text(*sender, "email") : std::nullopt;
      head += email ? *email : field(m, "userId").value_or(QString());
      if (const auto p = field(m, "platform")) head += kDot + *p;
      if (const auto v = field(m, "appVersion")) head += u' ' + *v;
      line(head);
      line(QStringLiteral("  ") + indented(clipped(field(m, "text").value_or(QString()), 800)));
    }
  }
  return o;
}

// The two times are taken by value so that they live in the coroutine across its waits; store is a
// reference and must outlive the task.
QCoro::Task<ProblemReport> loadProblems(DocumentStore& store, QDateTime start, QDateTime end) {
  const Json from = DocumentStore::timestamp(start);
  // The upper bound is exclusive: an end of 4 Mar 00:00 gives 5 Mar 00:00, so records from the
  // whole of 4 Mar are read.
  const Json to = DocumentStore::timestamp(end.addSecs(86400));
  auto query = [&](const char* collection, const char* field) {
    Query q;
    q.collectionPath = QString::fromLatin1(collection);
    q.where(QString::fromLatin1(field), QueryFilter::Op::greaterOrEqual, from);
    q.where(QString::fromLatin1(field), QueryFilter::Op::less, to);
    q.order(QString::fromLatin1(field), true);
    // As the order is newest first, a range with more records than this loses its oldest ones, and
    // the report's counts cover only what was read.
    q.limit = 1000;
    return store.runQuery(q);
  };
  // All three reads are requested before the first co_await below; waiting at each call would hold
  // back the next one until the last had finished.
  auto errorsRead = query("app_errors", "timestamp");
  auto reportsRead = query("assistant_reports", "timestamp");
  auto messagesRead = query("suggestions", "createdAt");
  auto data = [](const std::vector<StoredDocument>& docs) {
    std::vector<Json> out;
    out.reserve(docs.size());
    for (const auto& d : docs) out.push_back(d.data);
    return out;
  };
  const std::vector<Json> errors = data(co_await errorsRead);
  const std::vector<Json> reports = data(co_await reportsRead);
  const std::vector<Json> messages = data(co_await messagesRead);
  co_return ProblemReport(errors, start, messages, reports, end);
}

}  // namespace admin
