#pragma once

#include "core/platform/document_store.h"

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class QVBoxLayout;

// One stored message of the feedback dialog, as a card reads it.
struct FeedbackView {
  QString senderName;
  QChar avatar;
  bool isNew = false;
  bool isContact = false;
  bool priority = false;
  QString text;
  QString replyEmail;  // "sender"."email", or empty
  std::vector<std::pair<QString, QString>> details;  // "Sender details", rows with a value
};
FeedbackView feedbackViewOf(const Json& document);
// "mailto:<address>?subject=..." for a reply.
QUrl feedbackReplyAddress(const QString& email, bool contact);

// The console's Feedback tab: the newest 200 messages users sent, live, with read and
// unread, a reply by e-mail and delete.
class AdminFeedbackTab : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShown = 200;

  explicit AdminFeedbackTab(QWidget* parent = nullptr);
  ~AdminFeedbackTab() override;
  const std::vector<StoredDocument>& documents() const { return documents_; }

 private:
  void show(const QuerySnapshot& snapshot);
  void showError(const QString& error);
  void rebuild();
  QWidget* cardFor(const StoredDocument& doc);
  QCoro::Task<void> remove(QString path);
  void reply(const StoredDocument& doc);
  void setRead(const QString& path, bool read);

  ListenerId listener_ = 0;
  bool answered_ = false;
  QString error_;
  std::vector<StoredDocument> documents_;
  QVBoxLayout* list_ = nullptr;
};
