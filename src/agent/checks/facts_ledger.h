#pragma once

// The values the user typed in the chat ("TVD: 10,000 ft", "mw is 12.5 ppg"), keyed by a
// normalised field name, the latest of each name winning.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct Fact {
  QString name;   // as written; upper case for a fact found by its keyword alone
  QString value;  // the number exactly as written
  QString unit;   // as written, trimmed; empty when none

  QString key() const { return keyOf(name); }
  QString answer() const { return unit.isEmpty() ? value : value + u' ' + unit; }
  QString printed() const { return name + QStringLiteral(" = ") + answer(); }
  bool operator==(const Fact&) const = default;

  // Lower case, each run of other than a-z, 0-9 and Arabic letters one "_", trimmed of "_".
  static QString keyOf(const QString& name);
};

// Every fact in the text: those with "=" or ":" first, then those found by keyword.
QList<Fact> extractFacts(const QString& text);

class FactsLedger {
 public:
  static constexpr int kNoteFacts = 80;
  static inline const QString kNoteHead =
      QStringLiteral("VALUES THE USER ALREADY GAVE IN THIS CHAT (use them; never ask for any of these again):");

  // Oldest first.
  static FactsLedger fromUserTexts(const QStringList& texts);

  // The fact for a field, directly or through the long-name aliases ("mud weight" -> mw).
  std::optional<Fact> answerFor(const std::optional<QString>& field) const;
  // The note for the model, or none when nothing was given; the last 80 facts.
  std::optional<QString> note() const;

  const QList<Fact>& facts() const { return facts_; }  // by when each key was last given
  bool isEmpty() const { return facts_.isEmpty(); }

 private:
  void put(const Fact& f);
  const Fact* find(const QString& key) const;
  QList<Fact> facts_;
};
