#pragma once

#include "core/units/unit_table.h"
#include "core/utils/json_fwd.h"
#include "core/widgets/dialogs.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Navigator;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Units the user already set in older settings: the tally settings and the mud-tank
// weight unit.
struct ExistingUnits {
  static inline const QString kTallyKey = QStringLiteral("tally_settings_v1");
  static inline const QString kMudTankKey = QStringLiteral("mud_tank_weight_unit");

  const UnitSystem* system = nullptr;
  QStringList extras;  // unit ids apart from the system, in the order length, size, pipe weight, mud weight
  bool fromTallies = false;
  bool fromMudTanks = false;

  // Both preferences from the store; none on any failure or when neither holds a unit.
  static std::optional<ExistingUnits> read();
  // `tally` is the settings object (anything else reads as empty), `mudTank` the stored number.
  static std::optional<ExistingUnits> fromSaved(const Json& tally, const std::optional<Json>& mudTank);
  // The system's symbols of length, size, pipe weight and mud weight, each replaced by an extra
  // of its kind: "m, in, lb/ft, kg/l".
  QString symbols() const;
};

// The first-run question: once per installation, shortly after the first screen.
class UnitsQuestion {
 public:
  static constexpr int kTries = 12;
  static constexpr std::chrono::seconds kTryEvery{3};

  // Asks at once when the navigator shows its first page alone, else waits until it does
  // (twelve more tries, three seconds apart), unless the question was answered meanwhile.
  // Started by the entry point once the first screen is drawn, and not awaited.
  static QCoro::Task<void> startAfterFirstScreen(std::function<Navigator*()> navigator);
  // The device locale's country: "de_DE" -> "DE"; retired codes (BU, DD, FX, TP, YD, ZR)
  // become their successors; none without a two-letter country.
  static std::optional<QString> deviceCountry();
  static std::optional<QString> countryOfLocale(const QString& localeName);
  // Replaces the device's locale name (tests); empty restores the system's.
  static void setLocaleNameForTesting(const QString& name);
  // Shows the sheet and waits; anything but a choice marks the question asked.
  static QCoro::Task<void> show(QPointer<QWidget> context, std::optional<QString> country,
                                std::optional<ExistingUnits> existing);
};

// The question's sheet: the case that applies (A: existing units, B: the country uses
// both, C: no suggestion, D: a suggestion) with its buttons. Ends with true when units
// were chosen, false when the user went to choose them on the units screen.
class UnitsQuestionSheet : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  enum class Case { existing, both, api, suggest };
  UnitsQuestionSheet(std::optional<QString> country, std::optional<ExistingUnits> existing, QWidget* parent = nullptr);
  Case shownCase() const { return case_; }

 private:
  void build();
  void choose(const UnitSystem& system, bool tenPointTwo);
  void openUnitsScreen();
  QPushButton* button(const QString& key, const QString& text, const char* kind, int after);
  std::optional<QString> country_;
  std::optional<ExistingUnits> existing_;
  Case case_ = Case::api;
  QVBoxLayout* column_ = nullptr;
};
