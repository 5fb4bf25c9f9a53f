#pragma once

#include "core/runtime/clock.h"
#include "core/widgets/dialogs.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class PageBar;

// What a page or an action shows while it waits for the cloud client: a progress line at
// first and, once the wait has lasted FirebaseReady::kExplainAfter (at once when the client
// cannot come in this run), why it is not there, in the user's language, with Retry and
// Back. Nothing the user typed is touched meanwhile: drafts go on being kept on the device.
class CloudWaitView : public QWidget {
  Q_OBJECT
 public:
  // A page has an app bar whose back pops its navigator; a dialog body has none.
  enum class Frame { page, dialog };
  explicit CloudWaitView(Frame frame, QWidget* parent = nullptr, Timers& timers = Timers::instance());
  ~CloudWaitView() override;

  bool isExplaining() const;
  // The explanation on show (empty while still waiting).
  QString reasonText() const;

 signals:
  void ready();          // the client became usable
  void backRequested();  // Back, or Escape

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void wait();
  void explain();
  void retranslate();

  Timers& timers_;
  Frame frame_;
  int generation_ = 0;
  bool explaining_ = false;
  PageBar* bar_ = nullptr;
  QWidget* waiting_ = nullptr;
  QWidget* explained_ = nullptr;
  QLabel* waitingText_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* reason_ = nullptr;
  QPushButton* retry_ = nullptr;
  QPushButton* back_ = nullptr;
};

// The wait as a dialog, for an action that needs the client (the account gate): ends with
// true once the client is usable, with none on Back.
class CloudWaitDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  explicit CloudWaitDialog(QWidget* parent = nullptr, Timers& timers = Timers::instance());
  CloudWaitView* view() const { return view_; }

 private:
  CloudWaitView* view_ = nullptr;
};

// The text that says why the cloud client is not usable, from the start's knowledge.
QString cloudProblemText(const QWidget* scope);
