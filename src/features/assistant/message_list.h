#pragma once

// The conversation: one row per message (bubbles for the user and the assistant, pills for
// tool steps). Only the rows on screen exist as widgets: the others are known by their
// measured height (or an estimate until they are first shown), so a long chat costs what
// the screen shows. Rows whose message did not change are kept, and a growing reply
// updates its text in place, so a streaming reply costs one bubble per notification.

#include "features/assistant/agent_panel_port.h"

#include <QHash>
#include <QPixmap>
#include <QScrollArea>
#include <functional>
#include <optional>

class MessageRow;

// Pictures of the chat decoded once: a streaming reply rebuilds its bubble many times a
// second and must not decode the same Base64 each time.
class ChatPictures {
 public:
  // The picture, scaled to cover a square of `side`; none when the text does not decode.
  static std::optional<QPixmap> thumbnail(const QString& base64, int side);
  static int decodeCount();
  static void clear();
};

struct MessageListActions {
  std::function<void(const ChatMessage&)> edit;
  std::function<void(const ChatMessage&)> undo;
  std::function<void(const QString& step)> nextStep;  // a tapped next step
  std::function<void(const QString& text)> copy;
  std::function<void(const QString& text)> notice;  // a short note under the panel
  // The system's share sheet for a text, anchored on the tapped button (unset: copy).
  std::function<void(const QString& text, QWidget* anchor)> share;
  // A tapped source (unset: the reply's link rule, a confirm showing the address first).
  std::function<void(const QString& url, const QString& title)> openSource;
  // The report sheet for a reply (unset: the sheet over the list).
  std::function<void(const QString& messageId)> report;
};

// Saves a file of the chat where the user picks and tells the outcome above `context`
// (nothing once the context has gone); data that is not Base64 is told as a failed export.
void saveChatFileAs(QWidget* context, const ChatFile& file);

class ChatMessageList : public QScrollArea {
  Q_OBJECT
 public:
  ChatMessageList(AgentPanelPort* service, MessageListActions actions, QWidget* parent = nullptr);
  // Reads the service again; rows of unchanged messages stay.
  void refresh();
  // The side margin of a list `width` wide: never wider than 880, centred.
  static int sideMargin(int width);
  static bool wideList(int width) { return width >= 560; }
  // Whether `current` shows its time after `previous` (2 whole minutes or more).
  static bool showsTime(const std::optional<QDateTime>& previous, const QDateTime& current);
  // Messages in the list, on screen or not.
  int rowCount() const { return int(entries_.size()); }
  // Rows that exist as widgets (those on screen and a little around them).
  int builtRows() const { return int(live_.size()); }
  // Shows the end of the chat and keeps it in view while the last reply grows, until the
  // reader scrolls up.
  void scrollToBottom();
  // Row builds since the list was made (the rows that had to be made again).
  int rowBuilds() const { return rowBuilds_; }
  // The place of message `index` in the list's content (measured or estimated).
  QRect rowRect(int index) const;
  // The row below the messages for the chat's screen task: its progress or its result card;
  // none while there is no task to show.
  QWidget* taskRow() const { return task_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  struct Entry {
    ChatMessage message;
    QString question;  // the user's message it answers
    bool time = false;
    size_t signature = 0;  // what the row's height depends on, but the width
  };
  struct Height {
    size_t signature = 0;
    int width = 0;
    int height = 0;
  };
  struct Signature {
    size_t small = 0;
    const QChar* content = nullptr;
    qsizetype contentSize = 0;
    const QChar* question = nullptr;
    qsizetype questionSize = 0;
    size_t value = 0;
  };
  struct TimeShown {
    bool set = false;
    std::optional<QDateTime> previous;
    QDateTime current;
    bool shown = false;
  };
  bool timeShown(const ChatMessage& m, const std::optional<QDateTime>& previous);
  size_t signatureOf(const ChatMessage& m, const QString& question, bool time);
  void relayout();
  int estimate(const Entry& e, int inner) const;
  int heightOf(const Entry& e, int inner) const;
  void dropRow(const QString& id);
  // The task row made again when the task changed; gone when there is none.
  void refreshTask();
  int extraHeight(int inner) const;
  void saveTask();
  void exportTask(QWidget* anchor);
  AgentPanelPort* service_;
  MessageListActions actions_;
  QWidget* content_ = nullptr;
  QList<Entry> entries_;
  QList<int> tops_;
  int rowsEnd_ = 0;  // where the last message's row ends
  QHash<QString, MessageRow*> live_;
  QHash<QString, Height> heights_;
  QHash<QString, Signature> signatures_;
  QHash<QString, TimeShown> times_;
  QWidget* typing_ = nullptr;
  QWidget* task_ = nullptr;
  size_t taskSignature_ = 0;
  int rowBuilds_ = 0;
  bool wide_ = true;
  bool stick_ = true;
  bool busy_ = false;  // a turn was running at the last refresh
  bool inLayout_ = false;
  bool measureLive_ = false;
};
