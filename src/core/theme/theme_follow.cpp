#include "core/theme/theme_follow.h"

#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class ThemeFollower : public QObject {
 public:
  ThemeFollower(QWidget* view, std::function<void()> rebuild)
      : QObject(view), view_(view), rebuild_(std::move(rebuild)), shown_(schemeInForce()) {
    view->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (watched == view_ && !queued_ &&
        (t == QEvent::ApplicationPaletteChange || t == QEvent::PaletteChange || t == QEvent::StyleChange) &&
        !(schemeInForce() == shown_)) {
      // Queued: the palette reaches the view before its children, and the rebuild would
      // otherwise run in the middle of the shell's change.
      queued_ = true;
      QTimer::singleShot(0, this, [this] {
        queued_ = false;
        if (schemeInForce() == shown_) return;
        shown_ = schemeInForce();
        rebuild_();
      });
    }
    return false;
  }

 private:
  QWidget* view_;
  std::function<void()> rebuild_;
  ColorScheme shown_;
  bool queued_ = false;
};

}  // namespace

void theme::follow(QWidget* view, std::function<void()> rebuild) {
  if (view && rebuild) new ThemeFollower(view, std::move(rebuild));
}

void theme::followColour(QWidget* view, const QColor& colour, std::function<void(const QColor&)> draw) {
  if (!view || !draw) return;
  draw(colour);
  const QString name = styleColourName(colour);
  if (name.isEmpty()) return;
  follow(view, [name, draw = std::move(draw)] {
    const QColor now = styleColourNamed(name);
    if (now.isValid()) draw(now);
  });
}
