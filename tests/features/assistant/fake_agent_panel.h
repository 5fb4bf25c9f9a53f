/*
 * Tests set the public fields directly and call notify(), and the panel then reads them back
 * through the getters. In the other direction, the panel's operations append a short string to one
 * shared log, and those that change what is shown update the same fields and then emit changed().
 * The signal comes last, so a slot that reads the state at once sees the new values. Sending,
 * undoing and regenerating are only recorded: the conversation stays as it was until the test
 * edits it.
 */
#pragma once

// A stand-in for the assistant service as the panel sees it: it holds the fields the
// views read and records every operation they call.

#include "features/assistant/agent_panel_port.h"

#include <QStringList>

// Declares no signals of its own; changed() and attachRequested() are inherited through the port.
class FakeAgentPanel : public AgentPanelPort {
 public:
  QList<ChatMessage> chat;
  bool loading = false, stopped = false, history = false, open = false, full = false;
  PanelCorner panelCorner = PanelCorner::bottomRight;
  // Empty until a test or resizePanel() gives a size.
  std::optional<double> height, width;
  bool button = true, greetings = true;
  QList<QueuedDraft> queued;
  std::optional<QString> prefillText;
  // In call order, as a verb with any arguments after colons. Booleans are written as 1 or 0, so
  // showing the history logs "history:1".
  QStringList calls;
  // Runs in step with sentTexts: entry n of both belongs to the same send or resend. Queued drafts
  // go to the queued list instead.
  QList<QList<AttachedFile>> sentFiles;
  QStringList sentTexts;
  QList<StoredChat> stored;
  bool banner = true;
  QList<ChatWorkFile> files;
  bool keeps = true;  // what keepInZephyl answers
  ThinkingMode mode = ThinkingMode::automatic;

  void notify() { emit changed(); }
  // Ids follow the position, "1" for the first message, and start over once the chat is cleared.
  // The default time is fixed so that displayed times stay the same between runs. No signal is
  // sent, so call notify() after filling in the message. The returned reference points into the
  // list and may dangle after the next add().
  ChatMessage& add(ChatRole role, const QString& text, QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(9, 5))) {
    ChatMessage m;
    m.id = QString::number(chat.size() + 1);
    m.role = role;
    m.content = text;
    m.timestamp = at;
    chat << m;
    return chat.last();
  }

  QList<ChatMessage> messages() const override { return chat; }
  bool isLoading() const override { return loading; }
  bool stoppedByUser() const override { return stopped; }
  bool showingHistory() const override { return history; }
  void setShowingHistory(bool on) override {
    history = on;
    calls << QStringLiteral("history:%1").arg(on);
    emit changed();
  }
  bool panelOpen() const override { return open; }
  bool fullScreen() const override { return full; }
  PanelCorner corner() const override { return panelCorner; }
  std::optional<double> panelHeight() const override { return height; }
  std::optional<double> panelWidth() const override { return width; }
  bool showFloatingButton() const override { return button; }
  bool showGreetings() const override { return greetings; }
  QList<QueuedDraft> queue() const override { return queued; }
  std::optional<QString> prefill() const override { return prefillText; }
  // Leaves no entry in the log and sends no signal; check prefillText itself.
  void setPrefill(std::optional<QString> t) override { prefillText = t; }

  // clang-format off
  void openPanel() override { open = true; calls << "open"; emit changed(); }
  void closePanel() override { open = false; calls << "close"; emit changed(); }
  void togglePanel() override { open = !open; calls << "toggle"; emit changed(); }
  void setFullScreen(bool on) override { full = on; calls << QStringLiteral("full:%1").arg(on); emit changed(); }
  // clang-format on
  void resizePanel(std::optional<double> h, std::optional<double> w) override {
    // A dimension that is not given keeps its value, so a change of height alone leaves the width
    // as it was.
    if (h) height = h;
    if (w) width = w;
    calls << "resize";
    emit changed();
  }
  // Nothing is stored; the entry shows whether a save followed the resizing.
  void savePanelSize() override { calls << "save"; }
  void toggleFloatingButton(bool show) override {
    button = show;
    calls << QStringLiteral("button:%1").arg(show);
    emit changed();
  }
  void startNewChat() override {
    calls << "new";
    // Only the messages go; queued drafts, prefill and the log stay.
    chat.clear();
    emit changed();
  }
  void wakeEngine() override { calls << "wake"; }
  // Neither adds the message to the chat nor turns loading on. A test that needs the reply or the
  // busy state sets it up and calls notify().
  void sendMessage(const QString& text, const QList<AttachedFile>& files) override {
    calls << "send";
    sentTexts << text;
    sentFiles << files;
  }
  // As the service does: the panel is asked to open the file dialog.
  void requestAttach() override {
    calls << "attach";
    emit attachRequested();
  }
  // Logs the id of the edited message, while text and files join the same lists as a plain send.
  // Later messages are not cut off.
  void resendEdited(const ChatMessage& m, const QString& text, const QList<AttachedFile>& extra) override {
    calls << QStringLiteral("resend:") + m.id;
    sentTexts << text;
    sentFiles << extra;
  }
  void queueMessage(const QString& text, const QList<AttachedFile>& files) override {
    calls << "queue";
    queued << QueuedDraft{files, text};
    emit changed();
  }
  void sendQueuedNow() override { calls << "sendNow"; }
  // The index is only logged and the queue keeps its entry, so a wrong index does no harm here.
  void removeQueued(int i) override { calls << QStringLiteral("removeQueued:%1").arg(i); }
  void stopGenerating(const QString& note) override { calls << QStringLiteral("stop:") + note; }
  void undoFrom(const ChatMessage& m) override { calls << QStringLiteral("undo:") + m.id; }
  void answerQuestion(const QString& id, const QString& answer) override {
    calls << QStringLiteral("answer:%1:%2").arg(id, answer);
  }
  // Keeps the rating and the flag on the message, as the service does, and records the call.
  void rateMessage(const QString& id, int value) override {
    calls << QStringLiteral("rate:%1:%2").arg(id).arg(value);
    // An unknown id changes no message, yet the call is logged and the signal still goes out.
    for (ChatMessage& m : chat)
      if (m.id == id) m.rating = value;
    emit changed();
  }
  void reportMessage(const QString& id, const QString& comment, const QString& reason) override {
    // Logged as id, reason, comment, though the comment comes before the reason in the parameters.
    // Passing all three to one arg() call keeps a "%1" inside a comment from being replaced.
    calls << QStringLiteral("report:%1:%2:%3").arg(id, reason, comment);
    for (ChatMessage& m : chat)
      if (m.id == id) m.reported = true;
    emit changed();
  }
  // Records the number of files and drops the text, so typing with two files attached logs
  // "draft:2" each time it is reported.
  void draftChanged(const QString&, const QList<AttachedFile>& files) override {
    calls << QStringLiteral("draft:%1").arg(files.size());
  }
  void draftFileRemoved(const AttachedFile& f) override { calls << QStringLiteral("removed:") + f.name; }
  void draftDiscarded() override { calls << "discarded"; }
  // No file ever shows upload progress with this fake.
  std::optional<FileProgress> fileProgressOf(const AttachedFile&) const override { return std::nullopt; }
  QList<StoredChat> sessions() const override { return stored; }
  void loadSession(const QString& id) override {
    calls << QStringLiteral("load:%1").arg(id);
    // Picking a chat leaves the history view. The stored messages are not brought into chat; the
    // test fills that itself.
    history = false;
    emit changed();
  }
  void deleteSession(const QString& id) override {
    calls << QStringLiteral("deleteSession:%1").arg(id);
    // Removed before the signal, so a history list rebuilt from sessions() no longer holds the
    // chat.
    stored.removeIf([&](const StoredChat& s) { return s.id == id; });
    emit changed();
  }
  bool showDashboardBanner() const override { return banner; }
  void toggleDashboardBanner(bool on) override {
    banner = on;
    calls << QStringLiteral("banner:%1").arg(on);
    emit changed();
  }
  void toggleGreetings(bool on) override {
    greetings = on;
    calls << QStringLiteral("greetings:%1").arg(on);
    emit changed();
  }
  ThinkingMode thinkingMode() const override { return mode; }
  void setThinkingMode(ThinkingMode m) override {
    mode = m;
    calls << QStringLiteral("mode:%1").arg(thinkingmode::name(m));
    emit changed();
  }
  QList<ChatWorkFile> chatFiles() const override { return files; }
  // A QCoro task starts running when called, and nothing here suspends, so the entry is logged and
  // the answer settled even before the caller awaits it. Set keeps to false beforehand to play a
  // refusal.
  QCoro::Task<bool> keepInZephyl(ChatFile file) override {
    calls << QStringLiteral("keep:%1").arg(file.name);
    const bool answer = keeps;
    co_return answer;
  }
  void regenerate(const ChatMessage& reply) override { calls << QStringLiteral("regenerate:%1").arg(reply.id); }
  ChatTask screenTask;
  bool saves = true;  // what saveTaskResult answers
  std::optional<QString> exported;
  ChatTask task() const override { return screenTask; }
  // Completes at once like keepInZephyl(), with saves as the answer; screenTask is not touched.
  QCoro::Task<bool> saveTaskResult() override {
    calls << QStringLiteral("saveTask");
    const bool answer = saves;
    co_return answer;
  }
  // Not logged, and empty unless the test sets exported.
  std::optional<QString> exportTaskResult() const override { return exported; }
};
