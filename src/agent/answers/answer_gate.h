#pragma once

// The last pass over an assistant reply before the chat shows it: claims no tool proved
// and figures nothing backs go, what the screen shows differently is told, unsourced
// general knowledge is marked, arithmetic that does not add up is warned about, and the
// screen's own table takes the place of the model's.

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class AppLocalizations;
class TurnProof;

class AnswerGate {
 public:
  // The guard names in the order they acted, and the finished text.
  static std::pair<QStringList, QString> finish(const QString& reply, const QString& basis,
                                                const QStringList& differences, bool engineRoute,
                                                const QStringList& figures, const QStringList& valueLines,
                                                const TurnProof& proof, const AppLocalizations& strings,
                                                const std::optional<QString>& screenTable);
  // The insert before the first "<next>" with a blank line on either side, or after a
  // blank line at the end when there is none.
  static QString beforeNext(const QString& text, const QString& insert);
  // Below 1 (zero and negatives included) four decimals, below 100 two, else none; "–"
  // for a value that is not finite.
  static QString fixed(double value);
};
