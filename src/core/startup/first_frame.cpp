#include "core/startup/first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace {

struct Waiting {
  bool hasContext = false;
  QPointer<QObject> context;
  std::function<void()> work;
};

// Sees the first paint of any widget in the watched window; the frame ends with that pass.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* root) : root_(root) { QCoreApplication::instance()->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint && !seen_ && root_) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && w->window() == root_->window()) {
        seen_ = true;
        QCoreApplication::instance()->removeEventFilter(this);
        QTimer::singleShot(0, [] { FirstFrame::markDrawn(); });
        deleteLater();
      }
    }
    return false;
  }

 private:
  QPointer<QWidget> root_;
  bool seen_ = false;
};

struct State {
  bool drawn = false;
  std::vector<Waiting> waiting;
  QPointer<PaintWatch> watch;
};
State& state() {
  static State s;
  return s;
}

void runSoon(Waiting w) {
  if (!w.hasContext) {
    QTimer::singleShot(0, std::move(w.work));
    return;
  }
  if (!w.context) return;
  QTimer::singleShot(0, w.context.data(), std::move(w.work));
}

}  // namespace

namespace FirstFrame {

void after(QObject* context, std::function<void()> work) {
  if (!work) return;
  Waiting w{context != nullptr, context, std::move(work)};
  if (state().drawn) runSoon(std::move(w));
  else state().waiting.push_back(std::move(w));
}

void watch(QWidget* root) {
  if (!root || state().drawn || state().watch || !QCoreApplication::instance()) return;
  state().watch = new PaintWatch(root);
  // Gone with the root (a watch of a view that is never drawn ends with it).
  QObject::connect(root, &QObject::destroyed, state().watch.data(), &QObject::deleteLater);
}

void markDrawn() {
  State& s = state();
  if (s.drawn) return;
  s.drawn = true;
  std::vector<Waiting> waiting;
  waiting.swap(s.waiting);
  for (Waiting& w : waiting) runSoon(std::move(w));
}

bool drawn() { return state().drawn; }

void resetForTest() {
  State& s = state();
  if (s.watch) {
    QCoreApplication::instance()->removeEventFilter(s.watch.data());
    delete s.watch.data();
  }
  s = State{};
}

}  // namespace FirstFrame
