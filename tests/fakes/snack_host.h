#pragma once

#include "core/routing/navigator.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/snack_bar.h"

#include <QObject>
#include <QSize>
#include <QStringList>
#include <QWidget>

// Collects the text of every snack bar `snacks` shows into `messages`, closing each at
// once so that the next one shows without waiting for its time to run out.
inline void readSnacksInto(SnackBarMessenger* snacks, QStringList* messages) {
  QObject::connect(snacks, &SnackBarMessenger::changed, snacks, [snacks, messages] {
    if (auto c = snacks->current()) {
      *messages << c->text;
      snacks->hideCurrent();
    }
  });
}

// A window of `size` with a navigator and the app-wide snack bars, as the root view has
// them; the messages shown land in `messages`. The window is shown by the test once its
// first page is in place.
struct SnackHost {
  QWidget window;
  Navigator* nav = new Navigator(&window);
  SnackBarMessenger* snacks = new SnackBarMessenger(&window);
  QStringList messages;
  explicit SnackHost(QSize size) {
    window.resize(size);
    nav->resize(size);
    AppFeedback::setMessenger(snacks);
    readSnacksInto(snacks, &messages);
  }
  ~SnackHost() { AppFeedback::setMessenger(nullptr); }
  SnackHost(const SnackHost&) = delete;
  SnackHost& operator=(const SnackHost&) = delete;
};
