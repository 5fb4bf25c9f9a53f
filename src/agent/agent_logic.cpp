#include "agent/agent_logic.h"

#include "core/platform/preferences.h"

bool AgentLogic::addUserRule(const QString& rule) {
  const QString text = rule.trimmed();
  if (text.isEmpty() || text.size() > kMaxRuleLength) return false;
  QStringList rules = listUserRules();
  if (rules.contains(text) || rules.size() >= kMaxRules) return false;
  rules << text;
  return Preferences::instance().setStringList(kRulesKey, rules);
}

std::optional<QString> AgentLogic::removeUserRule(int index) {
  QStringList rules = listUserRules();
  if (index < 1 || index > rules.size()) return std::nullopt;
  const QString removed = rules.takeAt(index - 1);
  Preferences::instance().setStringList(kRulesKey, rules);
  return removed;
}

QStringList AgentLogic::listUserRules() { return Preferences::instance().getStringList(kRulesKey).value_or(QStringList()); }

void AgentLogic::clearUserRules() { Preferences::instance().remove(kRulesKey); }

QString AgentLogic::foldedRule(const QString& rule) { return rule.simplified(); }
