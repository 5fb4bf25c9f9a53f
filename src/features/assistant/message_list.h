#pragma once

// The conversation: one row per message (bubbles for the user and the assistant, pills for
// tool steps), rebuilt from the service on every change. Rows whose message did not change
// are kept, and a growing reply updates its text in place, so a streaming reply costs one
// bubble per notification, not the whole list.

#include "features/assistant/agent_panel_port.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <optional>

class QVBoxLayout;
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
};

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
  int rowCount() const;
  void scrollToBottom();
  // Row builds since the list was made (the rows that had to be made again).
  int rowBuilds() const { return rowBuilds_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void applyMargins();
  AgentPanelPort* service_;
  MessageListActions actions_;
  QWidget* content_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QList<QPointer<MessageRow>> rowList_;
  QWidget* typing_ = nullptr;
  int rowBuilds_ = 0;
  bool wide_ = true;
};
