#pragma once

#include "core/utils/json_fwd.h"
#include "core/widgets/dialogs.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ProgressRing;
class SegmentedButton;

enum class FeedbackCategory { contact, suggestion };
enum class ContactMethod { email, phone, whatsapp };

QString feedbackCategoryName(FeedbackCategory c);  // "contact", "suggestion"
QString contactMethodName(ContactMethod m);        // "email", "phone", "whatsapp"

// An empty contact is valid (it is optional); an address of at most 120 characters with
// one "@" and a dot after it; a number of 6 to 16 digits written with digits, "+", "(",
// ")", "-", "." and blanks only.
bool isValidContact(ContactMethod method, const QString& text);

// The request body of "submitFeedback", members in this order: category, text (trimmed),
// platform, appVersion, contactMethod, contactValue (trimmed).
Json feedbackPayload(const QString& appVersion, FeedbackCategory category, const QString& contact, ContactMethod method,
                     const QString& platform, const QString& message);

// The form to the app's support: the message, how to answer and the contact. Ends with
// true only when the message was sent.
class FeedbackDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  static constexpr int kMaxMessage = 2000;
  static constexpr std::chrono::seconds kTimeLimit{45};

  FeedbackDialog(FeedbackCategory category, std::optional<QString> email, QWidget* parent = nullptr);
  bool canSubmit() const;
  ContactMethod method() const { return method_; }
  void selectMethod(ContactMethod m);
  QCoro::Task<void> submit();

 private:
  void refresh();
  FeedbackCategory category_;
  ContactMethod method_ = ContactMethod::email;
  bool busy_ = false;
  QString error_;
  QPlainTextEdit* message_ = nullptr;
  QLabel* counter_ = nullptr;
  SegmentedButton* methods_ = nullptr;
  QLineEdit* contact_ = nullptr;
  QLabel* contactError_ = nullptr;
  QLabel* error_label_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* send_ = nullptr;
  ProgressRing* ring_ = nullptr;
};

// Shows the form over `context`'s page; true only when the message went out.
QCoro::Task<bool> showFeedbackDialog(QWidget* context, std::optional<QString> email, FeedbackCategory category);
