#pragma once

#include "core/units/unit_table.h"
#include "core/widgets/dialogs.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class PageBar;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// The units screen ("/units"): the units in use, the quick sets with the ten-point-two
// switch, the country with its picker, and one card per unit kind. Every change goes
// through applyUnits, which offers Undo. It keeps no state: it rebuilds whenever the
// units controller notifies.
class UnitsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit UnitsScreen(QWidget* parent = nullptr);
  // Opens the country picker and applies its answer.
  QCoro::Task<void> pickCountry();

 private:
  void rebuild();
  QWidget* nowCard();
  QWidget* systemCard();
  QWidget* countryCard();
  QWidget* kindCard(UnitKind kind);
  PageBar* bar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};

// The line under a kind's chips for the user's unit: "1 ft = 0.3048 m", "1 m = 3.281 ft",
// "°C = (°F − 32) × 5 / 9"; empty for the base temperature unit.
QString unitEqualsLine(const AppUnit& unit);
// A value with decimals by its size (0 from 1000, 1 from 100, 2 from 10, 3 from 1, 5 from
// 0.01, else 7), trailing zeros trimmed.
QString unitsCardNumber(double value);

// Runs `change` (a change of the user's units), then offers Undo in a snack bar that
// names the units now in use; Undo puts every choice back as it was.
void applyUnits(QPointer<QWidget> context, const std::function<void()>& change);

// Picks a country: a search field over the country list, the device's country first.
// Ends with the chosen code.
class CountryPickerSheet : public DialogBody {
  Q_OBJECT
 public:
  using Result = QString;
  explicit CountryPickerSheet(std::optional<QString> deviceCountry, QWidget* parent = nullptr);
  void setSearch(const QString& text);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void rebuildList();
  std::optional<QString> device_;
  QString search_;
  QLineEdit* field_ = nullptr;
  QVBoxLayout* list_ = nullptr;
};

// "/units".
void registerUnitsScreens();
