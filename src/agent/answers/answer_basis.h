#pragma once

// Three small readers of a finished reply: how severe it is (the chat marks caution and
// critical replies), what it rests on, and the copies of the assistant's own tool-call
// lines a model may repeat, taken out.

#include <QSet>
#include <QString>

class AnswerSeverity {
 public:
  enum Level { normal, caution, critical };  // a higher level is more severe
  static Level of(const QString& reply, const QString& question);
};

class AnswerBasis {
 public:
  // "estimate", "your_data", "app", "reference" or "general".
  static QString of(const QString& answer, bool userAttachedFiles, bool hasWebSources, const QSet<QString>& toolsUsed);
  // A figure with a unit that is no known constant, with nothing to back it.
  static bool statesFigure(const QString& text);
};

// The text without "[Vessio used …]" and "[Result: …]" fragments; one that never closes
// takes the rest of the text with it.
QString stripToolEcho(const QString& text);
