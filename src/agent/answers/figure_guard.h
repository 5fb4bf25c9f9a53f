#pragma once

// Figures of a reply (a number with its unit) that nothing the turn read or computed
// backs: asked about once, and their sentences taken out of the final answer.

#include <QString>
#include <QStringList>

class ValueSources;

class FigureGuard {
 public:
  // A line that holds this marker has declared its figures an estimate.
  static inline const QString kEstimateMarker = QStringLiteral("My estimate");

  static QStringList unproven(const QString& reply, const ValueSources& sources);
  // Table rows and next-step lines stay; a sentence goes when it states one of the figures
  // as a whole number (the figure "5 in" is not in "15 in" nor in "2.5 in").
  static QString strip(const QString& text, const QStringList& figures, const QString& note);
  static QString followUp(const QStringList& figures);
};
