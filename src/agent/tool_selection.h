#pragma once

// Which tools a model request offers: the tools of one kind of work form a group, and a
// group is offered only when the chat gives a reason for it (a trigger word, an earlier
// call, the current task's tool, files, the screen named); every other tool always.

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QRegularExpression;

enum class ToolGroup { killSheet, volumes, mudPumps, mudTanks, tripSheet, tallies, documents };

class TriggerWords {
 public:
  // Printable-ASCII words match as whole words with endings (s, es, d, ed, r, er, ers,
  // ing, the last letter doubled before them); other words as substrings.
  explicit TriggerWords(const QStringList& words);
  bool matches(const QString& text) const;
  bool matchesLowered(const QString& lower) const;
  // The two halves of a match, for a caller that looks for several lists in one pass.
  bool matchesEnglishLowered(const QString& lower) const;
  const QStringList& otherWords() const { return others_; }

 private:
  struct Others;
  std::shared_ptr<const QRegularExpression> english_;  // none: no English word
  QStringList others_;
  std::shared_ptr<const Others> index_;  // the other words by their first character
};

class ToolSelection {
 public:
  using Groups = QList<ToolGroup>;  // insertion order; callers test membership

  static const Groups& allGroups();
  static std::optional<ToolGroup> groupOf(const QString& tool);
  static bool include(const QString& tool, const Groups& groups);
  static Groups groupsFor(const std::optional<QString>& activeTool, const QString& allUserText, bool hasFiles,
                          const QString& lastUserText, const QStringList& usedTools);
  static const TriggerWords& triggersOf(ToolGroup group);

 private:
  static Groups matching(const QString& text);
  static bool isUnmatchedForeignRequest(const QString& text);
};
