/*
 * Draws catalogue items and builds the pieces the academy pages are made of: framed pages,
 * tappable cards, labels, item rows and section headers. Drawings are parsed once per asset path
 * into a cache, and the widgets showing the same path share one renderer. A tap on an item row
 * goes through openAcademyItem, which asks an installed maker for the page and hands it to push,
 * so setItemPageMaker has to run before rows can open anything. The cache and the maker are plain
 * statics without a lock, so calls must stay on one thread.
 */
#include "features/academy/academy_parts.h"

#include "core/diagnostics/detached_task.h"
#include "core/platform/app_assets.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/frameless_scroll.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/page_bar.h"
#include "core/widgets/tap_frame.h"
#include "features/academy/academy_catalog.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A label cut with an ellipsis after a number of lines at whatever width it is given.
class ElidedLabel : public QLabel {
 public:
  ElidedLabel(QString full, int lines, QWidget* parent) : QLabel(parent), full_(std::move(full)), lines_(lines) {
    // Ignoring the width hint keeps a long text from pushing its layout wider; the label takes the
    // width it is given and refit cuts the text to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setToolTip(full_);
    setAccessibleName(full_);
    refit();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    // refit changes the height, which brings another resize event. Reacting to the width alone
    // stops that from starting a second refit.
    if (e->size().width() != e->oldSize().width()) refit();
  }
  // styled() sets the font after the constructor has already measured the text, so the cut must be
  // worked out again here, or it would be based on the old font.
  void changeEvent(QEvent* e) override {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) refit();
  }

 private:
  void refit() {
    const QFontMetrics fm(font());
    setFixedHeight(fm.lineSpacing() * lines_ + 2);
    // Before the first layout the width can be tiny or zero; the floor of 40 still leaves each
    // line room for some text.
    const int w = std::max(40, contentsRect().width());
    QTextLayout layout(full_, font());
    layout.beginLayout();
    QString out;
    int shown = 0;
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(w);
      // The last allowed line is given all the text that remains, not just the part that fits, so
      // that elidedText can tell whether something is left over and add the ellipsis. With lines_
      // at 1 that is the whole text on the first pass.
      if (shown == lines_ - 1) {
        out += fm.elidedText(full_.mid(line.textStart()).simplified(), Qt::ElideRight, w);
        ++shown;
        break;
      }
      out += full_.mid(line.textStart(), line.textLength());
      ++shown;
    }
    layout.endLayout();
    setText(out);
    // The height follows the lines really used, never below one. With a line spacing of 16 and
    // lines_ at 2, a text that fits on one line gets 18 pixels and a longer one 34.
    setFixedHeight(fm.lineSpacing() * std::max(1, shown) + 2);
  }
  QString full_;
  int lines_;
};

QHash<QString, std::shared_ptr<QSvgRenderer>>& svgCache() {
  static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
  return cache;
}

academy::ItemPageMaker& itemPageMaker() {
  static academy::ItemPageMaker maker;
  return maker;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Drawings

std::shared_ptr<QSvgRenderer> academySvg(const QString& assetPath) {
  auto& cache = svgCache();
  auto it = cache.find(assetPath);
  if (it != cache.end()) return *it;
  std::shared_ptr<QSvgRenderer> svg;
  if (const auto bytes = AppAssets::read(assetPath)) {
    auto r = std::make_shared<QSvgRenderer>(*bytes);
    if (r->isValid()) svg = std::move(r);
  }
  // A path that can't be read or parsed is stored as null as well, so later calls get null at once
  // and the asset is not tried again while the program runs.
  cache.insert(assetPath, svg);
  return svg;
}

AcademyDrawing::AcademyDrawing(const AcademyItem& item, int inset, AcademyFit fit, QWidget* parent)
    : QWidget(parent), svg_(academySvg(item.drawing)), inset_(inset), fit_(fit) {
  setObjectName(QStringLiteral("academy_drawing"));
  setAccessibleName(item.name);
  // Leaves at least 8 pixels for the drawing inside the inset: an inset of 4 gives a minimum of 16
  // by 16.
  setMinimumSize(2 * inset + 8, 2 * inset + 8);
}

AcademyDrawing::~AcademyDrawing() = default;

bool AcademyDrawing::hasPicture() const { return svg_ != nullptr; }

// Fills the box first, so a null svg or an inset that uses up the whole box still leaves a plain
// background.
void AcademyDrawing::paint(QPainter& p, const QRectF& box, QSvgRenderer* svg, int inset, AcademyFit fit) {
  p.fillRect(box, QColor::fromRgba(kBackground));
  if (!svg) return;
  const QRectF area = box.adjusted(inset, inset, -inset, -inset);
  if (area.width() <= 0 || area.height() <= 0) return;
  QSizeF natural = svg->viewBoxF().size();
  // A drawing without a usable view box falls back to its default size, and failing that to the
  // area itself, so the scaling below never starts from an empty size.
  if (natural.isEmpty()) natural = QSizeF(svg->defaultSize());
  if (natural.isEmpty()) natural = area.size();
  // For a 200 by 100 drawing in a 100 by 100 area, contain gives 100 by 50 with bands above and
  // below; the other fit gives 200 by 100, centred, and the clip cuts 50 from each side.
  natural.scale(area.size(), fit == AcademyFit::contain ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
  QRectF target(QPointF(0, 0), natural);
  target.moveCenter(area.center());
  p.save();
  p.setClipRect(area);
  svg->render(&p, target);
  p.restore();
}

void AcademyDrawing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p, rect(), svg_.get(), inset_, fit_);
}

AcademyTile::AcademyTile(const AcademyItem& item, int size, QWidget* parent)
    : QWidget(parent), svg_(academySvg(item.drawing)) {
  setObjectName(QStringLiteral("academy_tile"));
  setAccessibleName(item.name);
  setFixedSize(size, size);
}

AcademyTile::~AcademyTile() = default;

void AcademyTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath round;
  round.addRoundedRect(QRectF(rect()), 12, 12);
  p.setClipPath(round);
  // paint() replaces the rounded clip with its own rectangle while it renders the drawing. At
  // inset 4 that rectangle's corner is about 11.3 from the centre of the 12 pixel curve, so it
  // stays inside; at inset 3 it would be about 12.7 and stick out.
  AcademyDrawing::paint(p, rect(), svg_.get(), 4, AcademyFit::contain);
}

// ---------------------------------------------------------------------------------------
// Opening an item

void openAcademyItem(QWidget* context, const AcademyCatalogP& catalog, const AcademyItem& item) {
  // Without a maker the tap does nothing.
  if (!itemPageMaker()) return;
  academy::push(context, itemPageMaker()(catalog, item), QStringLiteral("/academy/item"));
}

// ---------------------------------------------------------------------------------------
// Shared parts

namespace academy {

// Replaces the maker set before; an empty one turns opening items off.
void setItemPageMaker(ItemPageMaker maker) { itemPageMaker() = std::move(maker); }

// With a radius, the name goes into the style sheet selector as it stands, so it must be a plain
// identifier. A radius of 0 sets no style sheet on the box.
QFrame* surfaceBox(QWidget* parent, const QString& name, const char* surface, int radius) {
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setProperty("surface", QString::fromLatin1(surface));
  f->setAttribute(Qt::WA_StyledBackground);
  // Named boxes keep the corner to themselves, not to the frames and labels inside them.
  if (radius > 0)
    f->setStyleSheet((name.isEmpty() ? QStringLiteral("QFrame") : QStringLiteral("QFrame#") + name) +
                     QStringLiteral(" { border-radius: %1px; }").arg(radius));
  return f;
}

TapFrame* card(QWidget* parent, const char* name, const char* surface) {
  auto* f = new TapFrame(parent);
  f->setObjectName(QString::fromLatin1(name));
  f->setProperty("surface", QString::fromLatin1(surface));
  f->setProperty("hoverTint", true);
  f->setAttribute(Qt::WA_StyledBackground);
  f->setStyleSheet(QStringLiteral("TapFrame { border-radius: 14px; }"));
  f->setCursor(Qt::PointingHandCursor);
  return f;
}

// Gives the screen its layout, so call it once per screen. Callers fill the returned body, which
// stays inside the centred column; what they add to top spans the full scroll width.
Page makePage(QWidget* screen, const QString& title, const char* name) {
  screen->setObjectName(QString::fromLatin1(name));
  auto* v = new QVBoxLayout(screen);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  Page page;
  page.bar = new PageBar(screen);
  page.bar->setTitle(title);
  v->addWidget(page.bar);
  auto* scroll = framelessScrollArea(screen);
  scroll->setObjectName(QStringLiteral("academy_scroll"));
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget;
  page.scroll = scroll;
  page.top = new QVBoxLayout(inner);
  page.top->setContentsMargins(0, 0, 0, 0);
  page.top->setSpacing(0);
  auto* outer = new QHBoxLayout;
  outer->setContentsMargins(16, 12, 16, 24);
  page.top->addLayout(outer, 1);
  page.column = new QWidget(inner);
  // The column takes nearly all the width up to 920, and the two stretches share the rest. At 1200
  // wide, 1168 remain inside the margins, so each side gets 124.
  page.column->setMaximumWidth(920);
  outer->addStretch(1);
  outer->addWidget(page.column, 100);
  outer->addStretch(1);
  page.body = new QVBoxLayout(page.column);
  page.body->setContentsMargins(0, 0, 0, 0);
  page.body->setSpacing(12);
  // Must come after the layout is in place, since a scroll area doesn't show a widget whose layout
  // is added later. It also takes ownership of inner, which was made without a parent.
  scroll->setWidget(inner);
  v->addWidget(scroll, 1);
  return page;
}

// Takes over the page: it goes into the route, or is deleted here when the context has no
// navigator. Callers must not use the page afterwards.
void push(QWidget* context, QWidget* page, const QString& route) {
  Navigator* nav = Navigator::of(context);
  if (!nav) {
    delete page;
    return;
  }
  startDetached(nav->push(std::make_unique<Route>(RouteSettings{route, {}}, page)), QStringLiteral("Academy"));
}

namespace {
// A label's tone (a style sheet's "tone" property), pixel size and weight, each when given.
QLabel* styled(QLabel* l, const char* tone, int px, int weight) {
  if (tone) l->setProperty("tone", QString::fromLatin1(tone));
  QFont f = l->font();
  if (px > 0) f.setPixelSize(px);
  if (weight > 0) f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  return l;
}
}  // namespace

QLabel* text(const QString& s, QWidget* parent, const char* tone, int px, int weight) {
  auto* l = new QLabel(s, parent);
  l->setWordWrap(true);
  // Markup in the text is shown as typed, not interpreted.
  l->setTextFormat(Qt::PlainText);
  return styled(l, tone, px, weight);
}

QLabel* elided(const QString& s, int lines, QWidget* parent, const char* tone, int px, int weight) {
  return styled(new ElidedLabel(s, lines, parent), tone, px, weight);
}

QWidget* itemRow(const AcademyCatalogP& catalog, const AcademyItem& item, QWidget* parent) {
  auto* row = card(parent, "academy_item_row", "lowest");
  row->setProperty("itemId", item.id);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(10, 8, 12, 8);
  h->setSpacing(12);
  h->addWidget(new AcademyTile(item, 56, row), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(elided(item.name, 1, row, "onSurface", 0, 700));
  texts->addWidget(elided(item.does, 2, row, "muted", 13));
  h->addLayout(texts, 1);
  if (item.photo) {
    auto* cam = new QLabel(row);
    cam->setObjectName(QStringLiteral("academy_has_photo"));
    cam->setPixmap(material::pixmap(QStringLiteral("photo_camera"), schemeInForce().onSurfaceVariant, 18));
    h->addWidget(cam, 0, Qt::AlignVCenter);
  }
  const AcademyItem* target = &item;
  // The handler copies the catalogue handle but holds the item by plain pointer, so the item must
  // outlive the row.
  QObject::connect(row, &TapFrame::clicked, row, [row, catalog, target] { openAcademyItem(row, catalog, *target); });
  return row;
}

QWidget* story(const QString& s, QWidget* parent) {
  auto* f = surfaceBox(parent, QStringLiteral("academy_story"), "low", 12);
  auto* h = new QHBoxLayout(f);
  // No vertical margin here, so the stripe runs the full height of the box; the label brings its
  // own 12 pixels above and below instead.
  h->setContentsMargins(0, 0, 14, 0);
  h->setSpacing(12);
  // The accent stripe along the leading edge; the layout mirrors it in a right-to-left page.
  auto* stripe = surfaceBox(f, QString(), "primary", 0);
  stripe->setFixedWidth(4);
  h->addWidget(stripe);
  auto* l = new QLabel(f);
  l->setObjectName(QStringLiteral("academy_story_text"));
  l->setWordWrap(true);
  // The line height needs rich text, which is why the text is escaped before it is put into the
  // markup. Line breaks in it collapse to spaces.
  l->setTextFormat(Qt::RichText);
  // Line height 1.45: the body style with its lines further apart.
  l->setText(QStringLiteral("<div style=\"line-height:145%\">%1</div>").arg(s.toHtmlEscaped()));
  l->setProperty("tone", QStringLiteral("onSurface"));
  l->setContentsMargins(0, 12, 0, 12);
  h->addWidget(l, 1);
  return f;
}

QWidget* sectionHeader(const QString& title, const QString& subtitle, const QString& action,
                       std::function<void()> onAction, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("academy_section_header"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 8, 0, 0);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(text(title, w, "onSurface", 18, 900));
  if (!subtitle.isEmpty()) texts->addWidget(text(subtitle, w, "muted", 13));
  h->addLayout(texts, 1);
  // The button depends on the action's label, not on the callback; with a label and an empty
  // callback it shows, and a click does nothing.
  if (!action.isEmpty()) {
    auto* b = new QPushButton(action, w);
    b->setObjectName(QStringLiteral("academy_section_action"));
    b->setFlat(true);
    b->setProperty("tone", QStringLiteral("primary"));
    b->setCursor(Qt::PointingHandCursor);
    QObject::connect(b, &QPushButton::clicked, w, [onAction] {
      if (onAction) onAction();
    });
    h->addWidget(b, 0, Qt::AlignBottom);
  }
  return w;
}

}  // namespace academy
