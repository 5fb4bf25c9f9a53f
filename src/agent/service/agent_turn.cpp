#include "agent/service/agent_service.h"
#include "core/utils/json.h"

#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "agent/service/turn.h"
#include "agent/service/turn_memory.h"
#include "agent/bridge/tubular_lookup.h"
#include "agent/checks/request_check.h"
#include "agent/sessions/chat_file_vault.h"
#include "core/ai/turn_recovery.h"
#include "agent/checks/request_check.h"
#include "agent/conversation_memory.h"
#include "agent/service/gateway_turn.h"
#include "agent/model/model_router.h"
#include "agent/service/turn_cases.h"
#include "agent/service/tool_declarations.h"
#include "agent/tools/file_store_tools.h"
#include "agent/tools/screen_now.h"
#include "agent/answers/own_things.h"
#include "agent/memory/lessons_store.h"
#include "agent/memory/vessio_switches.h"
#include "core/ai/ai_errors.h"
#include "core/ai/gemini_service.h"
#include "core/ai/pdf_input.h"
#include "agent/bridge/app_screens.h"
#include "agent/audit/work_files.h"
#include "core/ai/ai_session.h"
#include "core/ai/assistant_answer_service.h"
#include "core/diagnostics/app_stats.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/runtime/clock.h"
#include "l10n/assistant_answers_texts.h"

#include <QDebug>

namespace {

constexpr int kMaxPdfPages = 600;

bool isImage(const AttachedFile& f) {
  static const QStringList kinds = {"image/jpeg", "image/png", "image/gif", "image/webp"};
  return kinds.contains(f.mimeType);
}

}  // namespace

QCoro::Task<void> AgentService::sendMessage(QString text, QList<AttachedFile> fileAttachments) {
  const bool queued = panel_->isLoading;
  const qsizetype before = chat_->messages.size();
  auto turn = runTurn(std::move(text), std::move(fileAttachments));
  co_await turn;
  if (!queued) labelTurnAnswers(before);
}

QCoro::Task<void> AgentService::runTurn(QString text, QList<AttachedFile> fileAttachments) {
  text = text.trimmed();
  if (text.isEmpty() && fileAttachments.isEmpty()) co_return;
  if (panel_->isLoading) {
    panel_->queuedMessages.append(QueuedMessage{std::move(fileAttachments), std::move(text)});
    notifyChanged();
    co_return;
  }
  // A short "no" judges the turn before this one.
  turn_cases::noticeDissatisfied(*this, text);
  // The mode of this message (before the turn's limits, which follow the mode), and a new
  // message ends any pending resend.
  pickTurnMode(text, fileAttachments);
  clearPendingTurn();
  // A new turn: its own token, limits, trace and marks. The table the last turn placed in
  // its answer stays for this one to read.
  if (turn_->turnTable) mem_->lastTurnTable = turn_->turnTable;
  turn_ = std::make_shared<Turn>(*this, text, mem_->nextBudget.value_or(TaskBudget::forMode(panel_->turnMode)));
  mem_->nextBudget.reset();
  const std::shared_ptr<Turn> turn = turn_;
  const auto token = turn->turnToken;
  panel_->stoppedByUser = false;
  panel_->reopenPanel = false;
  // A finished task's card belongs to the turn that made it; a task still collecting its
  // inputs (this message may be the answer) or one that failed stays.
  if (panel_->taskState == TaskProgressState::complete) {
    panel_->taskState = TaskProgressState::idle;
    panel_->taskResult.reset();
    panel_->taskStep.reset();
    panel_->taskTool.reset();
    panel_->inputsCollected = panel_->inputsRequired = 0;
  }

  AgentMessage user(MessageRole::user, text);
  user.fileAttachments = fileAttachments;
  user.historyIndex = int(chat_->modelHistory.size());

  // The attachments as the model's content: pictures and PDFs as they are, other files as
  // their text, each bounded; what cannot be sent is said in words instead.
  qint64 pictureChars = 0;
  QList<std::pair<QString, qint64>> pdfs;
  for (const AttachedFile& f : fileAttachments) {
    if (isImage(f)) pictureChars += f.base64.size();
    else if (f.mimeType == QStringLiteral("application/pdf")) pdfs.append({f.name, f.base64.size()});
  }
  const QSet<QString> tooLarge = PdfInput::tooLargeToSend(pdfs, pictureChars);
  turn_->pdfCharsSent = 0;
  Json media = Json::array(), texts = Json::array();
  QStringList unreadable;
  auto attachedText = [](const QString& name, const QString& rest) {
    return json::toStd(QStringLiteral("=== Attached: ") + name + rest);
  };
  for (const AttachedFile& f : fileAttachments) {
    const QByteArray bytes = QByteArray::fromBase64(f.base64.toLatin1());
    if (!tooLarge.contains(f.name) && !bytes.isEmpty()) {
      WorkFile work;
      work.fileName = f.name;
      work.mimeType = f.mimeType;
      work.bytes = bytes;
      chat_->workFiles->add(std::move(work));
      turn_->addedFileNames << f.name;
    }
    const QString extracted = f.extractedText.value_or(QString()).trimmed();
    if (isImage(f)) {
      turn_->turnHasImages = true;
      turn_->turnHasPages = true;
      user.imageBase64List << f.base64;
      media.push_back(
          Json{{"type", "image"},
               {"source",
                Json{{"type", "base64"}, {"media_type", json::toStd(f.mimeType)}, {"data", json::toStd(f.base64)}}}});
    } else if (tooLarge.contains(f.name)) {
      texts.push_back(
          Json{{"type", "text"},
               {"text",
                attachedText(f.name, QStringLiteral(" (too large to send, so you cannot see it. Do not answer from it "
                                                    "or guess what it says. If the user needs it, say so) ==="))}});
    } else if (f.mimeType == QStringLiteral("application/pdf") && extracted.isEmpty()) {
      const int pages = PdfInput::pageCount(bytes);
      if (pages <= kMaxPdfPages) {
        media.push_back(PdfInput::block(f.name, f.base64));
        turn_->turnHasPages = true;
        turn_->pdfCharsSent += int(std::min<qsizetype>(f.base64.size(), INT_MAX / 2));
        AppStats::instance().count(QStringLiteral("vz_pdf_read"));
      } else {
        texts.push_back(Json{
            {"type", "text"},
            {"text", attachedText(f.name, QStringLiteral(
                                              " (%1 pages: too long to read at once; the limit is %2. Ask the user "
                                              "which pages they need, or work on it in the sandbox if you have it) ===")
                                              .arg(pages)
                                              .arg(kMaxPdfPages))}});
      }
    } else if (!extracted.isEmpty()) {
      if (extracted.size() >= 40) {
        const QString lower = f.name.toLower();
        const int cut =
            lower.endsWith(QStringLiteral(".xlsx")) || lower.endsWith(QStringLiteral(".xlsm")) ? 8000 : 20000;
        const QString body = extracted.size() > cut
                                 ? extracted.left(cut) + QStringLiteral("\n… (cut; read the rest with read_file)")
                                 : extracted;
        texts.push_back(Json{{"type", "text"},
                             {"text", attachedText(f.name, QStringLiteral(" ===\n") + body)},
                             {"attachment", json::toStd(f.name)}});
      } else {
        unreadable << f.name;
        texts.push_back(
            Json{{"type", "text"},
                 {"text", attachedText(f.name, QStringLiteral(" (DRAWING — almost no extractable text: \"") +
                                                   extracted + QStringLiteral("\") ==="))}});
      }
    } else {
      unreadable << f.name;
      texts.push_back(
          Json{{"type", "text"}, {"text", attachedText(f.name, QStringLiteral(" (no extractable text content) ==="))}});
    }
  }
  if (!unreadable.isEmpty())
    texts.push_back(Json{
        {"type", "text"},
        {"text",
         json::toStd(
             QStringLiteral("IMPORTANT: The attached file(s) ") + unreadable.join(QStringLiteral(", ")) +
             QStringLiteral(" could not be read as text. They are most likely diagrams or scanned pages. Reply briefly "
                            "asking the user to either: (a) export the diagram as a PNG/JPG image and re-attach it, or "
                            "(b) type the data manually. Do NOT call extract_document_data for these (it needs an "
                            "image). Do NOT attempt to guess the contents. End your turn after asking."))}});
  Json blocks = media;
  for (Json& t : texts) blocks.push_back(std::move(t));
  if (!blocks.empty() && !text.isEmpty()) blocks.push_back(Json{{"type", "text"}, {"text", json::toStd(text)}});
  // The screen the request is a job for, when it is one.
  turn_->turnScreen.reset();
  if (fileAttachments.isEmpty() && (AppScreens::isScreenTask(text, int(chat_->workFiles->files().size())) ||
                                    (mem_->lastScreen && AppScreens::followsScreen(text)))) {
    QStringList earlier;
    for (const AgentMessage& m : chat_->messages)
      if (m.role == MessageRole::user) earlier << m.content;
    turn_->turnScreen =
        AppScreens::screenFor(text, mem_->lastScreen, earlier.mid(std::max<qsizetype>(0, earlier.size() - 6)));
  }
  if (turn_->turnScreen) mem_->lastScreen = turn_->turnScreen;
  {
    QStringList userTexts;
    for (const AgentMessage& m : chat_->messages)
      if (m.role == MessageRole::user) userTexts << m.content;
    userTexts << text;
    turn_->turnTaskList = TaskList::of(turn_->filesExpected, text, turn_->turnScreen, userTexts);
  }
  turn_->turnHadAttachments = !fileAttachments.isEmpty();
  turn_->serverBasis.reset();
  turn_cases::pick(*this, int(fileAttachments.size()));
  if (!fileAttachments.isEmpty())
    turn_->turnBudget = TaskBudget(std::max<long long>(150000, turn_->turnBudget.limit()));
  chat_->messages.append(user);
  chat_->modelHistory.append(Json{{"role", "user"}, {"content", blocks.empty() ? Json(json::toStd(text)) : blocks}});
  if (!tooLarge.isEmpty()) {
    QStringList names(tooLarge.begin(), tooLarge.end());
    names.sort();
    const QString note = assistantAnswersTexts(AppStrings::current())
                             .vessioPdfsTooLarge(names.join(QStringLiteral(", ")), PdfInput::limitMegabytes());
    AppStats::instance().count(QStringLiteral("vz_pdf_too_large"));
    chat_->messages.append(AgentMessage(MessageRole::assistant, note));
    if (qsizetype(tooLarge.size()) == fileAttachments.size()) {
      chat_->modelHistory.append(Json{{"role", "assistant"}, {"content", json::toStd(note)}});
      notifyChanged();
      co_return;
    }
  }
  // The remote switches and the staff lessons are read again in the background (at most every
  // six hours); this turn goes on with the copies as they stand.
  startDetached(VessioSwitches::instance().refresh(), QStringLiteral("Vessio switches"));
  startDetached(LessonsStore::instance().refresh(), QStringLiteral("Vessio lessons"));
  // The staff lessons that fit this request, and what the turn is to deliver, on record.
  {
    const QStringList offered =
        GeminiToolAdapter::namesOf(GeminiToolAdapter::declarationsFor(turn->gateway().toolGroups(std::nullopt)));
    turn_->turnLessons = LessonsStore::instance().forTurn(turn_->turnScreen, text, offered);
    QStringList lessonIds;
    for (const Lesson& l : turn_->turnLessons) {
      AppStats::instance().count(QStringLiteral("vz_lesson_used"));
      AppStats::instance().count(QStringLiteral("vz_lesson_") + l.id.toLower());
      lessonIds << l.id;
    }
    auto textOrNone = [](const QString& t) { return t.isEmpty() ? std::nullopt : std::optional<Json>(json::toStd(t)); };
    turn_->trace.set(QStringLiteral("screen"),
                     turn_->turnScreen ? std::optional<Json>(json::toStd(*turn_->turnScreen)) : std::nullopt);
    turn_->trace.set(QStringLiteral("task"), textOrNone(turn_->turnTaskList.brief()));
    Json ids = Json::array();
    for (const QString& id : lessonIds) ids.push_back(json::toStd(id));
    turn_->trace.set(QStringLiteral("lessons"), lessonIds.isEmpty() ? std::nullopt : std::optional<Json>(ids));
    turn_->trace.set(QStringLiteral("files_expected"),
                     turn_->filesExpected > 0 ? std::optional<Json>(turn_->filesExpected) : std::nullopt);
  }
  setCurrentGatewayTurn(token->turn);
  setLoading(true);
  notifyChanged();
  // A request about the user's own material: their files are searched first (fast mode;
  // the deeper modes search for themselves).
  turn_->ownThings.clear();
  if (panel_->turnMode == ThinkingMode::fast) {
    auto gathering = OwnThings::gather(text, !ai_session::signedIn() || !chat_->accountId,
                                       OwnThings::storeSearch(Timers::instance()));
    turn_->ownThings = co_await gathering;
    if (token != turn_->turnToken || token->stopped()) co_return;
    if (!turn_->ownThings.isEmpty()) AppStats::instance().count(QStringLiteral("vz_own_files_used"));
  }
  // What the last task's screen shows now, for the model to compare with what it left there.
  turn_->screenTableNow.reset();
  if (mem_->lastScreen) {
    auto asking = ScreenNow::ask({*mem_->lastScreen});
    turn_->screenTableNow = co_await asking;
    if (token != turn_->turnToken || token->stopped()) co_return;
  }
  {
    auto early = answerBeforeTheModel(text, !fileAttachments.isEmpty());
    if (co_await early) co_return;
  }

  const AppLocalizations& answers = AppStrings::current();
  std::optional<QString> failure;
  const std::optional<QString> requested = detectRequestedTool(text);
  std::optional<int> remaining;
  if (requested)
    if (const auto required = KestroveToolRegistry::requiredOf(*requested)) remaining = int(required->size());
  // The model: plain questions go to the light model, which answers through the knowledge
  // service; anything that acts on the app or on files goes to the tool turn.
  const bool signedIn = ai_session::signedIn();
  Json history = Json::array();
  for (const Json& e : chat_->modelHistory) history.push_back(e);
  QString model = ModelRouter::route(text, history, panel_->taskState == TaskProgressState::collectingInputs,
                                     !fileAttachments.isEmpty(), !chat_->workFiles->files().isEmpty());
  if (!signedIn) model = ModelRouter::claudeModel;
  qDebug().noquote() << "MODEL ROUTER -> Selected model: " + model + " for message: \"" + text + "\"";
  panel_->turnModel = model;
  bool resendLater = false;
  // No model could be reached (any failure but the gateway's own answer): reported as a
  // failed turn, also when it is sent again by itself later.
  bool noAnswer = false;
  bool toolTurn = false;
  std::optional<std::pair<QString, QString>> appCheck;
  try {
    bool answered = false;
    // The engine modes, local commands and plain conversions answer here and end the turn.
    auto routing = takeModeRoute(text, fileAttachments, token);
    if (co_await routing) co_return;
    if (model == ModelRouter::lightModel && !turn_->turnScreen) {
      auto knowing = answerKnowledgeQuestion(text);
      answered = co_await knowing;
    }
    if (!answered) {
      toolTurn = true;
      auto running = turn->gateway().runToolTurn(remaining, requested);
      co_await running;
    }
  } catch (const TurnStopped&) {
  } catch (const AssistantGatewayException& e) {
    failure = e.status() == 413 ? assistantAnswersTexts(answers).vessioFilesTooLarge() : e.message();
  } catch (const AppCheckFailure& e) {
    failure = assistantAnswersTexts(answers).vessioNotVerified();
    noAnswer = true;
    appCheck = std::make_pair(e.code(), e.detail());
  } catch (const AiUsageError& e) {
    failure = e.message();
    noAnswer = true;
  } catch (const TurnFailed& e) {
    // Only a failure that may pass by itself waits for the connection and goes again; one
    // that will not (the service refusing this build, say) is shown as it is.
    if (e.mayPassByItself) {
      failure = assistantAnswersTexts(answers).vessioNoConnection();
      resendLater = true;
    } else {
      failure = e.lastError;
    }
    noAnswer = true;
  } catch (const std::exception& e) {
    qDebug().noquote() << "Vessio turn failed:" << e.what();
    failure = assistantAnswersTexts(answers).vessioFailed();
    noAnswer = true;
  }
  // A turn that was stopped, or ended for another account, leaves the chat as it is now.
  if (token != turn_->turnToken || token->stopped()) co_return;
  if (noAnswer) reportFailedTurn(text, appCheck);
  // Without a connection the turn waits and is sent again by itself.
  if (resendLater && queueAutoResend()) failure.reset();
  if (failure) chat_->messages.append(AgentMessage(MessageRole::assistant, *failure));
  finishTurn();
  notifyChanged();
  if (toolTurn) refreshChatSummary();
}

QCoro::Task<bool> AgentService::answerKnowledgeQuestion(QString question) {
  const std::shared_ptr<TurnToken> token = turn_->turnToken;
  AgentMessage step = AgentMessage::tool(QStringLiteral("vessio_step"), QStringLiteral("understanding"));
  step.isStreaming = true;
  const QString stepId = step.id;
  chat_->messages.append(step);
  notifyChanged();
  auto hideStep = [this, stepId] {
    for (qsizetype i = 0; i < chat_->messages.size(); ++i)
      if (chat_->messages[i].id == stepId) {
        chat_->messages.removeAt(i);
        notifyChanged();
        return;
      }
  };
  // The conversation so far (the request itself is sent apart): a recent window of the
  // model history as a transcript, the part before it as the earlier context.
  QString conversation;
  if (chat_->modelHistory.size() >= 2) {
    Json entries = Json::array();
    for (qsizetype i = 0; i + 1 < chat_->modelHistory.size(); ++i) entries.push_back(chat_->modelHistory[i]);
    const int start = ConversationMemory::windowStart(entries, 6000);
    QString transcript = ConversationMemory::transcript(entries, start, int(entries.size()));
    const std::optional<QString> earlier = ConversationMemory::earlierContext(entries, start, chat_->chatSummary, 3000);
    const qsizetype room = 12000 - (earlier ? earlier->size() : 0) - 2;
    if (transcript.size() > room) transcript = room > 0 ? transcript.right(room) : QString();
    QStringList parts;
    if (earlier) parts << *earlier;
    if (!transcript.isEmpty()) parts << transcript;
    conversation = parts.join(QStringLiteral("\n\n"));
  }
  // What the user's own file store says about the question (never fails; empty when nothing).
  auto reading = MyFilesTool::storeContext(question);
  const QString store = co_await reading;
  if (token->stopped()) {
    hideStep();
    throw TurnStopped();
  }
  std::optional<AssistantAnswer> answer;
  try {
    auto asking = AssistantAnswerService::instance().ask(
        store, conversation, thinkingmode::name(panel_->turnMode),
        [this, stepId, token](const QString& status) {
          if (token->stopped()) return;
          for (AgentMessage& m : chat_->messages)
            if (m.id == stepId && m.content != status) {
              m.content = status;
              notifyChanged();
            }
        },
        question);
    answer = co_await asking;
  } catch (const AssistantGatewayException& e) {
    if (!token->stopped() && (e.status() == 401 || e.status() == 403)) {
      hideStep();
      throw;
    }
    qDebug().noquote() << "Answer pipeline unavailable:" << e.message();
  } catch (const std::exception& e) {
    qDebug().noquote() << "Answer pipeline unavailable:" << e.what();
  }
  hideStep();
  if (token->stopped()) throw TurnStopped();
  const KnowledgeAnswer* knowledge = answer ? std::get_if<KnowledgeAnswer>(&*answer) : nullptr;
  AppStats::instance().count(!answer                 ? QStringLiteral("vz_answer_pipeline_failed")
                             : !knowledge            ? QStringLiteral("vz_answer_to_app")
                             : knowledge->fromMemory ? QStringLiteral("vz_answer_memory")
                                                     : QStringLiteral("vz_answer_pipeline"));
  if (!knowledge) co_return false;
  const QString checked = withNumberCheck(question, knowledge->answer);
  AgentMessage reply(MessageRole::assistant, checked);
  reply.sources = knowledge->sources;
  reply.confidence = knowledge->confidence;
  reply.fromMemory = knowledge->fromMemory;
  reply.memoryId = knowledge->memoryId;
  reply.memoryKey = knowledge->memoryKey;
  reply.answerMode = knowledge->mode;
  reply.modeNote = knowledge->modeNote;
  chat_->messages.append(reply);
  chat_->modelHistory.append(Json{{"role", "assistant"}, {"content", json::toStd(checked)}});
  turn_->serverBasis = knowledge->basis;
  notifyChanged();
  finishAnswer(QStringLiteral("server"));
  co_return true;
}

void AgentService::finishTurn() {
  QString userId;
  for (qsizetype i = chat_->messages.size() - 1; i >= 0 && userId.isEmpty(); --i)
    if (chat_->messages[i].role == MessageRole::user) userId = chat_->messages[i].id;
  for (AgentMessage& m : chat_->messages) m.isStreaming = false;
  panel_->taskStep.reset();
  // Inputs were collected but no task ran: nothing is calculating any more, so the chat
  // stops saying so.
  if (panel_->taskState == TaskProgressState::executing) panel_->taskState = TaskProgressState::idle;
  if (!userId.isEmpty()) markTurnEnd(userId);
  setLoading(false);
  if (panel_->reopenPanel) {
    panel_->reopenPanel = false;
    openPanel();
  }
}

void AgentService::sendMessage(const QString& text) { startDetached(sendMessage(text, {}), QStringLiteral("Vessio")); }

// Stopping, question answers, the queue and the pending turn: agent_service_control.cpp.

void AgentService::dropOwnCase() { turn_cases::dropOwnCase(*this); }

const std::optional<QString>& AgentService::dissatisfactionNote() const { return mem_->dissatisfactionNote; }
