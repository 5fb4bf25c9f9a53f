/*
 * Builds the academy's browsing pages as widget trees over one shared, constant catalogue.
 * AcademyHomeScreen owns the load: it swaps a single body between progress, failure and the hub,
 * and a counter drops answers that a newer load has overtaken. The hub refills one results area
 * whenever the search text changes, with matches or with the browse cards that push the further
 * pages. Click handlers hold plain pointers into the catalogue, so they also keep a shared pointer
 * to it, directly or through their screen. A static initialiser registers the item page's maker
 * before any of this runs.
 */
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

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString kLastItemKey = QStringLiteral("academy_last_item");
// The hub's header is 250 high when open and folds into the 56-high bar.
constexpr int kHubHeaderHeight = 250;
constexpr int kHubBarHeight = 56;
// Both ids must match the catalogue's data. The first names the rig that leads the hub's row and
// illustrates the explorer card, the second the group whose other rigs close the row. A catalogue
// without them still draws, only without that picture and that order.
const QString kLandRig = QStringLiteral("conventional_land_rig");
const QString kOnLand = QStringLiteral("on_land");

// Item rows and links open an item's page through the shared parts, which sit below the pages
// and so do not name it: the page is made here, once, for every academy screen.
[[maybe_unused]] const bool kItemPagesSet =
    (academy::setItemPageMaker([](const AcademyCatalogP& catalog, const AcademyItem& item) -> QWidget* {
       return new AcademyItemScreen(catalog, item);
     }),
     true);

}  // namespace

// ---------------------------------------------------------------------------------------
// Rules of the browsing screens

QString academyFeet(std::int64_t n) {
  // Groups thousands by hand: 12500 splits into 12 and 500 and gives "12,500". The remainder is
  // padded to three digits, so 3005 gives "3,005" and not "3,5". One separator is placed, which
  // covers figures below a million.
  if (n < 1000) return QString::number(n);
  return QStringLiteral("%1,%2").arg(n / 1000).arg(n % 1000, 3, 10, QLatin1Char('0'));
}

// Sorts the rigs into three lists and joins them: the conventional land rig, then the rigs of the
// other groups, then the rest of the on-land group. Catalogue order is kept within each list. With
// on-land rigs A, conventional, B and offshore rigs C, D the row reads conventional, C, D, A, B.
// The pairs point into the catalogue, so they are valid only while it lives.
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

// The small line under a rig's name. A rig with a depth shows that figure in the localized phrase,
// with 5000 written as "5,000"; a rig without one falls back to the title of its group.
QString academyRigTag(const AppLocalizations& l, const AcademyCategory& group, const AcademyItem& item) {
  return item.depthFt ? accountHelpTexts(l).acadUpToFt(academyFeet(*item.depthFt)) : group.title;
}

// The ids are those of the catalogue's families. An id not listed here ends at the last line and
// gets the sailing icon, so a new family still draws with a symbol.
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
  // The scale is logarithmic so that shallow rigs stay readable beside deep ones: 300 ft gives ln
  // 300 / ln 12000, about 0.61, where a linear share would be 0.025. A depth of 12000 ft fills the
  // bar, and the clamp holds anything deeper at 1.0.
  return std::clamp(std::log(double(depthFt)) / std::log(12000.0), 0.05, 1.0);
}

// ---------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------
// The loader

AcademyHomeScreen::AcademyHomeScreen(std::optional<QString> openItemId, QWidget* parent)
    : QWidget(parent), openItemId_(std::move(openItemId)) {
  setObjectName(QStringLiteral("academy_home"));
  // The layout has to exist before retranslate() is called below: its immediate first call runs
  // through loadFor() and showProgress() into setBody(), which adds to layout().
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  // The catalogue follows the app's language: a change loads the new one (the first call
  // comes at once).
  l10n::retranslate(this, [this](const AppLocalizations& l) { loadFor(localeNameOf(l)); });
}

AcademyHomeScreen::~AcademyHomeScreen() = default;

// Replaces the one page this screen shows. The old page goes through deleteLater() because the
// call can come from inside it: the retry button's click leads here while the button is still
// emitting, and a direct delete would destroy it in the middle of its own signal.
void AcademyHomeScreen::setBody(QWidget* w) {
  if (body_) {
    // Deletion waits for the event loop, so the old page is hidden at once; otherwise it would
    // share the layout with the new one until then.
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
  // The body fills the whole screen, without a frame around it, so this page brings its own bar,
  // as the failure page does too.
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

// Shows a localized title with the exception's own text below it as the reason, and a button that
// starts the same load again.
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
    // loadFor() returns early when the language is unchanged, so the member is emptied first to
    // let the retry through. The language is copied before that, since clearing would lose it.
    language_.clear();
    loadFor(language);
  });
  b->addWidget(retry, 0, Qt::AlignHCenter);
  v->addWidget(box, 0, Qt::AlignHCenter);
  // Two parts of the free height below the box against one above it place the message a little
  // above the middle.
  v->addStretch(2);
  setBody(page);
}

void AcademyHomeScreen::loadFor(const QString& language) {
  // The language is recorded when a load starts, not when it ends, so a second notice of the same
  // language neither restarts a running load nor rebuilds a finished hub.
  if (language == language_) return;
  language_ = language;
  // Each load takes the next number and compares it when its answer comes. If English starts as 1
  // and a switch to another language starts 2, the English answer finds 2 in loadToken_ and is
  // dropped, whichever load finishes first.
  const int token = ++loadToken_;
  showProgress();
  QPointer<AcademyHomeScreen> self(this);
  // The lambda captures nothing and takes its state as parameters. Parameters are copied into the
  // coroutine's frame and last across co_await, whereas captures would live in the lambda object,
  // which is gone once loadFor() returns.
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
    // A null catalogue is the one sign of failure: a throw leaves it null and fills the reason
    // with the exception's text.
    if (!loaded) {
      self->showFailure(why);
      co_return;
    }
    StartupTrace::mark("academy catalog loaded");
    // Must come before showHub(), which hands catalog_ to the new hub. Pages still open from an
    // earlier language keep their own shared pointer, so replacing this one does not pull the old
    // catalogue from under them.
    self->catalog_ = std::move(loaded);
    self->showHub();
  };
  startDetached(run(self, language, token), QStringLiteral("Academy"));
}

void AcademyHomeScreen::showHub() {
  // The hub receives the id by value, so clearing the member on the next line does not disturb the
  // opening that the hub has queued.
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
  // 250 less the bar's 56 leaves 194 for the part that scrolls.
  header->setFixedHeight(kHubHeaderHeight - kHubBarHeight);
  auto* band = new QHBoxLayout(header);
  band->setContentsMargins(16, 4, 16, 22);
  auto* headColumn = new QWidget(header);
  headColumn->setMaximumWidth(920);
  band->addStretch(1);
  // With stretches of 1, 100 and 1 the column takes nearly the whole width while the window is
  // narrow. Once it reaches its maximum of 920, the two outer stretches share the remaining room
  // equally and centre it.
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
  // The header goes into the full-width band and not into the centred column, so its colour
  // reaches both edges while its content keeps to the column's width.
  page.top->insertWidget(0, header);

  // Only the contents of this widget are replaced when the query changes. The search field sits
  // outside it, in the header, and so keeps its text, focus and cursor while the user types.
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
  // The first fill. It reads search_, results_ and last_, so all three have to be set before this
  // call; the field is still empty, which gives the browse view.
  rebuild();
  StartupTrace::mark("academy home drawn");

  // An id that the catalogue does not know is ignored, and the hub opens as usual.
  if (openItemId && catalog_->item(*openItemId)) {
    QPointer<AcademyHub> self(this);
    const QString id = *openItemId;
    // Queued because the constructor runs before setBody() has placed the hub in its screen; the
    // item's page opens once control is back in the event loop. By then a newer load may have
    // hidden or deleted the hub, and in that case nothing opens.
    QMetaObject::invokeMethod(
        this,
        [self, id] {
          if (!self || !self->isVisible()) return;
          if (const AcademyItem* item = self->catalog_->item(id)) openAcademyItem(self, self->catalog_, *item);
        },
        Qt::QueuedConnection);
  }
}

// Empties the results area and fills it again from the current query. The cast relies on the
// constructor having given results_ a QVBoxLayout.
void AcademyHub::rebuild() {
  auto* v = static_cast<QVBoxLayout*>(results_->layout());
  clearLayout(v);
  const AppLocalizations& l = l10n::stringsFor(this);
  // Trimming makes a query of blanks count as empty, so it shows the browse view and not a search
  // without matches.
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

// Fills the layout from top to bottom, and expects rebuild() to have cleared it. The widgets are
// made anew each time, so their connections use the card or the hub as context and end with it.
void AcademyHub::buildBrowse(QVBoxLayout* v) {
  const AppLocalizations& l = l10n::stringsFor(this);
  QWidget* parent = results_;
  // A shared copy for the handlers below to capture by value: the item and family pointers they
  // hold stay valid for as long as the handler exists.
  AcademyCatalogP catalog = catalog_;
  // 1. Continue where the user left off.
  if (last_) {
    auto* c = academy::card(parent, "academy_continue", "secondaryContainer");
    // The card itself does not react to a tap; the resume button is the way into the item.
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
    // The pointer is copied so that the button keeps opening the item whose name the card shows.
    // It points into catalog_, which the hub holds for as long as this connection lasts.
    const AcademyItem* item = last_;
    connect(resume, &QPushButton::clicked, this, [this, item] { openAcademyItem(this, catalog_, *item); });
    h->addWidget(resume);
    v->addWidget(c);
  }
  // 2. The explorer card.
  {
    auto* c = academy::card(parent, "academy_explore_card", "container");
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
    // Without the land rig in the catalogue the card has only its two texts, which then take the
    // full width.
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
      auto* c = academy::card(strip, "academy_rig_card", "lowest");
      c->setProperty("itemId", item->id);
      c->setFixedWidth(150);
      auto* cv = new QVBoxLayout(c);
      cv->setContentsMargins(0, 0, 0, 8);
      cv->setSpacing(4);
      auto* d = new AcademyDrawing(*item, 4, AcademyFit::contain, c);
      d->setMinimumHeight(100);
      // The drawing is the one stretching part of the card, so it takes the height that the name
      // and the tag leave.
      cv->addWidget(d, 1);
      auto* name = academy::elided(item->name, 1, c, "onSurface", 13, 700);
      name->setContentsMargins(10, 0, 10, 0);
      cv->addWidget(name);
      auto* tag = academy::elided(academyRigTag(l, *group, *item), 1, c, "muted", 12);
      tag->setObjectName(QStringLiteral("academy_rig_tag"));
      tag->setContentsMargins(10, 0, 10, 0);
      cv->addWidget(tag);
      // The loop variable is a structured binding, which a lambda cannot capture before C++20, and
      // it refers to a temporary list that is gone after the loop. This copy of the pointer leads
      // straight to the catalogue's item.
      const AcademyItem* target = item;
      connect(c, &TapFrame::clicked, c, [c, catalog, target] { openAcademyItem(c, catalog, *target); });
      h->addWidget(c);
    }
    h->addStretch(1);
    // The strip was created without a parent, and the scroll area takes ownership of it here. Its
    // layout is set before this call, as QScrollArea requires for the widget to show.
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
      auto* c = academy::card(grid, "academy_family_card", "lowest");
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
      // A radius of 20 is half of the label's fixed 40 by 40, which turns the square into a disc.
      disc->setStyleSheet(QStringLiteral("QLabel { border-radius: 20px; }"));
      disc->setPixmap(material::pixmap(academyFamilyIcon(family.id), schemeInForce().onPrimary, 22));
      top->addWidget(disc);
      top->addStretch(1);
      // The family is illustrated by the first item of its first category. Both levels are checked
      // before front() is called, since front() on an empty vector is undefined; a family that
      // starts with an empty category has no tile.
      if (!family.categories.empty() && !family.categories.front().items.empty())
        top->addWidget(new AcademyTile(family.categories.front().items.front(), 46, c));
      cv->addLayout(top);
      cv->addStretch(1);
      cv->addWidget(academy::elided(family.title, 2, c, "onSurface", 15, 800));
      cv->addWidget(
          academy::text(accountHelpTexts(l).acadCategoriesCount(qint64(family.categories.size())), c, "muted", 12));
      // The loop variable is a reference, so this is the address of the family inside the
      // catalogue, not of a local. The captured catalogue keeps it valid until the click.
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
  // Only rigs with a depth enter the list. The sort and the chart below dereference depthFt
  // without asking again, so they depend on this filter.
  for (const AcademyItem* item : catalog_->rigTypes())
    if (item->depthFt) deep.push_back(item);
  // A stable sort leaves rigs of equal depth in catalogue order, so the chart looks the same each
  // time it is built.
  std::stable_sort(deep.begin(), deep.end(),
                   [](const AcademyItem* a, const AcademyItem* b) { return *a->depthFt < *b->depthFt; });
  auto* chart = academy::surfaceBox(page.column, QStringLiteral("academy_depth_chart"), "low", 14);
  auto* cv = new QVBoxLayout(chart);
  cv->setContentsMargins(16, 14, 16, 14);
  cv->setSpacing(8);
  cv->addWidget(academy::text(accountHelpTexts(l).acadDepthTitle(), chart, "onSurface", 16, 800));
  for (const AcademyItem* item : deep) {
    auto* row = new QWidget(chart);
    row->setObjectName(QStringLiteral("academy_depth_bar"));
    row->setProperty("itemId", item->id);
    // The exact share is kept as a property; the layout below works with the same value rounded to
    // thousandths.
    row->setProperty("share", academyDepthShare(*item->depthFt));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* name = academy::text(item->name, row, "onSurface", 12);
    name->setWordWrap(false);
    name->setFixedWidth(112);
    name->setToolTip(item->name);
    // The label would otherwise wrap or be cut hard at 112 pixels, so wrapping is off and the text
    // is shortened to that width in the label's own font. The tooltip keeps the full name.
    name->setText(QFontMetrics(name->font()).elidedText(item->name, Qt::ElideRight, 112));
    h->addWidget(name);
    // The bar: a share of the room between the name and the figure, rounded at both ends.
    auto* track = new QWidget(row);
    auto* th = new QHBoxLayout(track);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(0);
    auto* bar = academy::surfaceBox(track, QString(), "primary", 6);
    bar->setFixedHeight(12);
    // Stretch factors are whole numbers, so the share is counted in thousandths: 300 ft gives 607
    // for the bar and 393 for the gap after it. The smallest share of 0.05 gives 50, so the bar
    // has a width at every depth; at 12000 ft the gap gets 0.
    const int share = int(std::lround(academyDepthShare(*item->depthFt) * 1000));
    th->addWidget(bar, share);
    th->addStretch(1000 - share);
    // The name and the figure have fixed widths of 112 and 68, so the track gets the same room in
    // every row and the bars can be compared with one another.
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
    // An empty intro adds no story, so the rows follow directly under the heading.
    if (!group.intro.isEmpty()) page.body->addWidget(academy::story(group.intro, page.column));
    for (const AcademyItem& item : group.items) page.body->addWidget(academy::itemRow(catalog_, item, page.column));
  }
  page.body->addStretch(1);
}

// The family must belong to the given catalogue: the cards keep pointers to its categories, and
// holding the catalogue is what keeps those valid after the constructor returns.
AcademyFamilyScreen::AcademyFamilyScreen(AcademyCatalogP catalog, const AcademyFamily& family, QWidget* parent)
    : QWidget(parent), catalog_(std::move(catalog)) {
  const AppLocalizations& l = l10n::stringsFor(this);
  academy::Page page = academy::makePage(this, family.title, "academy_family");
  if (!family.intro.isEmpty()) page.body->addWidget(academy::story(family.intro, page.column));
  // Copied from the member, because the parameter of the same type was moved from above and is
  // empty by now.
  AcademyCatalogP c = catalog_;
  for (const AcademyCategory& category : family.categories) {
    auto* f = academy::card(page.column, "academy_category_card", "lowest");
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
    // Only the first three lines appear on the card; the category's own page shows the whole
    // intro.
    if (!category.intro.isEmpty()) v->addWidget(academy::elided(category.intro, 3, f, "muted", 13));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    // At most four tiles, taken from the front: a category of six items shows four, one of two
    // shows two, and an empty one leaves the row blank.
    for (std::size_t i = 0; i < category.items.size() && i < 4; ++i)
      tiles->addWidget(new AcademyTile(category.items[i], 52, f));
    tiles->addStretch(1);
    v->addLayout(tiles);
    const AcademyCategory* target = &category;
    // The card is both the context of the connection and the widget whose screen the new page is
    // pushed above. The captured pointers stay valid because the catalogue is captured with them.
    connect(f, &TapFrame::clicked, f, [f, c, target] {
      academy::push(f, new AcademyCategoryScreen(c, *target), QStringLiteral("/academy/category"));
    });
    page.body->addWidget(f);
  }
  page.body->addStretch(1);
}

// The last level of browsing: one row for each item, in catalogue order. The category must come
// from the given catalogue, since both are passed on together to the rows. With no items the page
// has its title and, if there is one, the intro.
AcademyCategoryScreen::AcademyCategoryScreen(AcademyCatalogP catalog, const AcademyCategory& category, QWidget* parent)
    : QWidget(parent), catalog_(std::move(catalog)) {
  academy::Page page = academy::makePage(this, category.title, "academy_category");
  if (!category.intro.isEmpty()) page.body->addWidget(academy::story(category.intro, page.column));
  for (const AcademyItem& item : category.items) page.body->addWidget(academy::itemRow(catalog_, item, page.column));
  // The stretch takes up the spare height, so a short list stays at the top instead of spreading
  // over the page.
  page.body->addStretch(1);
}
