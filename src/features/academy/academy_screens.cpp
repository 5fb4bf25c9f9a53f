#include "features/academy/academy_screens.h"

#include "core/diagnostics/detached_task.h"
#include "core/startup/startup_trace.h"
#include "core/l10n/localization_scope.h"
#include "core/l10n/retranslate.h"
#include "core/platform/app_assets.h"
#include "core/platform/preferences.h"
#include "core/routing/navigator.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/frameless_scroll.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/page_bar.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/tap_frame.h"
#include "features/academy/academy_catalog.h"
#include "features/academy/academy_item_screen.h"
#include "features/academy/academy_parts.h"
#include "features/shared/help/screen_help.h"
#include "l10n/academy_screens_texts.h"
#include "l10n/academy_texts.h"
#include "l10n/account_help_texts.h"
#include "l10n/screen_help_texts.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString kLastItemKey = QStringLiteral("academy_last_item");
// The hub's header is 250 high when open and folds into the 56-high bar.
constexpr int kHubHeaderHeight = 250;
constexpr int kHubBarHeight = 56;
const QString kLandRig = QStringLiteral("conventional_land_rig");
const QString kOnLand = QStringLiteral("on_land");

// A label cut with an ellipsis after a number of lines at whatever width it is given.
class ElidedLabel : public QLabel {
 public:
  ElidedLabel(QString full, int lines, QWidget* parent) : QLabel(parent), full_(std::move(full)), lines_(lines) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setToolTip(full_);
    setAccessibleName(full_);
    refit();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    if (e->size().width() != e->oldSize().width()) refit();
  }
  void changeEvent(QEvent* e) override {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) refit();
  }

 private:
  void refit() {
    const QFontMetrics fm(font());
    setFixedHeight(fm.lineSpacing() * lines_ + 2);
    const int w = std::max(40, contentsRect().width());
    QTextLayout layout(full_, font());
    layout.beginLayout();
    QString out;
    int shown = 0;
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(w);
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
    setFixedHeight(fm.lineSpacing() * std::max(1, shown) + 2);
  }
  QString full_;
  int lines_;
};

QHash<QString, std::shared_ptr<QSvgRenderer>>& svgCache() {
  static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
  return cache;
}

// A box filled by the style sheet's surface colour, with rounded corners of its own.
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

// A card: a tappable frame on a raised surface with rounded corners.
TapFrame* card(QWidget* parent, const char* name, const char* surface = "low") {
  auto* f = new TapFrame(parent);
  f->setObjectName(QString::fromLatin1(name));
  f->setProperty("surface", QString::fromLatin1(surface));
  f->setProperty("hoverTint", true);
  f->setAttribute(Qt::WA_StyledBackground);
  f->setStyleSheet(QStringLiteral("TapFrame { border-radius: 14px; }"));
  f->setCursor(Qt::PointingHandCursor);
  return f;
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
  cache.insert(assetPath, svg);
  return svg;
}

AcademyDrawing::AcademyDrawing(const AcademyItem& item, int inset, AcademyFit fit, QWidget* parent)
    : QWidget(parent), svg_(academySvg(item.drawing)), inset_(inset), fit_(fit) {
  setObjectName(QStringLiteral("academy_drawing"));
  setAccessibleName(item.name);
  setMinimumSize(2 * inset + 8, 2 * inset + 8);
}

AcademyDrawing::~AcademyDrawing() = default;

bool AcademyDrawing::hasPicture() const { return svg_ != nullptr; }

void AcademyDrawing::paint(QPainter& p, const QRectF& box, QSvgRenderer* svg, int inset, AcademyFit fit) {
  p.fillRect(box, QColor::fromRgba(kBackground));
  if (!svg) return;
  const QRectF area = box.adjusted(inset, inset, -inset, -inset);
  if (area.width() <= 0 || area.height() <= 0) return;
  QSizeF natural = svg->viewBoxF().size();
  if (natural.isEmpty()) natural = QSizeF(svg->defaultSize());
  if (natural.isEmpty()) natural = area.size();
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
  AcademyDrawing::paint(p, rect(), svg_.get(), 4, AcademyFit::contain);
}

// ---------------------------------------------------------------------------------------
// Rules of the browsing screens

QString academyFeet(std::int64_t n) {
  if (n < 1000) return QString::number(n);
  return QStringLiteral("%1,%2").arg(n / 1000).arg(n % 1000, 3, 10, QLatin1Char('0'));
}

std::vector<std::pair<const AcademyItem*, const AcademyCategory*>> academyRigRowOrder(const AcademyCatalog& catalog) {
  std::vector<std::pair<const AcademyItem*, const AcademyCategory*>> first, others, onLand;
  for (const AcademyCategory& group : catalog.rigGroups)
    for (const AcademyItem& item : group.items) {
      if (item.id == kLandRig) first.push_back({&item, &group});
      if (group.id != kOnLand) others.push_back({&item, &group});
      else if (item.id != kLandRig) onLand.push_back({&item, &group});
    }
  first.insert(first.end(), others.begin(), others.end());
  first.insert(first.end(), onLand.begin(), onLand.end());
  return first;
}

QString academyRigTag(const AppLocalizations& l, const AcademyCategory& group, const AcademyItem& item) {
  return item.depthFt ? accountHelpTexts(l).acadUpToFt(academyFeet(*item.depthFt)) : group.title;
}

QString academyFamilyIcon(const QString& id) {
  if (id == QLatin1String("rig")) return QStringLiteral("cell_tower");
  if (id == QLatin1String("hole")) return QStringLiteral("settings");
  if (id == QLatin1String("mud")) return QStringLiteral("water_drop");
  if (id == QLatin1String("safe")) return QStringLiteral("health_and_safety");
  if (id == QLatin1String("pipe")) return QStringLiteral("view_week");
  return QStringLiteral("sailing");
}

double academyDepthShare(std::int64_t depthFt) {
  // A depth of 1 ft or less (ln 0 or below) is the shortest bar, never a NaN.
  if (depthFt <= 1) return 0.05;
  return std::clamp(std::log(double(depthFt)) / std::log(12000.0), 0.05, 1.0);
}

void openAcademyItem(QWidget* context, const AcademyCatalogP& catalog, const AcademyItem& item) {
  academy::push(context, new AcademyItemScreen(catalog, item), QStringLiteral("/academy/item"));
}

// ---------------------------------------------------------------------------------------
// Shared parts

namespace academy {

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
  page.column->setMaximumWidth(920);
  outer->addStretch(1);
  outer->addWidget(page.column, 100);
  outer->addStretch(1);
  page.body = new QVBoxLayout(page.column);
  page.body->setContentsMargins(0, 0, 0, 0);
  page.body->setSpacing(12);
  scroll->setWidget(inner);
  v->addWidget(scroll, 1);
  return page;
}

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
  QObject::connect(row, &TapFrame::clicked, row, [row, catalog, target] { openAcademyItem(row, catalog, *target); });
  return row;
}

QWidget* story(const QString& s, QWidget* parent) {
  auto* f = surfaceBox(parent, QStringLiteral("academy_story"), "low", 12);
  auto* h = new QHBoxLayout(f);
  h->setContentsMargins(0, 0, 14, 0);
  h->setSpacing(12);
  // The accent stripe along the leading edge; the layout mirrors it in a right-to-left page.
  auto* stripe = surfaceBox(f, QString(), "primary", 0);
  stripe->setFixedWidth(4);
  h->addWidget(stripe);
  auto* l = new QLabel(f);
  l->setObjectName(QStringLiteral("academy_story_text"));
  l->setWordWrap(true);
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

// ---------------------------------------------------------------------------------------
// The loader

AcademyHomeScreen::AcademyHomeScreen(std::optional<QString> openItemId, QWidget* parent)
    : QWidget(parent), openItemId_(std::move(openItemId)) {
  setObjectName(QStringLiteral("academy_home"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  // The catalogue follows the app's language: a change loads the new one (the first call
  // comes at once).
  l10n::retranslate(this, [this](const AppLocalizations& l) { loadFor(localeNameOf(l)); });
}

AcademyHomeScreen::~AcademyHomeScreen() = default;

void AcademyHomeScreen::setBody(QWidget* w) {
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  body_ = w;
  layout()->addWidget(w);
  showRebuiltNow(this);
}

void AcademyHomeScreen::showProgress() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("academy_loading"));
  auto* v = new QVBoxLayout(page);
  auto* bar = new PageBar(page);
  bar->setTitle(screenHelpTexts(l10n::stringsFor(this)).tileAcademy());
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(bar);
  v->addStretch(1);
  auto* ring = new ProgressRing(page);
  v->addWidget(ring, 0, Qt::AlignHCenter);
  v->addStretch(1);
  setBody(page);
}

void AcademyHomeScreen::showFailure(const QString& why) {
  const AppLocalizations& l = l10n::stringsFor(this);
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("academy_failed"));
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  auto* bar = new PageBar(page);
  bar->setTitle(screenHelpTexts(l).tileAcademy());
  v->addWidget(bar);
  v->addStretch(1);
  auto* box = new QWidget(page);
  box->setMaximumWidth(480);
  auto* b = new QVBoxLayout(box);
  b->setSpacing(10);
  auto* icon = new QLabel(box);
  icon->setPixmap(material::pixmap(QStringLiteral("error_outline"), schemeInForce().error, 40));
  icon->setAlignment(Qt::AlignCenter);
  b->addWidget(icon);
  auto* title = academy::text(academyScreensTexts(l).acadLoadFailed(), box, "onSurface", 17, 700);
  title->setAlignment(Qt::AlignCenter);
  b->addWidget(title);
  auto* detail = academy::text(why, box, "muted", 13);
  detail->setObjectName(QStringLiteral("academy_failed_reason"));
  detail->setAlignment(Qt::AlignCenter);
  b->addWidget(detail);
  auto* retry = new QPushButton(academyScreensTexts(l).acadRetry(), box);
  retry->setObjectName(QStringLiteral("academy_retry"));
  retry->setCursor(Qt::PointingHandCursor);
  connect(retry, &QPushButton::clicked, this, [this] {
    const QString language = language_;
    language_.clear();
    loadFor(language);
  });
  b->addWidget(retry, 0, Qt::AlignHCenter);
  v->addWidget(box, 0, Qt::AlignHCenter);
  v->addStretch(2);
  setBody(page);
}

void AcademyHomeScreen::loadFor(const QString& language) {
  if (language == language_) return;
  language_ = language;
  const int token = ++loadToken_;
  showProgress();
  QPointer<AcademyHomeScreen> self(this);
  auto run = [](QPointer<AcademyHomeScreen> self, QString language, int token) -> QCoro::Task<void> {
    AcademyCatalogP loaded;
    QString why;
    try {
      loaded = co_await AcademyCatalog::load(language);
    } catch (const std::exception& e) {
      why = QString::fromUtf8(e.what());
    }
    // A later load (another language, a retry) or a closed screen takes the answer's place.
    if (!self || token != self->loadToken_) co_return;
    if (!loaded) {
      self->showFailure(why);
      co_return;
    }
    StartupTrace::mark("academy catalog loaded");
    self->catalog_ = std::move(loaded);
    self->showHub();
  };
  startDetached(run(self, language, token), QStringLiteral("Academy"));
}

void AcademyHomeScreen::showHub() {
  auto* hub = new AcademyHub(catalog_, openItemId_, this);
  openItemId_.reset();  // opened once, not again after a change of language
  setBody(hub);
}

// ---------------------------------------------------------------------------------------
// The hub

AcademyHub::AcademyHub(AcademyCatalogP catalog, std::optional<QString> openItemId, QWidget* parent)
    : QWidget(parent), catalog_(std::move(catalog)) {
  const AppLocalizations& l = l10n::stringsFor(parent ? parent : this);
  academy::Page page = academy::makePage(this, screenHelpTexts(l).tileAcademy(), "academy_hub");
  setObjectName(QStringLiteral("academy_hub"));
  auto* credits = new QToolButton(page.bar);
  credits->setObjectName(QStringLiteral("academy_credits"));
  credits->setToolTip(academyTexts(l).acadCredits());
  credits->setAccessibleName(academyTexts(l).acadCredits());
  credits->setProperty("iconButton", true);
  credits->setIcon(material::icon(QStringLiteral("photo_library"), Qt::white, 22));
  credits->setIconSize(QSize(22, 22));
  credits->setCursor(Qt::PointingHandCursor);
  connect(credits, &QToolButton::clicked, this,
          [this] { academy::push(this, new AcademyCreditsScreen(catalog_), QStringLiteral("/academy/credits")); });
  page.bar->addAction(credits);
  auto* help = new ScreenHelpButton(ScreenHelpTopic::academy, Qt::white, page.bar);
  help->setObjectName(QStringLiteral("academy_help"));
  page.bar->addAction(help);

  // The tall header: with the pinned bar above it, 250 high in the bar's colour. The title,
  // subtitle and search scroll away under the bar, which keeps only back and the actions.
  page.bar->setTitle(QString());
  auto* header = new QWidget(page.scroll->widget());
  header->setObjectName(QStringLiteral("academy_header"));
  header->setAttribute(Qt::WA_StyledBackground);
  setStyleProperty(header, "surface", "brandBlue");
  header->setFixedHeight(kHubHeaderHeight - kHubBarHeight);
  auto* band = new QHBoxLayout(header);
  band->setContentsMargins(16, 4, 16, 22);
  auto* headColumn = new QWidget(header);
  headColumn->setMaximumWidth(920);
  band->addStretch(1);
  band->addWidget(headColumn, 100);
  band->addStretch(1);
  auto* hv = new QVBoxLayout(headColumn);
  hv->setContentsMargins(0, 0, 0, 0);
  hv->setSpacing(8);
  auto* title = academy::text(screenHelpTexts(l).tileAcademy(), headColumn, "onBrand", 30, 800);
  title->setObjectName(QStringLiteral("academy_header_title"));
  hv->addWidget(title);
  // Photographs are promised only where the catalogue has some.
  const std::vector<const AcademyItem*> all = catalog_ ? catalog_->items() : std::vector<const AcademyItem*>{};
  const bool photos = std::any_of(all.begin(), all.end(), [](const AcademyItem* i) { return i && i->photo; });
  auto* subtitle =
      academy::elided(photos ? accountHelpTexts(l).acadSubtitle() : accountHelpTexts(l).acadSubtitleDrawings(), 2,
                      headColumn, "onBrandSoft", 15);
  subtitle->setObjectName(QStringLiteral("academy_header_subtitle"));
  hv->addWidget(subtitle);
  hv->addStretch(1);
  search_ = new QLineEdit(headColumn);
  search_->setObjectName(QStringLiteral("academy_search"));
  search_->setProperty("brandField", true);
  search_->setPlaceholderText(accountHelpTexts(l).acadSearchHint());
  search_->setClearButtonEnabled(true);
  // The field is white in either theme, so its icon takes the field's own ink.
  search_->addAction(material::icon(QStringLiteral("search"), QColor(0x0B, 0x1F, 0x33, 150), 20),
                     QLineEdit::LeadingPosition);
  search_->setFixedHeight(46);
  hv->addWidget(search_);
  page.top->insertWidget(0, header);

  results_ = new QWidget(page.column);
  results_->setObjectName(QStringLiteral("academy_hub_body"));
  auto* rv = new QVBoxLayout(results_);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->setSpacing(12);
  page.body->addWidget(results_);
  page.body->addStretch(1);
  connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });

  // The item opened last, read once for this hub; an unreadable preference shows no card.
  if (const auto id = Preferences::instance().getString(kLastItemKey)) last_ = catalog_->item(*id);
  rebuild();
  StartupTrace::mark("academy home drawn");

  if (openItemId && catalog_->item(*openItemId)) {
    QPointer<AcademyHub> self(this);
    const QString id = *openItemId;
    QMetaObject::invokeMethod(
        this,
        [self, id] {
          if (!self || !self->isVisible()) return;
          if (const AcademyItem* item = self->catalog_->item(id)) openAcademyItem(self, self->catalog_, *item);
        },
        Qt::QueuedConnection);
  }
}

void AcademyHub::rebuild() {
  auto* v = static_cast<QVBoxLayout*>(results_->layout());
  clearLayout(v);
  const AppLocalizations& l = l10n::stringsFor(this);
  const QString query = search_->text().trimmed();
  if (!query.isEmpty()) {
    const auto found = catalog_->search(query);
    if (found.empty()) {
      auto* none = academy::text(academyTexts(l).acadNoResults(), results_, "muted", 15);
      none->setObjectName(QStringLiteral("academy_no_results"));
      none->setAlignment(Qt::AlignCenter);
      none->setContentsMargins(0, 40, 0, 40);
      v->addWidget(none);
    }
    for (const AcademyItem* item : found) v->addWidget(academy::itemRow(catalog_, *item, results_));
    showRebuiltNow(results_);
    return;
  }
  buildBrowse(v);
  showRebuiltNow(results_);
}

void AcademyHub::buildBrowse(QVBoxLayout* v) {
  const AppLocalizations& l = l10n::stringsFor(this);
  QWidget* parent = results_;
  AcademyCatalogP catalog = catalog_;
  // 1. Continue where the user left off.
  if (last_) {
    auto* c = card(parent, "academy_continue", "secondaryContainer");
    c->setTappable(false);
    auto* h = new QHBoxLayout(c);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(12);
    h->addWidget(new AcademyTile(*last_, 48, c));
    auto* t = new QVBoxLayout;
    t->setSpacing(2);
    t->addWidget(academy::text(academyTexts(l).acadContinue(), c, nullptr, 12, 700));
    t->addWidget(academy::elided(last_->name, 1, c, nullptr, 15, 800));
    h->addLayout(t, 1);
    auto* resume = new QPushButton(academyTexts(l).acadResume(), c);
    resume->setObjectName(QStringLiteral("academy_resume"));
    resume->setProperty("surface", QStringLiteral("primaryContainer"));
    resume->setCursor(Qt::PointingHandCursor);
    const AcademyItem* item = last_;
    connect(resume, &QPushButton::clicked, this, [this, item] { openAcademyItem(this, catalog_, *item); });
    h->addWidget(resume);
    v->addWidget(c);
  }
  // 2. The explorer card.
  {
    auto* c = card(parent, "academy_explore_card", "container");
    c->setMinimumHeight(120);
    auto* h = new QHBoxLayout(c);
    h->setContentsMargins(16, 12, 12, 12);
    h->setSpacing(12);
    auto* t = new QVBoxLayout;
    t->addStretch(1);
    t->addWidget(academy::text(academyTexts(l).acadExplore(), c, "onSurface", 17, 800));
    t->addWidget(academy::text(academyTexts(l).acadExploreHint(), c, "muted", 13));
    t->addStretch(1);
    h->addLayout(t, 1);
    if (const AcademyItem* rig = catalog->item(kLandRig)) {
      auto* d = new AcademyDrawing(*rig, 2, AcademyFit::cover, c);
      d->setFixedSize(96, 110);
      h->addWidget(d);
    }
    connect(c, &TapFrame::clicked, this,
            [this] { academy::push(this, new AcademyExplorerScreen(catalog_), QStringLiteral("/academy/explorer")); });
    v->addWidget(c);
  }
  // 3–4. Rig types: heading and a row of cards that scrolls sideways.
  v->addWidget(academy::sectionHeader(
      academyTexts(l).acadRigTypes(), QString(), academyTexts(l).acadSeeAll(qint64(catalog->rigTypes().size())),
      [this] { academy::push(this, new AcademyRigTypesScreen(catalog_), QStringLiteral("/academy/rig_types")); },
      parent));
  {
    auto* scroll = framelessScrollArea(parent);
    scroll->setObjectName(QStringLiteral("academy_rig_row"));
    scroll->setFixedHeight(178);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* strip = new QWidget;
    auto* h = new QHBoxLayout(strip);
    h->setContentsMargins(0, 0, 0, 8);
    h->setSpacing(12);
    for (const auto& [item, group] : academyRigRowOrder(*catalog)) {
      auto* c = card(strip, "academy_rig_card", "lowest");
      c->setProperty("itemId", item->id);
      c->setFixedWidth(150);
      auto* cv = new QVBoxLayout(c);
      cv->setContentsMargins(0, 0, 0, 8);
      cv->setSpacing(4);
      auto* d = new AcademyDrawing(*item, 4, AcademyFit::contain, c);
      d->setMinimumHeight(100);
      cv->addWidget(d, 1);
      auto* name = academy::elided(item->name, 1, c, "onSurface", 13, 700);
      name->setContentsMargins(10, 0, 10, 0);
      cv->addWidget(name);
      auto* tag = academy::elided(academyRigTag(l, *group, *item), 1, c, "muted", 12);
      tag->setObjectName(QStringLiteral("academy_rig_tag"));
      tag->setContentsMargins(10, 0, 10, 0);
      cv->addWidget(tag);
      const AcademyItem* target = item;
      connect(c, &TapFrame::clicked, c, [c, catalog, target] { openAcademyItem(c, catalog, *target); });
      h->addWidget(c);
    }
    h->addStretch(1);
    scroll->setWidget(strip);
    v->addWidget(scroll);
  }
  // 5–6. Families: heading and a grid of cards.
  v->addWidget(academy::sectionHeader(
      academyTexts(l).acadBrowse(),
      accountHelpTexts(l).acadFamiliesCount(qint64(catalog->families.size()), qint64(catalog->categories().size())),
      QString(), {}, parent));
  {
    auto* grid = new QWidget(parent);
    grid->setObjectName(QStringLiteral("academy_families"));
    auto* flow = new FlowLayout(grid, 12);
    for (const AcademyFamily& family : catalog->families) {
      auto* c = card(grid, "academy_family_card", "lowest");
      c->setProperty("familyId", family.id);
      c->setFixedSize(200, 150);
      auto* cv = new QVBoxLayout(c);
      cv->setContentsMargins(14, 12, 14, 12);
      cv->setSpacing(6);
      auto* top = new QHBoxLayout;
      auto* disc = new QLabel(c);
      disc->setObjectName(QStringLiteral("academy_family_icon"));
      disc->setProperty("iconName", academyFamilyIcon(family.id));
      disc->setFixedSize(40, 40);
      disc->setAlignment(Qt::AlignCenter);
      disc->setProperty("surface", QStringLiteral("primary"));
      disc->setAttribute(Qt::WA_StyledBackground);
      disc->setStyleSheet(QStringLiteral("QLabel { border-radius: 20px; }"));
      disc->setPixmap(material::pixmap(academyFamilyIcon(family.id), schemeInForce().onPrimary, 22));
      top->addWidget(disc);
      top->addStretch(1);
      if (!family.categories.empty() && !family.categories.front().items.empty())
        top->addWidget(new AcademyTile(family.categories.front().items.front(), 46, c));
      cv->addLayout(top);
      cv->addStretch(1);
      cv->addWidget(academy::elided(family.title, 2, c, "onSurface", 15, 800));
      cv->addWidget(
          academy::text(accountHelpTexts(l).acadCategoriesCount(qint64(family.categories.size())), c, "muted", 12));
      const AcademyFamily* target = &family;
      connect(c, &TapFrame::clicked, c, [c, catalog, target] {
        academy::push(c, new AcademyFamilyScreen(catalog, *target), QStringLiteral("/academy/family"));
      });
      flow->addWidget(c);
    }
    v->addWidget(grid);
  }
  // 7. The footer.
  auto* footer = academy::text(academyTexts(l).acadItemsCount(qint64(catalog->items().size())), parent, "muted", 12);
  footer->setObjectName(QStringLiteral("academy_footer"));
  footer->setAlignment(Qt::AlignCenter);
  v->addWidget(footer);
}

// ---------------------------------------------------------------------------------------
// The list screens

AcademyRigTypesScreen::AcademyRigTypesScreen(AcademyCatalogP catalog, QWidget* parent)
    : QWidget(parent), catalog_(std::move(catalog)) {
  const AppLocalizations& l = l10n::stringsFor(this);
  academy::Page page = academy::makePage(this, academyTexts(l).acadRigTypes(), "academy_rig_types");
  // The depth chart: rigs with a depth, shallowest first.
  std::vector<const AcademyItem*> deep;
  for (const AcademyItem* item : catalog_->rigTypes())
    if (item->depthFt) deep.push_back(item);
  std::stable_sort(deep.begin(), deep.end(),
                   [](const AcademyItem* a, const AcademyItem* b) { return *a->depthFt < *b->depthFt; });
  auto* chart = surfaceBox(page.column, QStringLiteral("academy_depth_chart"), "low", 14);
  auto* cv = new QVBoxLayout(chart);
  cv->setContentsMargins(16, 14, 16, 14);
  cv->setSpacing(8);
  cv->addWidget(academy::text(accountHelpTexts(l).acadDepthTitle(), chart, "onSurface", 16, 800));
  for (const AcademyItem* item : deep) {
    auto* row = new QWidget(chart);
    row->setObjectName(QStringLiteral("academy_depth_bar"));
    row->setProperty("itemId", item->id);
    row->setProperty("share", academyDepthShare(*item->depthFt));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* name = academy::text(item->name, row, "onSurface", 12);
    name->setWordWrap(false);
    name->setFixedWidth(112);
    name->setToolTip(item->name);
    name->setText(QFontMetrics(name->font()).elidedText(item->name, Qt::ElideRight, 112));
    h->addWidget(name);
    // The bar: a share of the room between the name and the figure, rounded at both ends.
    auto* track = new QWidget(row);
    auto* th = new QHBoxLayout(track);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(0);
    auto* bar = surfaceBox(track, QString(), "primary", 6);
    bar->setFixedHeight(12);
    const int share = int(std::lround(academyDepthShare(*item->depthFt) * 1000));
    th->addWidget(bar, share);
    th->addStretch(1000 - share);
    h->addWidget(track, 1);
    auto* feet = academy::text(academyFeet(*item->depthFt) + QStringLiteral(" ft"), row, "muted", 12);
    feet->setFixedWidth(68);
    feet->setWordWrap(false);
    feet->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    h->addWidget(feet);
    cv->addWidget(row);
  }
  cv->addWidget(academy::text(accountHelpTexts(l).acadDepthNote(), chart, "muted", 12));
  page.body->addWidget(chart);
  for (const AcademyCategory& group : catalog_->rigGroups) {
    auto* heading = academy::text(group.title + QStringLiteral(" · ") + QString::number(group.items.size()),
                                  page.column, "onSurface", 17, 800);
    heading->setObjectName(QStringLiteral("academy_group_heading"));
    page.body->addWidget(heading);
    if (!group.intro.isEmpty()) page.body->addWidget(academy::story(group.intro, page.column));
    for (const AcademyItem& item : group.items) page.body->addWidget(academy::itemRow(catalog_, item, page.column));
  }
  page.body->addStretch(1);
}

AcademyFamilyScreen::AcademyFamilyScreen(AcademyCatalogP catalog, const AcademyFamily& family, QWidget* parent)
    : QWidget(parent), catalog_(std::move(catalog)) {
  const AppLocalizations& l = l10n::stringsFor(this);
  academy::Page page = academy::makePage(this, family.title, "academy_family");
  if (!family.intro.isEmpty()) page.body->addWidget(academy::story(family.intro, page.column));
  AcademyCatalogP c = catalog_;
  for (const AcademyCategory& category : family.categories) {
    auto* f = card(page.column, "academy_category_card", "lowest");
    f->setProperty("categoryId", category.id);
    auto* v = new QVBoxLayout(f);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->addWidget(academy::elided(category.title, 1, f, "onSurface", 16, 800), 1);
    auto* count = academy::text(academyTexts(l).acadItemsCount(qint64(category.items.size())), f, "muted", 12);
    count->setObjectName(QStringLiteral("academy_category_count"));
    count->setWordWrap(false);
    top->addWidget(count);
    v->addLayout(top);
    if (!category.intro.isEmpty()) v->addWidget(academy::elided(category.intro, 3, f, "muted", 13));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    for (std::size_t i = 0; i < category.items.size() && i < 4; ++i)
      tiles->addWidget(new AcademyTile(category.items[i], 52, f));
    tiles->addStretch(1);
    v->addLayout(tiles);
    const AcademyCategory* target = &category;
    connect(f, &TapFrame::clicked, f, [f, c, target] {
      academy::push(f, new AcademyCategoryScreen(c, *target), QStringLiteral("/academy/category"));
    });
    page.body->addWidget(f);
  }
  page.body->addStretch(1);
}

AcademyCategoryScreen::AcademyCategoryScreen(AcademyCatalogP catalog, const AcademyCategory& category, QWidget* parent)
    : QWidget(parent), catalog_(std::move(catalog)) {
  academy::Page page = academy::makePage(this, category.title, "academy_category");
  if (!category.intro.isEmpty()) page.body->addWidget(academy::story(category.intro, page.column));
  for (const AcademyItem& item : category.items) page.body->addWidget(academy::itemRow(catalog_, item, page.column));
  page.body->addStretch(1);
}
