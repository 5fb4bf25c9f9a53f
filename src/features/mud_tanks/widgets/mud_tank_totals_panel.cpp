/*
 * Turns a tank system into a row of figures and a stacked bar under it. setSystem and a language
 * change both lead to _rebuild, which computes the figures with statsOf and the bar with
 * segmentsOf, replaces the columns and hands the segments to the bar for painting. Volumes become
 * whole hundredths of a barrel before they are drawn, so the bar compares integers. The figures
 * sit in a wrapping layout whose one routine, arrange, both measures the height and places the
 * items.
 */
#include "features/mud_tanks/widgets/mud_tank_totals_panel.h"

#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/units/unit_text.h"
#include "core/widgets/clear_layout.h"
#include "l10n/grid_tools_texts.h"
#include "core/l10n/localization_scope.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
QString bbl(double v) { return UnitText::api(QStringLiteral("bbl"), 1, v); }
QColor green(const ColorScheme& cs) { return cs.dark ? QColor(0xFF4ADE80) : QColor(0xFF15803D); }
QColor deadColor(const ColorScheme& cs) { return ColorScheme::or_(cs.tertiary, cs.secondary); }
QColor muted(const ColorScheme& cs) { return ColorScheme::or_(cs.onSurfaceVariant, cs.onSurface); }

// The stacked bar: its segments share the width in proportion to their shares.
class TotalsBar : public QWidget {
 public:
  explicit TotalsBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("totals_bar"));
    setFixedHeight(8);
  }
  QList<MudTankTotalsPanel::Segment> segments;

 protected:
  void paintEvent(QPaintEvent*) override {
    // Summed in 64 bits, because a single share count can reach 2,000,000,000 and two of those
    // overflow an int. An empty list gives 0 and returns before the division.
    qint64 total = 0;
    for (const auto& s : segments) total += s.shares;
    if (total <= 0 || width() <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setClipPath(clip);
    const bool rtl = isRightToLeft();
    // The offset stays fractional, so rounding does not pile up from segment to segment; right to
    // left, it is measured from the right edge. Shares of 5000, 25000 and 20000 on 400 px give
    // widths of 40, 200 and 160.
    double x = 0;
    for (const auto& s : segments) {
      const double w = width() * double(s.shares) / double(total);
      const QRectF r(rtl ? width() - x - w : x, 0, w, height());
      p.fillRect(r, s.color);
      x += w;
    }
  }
};
}  // namespace

namespace {
// Rows of figures that wrap when the width runs out, each row's free space spread around
// its figures (an equal share on both sides of each).
class SpreadRows : public QLayout {
 public:
  SpreadRows(QWidget* parent, int gap) : QLayout(parent), gap_(gap) { setContentsMargins(0, 0, 0, 0); }
  // The layout owns its items, and takeAt returns null once the list is empty, which ends the
  // loop.
  ~SpreadRows() override {
    while (QLayoutItem* i = takeAt(0)) delete i;
  }
  void addItem(QLayoutItem* item) override { items_ << item; }
  int count() const override { return static_cast<int>(items_.size()); }
  // value() gives null for an index out of range, which Qt expects from itemAt when it walks a
  // layout to its end.
  QLayoutItem* itemAt(int i) const override { return items_.value(i); }
  QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  // A dry run of the placing code, so the height reported cannot drift from the rows later laid
  // out.
  int heightForWidth(int w) const override { return arrange(QRect(0, 0, w, 0), false); }
  QSize minimumSize() const override {
    QSize m;
    // The widest single figure is enough, since rows can wrap down to one figure each.
    for (QLayoutItem* i : items_) m = m.expandedTo(i->minimumSize());
    return m;
  }
  QSize sizeHint() const override {
    int w = 0, h = 0;
    for (QLayoutItem* i : items_) {
      w += i->sizeHint().width() + gap_;
      h = std::max(h, i->sizeHint().height());
    }
    // The natural size is one unwrapped row. The sum counts a gap after the last figure too, which
    // comes off here; with no items the result is held at 0.
    return QSize(std::max(0, w - gap_), h);
  }
  void setGeometry(const QRect& r) override {
    QLayout::setGeometry(r);
    arrange(r, true);
  }

 private:
  // Breaks the items into rows and returns the total height; geometry is set when `place` is true.
  int arrange(const QRect& r, bool place) const {
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int y = r.y(), i = 0;
    const int n = static_cast<int>(items_.size());
    while (i < n) {
      // One row: as many figures as fit.
      int used = 0, j = i, rowH = 0;
      while (j < n) {
        const int w = std::min(r.width(), items_[j]->sizeHint().width());
        // The first figure of a row is taken whatever its width, so the outer loop moves on even
        // in a very narrow panel.
        if (j > i && used + gap_ + w > r.width()) break;
        used += (j > i ? gap_ : 0) + w;
        rowH = std::max(rowH, items_[j]->sizeHint().height());
        ++j;
      }
      if (place) {
        const int k = j - i;
        // The gap decides when a row wraps, then goes back into the free space. Three figures of
        // 100 in a width of 400 with a gap of 18 use 336, so the share is (400 - 336 + 36) / 3 =
        // 33.3: 16.7 at either end and 33.3 between neighbours.
        const double share = std::max(0, r.width() - used + (k - 1) * gap_) / double(std::max(1, k));
        double x = 0;
        for (int m = i; m < j; ++m) {
          const int w = std::min(r.width(), items_[m]->sizeHint().width());
          const double left = x + share / 2;
          // QRect::right() is the last pixel inside the rectangle, hence the + 1 when mirroring.
          const int px = rtl ? r.right() + 1 - static_cast<int>(left) - w : r.x() + static_cast<int>(left);
          items_[m]->setGeometry(QRect(px, y, w, items_[m]->sizeHint().height()));
          x += w + share;
        }
      }
      y += rowH + gap_;
      i = j;
    }
    // Takes off the gap added after the last row.
    return n == 0 ? 0 : y - gap_ - r.y();
  }
  QList<QLayoutItem*> items_;
  int gap_;
};
}  // namespace

MudTankTotalsPanel::MudTankTotalsPanel(const MudTankSystem& system, QWidget* parent)
    : QWidget(parent), system_(system) {
  setObjectName(QStringLiteral("mud_tank_totals_panel"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(12, 10, 12, 10);
  v->setSpacing(10);
  stats_ = new QWidget(this);
  // Passing stats_ as parent installs the layout on it; _rebuild finds it again through
  // stats_->layout().
  new SpreadRows(stats_, 18);
  v->addWidget(stats_);
  bar_ = new TotalsBar(this);
  v->addWidget(bar_);
  _rebuild();
}

void MudTankTotalsPanel::setSystem(const MudTankSystem& system) {
  // The panel works on its own copy, so later changes to the caller's system show after another
  // setSystem call.
  system_ = system;
  _rebuild();
}

void MudTankTotalsPanel::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) _rebuild();
  QWidget::changeEvent(e);
}

int MudTankTotalsPanel::shares(double w) {
  if (!std::isfinite(w)) return 0;
  // The clamp keeps the result within int: 2e7 barrels give 2,000,000,000. The tiny nudge rescues
  // halves that binary fractions leave just short: 1.005 * 100 comes out slightly below 100.5, and
  // with the nudge rounds to 101.
  const double n = std::round(std::clamp(w, -2e7, 2e7) * 100 + (w >= 0 ? 1e-9 : -1e-9));
  return static_cast<int>(n);
}

QList<MudTankTotalsPanel::Stat> MudTankTotalsPanel::statsOf(const MudTankSystem& s, const AppLocalizations& t,
                                                            const ColorScheme& cs) {
  const double C = s.totalCapacity(), V = s.totalVolume(), E = s.emptyCapacity(), D = s.totalDeadVolume();
  auto pct = [&](double x) { return gridToolsTexts(t).mudTanksPercentOfCapacity(s.percentOfCapacity(x)); };
  // The position in this list numbers the object names set in _rebuild, so a new figure in the
  // middle renames those after it.
  return {
      {gridToolsTexts(t).mudTanksTotalCapacity(), bbl(C), std::nullopt, cs.primary},
      {gridToolsTexts(t).mudTanksFilled(), bbl(V), pct(V), green(cs)},
      {gridToolsTexts(t).mudTanksEmpty(), bbl(E), pct(E), muted(cs)},
      {gridToolsTexts(t).mudTanksDeadVolume(), bbl(D), pct(D), deadColor(cs)},
      {gridToolsTexts(t).mudTanksActiveTanks(), QStringLiteral("%1 / %2").arg(s.activeTankCount()).arg(s.tanks.size()),
       bbl(s.activeVolume()), ColorScheme::or_(cs.secondary, cs.primary)},
  };
}

QList<MudTankTotalsPanel::Segment> MudTankTotalsPanel::segmentsOf(const MudTankSystem& s, const ColorScheme& cs) {
  const double C = s.totalCapacity();
  // Written as a negated test so that a NaN capacity also gives no segments.
  if (!(C > 0)) return {};
  const double V = s.totalVolume(), D = s.totalDeadVolume(), E = s.emptyCapacity();
  // Dead mud is capped at the volume present, and the inner max keeps clamp's upper bound from
  // falling below its lower one. With a volume of 20 and a dead volume of 50, dead takes 20 and
  // pumpable, clamped from -30 to 0, drops out below.
  const QList<Segment> all{{deadColor(cs), shares(std::clamp(D, 0.0, std::max(0.0, V)))},
                           {green(cs), shares(std::clamp(V - D, 0.0, C))},
                           {ColorScheme::or_(cs.outlineVariant, cs.outline), shares(E)}};
  QList<Segment> out;
  for (const Segment& seg : all)
    if (seg.shares >= 1) out << seg;
  return out;
}

void MudTankTotalsPanel::_rebuild() {
  const ColorScheme& cs = schemeInForce();
  const QList<Stat> stats = statsOf(system_, l10n::stringsFor(this), cs);
  QLayout* flow = stats_->layout();
  // The old columns must go first, or the new figures would be added after them.
  clearLayout(flow);
  const QColor dim = muted(cs);
  for (int i = 0; i < stats.size(); ++i) {
    const Stat& st = stats[i];
    auto* col = new QWidget(stats_);
    col->setObjectName(QStringLiteral("totals_stat_%1").arg(i));
    auto* v = new QVBoxLayout(col);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    auto* label = new QLabel(st.label, col);
    label->setStyleSheet(QStringLiteral("font-size: 11px;"));
    setStyleColour(label, "tone", dim, 100);
    auto* value = new QLabel(st.value, col);
    value->setObjectName(QStringLiteral("totals_value_%1").arg(i));
    value->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(st.color.name()));
    v->addWidget(label);
    v->addWidget(value);
    if (st.second) {
      auto* second = new QLabel(*st.second, col);
      second->setObjectName(QStringLiteral("totals_second_%1").arg(i));
      second->setStyleSheet(QStringLiteral("font-size: 11px;"));
      setStyleColour(second, "tone", dim, 100);
      v->addWidget(second);
    }
    flow->addWidget(col);
  }
  segments_ = segmentsOf(system_, cs);
  // The header knows the bar as a plain QWidget because its class is local here; the cast holds as
  // long as the constructor makes bar_ a TotalsBar.
  static_cast<TotalsBar*>(bar_)->segments = segments_;
  bar_->setVisible(system_.totalCapacity() > 0);
  bar_->update();
  // Different texts can wrap into a different number of rows, so the parent layout has to ask for
  // the height again.
  updateGeometry();
}
