#pragma once

// Every trip-sheet value in words: a word set for the grid and its titles (fixed English
// for exports and the assistant's tables, or the catalogue's words for the screens), and
// the label functions of the entry table and the report.

#include "features/trip_sheet/models/trip_models.h"

#include <QString>
#include <QStringList>
#include <optional>

class AppLocalizations;

class TripWords {
 public:
  virtual ~TripWords() = default;
  virtual QString status(TripStatus s) const = 0;
  virtual QString mode(TripMode m) const = 0;
  virtual QString direction(TripDirection d) const = 0;
  virtual QString unit(TripUnit u) const = 0;
  // The title of a grid column; any other key (an own column's "c:" key) unchanged.
  virtual QString title(const QString& key) const = 0;
  // A component or section name as shown.
  virtual QString part(const QString& name) const = 0;
};

// Fixed English words, the same in every language.
class TripWordsEn final : public TripWords {
 public:
  static const TripWordsEn& instance();
  QString status(TripStatus s) const override;
  QString mode(TripMode m) const override;
  QString direction(TripDirection d) const override;
  QString unit(TripUnit u) const override;
  QString title(const QString& key) const override;
  QString part(const QString& name) const override { return name; }
};

// The words of the catalogue it was made with.
class TripWordsL10n final : public TripWords {
 public:
  explicit TripWordsL10n(const AppLocalizations& strings) : s_(strings) {}
  QString status(TripStatus s) const override;
  QString mode(TripMode m) const override;
  QString direction(TripDirection d) const override;
  QString unit(TripUnit u) const override;
  QString title(const QString& key) const override;
  QString part(const QString& name) const override;

 private:
  const AppLocalizations& s_;
};

// The long status advice of the entry table and the report.
QString tripStatusLabel(const AppLocalizations& s, TripStatus status);
QString tripModeLabel(const AppLocalizations& s, TripMode mode);
QString tripDirLabel(const AppLocalizations& s, TripDirection dir);
QString tripJobLabel(const AppLocalizations& s, TripJobType job);
// "1 std", "3 stds"; empty without a unit or a count.
QString tripUnitsLabel(const AppLocalizations& s, std::optional<TripUnit> unit, std::optional<int> count);
// The component's units: "30 stds + 2 tools" along its pieces, else the units in its length.
QString tripUnitsOf(const AppLocalizations& s, const TripComponent& c);
QString tripUnitWord(const AppLocalizations& s, TripUnit unit);
QStringList tripProblemLines(const AppLocalizations& s, const TripComponent& c);
// Exactly `decimals` decimals with a point and no grouping; empty for none, NaN or infinity.
QString tripNum(std::optional<double> value, int decimals = 2);
// Why a trip-tank level (bbl) is refused: it is below empty, or above the tank's capacity
// (bbl). Both in the user's volume unit.
QString tripLevelRefused(const AppLocalizations& s, double level, std::optional<double> capacity);
