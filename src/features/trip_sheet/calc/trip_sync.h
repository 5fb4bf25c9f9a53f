#pragma once

// Keeps a trip sheet's rows a chain after every edit: each row after the baseline moves the
// bit from the previous row's depth through the component at the rotary table, and rows
// with a trip-tank reading are fixed history. An edit of one link moves the later rows,
// plans the unread rows again, points rows at the right component and refuses what would
// contradict a reading. Every operation takes a document and gives a new one.

#include "features/trip_sheet/models/trip_models.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

enum class TripSyncRefusal { hasReadings, shorterThanRead };

struct TripSyncResult {
  TripDocumentP document;
  QStringList changedIds;
  QStringList removedNames;
  std::optional<TripSyncRefusal> refusal;
  QString name;
  double feetRead = 0;

  bool changesSetup() const { return !changedIds.isEmpty() || !removedNames.isEmpty(); }
};

// What the trip screens show after an edit that changed the string or was refused.
struct TripSyncNote {
  std::vector<TripComponentP> changed;
  QStringList removedNames;
  std::optional<TripSyncRefusal> refusal;
  QString name;
  double feetRead = 0;
};

class TripSync {
 public:
  static TripSyncResult settle(const TripDocumentP& before, const TripDocumentP& after, bool cover = false,
                               bool dropEmpty = false);
  static TripDocumentP start(const TripDocumentP& d, std::optional<TripDirection> direction = std::nullopt,
                             std::optional<TripMode> mode = std::nullopt);
  // At most this many rows are planned by one call.
  static constexpr int kMaxPlannedRows = 2000;
  static TripDocumentP planRest(const TripDocumentP& d);
  static TripDocumentP appendProposal(const TripDocumentP& d);  // none when nothing can be proposed
  static TripDocumentP shiftAfter(const TripDocumentP& d, int row, double change);
  static TripDocumentP depthOnRow(const TripDocumentP& d, int row, std::optional<double> depth);
  static TripDocumentP countOnRow(const TripDocumentP& d, int row, double fallback,
                                  std::optional<TripUnit> unit = std::nullopt, std::optional<int> units = std::nullopt);
  static TripDocumentP deleteRow(const TripDocumentP& d, int row);
  static TripDocumentP insertRow(const TripDocumentP& d, int row, bool above, double fallback);
  static TripDocumentP appendRow(const TripDocumentP& d, double fallback);
  // `count` rows as appendRow appends them one after another, without a copy of the
  // document per row (a paste of thousands of rows).
  static TripDocumentP appendRows(const TripDocumentP& d, int count, double fallback);
  static TripDocumentP newRowOfType(const TripDocumentP& d, const QString& name, double fallback);
  static TripDocumentP typeOnRow(const TripDocumentP& d, int row, const QString& name, double fallback);
  static TripDocumentP sizeOnRow(const TripDocumentP& d, int row, double od);
  static TripComponentP withSize(const TripComponentP& c, double od);
  static double unitFeet(const TripComponent* c, TripUnit unit, double fallback);
  static TripSyncResult componentEdited(const TripDocumentP& d, int index, const TripComponentP& component);
  static TripSyncResult componentRemoved(const TripDocumentP& d, int index);
  static TripDocumentP replaceString(const TripDocumentP& d, const std::vector<TripComponentP>& components);
  static TripDocumentP repairOpened(const TripDocumentP& d);

  // The feet of read rows that moved through the component.
  static double readFeet(const TripDocument& d, const QString& componentId);

 private:
  static TripDocumentP _restart(const TripDocumentP& d);
  static TripDocumentP _replanUnread(const TripDocumentP& d);
};
