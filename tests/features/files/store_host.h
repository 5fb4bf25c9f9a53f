#pragma once

#include "core/routing/app_navigators.h"
#include "core/routing/navigator.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/snack_bar.h"
#include "features/files/screens/my_files_screen.h"
#include "files_env.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The store screen in a window with the app's navigator and snack bars, over FilesEnv.
struct StoreHost {
  FilesEnv env;
  QWidget window;
  Navigator* nav = new Navigator(&window);
  SnackBarMessenger* messenger = new SnackBarMessenger(&window);
  MyFilesScreen* screen = nullptr;
  QStringList snacks;

  explicit StoreHost(bool open = true, bool signedIn = true) : env(signedIn) {
    window.resize(1000, 760);
    nav->resize(1000, 760);
    AppNavigators::setMain(nav);
    AppFeedback::setMessenger(messenger);
    QObject::connect(messenger, &SnackBarMessenger::changed, [this] {
      if (messenger->current() && (snacks.isEmpty() || snacks.last() != messenger->current()->text))
        snacks << messenger->current()->text;
    });
    auto first = nav->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QLabel("home")));
    window.show();
    if (open) openScreen();
  }
  ~StoreHost() {
    delete nav;
    pump();
    AppNavigators::setMain(nullptr);
    AppFeedback::setMessenger(nullptr);
    MyFilesLastSeen::keep(std::nullopt, {}, {}, {});
  }

  void openScreen() {
    screen = new MyFilesScreen;
    auto pushed = nav->push(std::make_unique<Route>(RouteSettings{"/my_files", {}}, screen));
    (void)pushed;
    waitIdle();
  }
  // Lets the screen finish what it started (listing, sync).
  void waitIdle() {
    ASSERT_TRUE(loop::until([&] {
      pump();
      return screen->files().has_value() && !screen->busy() && !screen->syncing();
    }));
    pump();
  }
  static void pump(int rounds = 6) {
    for (int i = 0; i < rounds; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Every snack bar shown since the last call, each taken off so the next can show.
  QStringList said() {
    pump();
    while (messenger->isShowing()) {
      messenger->hideCurrent();
      pump(2);
    }
    QStringList out = snacks;
    snacks.clear();
    return out;
  }
  template <class D>
  D* dialog() {
    D* found = nullptr;
    loop::until([&] {
      pump(1);
      for (D* d : nav->findChildren<D*>())
        if (!d->isFinished()) found = d;
      return found != nullptr;
    });
    return found;
  }
  template <class D>
  bool showing() {
    pump();
    for (D* d : nav->findChildren<D*>())
      if (!d->isFinished()) return true;
    return false;
  }
  template <class W = QPushButton>
  void click(QWidget* in, const QString& name) {
    W* w = in->findChild<W*>(name);
    ASSERT_TRUE(w) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
    pump();
  }
  // Answers the open text prompt with `text` (none: cancels it).
  void answerPrompt(const std::optional<QString>& text);
  // Taps a choice of the open choice sheet, or of the folder chooser.
  void choose(const QString& key);
  BrainFile file(const QString& name) const {
    for (const BrainFile& f : *screen->files())
      if (f.name() == name) return f;
    ADD_FAILURE() << "no file " << name.toStdString();
    return {};
  }
  QStringList names() const {
    QStringList out;
    for (const BrainFile& f : *screen->files()) out << f.name() + "@" + f.folder();
    out.sort();
    return out;
  }
};
