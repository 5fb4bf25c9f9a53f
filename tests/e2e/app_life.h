#pragma once

// The app run as a user runs it, for the end-to-end tests.
//
// Each test is one user with a fresh home folder (its config, data and cache folders under
// it). Each life of the app -- started, used, closed -- runs in a child process of this
// program, so the next life starts from nothing but those folders, as the program does
// after a restart: every process-wide service, the cloud client with its cache, the
// preferences and the drafts are made anew from what the earlier life left on disk.
//
// A life is a coroutine that runs inside the app's own event loop (QApplication::exec), as
// the user's input does: each click and key is delivered from the loop, never from inside
// a nested one, so deferred deletions, queued calls and modal loops behave as in the
// program. It drives the screens by objectName with QTest's mouse and keys, and every wait
// is bounded by kLimit, so a hang fails in seconds rather than timing out the suite.
//
//   E2E_LIFE(killSheetFirst) {             // at namespace scope; `args` and `app` are given
//     E2E_STEP(click("tile:/kill_sheet"));  // a step that fails ends the life, failed
//     E2E_CHECK(textOf("value") == "11.0 ppg");
//   }                                       // then the user closes the window
//   EXPECT_TRUE(runLife("killSheetFirst", user, {email}));  // in the test

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <functional>
#include <ostream>

class QLineEdit;
class QMainWindow;
class QWidget;

// Texts in failure messages as they read.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace e2e {

using namespace std::chrono_literals;

// The longest a life waits for one thing to happen.
inline constexpr std::chrono::milliseconds kLimit = 15s;

// Which backend a life's app speaks to.
enum class Backend {
  local,  // the emulators of the fixture, named by KESTROVE_LOCAL_BACKEND as the run script does
  none,   // no cloud options and no local backend: the app works on the device only
};

// A fresh home folder for one user; removed with the object.
class UserHome {
 public:
  UserHome();
  QString root() const { return dir_.path(); }
  QString path(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }
  // The user's home folder, as the app sees it.
  QString home() const { return path(QStringLiteral("home")); }
  // HOME, the XDG folders and the runtime folder under the root.
  QProcessEnvironment environment() const;
  // Makes this process use the folders (a life does it first).
  static void enter(const QString& root);

 private:
  QTemporaryDir dir_;
};

// The emulators' state file of the fixture, and why there are no emulators ("" when they run).
QString emulatorState();
QString emulatorsMissing();

// Runs one life in a child process with the user's folders; true when it ended and passed.
// Its output goes to this program's output. `env` adds to the user's environment.
bool runLife(const QString& life, const UserHome& home, const QStringList& args = {}, Backend backend = Backend::local,
             const QProcessEnvironment& env = {});

// A unique e-mail address on the emulators for one test run.
QString uniqueEmail();

// ---- inside a life ----

class RunningApp;
using LifeBody = QCoro::Task<void> (*)(QStringList args, RunningApp& app);
bool addLife(const char* name, LifeBody body);

#define E2E_LIFE(name)                                                             \
  static QCoro::Task<void> e2eLife_##name(QStringList args, e2e::RunningApp& app); \
  static const bool e2eLifeAdded_##name = e2e::addLife(#name, e2eLife_##name);     \
  static QCoro::Task<void> e2eLife_##name([[maybe_unused]] QStringList args, [[maybe_unused]] e2e::RunningApp& app)

// A step of a life: awaited; when it answers false the life ends there, failed.
#define E2E_STEP(step)                              \
  do {                                              \
    auto e2eStep_ = (step);                         \
    if (!(co_await e2eStep_)) {                     \
      ADD_FAILURE() << "the step " #step " failed"; \
      co_return;                                    \
    }                                               \
  } while (0)
// A check that the life cannot go on without.
#define E2E_CHECK(cond)                              \
  do {                                               \
    if (!(cond)) {                                   \
      ADD_FAILURE() << "the check " #cond " failed"; \
      co_return;                                     \
    }                                                \
  } while (0)

// The app as the program starts it: the runner's native plugins registered with the app's
// registry, the entry point's root view in a main window of the runner's size, shown.
class RunningApp {
 public:
  RunningApp();
  ~RunningApp();
  QMainWindow* window() const { return window_; }

 private:
  QMainWindow* window_ = nullptr;
};

// Resumes after about `ms`, from the event loop.
QCoro::Task<bool> pause(std::chrono::milliseconds ms);  // always true, for E2E_STEP
// Resumes once `done` holds, at most after `limit`: false on a timeout, after saying what it
// waited for and what the screen shows.
QCoro::Task<bool> waitFor(std::function<bool()> done, QString what, std::chrono::milliseconds limit = kLimit);

// The shown view named `name` (the one made last when several are), or nullptr.
QWidget* shown(const QString& name, QWidget* within = nullptr);
template <class T>
T* shownAs(const QString& name, QWidget* within = nullptr) {
  return qobject_cast<T*>(shown(name, within));
}
// The shown view whose name starts with `prefix` (rows named by an identifier), or nullptr.
QWidget* shownStartingWith(const QString& prefix, QWidget* within = nullptr);
// The top-level window of class `className` that is shown (Qt's own dialogs), or nullptr.
QWidget* shownWindow(const char* className);
// Waits until a view named `name` is shown and enabled; answers it (nullptr on a timeout).
QCoro::Task<QWidget*> waitShown(QString name, QPointer<QWidget> within = nullptr,
                                std::chrono::milliseconds limit = kLimit);
QCoro::Task<bool> showing(QString name, QPointer<QWidget> within = nullptr, std::chrono::milliseconds limit = kLimit);
// Waits until no view named `name` is shown.
QCoro::Task<bool> waitGone(QString name, std::chrono::milliseconds limit = kLimit);

// A click with the mouse in the middle of the named view once it is shown and enabled,
// delivered from the event loop as the platform delivers one.
QCoro::Task<bool> click(QString name, QPointer<QWidget> within = nullptr);
QCoro::Task<bool> clickOn(QPointer<QWidget> w);
// A click at `at` in `w` (a cell or title of a painted grid).
QCoro::Task<bool> clickAt(QPointer<QWidget> w, QPoint at);
// Clicks into the named field (a line edit, or a view that holds one), selects what it
// holds and types `text` over it, key by key.
QCoro::Task<bool> type(QString name, QString text, QPointer<QWidget> within = nullptr);
QCoro::Task<bool> typeInto(QPointer<QWidget> w, QString text);
QLineEdit* lineEditOf(QWidget* w);
// One key on the view that has the keyboard focus (the active window when none has).
QCoro::Task<bool> press(int key, int modifiers = 0);
// One key on `w` (which has the keyboard in the app's eyes).
QCoro::Task<bool> pressOn(QPointer<QWidget> w, int key, int modifiers = 0);
// Opens the menu of a menu button with a click and picks the action named `action` in it
// with a click, as a user does.
QCoro::Task<bool> chooseFromMenu(QString button, QString action, QPointer<QWidget> within = nullptr);
// Opens the named combo box's list with a click and clicks the entry that reads `text`.
QCoro::Task<bool> chooseInCombo(QString name, QString text, QPointer<QWidget> within = nullptr);
// Answers Qt's own file dialog, once it shows: the path typed as the file name, then the
// dialog's accept button.
QCoro::Task<bool> answerFileDialog(QString path);

// The text the named view shows (a label's, a button's or a field's), without the
// direction marks around numbers; "" when it is not shown.
QString textOf(const QString& name, QWidget* within = nullptr);
QString plain(QString text);
// Every label text shown in the windows, one per line (for messages that come and go).
QString shownTexts();
// What the screens show, as a tree of named views (printed when a wait fails).
QString describeScreen();
// A picture of the app's window for a person to look at, written as <name>.png into the
// folder KESTROVE_SHOTS names; nothing without it.
void keepShot(const QString& name);
// Copies a file the app wrote into that folder too.
void keepFile(const QString& path, const QString& name);

// Confirms the account's e-mail address on the auth emulator as the user does from the
// message: the emulator makes the confirmation link and the link is followed. True once
// the emulator has taken it.
QCoro::Task<bool> confirmEmail(QString email, QString password);

// Follows the password-reset mail the backend wrote into its mailbox (beside the state
// file) as the user does in a browser: the link's page, the new password typed twice and
// sent. True once the page says the password is changed.
QCoro::Task<bool> chooseNewPasswordFromMail(QString email, QString newPassword);

}  // namespace e2e
