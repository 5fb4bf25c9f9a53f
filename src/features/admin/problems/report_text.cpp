/*
 * Writes assistant reports as plain text and words the date ranges they are chosen by.
 * reportsAsText joins the output of reportAsText, which builds a list of lines from title, facts,
 * timing, remarks, trace and conversation. Fields are read leniently, so an absent one gives empty
 * text or a default instead of an error.
 */
#include "features/admin/problems/report_text.h"

#include "agent/checks/turn_trace.h"
#include "core/platform/document_store.h"
#include "core/utils/json.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace admin {

namespace {

// Absent and null both give empty text, so callers need one isEmpty test; trimming makes a value
// of spaces count as empty too.
QString trimmedText(const Json& r, const char* key) {
  const Json* v = json::find(r, key);
  if (!v || v->is_null()) return {};
  return (v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString::fromStdString(v->dump())).trimmed();
}

// Whole numbers lose their decimal part: 3.0 gives "3", 2.5 gives "2.5". The size limit keeps the
// cast within what long long can hold; larger values, infinity and NaN go to the double form.
QString numberText(double v) {
  return v == std::trunc(v) && std::fabs(v) < 9e15 ? QString::number(static_cast<long long>(v)) : QString::number(v);
}

}  // namespace

// Absent fields read as 0 steps, 1 attempt and 0.0 s; a duration of 12,340 ms reads "12.3 s".
QString turnLine(const Json& report) {
  return numberText(json::realOr(report, "toolSteps", 0)) + QStringLiteral(" steps \u00b7 ") +
         numberText(json::realOr(report, "attempts", 1)) + QStringLiteral(" attempts \u00b7 ") +
         QString::number(json::realOr(report, "durationMs", 0) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

QString reportAsText(const Json& r) {
  QStringList lines;
  const QString title = trimmedText(r, "title");
  lines << (title.isEmpty() ? QStringLiteral("Report") : title);
  QStringList facts;
  if (const Json* ts = json::find(r, "timestamp")) {
    const QDateTime t = DocumentStore::timestampOf(*ts);
    if (t.isValid()) facts << t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  }
  for (const char* key : {"platform", "model"})
    if (const QString v = trimmedText(r, key); !v.isEmpty()) facts << v;
  // Written even when there are no facts, which leaves an empty line here.
  lines << facts.join(QStringLiteral(" \u00b7 "));
  lines << turnLine(r);
  if (const QString v = trimmedText(r, "reason"); !v.isEmpty()) lines << QStringLiteral("Reason: ") + v;
  if (const QString v = trimmedText(r, "comment"); !v.isEmpty()) lines << QStringLiteral("User says: ") + v;
  lines << QStringLiteral("User id: ") + trimmedText(r, "userId");
  if (const QString v = trimmedText(r, "_id"); !v.isEmpty()) lines << QStringLiteral("Report id: ") + v;
  if (const Json* trace = json::object(r, "trace"); trace && !trace->empty()) {
    lines << QString() << QStringLiteral("Trace:");
    lines << TurnTrace::describe(*trace);
  }
  lines << QString();
  QStringList session;
  // Entries that are not objects are passed over; if none is left, the question and answer are
  // written instead.
  if (const Json* transcript = json::list(r, "transcript"))
    for (const Json& m : *transcript)
      if (m.is_object()) {
        const Json* role = json::find(m, "role");
        const Json* text = json::find(m, "text");
        auto form = [](const Json* v) {
          if (!v || v->is_null()) return QString();
          return v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString::fromStdString(v->dump());
        };
        session << u'[' + form(role) + QStringLiteral("] ") + form(text);
      }
  if (!session.isEmpty()) {
    lines << QStringLiteral("Session:") << session;
  } else {
    lines << QStringLiteral("Question:") << trimmedText(r, "question") << QString() << QStringLiteral("Answer:")
          << trimmedText(r, "answer");
  }
  return lines.join(u'\n');
}

// The separator stands only between reports: one report has none, and an empty list gives empty
// text.
QString reportsAsText(const std::vector<Json>& reports) {
  QStringList out;
  for (const Json& r : reports) out << reportAsText(r);
  return out.join(QStringLiteral("\n\n----------\n\n"));
}

QString rangeLabel(const std::pair<QDate, QDate>& range) {
  const QLocale c = QLocale::c();
  if (range.first == range.second) return c.toString(range.second, QStringLiteral("MMM d, yyyy"));
  return c.toString(range.first, QStringLiteral("MMM d")) + QStringLiteral(" \u2013 ") +
         c.toString(range.second, QStringLiteral("MMM d, yyyy"));
}

// Meant as an exclusive bound: a range ending on 5 Mar gives 6 Mar 00:00, so all of 5 Mar lies
// before it.
QDateTime endOfRange(const std::pair<QDate, QDate>& range) { return QDateTime(range.second.addDays(1), QTime(0, 0)); }

}  // namespace admin
