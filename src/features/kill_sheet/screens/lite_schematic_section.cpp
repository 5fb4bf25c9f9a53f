/*
 * Shows the lite well picture in two places: on a fixed-height canvas in the sheet's card and on a
 * zoomable page of its own. Both read the controller's state at paint time and repaint on its
 * changed signal, so neither draws from an old copy of the sheet. A tap on the canvas or a click
 * on the button below it goes through showLiteSchematicPage(), which pushes the page on a
 * navigator. The page takes its height from the deepest hole or casing shoe when it opens.
 */
#include "features/kill_sheet/screens/lite_schematic_section.h"

#include "core/l10n/retranslate.h"
#include "core/routing/app_navigators.h"
#include "core/routing/navigator.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/page_bar.h"
#include "features/kill_sheet/controllers/lite_kill_sheet_controller.h"
#include "features/kill_sheet/widgets/zoom_pan_view.h"
#include "features/shared/widgets/schematic_icons.h"
#include "l10n/kill_sheets_texts.h"
#include "core/l10n/localization_scope.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QColor boxColour() {
  // A scheme that lacks the lowest container colour falls back to its plain surface.
  const ColorScheme& cs = schemeInForce();
  return ColorScheme::or_(cs.surfaceContainerLowest, cs.surface);
}

}  // namespace

// ---- the drawing

LiteSchematicCanvas::LiteSchematicCanvas(LiteKillSheetController* controller, bool detailed, QWidget* parent)
    : QWidget(parent), c_(controller), detailed_(detailed) {
  // Qt then skips clearing the background, so paintEvent() has to cover every pixel itself, which
  // its first fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
  if (c_) connect(c_, &ChangeNotifier::changed, this, qOverload<>(&QWidget::update));
}

// Made anew for each paint, so it holds the state of that moment; without a controller its lists
// are empty.
LiteWellSchematicPainter LiteSchematicCanvas::painter() const {
  if (!c_) return LiteWellSchematicPainter({}, {}, {}, detailed_);
  const LiteSheetState& s = c_->state();
  return LiteWellSchematicPainter(s.casings, s.holes, s.drillStrings, detailed_);
}

void LiteSchematicCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), boxColour());
  painter().paint(p, size());
}

void LiteSchematicCanvas::mouseReleaseEvent(QMouseEvent* e) {
  // A press that is dragged off the canvas and released outside does not count as a tap.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit tapped();
  QWidget::mouseReleaseEvent(e);
}

void buildLiteSchematicSection(QWidget* card, QVBoxLayout* body, LiteKillSheetController* controller) {
  const AppLocalizations& l = l10n::stringsFor(card);
  auto* canvas = new LiteSchematicCanvas(controller, false, card);
  canvas->setObjectName(QStringLiteral("lite_schematic_canvas"));
  canvas->setFixedHeight(500);
  canvas->setToolTip(killSheetsTexts(l).ksViewFullSchematic());
  // The guarded pointer goes null when the controller is destroyed, and a later click then opens
  // nothing instead of reaching a dead object.
  QPointer<LiteKillSheetController> c(controller);
  QObject::connect(canvas, &LiteSchematicCanvas::tapped, canvas, [canvas, c] { showLiteSchematicPage(canvas, c); });
  body->addWidget(canvas);
  body->addSpacing(8);

  const ColorScheme& cs = schemeInForce();
  auto* open = new QPushButton(killSheetsTexts(l).ksViewFullSchematic(), card);
  open->setObjectName(QStringLiteral("lite_schematic_full"));
  open->setIcon(schematicIcon(SchematicGlyph::openInFull, cs.primary, 18));
  open->setFlat(true);
  open->setCursor(Qt::PointingHandCursor);
  open->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 6px 12px; font-weight: 600; }"));
  setStyleColour(open, "tone", cs.primary, 100);
  QObject::connect(open, &QPushButton::clicked, open, [open, c] { showLiteSchematicPage(open, c); });
  body->addWidget(open, 0, Qt::AlignHCenter);
}

double liteSchematicPageHeight(const LiteSheetState& s) {
  // The depths come from typed texts, and an unreadable one counts as 0 and changes nothing. Up to
  // 10000 ft the page is 2000 px high, 25000 ft gives 5000 px, and from 75000 ft on it stays at
  // 15000 px.
  double depth = 10000;
  for (const auto& h : s.holes) depth = std::max(depth, liteParseDimension(h.wellMd));
  for (const auto& c : s.casings) depth = std::max(depth, liteParseDimension(c.shoeMd));
  return std::clamp(depth / 5, 800.0, 15000.0);
}

// ---- the full page

LiteSchematicPage::LiteSchematicPage(LiteKillSheetController* controller, QWidget* parent)
    : QWidget(parent), c_(controller) {
  setObjectName(QStringLiteral("lite_schematic_page"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* bar = new PageBar(this, false);
  title_ = bar->title();
  auto* close = new QToolButton;
  close->setObjectName(QStringLiteral("lite_schematic_close"));
  close->setAutoRaise(true);
  close->setFixedSize(40, 40);
  close->setIconSize(QSize(24, 24));
  close->setIcon(material::icon(QStringLiteral("close"), Qt::white, 24));
  connect(close, &QToolButton::clicked, this, [this] {
    if (Navigator* nav = Navigator::of(this)) nav->maybePop();
  });
  bar->addAction(close);
  v->addWidget(bar);

  // Worked out once, at opening: later changes to the sheet repaint the picture within this
  // height.
  if (c_) height_ = liteSchematicPageHeight(c_->state());
  view_ = new ZoomPanView(this);
  view_->setObjectName(QStringLiteral("lite_schematic_view"));
  view_->setContentSize(QSizeF(0, height_));  // as wide as the page
  view_->setScaleLimits(0.1, 4);
  view_->setBoundaryMargin(100.0);
  view_->setColours(boxColour(), boxColour());
  view_->setPainter([this](QPainter& p, QSizeF size) {
    if (!c_) return;
    const LiteSheetState& s = c_->state();
    LiteWellSchematicPainter(s.casings, s.holes, s.drillStrings, true).paint(p, size);
  });
  // The update goes to the view, not the page, since the view is what shows the picture.
  if (c_) connect(c_, &ChangeNotifier::changed, view_, qOverload<>(&QWidget::update));
  v->addWidget(view_, 1);
  // Sets the first title; changeEvent() covers only later changes of language.
  retranslate();
}

void LiteSchematicPage::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(e);
}

void LiteSchematicPage::retranslate() {
  title_->setText(killSheetsTexts(l10n::stringsFor(this)).ksWellboreSchematic());
}

void showLiteSchematicPage(QWidget* from, LiteKillSheetController* controller) {
  Navigator* nav = from ? Navigator::of(from) : nullptr;
  // A widget outside any navigator falls back to the app's main one; without a navigator or a
  // controller nothing opens.
  if (!nav) nav = AppNavigators::main();
  if (!nav || !controller) return;
  auto pushed = nav->push(std::make_unique<Route>(RouteSettings{QStringLiteral("/kill_sheet/general/schematic"), {}},
                                                  new LiteSchematicPage(controller)));
  (void)pushed;
}
