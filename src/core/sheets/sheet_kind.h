#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The thirteen kinds of worksheet that are saved as files, in their fixed order. Each
// has its name (written into files), the folder label below the store's "Kestrove"
// folder, the named route of its screen and the store category its files get.
//
//   SheetKind kind = SheetKind::trip;
//   kind.folder();                               // "Kestrove/Trip sheets"
//   SheetKind::ofFolder("Kestrove/Tallies/BHA"); // SheetKind::bha
class SheetKind {
 public:
  enum Value : int {
    advancedKill,
    liteKill,
    surfaceKill,
    holeVolumes,
    trip,
    bha,
    pipeTally,
    casingTally,
    stringBuild,
    inventory,
    dataSheets,
    mudPumps,
    mudTanks,
  };
  static constexpr int kCount = 13;

  constexpr SheetKind(Value v) : value_(v) {}  // NOLINT: a kind is written as SheetKind::trip
  constexpr operator Value() const { return value_; }

  QString name() const;      // "trip"
  QString label() const;     // "Trip sheets"
  QString route() const;     // "/trip_sheet"
  QString category() const;  // "" when the kind's files get none
  QString folder() const;    // "Kestrove/" + label
  QString toString() const;  // "SheetKind.trip"

  // Every kind, in table order.
  static const QList<SheetKind>& all();
  // The first kind whose folder is exactly `folder` (case counts), else none.
  static std::optional<SheetKind> ofFolder(const QString& folder);
  // The kind written as `name` in files, else none.
  static std::optional<SheetKind> fromName(const QString& name);

 private:
  Value value_;
};

// The store's folder of the app's own files.
inline const QString kSheetStoreRoot = QStringLiteral("Kestrove");

// `base`, a blank and the local date (yyyy-mm-dd) of `at`, or of now when none is given:
// "Trip sheet 2024-05-01".
QString datedSheetName(const QString& base, std::optional<QDateTime> at = std::nullopt);
