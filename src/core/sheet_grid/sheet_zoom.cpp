#include "core/sheet_grid/sheet_zoom.h"

#include <QHBoxLayout>
#include <QTouchEvent>
#include <QToolButton>
#include <QWheelEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "core/auth/app_owner.h"
#include "core/platform/preferences.h"
#include "core/sheet_grid/sheet_grid_view.h"
#include "l10n/tallies_home_texts.h"
#include "core/l10n/localization_scope.h"

namespace {
double clampFactor(double f) { return std::clamp(f, SheetZoom::kMin, SheetZoom::kMax); }
}  // namespace

SheetZoom::SheetZoom(QString name, QObject* parent) : ChangeNotifier(parent), _name(std::move(name)) {}

SheetZoom& SheetZoom::named(const QString& name) {
  static std::map<QString, std::unique_ptr<SheetZoom>> zooms;
  auto& z = zooms[name];
  if (!z) z = std::make_unique<SheetZoom>(name);
  return *z;
}

QString SheetZoom::keyOf(const QString& owner) const {
  return _name + QStringLiteral("_zoom_") + AppOwner::keyOf(owner);
}

void SheetZoom::load() {
  const QString owner = AppOwner::current();
  if (_loaded == owner) return;
  _loaded = owner;
  double v = 1.0;
  // A stored text, NaN or a value out of range never reaches the grid.
  if (const auto stored = Preferences::instance().getDouble(keyOf(owner)); stored && std::isfinite(*stored))
    v = clampFactor(*stored);
  if (v != _value) {
    _value = v;
    notifyChanged();
  }
}

void SheetZoom::set(double factor) {
  if (!std::isfinite(factor)) return;
  const double r = std::round(clampFactor(factor) * 100) / 100;
  if (r == _value) return;
  _value = r;
  notifyChanged();
  Preferences::instance().setDouble(keyOf(AppOwner::current()), r);  // a failure to keep it is ignored
}

SheetZoomArea::SheetZoomArea(SheetZoom& zoom, SheetGrid* grid, QWidget* parent)
    : QWidget(parent), _zoom(zoom), _grid(grid) {
  setObjectName(QStringLiteral("sheetZoomArea"));
  setAttribute(Qt::WA_AcceptTouchEvents);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  if (grid) {
    box->addWidget(grid);
    grid->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    grid->viewport()->installEventFilter(this);
  }
  connect(&_zoom, &ChangeNotifier::changed, this, &SheetZoomArea::_apply);
  _zoom.load();
  _apply();
}

void SheetZoomArea::_apply() {
  if (_grid) _grid->setZoom(std::abs(_zoom.value() - 1.0) < 0.001 ? 1.0 : _zoom.value());
}

void SheetZoomArea::wheelEvent(QWheelEvent* e) {
  if (!(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
    QWidget::wheelEvent(e);
    return;
  }
  e->accept();
  _wheelAngle += e->angleDelta().y();
  const int steps = _wheelAngle / 120;  // a wheel notch is 120; finer devices add up to it
  _wheelAngle -= steps * 120;
  if (steps != 0) _zoom.set(_zoom.value() + steps * SheetZoom::kStep);
}

bool SheetZoomArea::event(QEvent* e) {
  if (_touch(e)) return true;
  return QWidget::event(e);
}

bool SheetZoomArea::eventFilter(QObject* watched, QEvent* e) {
  if (_touch(e)) return true;
  if (e->type() == QEvent::Wheel) {
    auto* w = static_cast<QWheelEvent*>(e);
    if (w->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
      wheelEvent(w);
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

bool SheetZoomArea::_touch(QEvent* e) {
  if (e->type() != QEvent::TouchBegin && e->type() != QEvent::TouchUpdate && e->type() != QEvent::TouchEnd &&
      e->type() != QEvent::TouchCancel)
    return false;
  auto* t = static_cast<QTouchEvent*>(e);
  for (const QEventPoint& p : t->points()) {
    if (p.state() == QEventPoint::Released || e->type() == QEvent::TouchCancel) _points.remove(p.id());
    else _points.insert(p.id(), p.position());
  }
  if (_points.size() == 2) {
    const QPointF a = _points.first(), b = _points.last();
    const double spread = std::hypot(a.x() - b.x(), a.y() - b.y());
    if (!_startSpread) {
      if (spread > 0) {
        _startSpread = spread;
        _startFactor = _zoom.value();
      }
    } else if (*_startSpread > 0) {
      _zoom.set(_startFactor * spread / *_startSpread);
    }
  } else if (_points.size() <= 1 || _points.size() > 2) {
    // A third finger stops the pinch until one lifts; one finger ends it.
    _startSpread.reset();
  }
  e->accept();
  return _points.size() >= 2 || e->type() == QEvent::TouchBegin;
}

SheetZoomButtons::SheetZoomButtons(SheetZoom& zoom, QWidget* parent) : QWidget(parent), _zoom(zoom) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  _out = new QToolButton(this);
  _out->setObjectName(zoom.name() + QStringLiteral("-zoom-out"));
  _out->setText(QStringLiteral("\u2212"));
  _reset = new QToolButton(this);
  _reset->setObjectName(zoom.name() + QStringLiteral("-zoom-reset"));
  _reset->setMinimumSize(52, 36);
  _in = new QToolButton(this);
  _in->setObjectName(zoom.name() + QStringLiteral("-zoom-in"));
  _in->setText(QStringLiteral("+"));
  for (auto* b : {_out, _reset, _in}) row->addWidget(b);
  connect(_out, &QToolButton::clicked, this, [this] { _zoom.zoomOut(); });
  connect(_reset, &QToolButton::clicked, this, [this] { _zoom.reset(); });
  connect(_in, &QToolButton::clicked, this, [this] { _zoom.zoomIn(); });
  connect(&_zoom, &ChangeNotifier::changed, this, &SheetZoomButtons::_refresh);
  _refresh();
}

void SheetZoomButtons::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange) _refresh();
}

void SheetZoomButtons::_refresh() {
  const AppLocalizations& l10n = l10n::stringsFor(this);
  _out->setToolTip(talliesHomeTexts(l10n).tlyZoomOut());
  _in->setToolTip(talliesHomeTexts(l10n).tlyZoomIn());
  _reset->setToolTip(talliesHomeTexts(l10n).tlyZoomReset());
  _reset->setText(QString::number(std::lround(_zoom.value() * 100)) + QStringLiteral("%"));
  _out->setEnabled(_zoom.value() > SheetZoom::kMin);
  _in->setEnabled(_zoom.value() < SheetZoom::kMax);
}
