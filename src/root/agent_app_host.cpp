#include "root/agent_app_host.h"

#include "agent/agent_logic.h"
#include "agent/audit/work_files.h"
#include "agent/files/file_tools.h"
#include "agent/service/agent_service.h"
#include "agent/service/chat_controls.h"
#include "agent/service/chat_history.h"
#include "agent/service/open_chat.h"
#include "agent/tools/file_store_tools.h"
#include "agent/bridge/sheet_intent.h"
#include "core/ai/gemini_service.h"
#include "core/auth/guest_data.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/runtime/clock.h"
#include "core/utils/json.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/confirm_dialog.h"
#include "features/assistant/attached_file.h"
#include "features/assistant/link/agent_panel_link.h"
#include "l10n/assistant_chat_texts.h"
#include "l10n/assistant_link_texts.h"
#include "l10n/common_labels_texts.h"

AgentAppHost::AgentAppHost(AgentService& service, QWidget* context) : service_(service), context_(context) {}

Json AgentAppHost::turnOf(const AgentToolCall& call) {
  QList<TaskMessage> task;
  Json texts = Json::array();
  for (const AgentMessage& m : service_.chat().messages) {
    if (m.role == MessageRole::tool) continue;
    task << TaskMessage{!m.questionChoices.isEmpty(), m.content, m.role == MessageRole::user};
    if (m.role == MessageRole::user) texts.push_back(json::toStd(m.content));
  }
  Json turn{
      {"chat", json::toStd(service_.chat().sessionId)}, {"request", json::toStd(call.request)}, {"user_texts", texts}};
  if (const int from = SheetIntent::taskStart(task); from > 0) turn["task_from"] = from;
  return turn;
}

void AgentAppHost::closePanel() { service_.panelControls().closePanel(); }

QCoro::Task<bool> AgentAppHost::confirmDelete(QString what) {
  const AppLocalizations& l = AppStrings::current();
  ConfirmQuestion q;
  q.name = QStringLiteral("vessioDeleteConfirm_dialog");
  q.title = assistantChatTexts(l).myFilesDeleteConfirm(what);
  q.confirmText = commonLabelsTexts(l).commonDelete();
  // A question nobody answers must not hold the turn: after the limit it goes away and
  // counts as Cancel.
  QPointer<DialogBody> body = new ConfirmDialog(std::move(q), {}, context_);
  Timers& timers = Timers::instance();
  const TimerId limit = timers.singleShot(AppTools::kConfirmWait, [body] {
    if (body) body->dismiss();
  });
  auto asking = presentDialog(context_, body);
  const QVariant answer = co_await asking;
  timers.cancel(limit);
  co_return answer.isValid() && answer.toBool();
}

bool AgentAppHost::chatHasImage() {
  for (const AgentMessage& m : service_.chat().messages) {
    if (!m.imageBase64List.isEmpty()) return true;
    for (const AttachedFile& f : m.fileAttachments)
      if (attachedIsImage(f)) return true;
  }
  return false;
}

WorkFileStore* AgentAppHost::workFiles() { return service_.chat().workFiles.get(); }

std::optional<ChatImage> AgentAppHost::latestImage() {
  const QList<AgentMessage>& messages = service_.chat().messages;
  for (qsizetype i = messages.size() - 1; i >= 0; --i) {
    const AgentMessage& m = messages[i];
    for (qsizetype k = m.fileAttachments.size() - 1; k >= 0; --k)
      if (attachedIsImage(m.fileAttachments[k]))
        return ChatImage{m.fileAttachments[k].base64, m.fileAttachments[k].mimeType};
    if (!m.imageBase64List.isEmpty()) return ChatImage{m.imageBase64List.last(), QStringLiteral("image/jpeg")};
  }
  return std::nullopt;
}

void AgentAppHost::ruleAdded(QString rule) {
  AppFeedback::showInfo(context_, assistantLinkTexts(AppStrings::current()).assistantLinkRuleAdded(rule));
}

namespace {

class CurrentChatFileTools final : public AgentToolSet {
 public:
  explicit CurrentChatFileTools(AgentService& service) : service_(service) {}
  bool handles(const QString& tool) const override { return FileToolSet(*service_.chat().workFiles).handles(tool); }
  QCoro::Task<QString> run(QString tool, Json input, AgentToolCall call) override {
    // The live page readers: converting a photo or a scanned page reads it through the AI.
    FileToolSet tools(*service_.chat().workFiles, PageReaders::live());
    auto running = tools.run(std::move(tool), std::move(input), std::move(call));
    co_return co_await running;
  }

 private:
  AgentService& service_;
};

}  // namespace

std::shared_ptr<AgentToolSet> currentChatFileTools(AgentService& service) {
  return std::make_shared<CurrentChatFileTools>(service);
}

OverlayHooks assistantOverlayHooks(AgentService& service, AgentPanelLink* link) {
  OverlayHooks hooks;
  hooks.signedIn = [link = QPointer<AgentPanelLink>(link)] { return link && link->signedIn(); };
  hooks.authScreenOpen = [] { return GuestMode::authScreenOpen; };
  hooks.authScreenChanged = &GuestMode::authScreenChanges();
  hooks.buttonPlace = [] { return ButtonPlaceStore::preferences(); };
  hooks.onOpened = [&service] {
    service.controls().wakeEngine();
    if (const std::optional<QString>& uid = service.chat().accountId)
      startDetached(AgentLogic::preloadMemoryAndSummaries(*uid), QStringLiteral("Vessio memory"));
  };
  // The prompt's memory and summaries load again at the next opening; the chat's new part is
  // learned from, and for staff the answer cache is promoted, in the background.
  hooks.onClosed = [&service] {
    AgentLogic::clearMemoryContexts();
    startDetached(service.history().summarizeSessionBackground(), QStringLiteral("Vessio learning"));
    startDetached(service.history().runPromotionBackground(), QStringLiteral("Vessio cache"));
  };
  return hooks;
}
