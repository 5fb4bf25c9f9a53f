#pragma once

// The sheet on which the user tells what went wrong with a reply: one reason of five
// (required) and an optional comment; Send hands both to the service.

#include "core/widgets/dialogs.h"
#include "features/assistant/agent_panel_port.h"

#include <QPointer>
#include <memory>

class QPlainTextEdit;
class QPushButton;

class AnswerReportSheet : public DialogBody {
  Q_OBJECT
 public:
  using Result = int;  // the chosen reason's place in reasons()
  // `comment` receives the trimmed comment when the sheet closes, in whichever way.
  AnswerReportSheet(QWidget* context, std::shared_ptr<QString> comment);
  ~AnswerReportSheet() override;
  // The reasons in the user's language, in the order they are offered.
  static QStringList reasons(const AppLocalizations& l);

 private:
  void choose(int index);
  std::shared_ptr<QString> comment_;
  QPlainTextEdit* field_ = nullptr;
  QPushButton* send_ = nullptr;
  QList<QPushButton*> chips_;
  int chosen_ = -1;
};

// Shows the sheet over `context` and reports the reply when the user sends; nothing is
// sent when the sheet is dismissed.
QCoro::Task<void> showAnswerReportSheet(QPointer<QWidget> context, QPointer<AgentPanelPort> service, QString messageId);
