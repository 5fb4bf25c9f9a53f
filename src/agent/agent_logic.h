#pragma once

// The user's standing rules for the assistant ("answer in metric", "always show the
// formula"): one device-wide list in the preferences, oldest first, read on every call so
// that a rule saved during a turn is in the next prompt.

#include <QString>
#include <QStringList>
#include <optional>

class AgentLogic {
 public:
  static inline const QString kRulesKey = QStringLiteral("agent_user_rules");
  // Every rule goes into every later prompt, so both the count and the length are bounded.
  static constexpr int kMaxRules = 50;
  static constexpr int kMaxRuleLength = 200;

  // False for a blank text, one already stored, one longer than kMaxRuleLength, a full list,
  // or when the preferences could not be written.
  static bool addUserRule(const QString& rule);
  // `index` counts from 1; none when there is no such rule.
  static std::optional<QString> removeUserRule(int index);
  static QStringList listUserRules();
  static void clearUserRules();

  // A rule as one line: runs of line breaks and other white space become one blank, so a
  // rule cannot pose as a heading of the prompt.
  static QString foldedRule(const QString& rule);
};
