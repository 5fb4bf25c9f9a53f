#pragma once

// Driving Qt's own (non-native) file and print dialogs as a user does: find the one that
// is showing, type into its fields, press Enter, Save, Print or Cancel.
//
// Two things make this the user's path and not an easier one:
// - Every wait runs a real event loop (QEventLoop::exec), as the app's own does. Objects
//   deleted later (a dialog closed with Qt::WA_DeleteOnClose) go at its turn, as in the
//   app; a processEvents() loop outside exec() keeps them and hides faults.
// - Every input is delivered from inside that loop (asUser), as the window system's
//   events are in the app.
// Every wait is bounded in real time, so a dialog whose answer never reaches its caller
// fails the test within kWaitMs instead of hanging it.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QDeadlineTimer>
#include <QDir>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace qt_dialogs {

// How long a test waits for a dialog to show or for the task behind it to answer.
constexpr int kWaitMs = 15000;

// Runs a real event loop until `done` holds or `ms` of real time have passed; `tick`
// runs on every turn (a test on the fake clock advances it there).
inline bool waitUntil(const std::function<bool()>& done, int ms = kWaitMs, const std::function<void()>& tick = {}) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  const QDeadlineTimer deadline(ms);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (tick) tick();
    if (done() || deadline.hasExpired()) loop.quit();
  });
  poll.start();
  loop.exec();
  return done();
}

// Runs `input` from inside the running event loop, as a user's keys and clicks arrive.
inline void asUser(const std::function<void()>& input) {
  bool ran = false;
  QTimer::singleShot(0, [&] {
    input();
    ran = true;
  });
  waitUntil([&] { return ran; });
}

// The visible top-level dialog of type D, or nullptr.
template <class D>
D* showing() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) return d;
  return nullptr;
}

template <class D>
D* waitForDialog(int ms = kWaitMs, const std::function<void()>& tick = {}) {
  D* found = nullptr;
  waitUntil([&] { return (found = showing<D>()) != nullptr; }, ms, tick);
  return found;
}

inline QAbstractButton* acceptButton(QDialog* d) {
  for (auto* box : d->findChildren<QDialogButtonBox*>())
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QDialogButtonBox::AcceptRole && b->isVisible()) return b;
  return nullptr;
}

inline void retype(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}

// The list of completions the dialog offers while a name is typed takes Enter for
// itself (it picks its current row); closed first, Enter goes to the dialog.
inline void closeCompletion(QLineEdit* edit) {
  if (QCompleter* c = edit->completer(); c && c->popup() && c->popup()->isVisible()) c->popup()->hide();
}

// In a file dialog: goes to `folder` (pasted into the name field, then Enter), types
// `name` and presses Enter. Answers false when the dialog does not get there.
inline bool chooseFile(QFileDialog* d, const QString& folder, const QString& name) {
  auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QAbstractButton* accept = acceptButton(d);
  if (!edit || !accept) return false;
  // The folder is pasted, as a path is: typed a key at a time, each step of an absolute
  // path selects what it names on the way ("/", "/tmp") and Enter would open the first.
  asUser([&] {
    QGuiApplication::clipboard()->setText(QDir::toNativeSeparators(folder));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    closeCompletion(edit);
    QTest::keyClick(edit, Qt::Key_Return);
  });
  if (!waitUntil([&] { return QDir(d->directory()) == QDir(folder); })) return false;
  asUser([&] { retype(edit, name); });
  // The dialog lists the folder in the background; Save or Open waits for that.
  if (!waitUntil([&] { return accept->isEnabled(); })) return false;
  asUser([&] {
    closeCompletion(edit);
    QTest::keyClick(edit, Qt::Key_Return);
  });
  return true;
}

inline bool clickCancel(QDialog* d) {
  QAbstractButton* cancel = nullptr;
  for (auto* box : d->findChildren<QDialogButtonBox*>())
    if (QAbstractButton* b = box->button(QDialogButtonBox::Cancel); b && b->isVisible()) cancel = b;
  if (!cancel) return false;
  asUser([&] { QTest::mouseClick(cancel, Qt::LeftButton); });
  return true;
}

inline void pressEscape(QWidget* w) {
  asUser([&] { QTest::keyClick(w, Qt::Key_Escape); });
}

// In Qt's print dialog: chooses "Print to File (PDF)" with `path` as its output file and
// presses Print.
inline bool printToPdfFile(QPrintDialog* d, const QString& path) {
  auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"));
  auto* file = d->findChild<QLineEdit*>(QStringLiteral("filename"));
  QAbstractButton* print = acceptButton(d);
  if (!printers || !file || !print) return false;
  const int pdf = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
  if (pdf < 0) return false;
  asUser([&] {
    printers->setCurrentIndex(pdf);
    retype(file, path);
    QTest::mouseClick(print, Qt::LeftButton);
  });
  return true;
}

}  // namespace qt_dialogs
