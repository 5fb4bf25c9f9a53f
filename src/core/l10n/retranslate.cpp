#include "core/l10n/retranslate.h"

#include "core/l10n/localization_scope.h"

#include <QEvent>

namespace l10n {

namespace {

// Watches one view for the events after which its catalogue may differ.
class Retranslator : public QObject {
 public:
  Retranslator(QWidget* view, std::function<void(const AppLocalizations&)> apply)
      : QObject(view), view_(view), apply_(std::move(apply)) {
    view->installEventFilter(this);
    update();
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == view_) {
      switch (e->type()) {
        case QEvent::LanguageChange:
        case QEvent::ParentChange:
        case QEvent::Show: update(); break;
        default: break;
      }
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  void update() {
    const AppLocalizations& l = stringsFor(view_);
    if (&l == shown_) return;
    shown_ = &l;
    apply_(l);
  }

  QWidget* view_;
  std::function<void(const AppLocalizations&)> apply_;
  const AppLocalizations* shown_ = nullptr;
};

}  // namespace

void retranslate(QWidget* view, std::function<void(const AppLocalizations&)> apply) {
  if (!view || !apply) return;
  new Retranslator(view, std::move(apply));
}

}  // namespace l10n
