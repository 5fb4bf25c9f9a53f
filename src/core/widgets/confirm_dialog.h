#pragma once

#include "core/widgets/dialogs.h"

#include <QString>
#include <functional>

// A yes-or-no question over the page: a title, a line of explanation, and Cancel beside the
// confirming button at the end of the row. The confirming button of a question that deletes
// or hides something is drawn in the error colour ("danger"). Object names: the dialog's
// `name`, its buttons `<name>` with "_cancel" and "_confirm" in place of a trailing "_dialog",
// the title `titleName` when given.
struct ConfirmQuestion {
  QString name;
  QString title;
  QString body;
  QString confirmText;
  QString cancelText{};  // the catalogue's "Cancel" when empty
  bool danger = true;
  int maxWidth = 420;
  QString titleName{};
};

class ConfirmDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  // `work`, when given, runs on the confirming tap while the question stays open (a delete
  // the user waits for); the dialog answers true once it is done.
  explicit ConfirmDialog(ConfirmQuestion question, std::function<QCoro::Task<void>()> work = {},
                         QWidget* context = nullptr);

  static QString buttonName(const QString& dialogName, const char* which);

 private:
  QCoro::Task<void> confirmed();
  std::function<QCoro::Task<void>()> work_;
};

// Asks `question` above the page that holds `context`: true only for the confirming tap.
QCoro::Task<bool> confirmQuestion(QWidget* context, ConfirmQuestion question,
                                  std::function<QCoro::Task<void>()> work = {});
