#include "features/mud_tanks/widgets/tank_visualizer.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/size_text.h"
#include "core/units/unit_text.h"
#include "core/widgets/clear_layout.h"
#include "features/mud_tanks/controllers/mud_tank_controller.h"
#include "features/mud_tanks/controllers/mud_type_provider.h"
#include "features/mud_tanks/widgets/mud_tank_settings_provider.h"
#include "features/mud_tanks/widgets/tank_drawing.h"
#include "features/mud_tanks/widgets/tank_icons.h"
#include "l10n/screen_texts_texts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

QString visualBbl(int n, double v) { return UnitText::api(QStringLiteral("bbl"), n, v); }

QFont fontPx(const QFont& base, double px, int weight) {
  QFont f = base;
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

// White text with a black outline, centred in `r`, shrunk to fit its width when `fit`.
void outlined(QPainter& p, const QRectF& r, const QString& text, QFont f, double stroke, bool fit) {
  if (r.width() <= 1 || r.height() <= 1) return;
  QFontMetricsF fm(f);
  double w = fm.horizontalAdvance(text);
  if (fit && w > r.width() && w > 0) {
    f.setPixelSize(std::max(1, static_cast<int>(f.pixelSize() * r.width() / w)));
    fm = QFontMetricsF(f);
    w = fm.horizontalAdvance(text);
  }
  QString shown = text;
  if (w > r.width()) {
    shown = fm.elidedText(text, Qt::ElideRight, r.width());
    w = fm.horizontalAdvance(shown);
  }
  QPainterPath path;
  path.addText(r.center().x() - w / 2, r.center().y() + (fm.ascent() - fm.descent()) / 2, f, shown);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.strokePath(path, QPen(Qt::black, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.fillPath(path, Qt::white);
  p.restore();
}

void badge(QPainter& p, const QPointF& centreTop, const QString& text, const QColor& bg, double px, const QFont& base,
           double maxW) {
  const QFont f = fontPx(base, px, 700);
  const QFontMetricsF fm(f);
  const QString shown = fm.elidedText(text, Qt::ElideRight, std::max(0.0, maxW - 12));
  const double w = fm.horizontalAdvance(shown) + 12, h = fm.height() + 4;
  const QRectF r(centreTop.x() - w / 2, centreTop.y(), w, h);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(bg);
  p.drawRoundedRect(r, 4, 4);
  p.setFont(f);
  p.setPen(tankformat::textOn(bg));
  p.drawText(r, Qt::AlignCenter, shown);
  p.restore();
}

void agitator(QPainter& p, const QRectF& area, const QString& name, bool compact, const QFont& base) {
  const double icon = compact ? 14 : 18, px = compact ? 10 : 13, inset = compact ? 6 : 12;
  const QString label = tankformat::agitatorLabel(name, compact);
  const QFont f = fontPx(base, px, 700);
  const QFontMetricsF fm(f);
  const double padX = compact ? 6 : 8, padY = compact ? 3 : 5;
  const double textW =
      std::min(fm.horizontalAdvance(label), std::max(0.0, area.width() - 2 * inset - icon - 4 - 2 * padX));
  const double h = std::max(icon, fm.height()) + 2 * padY;
  const QRectF r(area.left() + inset, area.bottom() - inset - h, icon + 4 + textW + 2 * padX, h);
  if (r.width() > area.width() || r.height() > area.height()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawRoundedRect(r.translated(0, 1.5), h / 2, h / 2);
  QColor indigo(0xFF3F51B5);
  indigo.setAlphaF(0.92);
  p.setBrush(indigo);
  p.drawRoundedRect(r, h / 2, h / 2);
  paintTankIcon(p, TankIcon::rotate, QRectF(r.left() + padX, r.center().y() - icon / 2, icon, icon), Qt::white);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(r.left() + padX + icon + 4, r.top(), textW, h), Qt::AlignVCenter | Qt::AlignLeft,
             fm.elidedText(label, Qt::ElideRight, textW));
  p.restore();
}

}  // namespace

// The painted part of the card: the drawing and the figures over it.
class TankFace : public QWidget {
 public:
  explicit TankFace(TankVisualizer* card) : QWidget(card), card_(card) {
    setObjectName(QStringLiteral("tank_face"));
    setMinimumSize(0, 0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (width() < 2 || height() < 2) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Figures and names read left to right here in either page direction, so a long name
    // is cut at its end, not at its start.
    p.setLayoutDirection(Qt::LeftToRight);
    const MudTank& t = card_->tank_;
    const bool expanded = card_->options_.expanded;
    const bool framed = expanded || card_->options_.framed;
    QRectF area = QRectF(rect());
    if (framed) {
      const QColor border = t.isActive ? QColor(0xFF4CAF50) : QColor(0xFFE0E0E0);
      const double bw = t.isActive ? 2 : 1;
      const QRectF frame = area.adjusted(1, 1, -1, -3);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 13));
      p.drawRoundedRect(frame.translated(0, 2), 8, 8);
      p.setBrush(Qt::white);
      p.setPen(QPen(border, bw));
      p.drawRoundedRect(frame, 8, 8);
      area = frame.adjusted(bw, bw, -bw, -bw);
    }
    if (area.width() < 2 || area.height() < 2) return;
    QPainterPath clip;
    clip.addRoundedRect(area, 6, 6);
    p.setClipPath(clip);
    const TankFigures own = TankFigures::of(t);
    const QColor mud = card_->scope_.types.getColor(t.mudTypeId);
    tankdrawing::paint(p, area, t, own.fill, mud);

    const TankFigures fig = card_->figures();
    const auto group = card_->group();
    const MudTankSettingsProvider& s = card_->scope_.settings;
    const QFont base = font();
    const double w = area.width();
    if (!expanded) {
      const QRectF nameBox(area.left() + 24, area.top() + 8, std::max(0.0, w - 48), 30);
      p.setFont(fontPx(base, 22, 700));
      p.setPen(QColor(0xDE000000));
      p.drawText(nameBox, Qt::AlignCenter, QFontMetricsF(p.font()).elidedText(t.name, Qt::ElideRight, nameBox.width()));
      if (group) badge(p, QPointF(area.center().x(), nameBox.bottom() + 2), group->name, group->color, 8, base, w - 16);
      // The figures, centred.
      struct Line {
        QString text;
        double px;
        double stroke;
        bool fit;
      };
      QList<Line> lines;
      if (s.showCompactEmpty()) lines << Line{QStringLiteral("Empty: ") + visualBbl(0, fig.empty), 16, 3, false};
      lines << Line{visualBbl(0, fig.volume), 32, 4, true};
      if (s.showCompactTotal()) lines << Line{QStringLiteral("Total: ") + visualBbl(0, fig.capacity), 16, 3, false};
      if (s.showCompactPumpable()) lines << Line{QStringLiteral("Pmp: ") + visualBbl(0, fig.pumpable), 16, 3, false};
      if (s.showCompactDead()) lines << Line{QStringLiteral("Dead: ") + visualBbl(0, fig.dead), 16, 3, false};
      double total = 0;
      for (const Line& l : lines) total += l.px * 1.3 + 4;
      double y = area.center().y() - total / 2 + 8;
      for (const Line& l : lines) {
        outlined(p, QRectF(area.left() + 6, y, std::max(0.0, w - 12), l.px * 1.3), l.text, fontPx(base, l.px, 900),
                 l.stroke, l.fit);
        y += l.px * 1.3 + 4;
      }
      if (t.isActive && w > 30) {
        p.setPen(Qt::NoPen);
        paintTankIcon(p, TankIcon::checkCircle, QRectF(area.right() - 8 - 14, area.top() + 8, 14, 14),
                      QColor(0xFF4CAF50));
      }
      if (t.showAgitator) agitator(p, area, t.agitatorName, true, base);
      if (!t.isActive) p.fillRect(area, QColor(0x9E, 0x9E, 0x9E, 26));
      return;
    }
    // Expanded.
    const QRectF nameBox(area.left() + 12, area.top() + 16, std::max(0.0, w - 24), 42);
    p.setFont(fontPx(base, 32, 700));
    p.setPen(QColor(0xDE000000));
    p.drawText(nameBox, Qt::AlignCenter, QFontMetricsF(p.font()).elidedText(t.name, Qt::ElideRight, nameBox.width()));
    double colH = 48 * 1.3;
    if (group) colH += 26;
    if (s.showExpandedEmpty()) colH += 18 * 1.3 + 8;
    if (s.showExpandedTotal()) colH += 18 * 1.3 + 8;
    double y = std::max(nameBox.bottom() + 4, area.center().y() - colH / 2 + 10);
    if (group) {
      badge(p, QPointF(area.center().x(), y), QStringLiteral("GROUP: ") + group->name, group->color, 13, base, w - 24);
      y += 26;
    }
    const QRectF lineBox(area.left() + 8, 0, std::max(0.0, w - 16), 0);
    if (s.showExpandedEmpty()) {
      outlined(p, QRectF(lineBox.left(), y, lineBox.width(), 18 * 1.3),
               QStringLiteral("Empty: ") + visualBbl(2, fig.empty), fontPx(base, 18, 900), 3, true);
      y += 18 * 1.3 + 8;
    }
    outlined(p, QRectF(lineBox.left(), y, lineBox.width(), 48 * 1.3), visualBbl(2, fig.volume), fontPx(base, 48, 900),
             5, true);
    y += 48 * 1.3 + 8;
    if (s.showExpandedTotal())
      outlined(p, QRectF(lineBox.left(), y, lineBox.width(), 18 * 1.3),
               QStringLiteral("Total: ") + visualBbl(2, fig.capacity), fontPx(base, 18, 900), 3, true);
    if (s.showExpandedDead()) {
      const QFont f = fontPx(base, 20, 700);
      const QRectF r(area.left() + 8, area.bottom() - 8 - 28, std::max(0.0, w - 16), 28);
      const QString text = QStringLiteral("Dead: ") + visualBbl(2, own.dead);
      p.setFont(f);
      p.setPen(QColor(0, 0, 0, 160));
      p.drawText(r.translated(1, 1), Qt::AlignCenter, text);
      p.setPen(Qt::white);
      p.drawText(r, Qt::AlignCenter, text);
    }
    if (t.showAgitator) agitator(p, area, t.agitatorName, false, base);
  }

 private:
  TankVisualizer* card_;
};

namespace {
// The single/group switch: a grey pill with an amber knob on the chosen half.
class GroupToggle : public QWidget {
 public:
  GroupToggle(bool group, std::function<void(bool)> onChanged, QWidget* parent)
      : QWidget(parent), group_(group), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("tank_group_toggle"));
    setFixedSize(160, 36);
    setCursor(Qt::PointingHandCursor);
  }
  bool group() const { return group_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFFE0E0E0));
    p.drawRoundedRect(QRectF(rect()), 18, 18);
    const bool right = group_ != isRightToLeft();
    const QRectF knob(right ? 80 : 0, 0, 80, 36);
    p.setBrush(QColor(0, 0, 0, 26));
    p.drawRoundedRect(knob.translated(0, 2), 18, 18);
    p.setBrush(QColor(0xFFFFC107));
    p.drawRoundedRect(knob, 18, 18);
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    const QRectF single(isRightToLeft() ? 80 : 0, 0, 80, 36), grouped(isRightToLeft() ? 0 : 80, 0, 80, 36);
    p.setPen(group_ ? QColor(0x8A000000) : QColor(Qt::black));
    p.drawText(single, Qt::AlignCenter, QStringLiteral("Single"));
    p.setPen(group_ ? QColor(Qt::black) : QColor(0x8A000000));
    p.drawText(grouped, Qt::AlignCenter, QStringLiteral("Group"));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onChanged_) onChanged_(!group_);
  }

 private:
  bool group_;
  std::function<void(bool)> onChanged_;
};
}  // namespace

TankVisualizer::TankVisualizer(MudTank tank, MudTankScope scope, Options options, QWidget* parent)
    : QWidget(parent), tank_(std::move(tank)), scope_(scope), options_(std::move(options)) {
  setObjectName(options_.expanded ? QStringLiteral("tank_visualizer_expanded") : QStringLiteral("tank_visualizer"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  face_ = new TankFace(this);
  if (options_.expanded) {
    face_->setFixedHeight(300 + 4);
    auto* holder = new QWidget(this);
    auto* hv = new QVBoxLayout(holder);
    hv->setContentsMargins(16, 16, 16, 0);
    hv->addWidget(face_);
    v->addWidget(holder);
    _buildExpanded();
  } else {
    v->addWidget(face_, 1);
  }
  for (ChangeNotifier* n : std::initializer_list<ChangeNotifier*>{&scope_.tanks, &scope_.settings, &scope_.types})
    connect(n, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  _rebuild();
}

QSize TankVisualizer::sizeHint() const { return options_.expanded ? QWidget::sizeHint() : QSize(240, 320); }

void TankVisualizer::setTank(const MudTank& tank) {
  tank_ = tank;
  _rebuild();
}

void TankVisualizer::setGroupView(std::optional<bool> groupView) {
  options_.groupView = groupView;
  _rebuild();
}

bool TankVisualizer::showsGroup() const {
  if (!tank_.isCombined()) return false;
  return options_.groupView.value_or(true);
}

std::optional<TankVisualizer::Group> TankVisualizer::group() const {
  if (!showsGroup()) return std::nullopt;
  for (const MudTankSystem& s : scope_.tanks.systems()) {
    if (!s.tank(tank_.id)) continue;
    Group g;
    g.id = *tank_.groupId;
    for (const MudTank& t : s.tanks)
      if (t.groupId && *t.groupId == g.id) g.tanks << t;
    const int gi = s.indexOfGroup(g.id);
    if (gi >= 0) {
      g.name = s.groups[gi].name;
      g.color = s.groups[gi].color();
      g.color.setAlpha(255);
    } else {
      g.id.clear();
      g.id = *tank_.groupId;
      g.name = QStringLiteral("COMBINED");
      g.color = QColor(0xFFFFC107);
    }
    return g;
  }
  return std::nullopt;
}

TankFigures TankVisualizer::figures() const {
  if (auto g = group()) return TankFigures::ofGroup(g->tanks);
  return TankFigures::of(tank_);
}

QList<QPair<QString, QString>> TankVisualizer::detailRows() const {
  const MudTankSettingsProvider& s = scope_.settings;
  const auto g = group();
  const TankFigures fig = figures();
  const AppLocalizations& l = AppStrings::current();
  QList<QPair<QString, QString>> rows;
  rows << qMakePair(screenTextsTexts(l).tankRowCurrentVolume(), visualBbl(2, fig.volume));
  rows << qMakePair(screenTextsTexts(l).tankRowEmptyVolume(), visualBbl(2, fig.empty));
  if (s.showExpandedPumpable()) rows << qMakePair(screenTextsTexts(l).tankRowPumpable(), visualBbl(2, fig.pumpable));
  rows << qMakePair(QStringLiteral("-"), QString());
  if (g) {
    rows << qMakePair(screenTextsTexts(l).tankRowLevelsPerTank(), QString());
  } else {
    const double level = tank_.currentLevel, room = tank_.depth - tank_.currentLevel;
    rows << qMakePair(
        screenTextsTexts(l).tankRowCurrentLevel(),
        tankformat::level(s.levelFormat(), level) + QStringLiteral(" | ") + tankformat::totalInches(level * 12));
    rows << qMakePair(
        screenTextsTexts(l).tankRowEmptyLevel(),
        tankformat::level(s.levelFormat(), room) + QStringLiteral(" | ") + tankformat::totalInches(room * 12));
  }
  rows << qMakePair(screenTextsTexts(l).tankRowWeight(), tankformat::weight(s.weightUnit(), tank_.weight));
  rows << qMakePair(screenTextsTexts(l).tankRowViscosity(),
                    UnitText::figure(UnitFormat::fixed(0, tank_.viscosity), QStringLiteral("sec")));
  if (tank_.showAgitator) {
    rows << qMakePair(QStringLiteral("-"), QString());
    rows << qMakePair(screenTextsTexts(l).tankRowAgitator(),
                      tank_.agitatorName.isEmpty() ? screenTextsTexts(l).tankRowUnnamed() : tank_.agitatorName);
    if (!tank_.agitatorRemarks.isEmpty())
      rows << qMakePair(screenTextsTexts(l).tankRowAgitatorRemarks(), tank_.agitatorRemarks);
  }
  rows << qMakePair(screenTextsTexts(l).tankRowFill(),
                    SizeText::figure(UnitFormat::fixed(2, fig.fill * 100) + QStringLiteral("%")));
  rows << qMakePair(QStringLiteral("-"), QString());
  rows << qMakePair(screenTextsTexts(l).tankRowCapacity(), visualBbl(2, fig.capacity));
  if (s.showExpandedDead()) rows << qMakePair(screenTextsTexts(l).tankRowDead(), visualBbl(2, fig.dead));
  rows << qMakePair(screenTextsTexts(l).tankRowPerFoot(), UnitText::api(QStringLiteral("bbl/ft"), 2, fig.perFoot));
  rows << qMakePair(screenTextsTexts(l).tankRowPerInch(),
                    UnitText::figure(UnitFormat::fixed(2, fig.perInch), QStringLiteral("bbl/in")));
  return rows;
}

void TankVisualizer::_buildExpanded() {
  auto* v = static_cast<QVBoxLayout*>(layout());
  toggle_ = new QWidget(this);
  auto* th = new QHBoxLayout(toggle_);
  th->setContentsMargins(0, 0, 0, 0);
  v->addWidget(toggle_);
  details_ = new QFrame(this);
  details_->setObjectName(QStringLiteral("tank_details"));
  details_->setProperty("paper", "pale");
  details_->setStyleSheet(QStringLiteral("QFrame#tank_details { border-radius: 10px; }"));
  detailsLayout_ = new QVBoxLayout(details_);
  detailsLayout_->setContentsMargins(16, 12, 16, 12);
  detailsLayout_->setSpacing(8);
  auto* holder = new QWidget(this);
  auto* hv = new QVBoxLayout(holder);
  hv->setContentsMargins(16, 0, 16, 8);
  hv->addWidget(details_);
  v->addWidget(holder);
}

void TankVisualizer::_rebuild() {
  // The tank as the controller holds it now, when it is there.
  for (const MudTankSystem& s : scope_.tanks.systems())
    if (const MudTank* t = s.tank(tank_.id)) {
      tank_ = *t;
      break;
    }
  face_->update();
  if (!options_.expanded) return;

  // The switch.
  auto* th = static_cast<QHBoxLayout*>(toggle_->layout());
  clearLayout(th);
  const bool offer = options_.onGroupViewChanged && tank_.isCombined();
  toggle_->setVisible(offer);
  if (offer) {
    th->addStretch(1);
    th->addWidget(new GroupToggle(options_.groupView.value_or(true), options_.onGroupViewChanged, toggle_));
    th->addStretch(1);
  }

  // The detail rows.
  clearLayout(detailsLayout_);
  const ColorScheme& cs = schemeInForce();
  (void)cs;
  int n = 0;
  for (const auto& [label, value] : detailRows()) {
    if (label == QLatin1String("-")) {
      auto* line = new QFrame(details_);
      line->setFixedHeight(1);
      line->setProperty("paper", "rule");
      detailsLayout_->addWidget(line);
      continue;
    }
    if (value.isEmpty()) {  // a note across the panel
      auto* l = new QLabel(label, details_);
      l->setAlignment(Qt::AlignCenter);
      l->setProperty("paperTone", "muted");
      l->setStyleSheet(QStringLiteral("font-style: italic; font-size: 13px;"));
      detailsLayout_->addWidget(l);
      continue;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The label stands at the start side of the page and the
    // figure at the end side, in either direction.
    const bool rtl = isRightToLeft();
    const Qt::Alignment start = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    const Qt::Alignment end = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    auto* l = new QLabel(label, details_);
    l->setProperty("paperTone", "muted");
    l->setStyleSheet(QStringLiteral("font-size: 14px;"));
    l->setAlignment(start | Qt::AlignVCenter);
    row->addWidget(l, 2);
    const int split = value.indexOf(QStringLiteral(" | "));
    auto valueLabel = [&](const QString& text, Qt::Alignment a, const QString& name) {
      auto* lv = new QLabel(text, details_);
      lv->setObjectName(name);
      lv->setTextFormat(Qt::PlainText);
      lv->setAlignment(a | Qt::AlignVCenter);
      lv->setProperty("paperTone", "ink");
      lv->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
      return lv;
    };
    const QString name = QStringLiteral("detail_%1").arg(n++);
    if (split >= 0) {
      row->addWidget(valueLabel(value.left(split), Qt::AlignHCenter, name + QStringLiteral("_a")), 1);
      row->addWidget(valueLabel(value.mid(split + 3), end, name + QStringLiteral("_b")), 1);
    } else {
      auto* lv = valueLabel(value, end, name);
      lv->setWordWrap(true);
      row->addWidget(lv, 2);
    }
    detailsLayout_->addLayout(row);
  }
}

void TankVisualizer::mouseReleaseEvent(QMouseEvent* e) {
  if (!options_.expanded && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && options_.onTap)
    options_.onTap();
}
