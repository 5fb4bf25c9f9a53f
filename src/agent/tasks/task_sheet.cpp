/*
 * Writes the state of a turn as one block of text, section by section in a fixed order, and leaves
 * out the sections that have nothing to say. The fields are public and filled from outside, with
 * setReadings and setUnits as helpers that replace what was there before. note() changes nothing
 * and reads the fields as they are, so they must be up to date before it is called. Long inputs
 * are cut and long lists keep only their newest entries, which bounds those sections.
 */
#include "agent/tasks/task_sheet.h"

#include "agent/conversation_memory.h"
#include "core/ai/aichat_engine.h"
#include "core/units/units_controller.h"

#include <QRegularExpression>

QString readingSummary(const ReadingTable& table) {
  QStringList columns;
  for (int i = 0; i < table.headers.size(); ++i) {
    const QString h = table.headers[i].trimmed();
    // The trimmed copy only decides whether a header is blank; a header with text keeps its own
    // spaces.
    columns << (h.isEmpty() ? QString::number(i + 1) : table.headers[i]);
  }
  return QStringLiteral("%1: %2 rows; columns: %3")
      .arg(table.id)
      .arg(table.rows.size())
      .arg(columns.join(QStringLiteral(", ")));
}

// Replaces the earlier summaries and keeps the order of the tables, so the caller has to pass them
// oldest first for note() to show the newest.
void TaskSheet::setReadings(const QList<ReadingTable>& tables) {
  readings.clear();
  for (const ReadingTable& t : tables) readings.append({t.id, readingSummary(t)});
}

void TaskSheet::setUnits(const UnitsController& units) {
  unitsApi = units.isApi();
  unitSystemName = units.englishName();
  // Without this a second call would append four more symbols to the first four.
  unitSymbols.clear();
  for (UnitKind k : {UnitKind::length, UnitKind::pressure, UnitKind::mudWeight, UnitKind::volume})
    unitSymbols << units.unitFor(k).symbol;
}

std::optional<QString> TaskSheet::note() const {
  QStringList sections;
  const QString asked = request.trimmed();
  if (!asked.isEmpty()) {
    sections << QStringLiteral("Request: ") +
                    (asked.size() > kRequestCut ? ConversationMemory::cutBeforePair(asked, kRequestCut) + u'…' : asked);
  }
  if (!doneLooksLike.isEmpty()) sections << QStringLiteral("Done looks like: ") + doneLooksLike;
  if (!screenLine.isEmpty()) sections << QStringLiteral("On the screen: ") + screenLine;
  if (!caseNote.isEmpty()) sections << caseNote;
  if (const QString own = ownThings.trimmed(); !own.isEmpty()) sections << own;
  if (QString table = screenNow.trimmed(); !table.isEmpty()) {
    if (table.size() > kScreenNowCut) {
      QString kept = ConversationMemory::cutBeforePair(table, kScreenNowCut);
      // Cuts back to the last line break so that the table does not end in half a row. Text
      // without a break is kept as cut.
      if (const qsizetype lineEnd = kept.lastIndexOf(u'\n'); lineEnd > 0) kept.truncate(lineEnd);
      // The sum uses the full table, which is replaced only after the right side is worked out:
      // 6500 characters cut back to a break at 5980 report 520 left out.
      table = kept + QStringLiteral("\n… (%1 more characters of the table are left out; the screen tool reads them)")
                         .arg(table.size() - kept.size());
    }
    sections << QStringLiteral("On the screen now") +
                    (screenChanged ? QStringLiteral(" (changed on the screen since the last answer; work from this)")
                                   : QString()) +
                    QStringLiteral(":\n") + table;
  }
  if (!shortfall.isEmpty())
    sections << QStringLiteral("Last answer fell short: ") + shortfall +
                    QStringLiteral(
                        ". Fix that now. If the user says how they want such tasks done, keep it with add_user_rule "
                        "and say so in one line.");
  if (!lessonLines.isEmpty()) {
    QStringList lines{QStringLiteral("Lessons learned from earlier tasks:")};
    for (const QString& l : lessonLines) lines << QStringLiteral("- ") + l;
    sections << lines.join(u'\n');
  }
  if (const auto factsNote = facts.note()) sections << *factsNote;
  if (!unitsApi)
    sections << QStringLiteral("Units on the screen: %1 (%2). Give every number as the user gave it; the app converts.")
                    .arg(unitSystemName, unitSymbols.join(QStringLiteral(", ")));
  if (!filesGiven.isEmpty()) sections << QStringLiteral("Files given: ") + filesGiven.join(QStringLiteral(", "));
  if (!readings.isEmpty()) {
    // With 15 readings this starts at index 3 and shows the last 12; with fewer than 12 the
    // difference is negative and becomes 0. The example in the heading uses the id of the first
    // table shown, so it names a real one.
    const qsizetype from = std::max<qsizetype>(0, readings.size() - kReadingsShown);
    QStringList lines{QStringLiteral("Readings (pass them by reference, never retype their values: edit_spreadsheet "
                                     "values_from / columns_from, create_file table_from, e.g. \"%1:2\"):")
                          .arg(readings[from].first)};
    for (qsizetype i = from; i < readings.size(); ++i) lines << QStringLiteral("- ") + readings[i].second;
    sections << lines.join(u'\n');
  }
  // Shown also when files were delivered without being asked for; the first part then reads
  // "none".
  if (filesAskedFor > 0 || !filesDelivered.isEmpty())
    sections << QStringLiteral("Files asked for: %1; delivered: %2")
                    .arg(filesAskedFor < 1 ? QStringLiteral("none") : QString::number(filesAskedFor),
                         filesDelivered.isEmpty() ? QStringLiteral("none yet")
                                                  : filesDelivered.join(QStringLiteral(", ")));
  if (!openFlags.isEmpty()) {
    QStringList lines{QStringLiteral("Open flags (mention them after the result; do not ask):")};
    for (qsizetype i = std::max<qsizetype>(0, openFlags.size() - kFlagsShown); i < openFlags.size(); ++i)
      lines << QStringLiteral("- ") + openFlags[i];
    sections << lines.join(u'\n');
  }
  // Nothing to say gives nullopt rather than a heading on its own.
  if (sections.isEmpty()) return std::nullopt;
  return kHead + u'\n' + sections.join(u'\n');
}

std::optional<int> TaskSheet::expectedCount(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral(
          R"(\b(\d{1,4})\s*(?:joints?|jts?|pipes?|stands?|singles?|rows?|جوينت|وصلة|وصلات|ماسورة|مواسير|بايب))"),
      QRegularExpression::CaseInsensitiveOption);
  // Qt's \d takes only ASCII digits by default, so Arabic-Indic digits are rewritten first in a
  // copy: U+0661 becomes 1, and "١٢٠ جوينت" gives 120.
  QString western = text;
  for (QChar& c : western)
    if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669) c = QChar(u'0' + (c.unicode() - 0x0660));
  // The first match wins, so "10 stands and 30 joints" gives 10. A run of five digits such as
  // "12000 joints" gives none, because the pattern cannot start or stop inside the run.
  const auto m = re.match(western);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toInt();
}
