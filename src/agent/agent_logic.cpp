#include "agent/agent_logic.h"

#include "agent/memory_contexts.h"
#include "agent/system_prompt.h"
#include "agent/user_memory_service.h"
#include "core/auth/app_owner.h"
#include "core/cloud/firebase_ready.h"
#include "core/l10n/locale_controller.h"
#include "core/platform/document_store.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"

namespace {

struct Contexts {
  std::optional<QString> memory, summary;
  Timers* timers = nullptr;
};

Contexts& contexts() {
  static Contexts c;
  return c;
}

}  // namespace

QString AgentLogic::rulesKey() {
  // The guest keeps the list under the old device-wide key; a signed-in owner has a list of
  // their own, which takes the old list over once, when it has none yet.
  if (AppOwner::isGuest()) return kRulesKey;
  const QString key = kRulesKey + QLatin1Char(':') + AppOwner::keyOf(AppOwner::current());
  Preferences& prefs = Preferences::instance();
  if (!prefs.getStringList(key)) {
    if (const std::optional<QStringList> old = prefs.getStringList(kRulesKey); old && !old->isEmpty()) {
      if (prefs.setStringList(key, *old)) prefs.remove(kRulesKey);
    }
  }
  return key;
}

bool AgentLogic::addUserRule(const QString& rule) {
  const QString text = rule.trimmed();
  if (text.isEmpty() || text.size() > kMaxRuleLength) return false;
  QStringList rules = listUserRules();
  if (rules.contains(text) || rules.size() >= kMaxRules) return false;
  rules << text;
  return Preferences::instance().setStringList(rulesKey(), rules);
}

std::optional<QString> AgentLogic::removeUserRule(int index) {
  QStringList rules = listUserRules();
  if (index < 1 || index > rules.size()) return std::nullopt;
  const QString removed = rules.takeAt(index - 1);
  Preferences::instance().setStringList(rulesKey(), rules);
  return removed;
}

QStringList AgentLogic::listUserRules() {
  return Preferences::instance().getStringList(rulesKey()).value_or(QStringList());
}

void AgentLogic::clearUserRules() { Preferences::instance().remove(rulesKey()); }

QString AgentLogic::foldedRule(const QString& rule) { return rule.simplified(); }

const std::optional<QString>& AgentLogic::memoryContext() { return contexts().memory; }
const std::optional<QString>& AgentLogic::summaryContext() { return contexts().summary; }

void AgentLogic::clearMemoryContexts() {
  contexts().memory.reset();
  contexts().summary.reset();
}

void AgentLogic::setMemoryTimers(Timers* timers) { contexts().timers = timers; }

QCoro::Task<void> AgentLogic::preloadMemoryAndSummaries(QString uid) {
  DocumentStore* store = DocumentStore::registered();
  if (!contexts().memory) {
    QString text;
    try {
      if (store) {
        UserMemoryService memory(*store, uid, contexts().timers);
        const Json facts = co_await memory.loadMemory();
        text = MemoryContexts::buildMemoryContext(MemoryContexts::renamedFacts(facts));
      }
    } catch (const std::exception&) {
      text.clear();
    }
    contexts().memory = text;
  }
  if (!contexts().summary) {
    QString text;
    try {
      if (store) {
        SessionSummaryService summaries(*store, uid, contexts().timers);
        text = MemoryContexts::buildSummaryContext(co_await summaries.loadRecentSummaries());
      }
    } catch (const std::exception&) {
      text.clear();
    }
    contexts().summary = text;
  }
}

QCoro::Task<QString> AgentLogic::buildSystemPrompt(std::optional<QString> activeTool,
                                                   std::optional<QString> newestUserText, ToolSelection::Groups groups,
                                                   bool hasImages, bool lean, std::optional<int> inputsStillNeeded) {
  QString prompt = SystemPrompt::briefFor(BriefBlocks::standard(), activeTool, newestUserText, groups, hasImages, lean);
  PersonalContext personal;
  if (const std::optional<CloudUser> user = FirebaseReady::currentUser()) {
    co_await preloadMemoryAndSummaries(user->uid);
    personal.signedIn = true;
    personal.memoryContext = contexts().memory.value_or(QString());
    personal.summaryContext = contexts().summary.value_or(QString());
  }
  personal.rules = listUserRules();
  personal.languageCode = LocaleController::instance().current().code;
  prompt += SystemPrompt::personalSections(personal, activeTool, inputsStillNeeded);
  co_return prompt;
}
