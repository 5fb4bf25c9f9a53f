// The string builder's side of the assistant: it reports the open string ("table_now")
// and fills and saves it ("fill_string") when it is the top tally screen, then offers to
// undo what was saved.

#include "agent/bridge/agent_action_bus.h"
#include "agent/bridge/school_signals.h"
#include "core/auth/account_gate.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/utils/error_text.h"
#include "core/widgets/app_feedback.h"
#include "features/tallies/assistant/tally_agent_work.h"
#include "features/tallies/string_builder/string_builder_screen.h"
#include "l10n/app_localizations.h"

#include <QMetaObject>

namespace {
Json failed(const QString& why) { return Json{{"error", json::toStd(why)}}; }
}  // namespace

void StringBuilderScreen::_startAgent() {
  TallyAgentScreens::opened(this);
  _agentListener = AgentActionBus::instance().addListener(this, [this] { _onAgentAction(); });
  // An action posted before the screen existed is taken once the screen is up.
  QMetaObject::invokeMethod(this, [this] { _onAgentAction(); }, Qt::QueuedConnection);
}

void StringBuilderScreen::_stopAgent() {
  _closing = true;
  if (_agentListener < 0) return;
  AgentActionBus::instance().removeListener(_agentListener);
  _agentListener = -1;
  TallyAgentScreens::closed(this);
}

void StringBuilderScreen::_onAgentAction() {
  if (_closing || !TallyAgentScreens::isTop(this)) return;
  if (AgentActionPtr table = agentaction::take({QStringLiteral("table_now")}, agentaction::AgeRule::immediate)) {
    table->respond(Json{{"table", json::toStd(TallyAgentFill::stringTable(_c->calc()))}});
    return;
  }
  AgentActionPtr action = agentaction::take({QStringLiteral("fill_string")}, agentaction::AgeRule::screen);
  if (!action) return;
  if (_agentBusy) {
    // Two fills on one string would interleave their parts and saves: the later one is sent back.
    action->respond(Json{{"error", "The combined string screen is still filling the last request; nothing changed. "
                                   "Call again when it has finished."},
                         {"retryable", true}});
    return;
  }
  if (_partOpen) {
    // The part in the editor comes back to its place in this string: a fill now would
    // leave its edits nowhere to go.
    action->respond(Json{{"error", "A part of this string is open in the tally editor; nothing changed. "
                                   "Call again when the user has closed it."},
                         {"retryable", true}});
    return;
  }
  startDetached(_runAgent(std::move(action)), QStringLiteral("String builder"));
}

QCoro::Task<void> StringBuilderScreen::_runAgent(std::shared_ptr<AgentAction> action) {
  QPointer<StringBuilderScreen> self(this);
  _agentBusy = true;
  Json answer;
  try {
    auto asking = AccountGate::require(QPointer<QWidget>(this), GuestReason::Save);
    const bool allowed = co_await asking;
    if (!allowed) {
      answer = failed(QStringLiteral("Saving needs an account; nothing changed."));
    } else if (!self || self->_closing) {
      answer = Json{{"error", json::toStd(agentaction::tooLateText())}, {"retryable", true}};
    } else {
      auto running = TallyAgentWork::runString(*_c, action->data(), TallyTaskContext::of(action->context()), _library);
      TallyWorkResult result = co_await running;
      if (self && !self->_closing) self->_savedByAgent(result.saves);
      answer = std::move(result.answer);
    }
  } catch (const std::exception& e) {
    answer = failed(QStringLiteral("The combined string screen failed: ") + QString::fromUtf8(e.what()));
  }
  if (self) self->_agentBusy = false;
  action->respond(std::move(answer));
}

void StringBuilderScreen::_savedByAgent(const QList<SavedByAgent>& saves) {
  if (saves.isEmpty()) return;
  QStringList names;
  for (const SavedByAgent& s : saves) names << s.name;
  const AppLocalizations& l = AppStrings::current();
  QPointer<StringBuilderScreen> self(this);
  AppFeedback::showAction(this, l.tlyVessioSaved(names.join(QStringLiteral(", "))), l.gridUndo(), [self, saves] {
    if (self) startDetached(self->_undoAgentSaves(saves), QStringLiteral("String builder"));
  });
}

QCoro::Task<void> StringBuilderScreen::_undoAgentSaves(QList<SavedByAgent> saves) {
  QPointer<StringBuilderScreen> self(this);
  try {
    auto undoing = TallyAgentWork::undo(_library, saves);
    co_await undoing;
  } catch (...) {
    // What was not reverted stays saved; the user is told why.
    if (self) AppFeedback::showError(self.data(), currentErrorText());
    co_return;
  }
  SchoolSignals::undoneByUser(QStringLiteral("saved tallies undone"));
  // The string stays on screen as the user's own unsaved work.
  if (!self || self->_closing) co_return;
  const StringBuild build = self->_c->build();
  self->_c->load(build, std::nullopt, true);
}
