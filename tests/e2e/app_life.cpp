#include "app_life.h"

#include "core/platform/plugin_registry.h"
#include "core/sheets/sheet_views.h"
#include "root/app_start.h"
#include "plugins/native_plugins.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QWindow>
#include <coroutine>
#include <map>
#include <optional>
#include <string>

namespace e2e {

namespace {

struct Folders {
  QString home, config, data, cache, runtime;
};
Folders foldersOf(const QString& root) {
  const QString home = root + QStringLiteral("/home");
  return {home, home + QStringLiteral("/.config"), home + QStringLiteral("/.local/share"),
          home + QStringLiteral("/.cache"), root + QStringLiteral("/run")};
}

std::map<std::string, LifeBody>& lives() {
  static std::map<std::string, LifeBody> t;
  return t;
}

// Resumes a coroutine from a timer of the event loop.
struct After {
  std::chrono::milliseconds ms;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const {
    QTimer::singleShot(ms, [h] { h.resume(); });
  }
  void await_resume() const noexcept {}
};

QCoro::Task<void> runBody(LifeBody body, QStringList args, RunningApp* app, bool* ended, bool* quitLate) {
  // The window shows once the loop has run with it, as the program's does.
  auto exposed = waitFor([w = app->window()] { return w->windowHandle() && w->windowHandle()->isExposed(); },
                         QStringLiteral("the window to show"));
  if (co_await exposed) {
    auto life = body(std::move(args), *app);
    co_await life;
  }
  *ended = true;
  // The user's close request; the loop ends when the app has quit, or the guard ends it.
  QTimer::singleShot(0, app->window(), [w = app->window()] { w->close(); });
  QTimer::singleShot(kLimit, qApp, [quitLate] {
    *quitLate = true;
    QCoreApplication::exit(1);
  });
}

class LifeTest : public ::testing::Test {
 public:
  LifeTest(LifeBody body, QStringList args) : body_(body), args_(std::move(args)) {}
  void TestBody() override {
    RunningApp app;
    bool ended = false;
    bool quitLate = false;
    std::optional<QCoro::Task<void>> task;
    QTimer::singleShot(0, [&] { task.emplace(runBody(body_, args_, &app, &ended, &quitLate)); });
    // Each wait inside is bounded; this only stops a life that hangs outside them.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(100s);
    QApplication::exec();
    guard.stop();
    EXPECT_TRUE(ended) << "the life did not end within 100 s";
    // After a failed step a dialog may still stand in the way of the close.
    if (!HasFailure()) {
      EXPECT_FALSE(quitLate) << "the app did not quit on a close request";
    }
  }

 private:
  LifeBody body_;
  QStringList args_;
};

// One life: the user's folders, the program's names, then the life as the one test run.
KESTROVE_CHILD(e2eLife) {
  if (args.size() < 2) return 2;
  const std::string name = args[0].toStdString();
  auto it = lives().find(name);
  if (it == lives().end()) return 3;
  UserHome::enter(args[1]);
  // As the program's main() names itself: the settings and data folders follow the names.
  QCoreApplication::setApplicationName(QStringLiteral("Kestrove"));
  QCoreApplication::setOrganizationName(QStringLiteral("Kestrove"));
  const QStringList rest = args.mid(2);
  const LifeBody body = it->second;
  ::testing::RegisterTest("Life", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [body, rest]() -> LifeTest* { return new LifeTest(body, rest); });
  ::testing::GTEST_FLAG(filter) = "Life." + name;
  static char program[] = "e2e-life";
  char* argv[] = {program, nullptr};
  int argc = 1;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

QString describe(QWidget* w) {
  QString what = QString::fromLatin1(w->metaObject()->className());
  QString t;
  if (auto* l = qobject_cast<QLabel*>(w)) t = l->text();
  else if (auto* b = qobject_cast<QAbstractButton*>(w)) t = b->text();
  else if (auto* e = qobject_cast<QLineEdit*>(w)) t = e->text();
  else if (auto* el = qobject_cast<ElidedLabel*>(w)) t = el->text();
  t = plain(t).simplified();
  if (t.size() > 80) t = t.left(77) + QStringLiteral("...");
  return what + (t.isEmpty() ? QString() : QStringLiteral(" \"") + t + QLatin1Char('"')) +
         (w->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
}

void describeTree(QWidget* w, int depth, QString& out) {
  const bool named = !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
  const bool texty = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w);
  int next = depth;
  if (named || (texty && !describe(w).endsWith(QString::fromLatin1(w->metaObject()->className())))) {
    out += QString(depth * 2, QLatin1Char(' ')) + (named ? w->objectName() + QStringLiteral(": ") : QString()) +
           describe(w) + QLatin1Char('\n');
    next = depth + 1;
  }
  for (QObject* o : w->children())
    if (auto* c = qobject_cast<QWidget*>(o); c && c->isVisible()) describeTree(c, next, out);
}

}  // namespace

// ---- the user and the lives ----

UserHome::UserHome() {
  dir_.setAutoRemove(true);
  const Folders f = foldersOf(dir_.path());
  for (const QString& d : {f.home, f.config, f.data, f.cache, f.runtime}) QDir().mkpath(d);
  QFile::setPermissions(f.runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QProcessEnvironment UserHome::environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const Folders f = foldersOf(root());
  env.insert(QStringLiteral("HOME"), f.home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), f.config);
  env.insert(QStringLiteral("XDG_DATA_HOME"), f.data);
  env.insert(QStringLiteral("XDG_CACHE_HOME"), f.cache);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), f.runtime);
  return env;
}

void UserHome::enter(const QString& root) {
  const Folders f = foldersOf(root);
  qputenv("HOME", f.home.toUtf8());
  qputenv("XDG_CONFIG_HOME", f.config.toUtf8());
  qputenv("XDG_DATA_HOME", f.data.toUtf8());
  qputenv("XDG_CACHE_HOME", f.cache.toUtf8());
  qputenv("XDG_RUNTIME_DIR", f.runtime.toUtf8());
}

QString emulatorState() { return QStringLiteral(KESTROVE_EMULATOR_STATE); }

QString emulatorsMissing() {
  QFile f(emulatorState());
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("the emulators were not started (no %1)").arg(f.fileName());
  const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
  if (o.isEmpty()) return QStringLiteral("the emulators' state file does not read");
  if (o.contains(QStringLiteral("unavailable"))) return o.value(QStringLiteral("unavailable")).toString();
  return {};
}

bool runLife(const QString& life, const UserHome& home, const QStringList& args, Backend backend,
             const QProcessEnvironment& extra) {
  QProcessEnvironment env = home.environment();
  // A device in the United States with English: the first-run question suggests API units.
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
  env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.remove(QStringLiteral("KESTROVE_LOCAL_BACKEND"));
  if (backend == Backend::local) env.insert(QStringLiteral("KESTROVE_LOCAL_BACKEND"), emulatorState());
  for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
  QProcess p;
  p.setProgram(QCoreApplication::applicationFilePath());
  p.setArguments(QStringList{QStringLiteral("--kestrove-child=e2eLife"), life, home.root()} + args);
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start();
  if (!p.waitForStarted(10000)) {
    ADD_FAILURE() << "the life " << life.toStdString() << " did not start: " << p.errorString().toStdString();
    return false;
  }
  // Each wait inside is bounded; this only catches a life that hangs outside them.
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished(5000);
    ADD_FAILURE() << "the life " << life.toStdString() << " did not end in 120 s";
    return false;
  }
  if (p.exitStatus() != QProcess::NormalExit) {
    ADD_FAILURE() << "the life " << life.toStdString() << " crashed";
    return false;
  }
  if (p.exitCode() != 0) {
    ADD_FAILURE() << "the life " << life.toStdString() << " failed (exit code " << p.exitCode() << ")";
    return false;
  }
  return true;
}

QString uniqueEmail() {
  return QStringLiteral("e2e-") + QUuid::createUuid().toString(QUuid::Id128).left(16) + QStringLiteral("@example.com");
}

QCoro::Task<bool> confirmEmail(QString email, QString password) {
  QFile f(emulatorState());
  if (!f.open(QIODevice::ReadOnly)) co_return false;
  const QJsonObject state = QJsonDocument::fromJson(f.readAll()).object();
  const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(state.value(QStringLiteral("auth")).toInt());
  const QString project = state.value(QStringLiteral("projectId")).toString();
  // The sealed backend's key, which every request of the owner's carries.
  QFile keyFile(QFileInfo(emulatorState()).path() + QStringLiteral("/key"));
  const QByteArray key = keyFile.open(QIODevice::ReadOnly) ? keyFile.readAll().trimmed() : QByteArray();
  auto keyed = [&key](QNetworkRequest r) {
    if (!key.isEmpty()) r.setRawHeader("X-Kestrove-Backend-Key", key);
    return r;
  };
  QNetworkAccessManager net;
  auto answer = [](QNetworkReply* reply) -> QCoro::Task<QJsonObject> {
    QPointer<QNetworkReply> r(reply);
    auto finished = waitFor([r] { return !r || r->isFinished(); }, QStringLiteral("the auth emulator"));
    co_await finished;
    QJsonObject o;
    if (r && r->isFinished() && r->error() == QNetworkReply::NoError)
      o = QJsonDocument::fromJson(r->readAll()).object();
    else if (r)
      ADD_FAILURE() << "the auth emulator answered " << r->errorString().toStdString() << ": "
                    << r->readAll().toStdString();
    if (r) r->deleteLater();
    co_return o;
  };
  auto post = [&](const QString& method, const QJsonObject& body) {
    QNetworkRequest r(QUrl(origin + QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:") + method +
                           QStringLiteral("?key=local-backend")));
    r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return answer(net.post(keyed(r), QJsonDocument(body).toJson(QJsonDocument::Compact)));
  };
  auto signingIn = post(QStringLiteral("signInWithPassword"),
                        {{"email", email}, {"password", password}, {"returnSecureToken", true}});
  const QString idToken = (co_await signingIn).value(QStringLiteral("idToken")).toString();
  if (idToken.isEmpty()) co_return false;
  auto sending = post(QStringLiteral("sendOobCode"), {{"requestType", "VERIFY_EMAIL"}, {"idToken", idToken}});
  co_await sending;
  auto listing = answer(
      net.get(keyed(QNetworkRequest(QUrl(origin + QStringLiteral("/emulator/v1/projects/%1/oobCodes").arg(project))))));
  const QJsonObject codes = co_await listing;
  QString link;
  for (const auto& c : codes.value(QStringLiteral("oobCodes")).toArray()) {
    const QJsonObject o = c.toObject();
    if (o.value(QStringLiteral("email")).toString().compare(email, Qt::CaseInsensitive) == 0 &&
        o.value(QStringLiteral("requestType")).toString() == QLatin1String("VERIFY_EMAIL"))
      link = o.value(QStringLiteral("oobLink")).toString();
  }
  if (link.isEmpty()) {
    ADD_FAILURE() << "the auth emulator holds no confirmation link for " << email.toStdString();
    co_return false;
  }
  QPointer<QNetworkReply> followed = net.get(keyed(QNetworkRequest(QUrl(link))));
  auto done =
      waitFor([followed] { return !followed || followed->isFinished(); }, QStringLiteral("the confirmation link"));
  co_await done;
  const bool ok = followed && followed->isFinished() && followed->error() == QNetworkReply::NoError;
  if (followed) followed->deleteLater();
  co_return ok;
}

QCoro::Task<bool> chooseNewPasswordFromMail(QString email, QString newPassword) {
  // The mail arrives as a file; its link is on the line "Open this link: ...".
  const QDir box(QFileInfo(emulatorState()).path() + QStringLiteral("/mail"));
  QString link;
  auto arrived = waitFor(
      [&] {
        for (const QString& name : box.entryList({QStringLiteral("*-reset.txt")}, QDir::Files, QDir::Name)) {
          QFile f(box.filePath(name));
          if (!f.open(QIODevice::ReadOnly)) continue;
          const QString text = QString::fromUtf8(f.readAll());
          if (text.startsWith(QStringLiteral("To: ") + email + u'\n', Qt::CaseInsensitive))
            link = text.section(QStringLiteral("Open this link: "), 1).section(u'\n', 0, 0).trimmed();
        }
        return !link.isEmpty();
      },
      QStringLiteral("the password-reset mail to %1").arg(email));
  if (!co_await arrived) co_return false;
  QNetworkAccessManager net;
  auto fetch = [&net](QNetworkRequest request, QByteArray form) -> QCoro::Task<std::pair<int, QByteArray>> {
    QPointer<QNetworkReply> r = form.isNull() ? net.get(request) : net.post(request, form);
    auto finished = waitFor([r] { return !r || r->isFinished(); }, QStringLiteral("the reset page"));
    co_await finished;
    std::pair<int, QByteArray> answer;
    if (r && r->isFinished()) answer = {r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll()};
    if (r) r->deleteLater();
    co_return answer;
  };
  const QUrl page(link);
  auto opening = fetch(QNetworkRequest(page), QByteArray());
  const auto [shownStatus, shownPage] = co_await opening;
  if (shownStatus != 200 || !shownPage.contains("name=\"newPassword\"")) {
    ADD_FAILURE() << "the reset link " << link.toStdString() << " shows " << shownStatus << ": "
                  << shownPage.toStdString();
    co_return false;
  }
  // The form as a browser sends it: the code the page carries, the password twice.
  QUrlQuery form;
  form.addQueryItem(QStringLiteral("oobCode"), QUrlQuery(page).queryItemValue(QStringLiteral("oobCode")));
  form.addQueryItem(QStringLiteral("newPassword"), newPassword);
  form.addQueryItem(QStringLiteral("again"), newPassword);
  QNetworkRequest post(page);
  post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
  auto sending = fetch(post, form.toString(QUrl::FullyEncoded).replace(u'+', QStringLiteral("%2B")).toUtf8());
  const auto [doneStatus, donePage] = co_await sending;
  if (doneStatus != 200 || !donePage.contains("Your password is changed")) {
    ADD_FAILURE() << "the reset page answered " << doneStatus << ": " << donePage.toStdString();
    co_return false;
  }
  co_return true;
}

bool addLife(const char* name, LifeBody body) {
  lives()[name] = body;
  return true;
}

// ---- the running app ----

RunningApp::RunningApp() {
  // What the runner does before the app's entry point: its plugins in the app's registry.
  registerNativePlugins(&PluginRegistry::instance());
  window_ = new QMainWindow;
  window_->setObjectName(QStringLiteral("hostWindow"));
  window_->setWindowTitle(QStringLiteral("Kestrove"));
  window_->setGeometry(10, 10, 1280, 720);
  QWidget* root = AppStart::main(window_);
  root->setObjectName(QStringLiteral("appRoot"));
  window_->setCentralWidget(root);
  root->setFocus();
  QTimer::singleShot(0, window_, [w = window_] {
    w->show();
    w->activateWindow();
  });
}

RunningApp::~RunningApp() {
  // After the loop, as the program does: the view goes with its window.
  delete window_;
}

// ---- waiting and finding ----

QCoro::Task<bool> pause(std::chrono::milliseconds ms) {
  co_await After{ms};
  co_return true;
}

QCoro::Task<bool> waitFor(std::function<bool()> done, QString what, std::chrono::milliseconds limit) {
  QDeadlineTimer deadline(limit);
  for (;;) {
    if (done()) co_return true;
    if (deadline.hasExpired()) break;
    co_await After{10ms};
  }
  ADD_FAILURE() << "waited " << limit.count() << " ms for " << what.toStdString() << "; the screen shows:\n"
                << describeScreen().toStdString();
  co_return false;
}

QWidget* shown(const QString& name, QWidget* within) {
  QList<QWidget*> roots;
  if (within) roots << within;
  else roots = QApplication::topLevelWidgets();
  QWidget* found = nullptr;
  for (QWidget* root : roots) {
    if (!root->isVisible()) continue;
    if (root->objectName() == name) found = root;
    for (QWidget* w : root->findChildren<QWidget*>(name))
      if (w->isVisible()) found = w;
  }
  return found;
}

QWidget* shownStartingWith(const QString& prefix, QWidget* within) {
  QList<QWidget*> roots;
  if (within) roots << within;
  else roots = QApplication::topLevelWidgets();
  QWidget* found = nullptr;
  for (QWidget* root : roots) {
    if (!root->isVisible()) continue;
    for (QWidget* w : root->findChildren<QWidget*>())
      if (w->isVisible() && w->objectName().startsWith(prefix)) found = w;
  }
  return found;
}

QWidget* shownWindow(const char* className) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits(className)) return w;
  return nullptr;
}

QCoro::Task<QWidget*> waitShown(QString name, QPointer<QWidget> within, std::chrono::milliseconds limit) {
  const bool scoped = !within.isNull();
  QPointer<QWidget> found;
  auto waiting = waitFor(
      [&] {
        if (scoped && !within) return false;
        QWidget* w = shown(name, within.data());
        found = w;
        return w && w->isEnabled();
      },
      QStringLiteral("\"%1\" to show").arg(name), limit);
  const bool ok = co_await waiting;
  co_return ok ? found.data() : nullptr;
}

QCoro::Task<bool> showing(QString name, QPointer<QWidget> within, std::chrono::milliseconds limit) {
  auto waiting = waitShown(std::move(name), within, limit);
  QWidget* w = co_await waiting;
  co_return w != nullptr;
}

QCoro::Task<bool> waitGone(QString name, std::chrono::milliseconds limit) {
  auto waiting = waitFor([name] { return !shown(name); }, QStringLiteral("\"%1\" to go").arg(name), limit);
  co_return co_await waiting;
}

// ---- acting ----

namespace {
// The mouse goes to the view under the pointer, as the window system's does: the deepest
// child there (a button inside a card), and from it up to whoever takes the click.
void userClick(QWidget* w, QPoint at) {
  QWidget* target = w;
  if (QWidget* child = w->childAt(at)) target = child;
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(w, at));
}
}  // namespace

QCoro::Task<bool> clickOn(QPointer<QWidget> w) {
  if (!w) co_return false;
  QPoint at = w->rect().center();
  // A check box or radio button takes a click on its box, not beside it.
  if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
    QStyleOptionButton o;
    o.initFrom(w);
    const QRect box = w->style()->subElementRect(
        qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &o, w);
    if (box.isValid()) at = box.center();
  }
  // Delivered from the loop, as the platform's input is: a click that opens a modal loop
  // (a menu, a dialog's exec) leaves this life to go on inside that loop.
  QTimer::singleShot(0, w.data(), [w, at] {
    if (w) userClick(w.data(), at);
  });
  co_await After{1ms};
  co_return true;
}

QCoro::Task<bool> clickAt(QPointer<QWidget> w, QPoint at) {
  if (!w) co_return false;
  QTimer::singleShot(0, w.data(), [w, at] {
    if (w) userClick(w.data(), at);
  });
  co_await After{1ms};
  co_return true;
}

QCoro::Task<bool> click(QString name, QPointer<QWidget> within) {
  auto waiting = waitShown(std::move(name), within);
  QPointer<QWidget> w = co_await waiting;
  if (!w) co_return false;
  auto clicking = clickOn(w);
  co_return co_await clicking;
}

QLineEdit* lineEditOf(QWidget* w) {
  if (!w) return nullptr;
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
  return w->findChild<QLineEdit*>();
}

QCoro::Task<bool> typeInto(QPointer<QWidget> w, QString text) {
  QPointer<QLineEdit> e = lineEditOf(w.data());
  if (!e) {
    ADD_FAILURE() << "no field in \"" << (w ? w->objectName().toStdString() : std::string("a view gone")) << "\"";
    co_return false;
  }
  QTimer::singleShot(0, e.data(), [e, text] {
    if (!e) return;
    QTest::mouseClick(e.data(), Qt::LeftButton, Qt::NoModifier, e->rect().center());
    if (!e) return;
    QTest::keyClick(e.data(), Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) QTest::keyClick(e.data(), Qt::Key_Backspace);
    else QTest::keyClicks(e.data(), text);
  });
  co_await After{1ms};
  co_return true;
}

QCoro::Task<bool> type(QString name, QString text, QPointer<QWidget> within) {
  auto waiting = waitShown(std::move(name), within);
  QPointer<QWidget> w = co_await waiting;
  if (!w) co_return false;
  auto typing = typeInto(w, std::move(text));
  co_return co_await typing;
}

QCoro::Task<bool> press(int key, int modifiers) {
  QTimer::singleShot(0, [key, modifiers] {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (target) QTest::keyClick(target, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
  });
  co_await After{1ms};
  co_return true;
}

QCoro::Task<bool> pressOn(QPointer<QWidget> w, int key, int modifiers) {
  if (!w) co_return false;
  QTimer::singleShot(0, w.data(), [w, key, modifiers] {
    if (w) QTest::keyClick(w.data(), static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
  });
  co_await After{1ms};
  co_return true;
}

QCoro::Task<bool> chooseFromMenu(QString button, QString action, QPointer<QWidget> within) {
  auto opening = click(button, within);
  if (!co_await opening) co_return false;
  // The menu runs its own loop once it opens; this life goes on inside it.
  QPointer<QMenu> menu;
  auto shownMenu = waitFor(
      [&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return !menu.isNull();
      },
      QStringLiteral("the menu of \"%1\"").arg(button));
  if (!co_await shownMenu) co_return false;
  QAction* chosen = nullptr;
  for (QAction* a : menu->actions())
    if (a->objectName() == action) chosen = a;
  if (!chosen) {
    ADD_FAILURE() << "no \"" << action.toStdString() << "\" in the menu of \"" << button.toStdString() << "\"";
    menu->close();
    co_return false;
  }
  const QPoint at = menu->actionGeometry(chosen).center();
  QTimer::singleShot(0, menu.data(), [menu, at] {
    if (menu) QTest::mouseClick(menu.data(), Qt::LeftButton, Qt::NoModifier, at);
  });
  auto closed = waitFor([&] { return !menu || !menu->isVisible(); }, QStringLiteral("the menu to close"));
  co_return co_await closed;
}

QCoro::Task<bool> chooseInCombo(QString name, QString text, QPointer<QWidget> within) {
  auto waiting = waitShown(name, within);
  QPointer<QComboBox> combo = qobject_cast<QComboBox*>(co_await waiting);
  if (!combo) co_return false;
  const int row = combo->findText(text);
  if (row < 0) {
    ADD_FAILURE() << "no \"" << text.toStdString() << "\" in \"" << name.toStdString() << "\"";
    co_return false;
  }
  auto opening = clickOn(combo.data());
  co_await opening;
  QPointer<QAbstractItemView> list = combo->view();
  auto opened = waitFor([list] { return list && list->isVisible(); }, QStringLiteral("the list of \"%1\"").arg(name));
  if (!co_await opened) co_return false;
  // The list ignores a release that comes within a double-click time of its opening (the
  // opening click's own); a user's next click comes later.
  co_await After{std::chrono::milliseconds(QApplication::doubleClickInterval() + 50)};
  if (!list) co_return false;
  const QModelIndex entry = combo->model()->index(row, combo->modelColumn(), combo->rootModelIndex());
  list->scrollTo(entry);
  auto picking = clickAt(list->viewport(), list->visualRect(entry).center());
  co_await picking;
  auto closed =
      waitFor([list] { return !list || !list->isVisible(); }, QStringLiteral("the list of \"%1\" to close").arg(name));
  if (!co_await closed) co_return false;
  co_return combo && combo->currentIndex() == row;
}

namespace {
// The completions the dialog lists while a name is typed take Enter for themselves; a user
// sends them away with Escape first (which, with none showing, would close the dialog).
QCoro::Task<void> dismissCompletion(QPointer<QLineEdit> edit) {
  QCompleter* c = edit ? edit->completer() : nullptr;
  if (!c || !c->popup() || !c->popup()->isVisible()) co_return;
  auto escaping = pressOn(c->popup(), Qt::Key_Escape);
  co_await escaping;
  auto gone = waitFor([c] { return !c->popup()->isVisible(); }, QStringLiteral("the completions to go"));
  co_await gone;
}
}  // namespace

QCoro::Task<bool> answerFileDialog(QString path) {
  QPointer<QFileDialog> dialog;
  auto opened = waitFor(
      [&] {
        dialog = qobject_cast<QFileDialog*>(shownWindow("QFileDialog"));
        return !dialog.isNull();
      },
      QStringLiteral("the file dialog"));
  if (!co_await opened) co_return false;
  QPointer<QLineEdit> name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QPointer<QPushButton> accept =
      box ? box->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                        : QDialogButtonBox::Open)
          : nullptr;
  if (!name || !accept) {
    ADD_FAILURE() << "the file dialog has no file name field or accept button";
    co_return false;
  }
  // The folder first, pasted as a path is (typed a key at a time, each step of a path picks
  // what it names on the way), and Enter to go there.
  const QFileInfo target(path);
  const QString folder = target.absolutePath();
  QGuiApplication::clipboard()->setText(QDir::toNativeSeparators(folder));
  auto clickingName = clickOn(name.data());
  co_await clickingName;
  auto selecting = pressOn(name.data(), Qt::Key_A, Qt::ControlModifier);
  co_await selecting;
  auto pasting = pressOn(name.data(), Qt::Key_V, Qt::ControlModifier);
  co_await pasting;
  auto dismissing = dismissCompletion(name);
  co_await dismissing;
  auto entering = pressOn(name.data(), Qt::Key_Return);
  co_await entering;
  auto there = waitFor([&] { return dialog && QDir(dialog->directory()) == QDir(folder); },
                       QStringLiteral("the file dialog to show %1").arg(folder));
  if (!co_await there) co_return false;
  // Then the file's name, and Enter once the dialog takes it.
  auto typing = typeInto(name.data(), target.fileName());
  co_await typing;
  auto ready =
      waitFor([&] { return accept && accept->isEnabled(); }, QStringLiteral("the file dialog to take the name"));
  if (!co_await ready) co_return false;
  auto dismissingAgain = dismissCompletion(name);
  co_await dismissingAgain;
  auto accepting = pressOn(name.data(), Qt::Key_Return);
  co_await accepting;
  auto closed = waitFor([&] { return !dialog || !dialog->isVisible(); }, QStringLiteral("the file dialog to close"));
  co_return co_await closed;
}

// ---- pictures ----

void keepShot(const QString& name) {
  const QString folder = qEnvironmentVariable("KESTROVE_SHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && qobject_cast<QMainWindow*>(w))
      w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void keepFile(const QString& path, const QString& name) {
  const QString folder = qEnvironmentVariable("KESTROVE_SHOTS");
  if (folder.isEmpty() || !QFile::exists(path)) return;
  QDir().mkpath(folder);
  QFile::remove(folder + QLatin1Char('/') + name);
  QFile::copy(path, folder + QLatin1Char('/') + name);
}

// ---- reading ----

QString plain(QString t) {
  for (const char16_t ch : {u'\u2066', u'\u2067', u'\u2068', u'\u2069', u'\u200e', u'\u200f'}) t.remove(QChar(ch));
  return t;
}

QString textOf(const QString& name, QWidget* within) {
  QWidget* w = shown(name, within);
  if (!w) return {};
  if (auto* l = qobject_cast<QLabel*>(w)) return plain(l->text());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return plain(b->text());
  if (auto* e = qobject_cast<QLineEdit*>(w)) return plain(e->text());
  if (auto* el = qobject_cast<ElidedLabel*>(w)) return plain(el->text());
  if (auto* e = lineEditOf(w)) return plain(e->text());
  return plain(w->property("text").toString());
}

QString shownTexts() {
  QStringList out;
  for (QWidget* root : QApplication::topLevelWidgets()) {
    if (!root->isVisible()) continue;
    for (QWidget* w : root->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      if (auto* l = qobject_cast<QLabel*>(w)) out << plain(l->text());
      else if (auto* el = qobject_cast<ElidedLabel*>(w)) out << plain(el->text());
    }
  }
  return out.join(QLatin1Char('\n'));
}

QString describeScreen() {
  // The pages in short; what lies over them (dialogs, sheets, messages, other windows) in full.
  QString pages, over;
  for (QWidget* root : QApplication::topLevelWidgets()) {
    if (!root->isVisible()) continue;
    QString tree;
    describeTree(root, 0, tree);
    if (!qobject_cast<QMainWindow*>(root)) {
      over += tree;
      continue;
    }
    const QStringList lines = tree.split(QLatin1Char('\n'));
    pages += lines.mid(0, 60).join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (lines.size() > 60) pages += QStringLiteral("  ... (%1 lines more)\n").arg(lines.size() - 60);
    for (const char* layer : {"dialogScrim", "snackBarMessenger"})
      for (QWidget* w : root->findChildren<QWidget*>(QString::fromLatin1(layer)))
        if (w->isVisible()) describeTree(w, 1, over);
  }
  return pages + over;
}

}  // namespace e2e
