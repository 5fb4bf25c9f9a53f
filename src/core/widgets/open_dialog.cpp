#include "core/widgets/open_dialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <memory>

#include "core/runtime/one_shot.h"

QCoro::Task<int> openDialog(QDialog* dialog, std::function<void(int)> read) {
  struct State {
    OneShot closed;
    int result = QDialog::Rejected;
    bool ended = false;
  };
  auto state = std::make_shared<State>();
  // Once, whichever comes first. The resume is posted to the application, which outlives
  // the dialog, so it is delivered even when the dialog is deleted meanwhile; and the
  // caller does not run inside the dialog's own close.
  auto end = [state] {
    if (state->ended) return;
    state->ended = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [state] { state->closed.complete(); });
  };
  QObject::connect(dialog, &QDialog::finished, [state, read = std::move(read), end](int result) {
    if (state->ended) return;
    state->result = result;
    if (read) read(result);
    end();
  });
  QObject::connect(dialog, &QObject::destroyed, end);
  dialog->open();
  co_await state->closed;
  co_return state->result;
}
