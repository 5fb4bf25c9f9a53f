#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class AppLocalizations;

// The data checks printed on every kill-sheet report: missing inputs, no pump, no SCR
// pressure, a string that does not fit the well, an annulus that does not fit the string
// or is not split at the shoe. They never change the sheet and never stop an export.
class KillSheetChecks {
 public:
  // The labels whose text is blank, in the given order.
  static QStringList blanks(const QList<std::pair<QString, QString>>& labelledTexts);

  // The check messages in the given language. Numbers are in stored units (bbl, psi, ft,
  // strokes); absent or non-finite numbers keep the checks that need them silent.
  static QStringList of(const AppLocalizations& strings, const QStringList& missing, double annularVolume,
                        double bitToShoeVolume, double icp, double maaspAfterKill, double shoeMd, double sidpp,
                        double stringLength, double strokesToBit, double wellMd,
                        std::optional<double> annulusLength = std::nullopt,
                        std::optional<double> openHoleAnnulusLength = std::nullopt);

  // Of a length L: the larger of 1 % of L and 10 ft.
  static double tolerance(double length);
};
