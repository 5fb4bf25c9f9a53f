#pragma once

#include "features/admin/views/admin_live_page.h"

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
  QString replyEmail;                                // "sender"."email", or empty
  std::vector<std::pair<QString, QString>> details;  // "Sender details", rows with a value
};
FeedbackView feedbackViewOf(const Json& document);
// "mailto:<address>?subject=..." for a reply.
QUrl feedbackReplyAddress(const QString& email, bool contact);

// The console's Feedback tab: the newest 200 messages users sent, live, with read and
// unread, a reply by e-mail and delete.
class AdminFeedbackTab : public AdminLivePage {
  Q_OBJECT
 public:
  static constexpr int kShown = 200;

  explicit AdminFeedbackTab(QWidget* parent = nullptr);
  const std::vector<StoredDocument>& documents() const { return documents_; }

 private:
  void rebuild() override;
  QWidget* cardFor(const StoredDocument& doc);
  QCoro::Task<void> remove(QString path);
  void reply(const StoredDocument& doc);
  void setRead(const QString& path, bool read);

  std::vector<StoredDocument> documents_;
  QVBoxLayout* list_ = nullptr;
};
