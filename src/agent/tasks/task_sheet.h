#pragma once

// The note the app keeps for the model during a turn: the request, what done looks like,
// the open sheet, the chosen case, the table on the screen, lessons, the values already
// given, the user's units, files, readings, deliveries and open flags.

#include "agent/checks/facts_ledger.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class UnitsController;
struct ReadingTable;

// "<id>: N rows; columns: a, b, 3" (a blank header is its column number from 1).
QString readingSummary(const ReadingTable& table);

class TaskSheet {
 public:
  static constexpr int kRequestCut = 600;
  static constexpr int kReadingsShown = 12;
  static constexpr int kFlagsShown = 6;
  // The screen's table is sent on every request of a turn; a tally of thousands of joints
  // would swell each one, so the sheet keeps its start and says how much was left out.
  static constexpr int kScreenNowCut = 6000;
  static inline const QString kHead =
      QStringLiteral("TASK SHEET (kept by the app; trust it over your memory of the chat):");

  QString ownThings;
  QString screenNow;
  bool screenChanged = false;
  QString caseNote;
  QString screenLine;
  QStringList lessonLines;
  QString shortfall;
  QString doneLooksLike;
  QString request;
  FactsLedger facts;
  QStringList filesGiven;
  // Each reading table's id and summary, oldest first.
  QList<std::pair<QString, QString>> readings;
  void setReadings(const QList<ReadingTable>& tables);
  int filesAskedFor = 0;
  QStringList filesDelivered;
  QStringList openFlags;
  // The user's units: untouched (the API set) gives no units section.
  bool unitsApi = true;
  QString unitSystemName;
  QStringList unitSymbols;  // length, pressure, mud weight, volume

  void setUnits(const UnitsController& units);

  std::optional<QString> note() const;

  // A joint count in a request ("about 30 stands", "١٢٠ جوينت"), at most four digits.
  static std::optional<int> expectedCount(const QString& text);
};
