#include "features/academy/academy_item_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/platform/app_assets.h"
#include "core/l10n/localization_scope.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/platform/url_launcher.h"
#include "core/routing/navigator.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/page_bar.h"
#include "core/widgets/tap_frame.h"
#include "features/academy/academy_catalog.h"
#include "features/academy/academy_parts.h"
#include "features/academy/academy_text.h"
#include "features/academy/model3d/academy_3d_panel.h"
#include "features/academy/model3d/model3d.h"
#include "features/academy/model3d/model3d_view.h"
#include "l10n/academy_texts.h"
#include "l10n/account_help_texts.h"
#include "l10n/assistant_chat_texts.h"

#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWheelEvent>
#include <cmath>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kLandRig = QStringLiteral("conventional_land_rig");
const QString kSceneModel = QStringLiteral("assets/academy/models/scene_land_rig.json");
constexpr unsigned kAccentOrange = 0xFFF06422;
constexpr unsigned kBadgeBlue = 0xFF123D66;
constexpr unsigned kBadgeInk = 0xFFFFFFFF;

QWidget* section(const QString& title, QWidget* body, QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(16, 18, 16, 0);
  v->setSpacing(6);
  auto* t = academy::text(title, w, "primary", 16, 800);
  t->setObjectName(QStringLiteral("academy_section_title"));
  v->addWidget(t);
  if (body) {
    body->setParent(w);
    v->addWidget(body);
  }
  return w;
}

QLabel* prose(const QString& s, int lineHeight, QWidget* parent, const char* tone = "onSurface") {
  auto* l = new QLabel(parent);
  l->setWordWrap(true);
  l->setTextFormat(Qt::RichText);
  l->setText(QStringLiteral("<div style=\"line-height:%1%\">%2</div>").arg(lineHeight).arg(s.toHtmlEscaped()));
  l->setProperty("tone", QString::fromLatin1(tone));
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

QWidget* chips(const std::optional<QString>& text, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("academy_chips"));
  auto* flow = new FlowLayout(w, 8);
  for (const QString& piece : academySplit(text)) {
    auto* chip = new QLabel(piece, w);
    chip->setObjectName(QStringLiteral("academy_chip"));
    chip->setProperty("surface", QStringLiteral("secondaryContainer"));
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(QStringLiteral("QLabel { border-radius: 10px; padding: 6px 10px; font-size: 13px; }"));
    flow->addWidget(chip);
  }
  return w;
}

// The drawing panel with its badge 10 pixels in from the top and the leading edge (the right
// one in a right-to-left page).
class BadgedPanel : public QWidget {
 public:
  using QWidget::QWidget;
  QWidget* badge = nullptr;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (!badge) return;
    const int x = layoutDirection() == Qt::RightToLeft ? width() - 10 - badge->width() : 10;
    badge->move(x, 10);
    badge->raise();
  }
};

QLabel* badge(const QString& text, QWidget* parent) {
  auto* b = new QLabel(text, parent);
  b->setObjectName(QStringLiteral("academy_badge"));
  b->setStyleSheet(QStringLiteral("QLabel { color: %2; background: %1; border-radius: 8px; padding: 3px 8px;"
                                  " font-size: 11px; font-weight: 800; }")
                       .arg(styleColor(QColor::fromRgba(kBadgeBlue)), styleColor(QColor::fromRgba(kBadgeInk))));
  b->adjustSize();
  return b;
}

// The rig scene's panel: every item's name and what it does for the part card, and an open
// button that goes to the item a part stands for.
Academy3DPanel* rigPanel(QWidget* context, const AcademyCatalogP& catalog, int height) {
  Academy3DPanelConfig c;
  c.model = kSceneModel;
  for (const AcademyItem* item : catalog->items()) c.names[item->id] = AcademyNamedJob{item->does, item->name};
  c.height = height;
  QPointer<QWidget> where(context);
  c.onOpen = [where, catalog](const QString& id) {
    if (!where) return;
    if (const AcademyItem* item = catalog->item(id)) openAcademyItem(where, catalog, *item);
  };
  c.rig = catalog->rig3d;
  return new Academy3DPanel(std::move(c));
}

}  // namespace

bool academyOpenLink(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  if (!UrlLauncher::allows(url, false) || url.scheme() != QStringLiteral("https")) return false;
  UrlLauncher* launcher = PluginRegistry::instance().get<UrlLauncher>();
  return launcher && launcher->open(url);
}

AcademyItemScreen::AcademyItemScreen(AcademyCatalogP catalog, const AcademyItem& item, QWidget* parent)
    : QWidget(parent), catalog_(std::move(catalog)), item_(&item) {
  academy::Page page = academy::makePage(this, item.name, "academy_item");
  page.body->setSpacing(0);
  page.body->setContentsMargins(0, 0, 0, 32);
  // The hub's continue card opens this item next time; a preference that cannot be written
  // changes nothing here.
  Preferences::instance().setString(QStringLiteral("academy_last_item"), item.id);

  const AcademyCategory* category = catalog_->categoryOf(item_);
  std::vector<const AcademyItem*> siblings;
  if (category)
    for (const AcademyItem& s : category->items) siblings.push_back(&s);
  else siblings.push_back(item_);
  const auto at = std::find(siblings.begin(), siblings.end(), item_);
  const std::size_t position = at == siblings.end() ? 0 : std::size_t(at - siblings.begin());
  const auto rigs = catalog_->rigTypes();
  const bool isRig = std::find(rigs.begin(), rigs.end(), item_) != rigs.end();

  buildPicture(page);
  buildPhotoButton(page);
  buildHeading(page, category);
  buildTexts(page, category, isRig);
  buildSources(page);
  if (siblings.size() >= 2) buildSteps(page, siblings, position);
  page.body->addStretch(1);
}

// The picture: the rig scene, the drawing, or the item's model.
void AcademyItemScreen::buildPicture(const academy::Page& page) {
  const AppLocalizations& l = l10n::stringsFor(this);
  const AcademyItem& item = *item_;
  QWidget* picture = nullptr;
  if (item.model && item.id == kLandRig) {
    picture = rigPanel(this, catalog_, 380);
  } else if (!item.model) {
    auto* panel = new BadgedPanel(page.column);
    panel->setObjectName(QStringLiteral("academy_drawing_panel"));
    panel->setFixedHeight(300);
    auto* pv = new QVBoxLayout(panel);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->addWidget(new AcademyDrawing(item, 16, AcademyFit::contain, panel));
    panel->badge = badge(academyTexts(l).acadIllustration(), panel);
    picture = panel;
  } else {
    Academy3DPanelConfig c;
    c.model = *item.model;
    c.names = item.components;
    c.height = 340;
    QPointer<AcademyItemScreen> self(this);
    c.onSelect = [self](const std::optional<QString>& id) {
      if (self) self->select(id);
    };
    if (item.id == QLatin1String("valve_and_seat")) c.scene = QStringLiteral("valve");
    c.item = item.id;
    panel_ = new Academy3DPanel(std::move(c));
    picture = panel_;
  }
  page.body->addWidget(picture);
}

// The real photo, when the item has one.
void AcademyItemScreen::buildPhotoButton(const academy::Page& page) {
  const AppLocalizations& l = l10n::stringsFor(this);
  const AcademyItem& item = *item_;
  if (item.photo) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 10, 16, 0);
    row->addStretch(1);
    auto* photo = new QPushButton(material::icon(QStringLiteral("photo_camera"), schemeInForce().primary, 18),
                                  academyTexts(l).acadRealPhoto(), page.column);
    photo->setObjectName(QStringLiteral("academy_real_photo"));
    photo->setProperty("outlined", true);
    AcademyCatalogP keep = catalog_;
    const AcademyItem* target = item_;
    connect(photo, &QPushButton::clicked, this, [this, keep, target] {
      academy::push(this, new AcademyPhotoScreen(*target, keep), QStringLiteral("/academy/photo"));
    });
    row->addWidget(photo);
    page.body->addLayout(row);
  }
}

// The category and the name.
void AcademyItemScreen::buildHeading(const academy::Page& page, const AcademyCategory* category) {
  const AcademyItem& item = *item_;
  auto* head = new QVBoxLayout;
  head->setContentsMargins(16, 14, 16, 0);
  head->setSpacing(4);
  if (category) {
    auto* cat = academy::text(category->title.toUpper(), page.column, nullptr, 12, 800);
    cat->setObjectName(QStringLiteral("academy_item_category"));
    QFont f = cat->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    cat->setFont(f);
    cat->setStyleSheet(QStringLiteral("color: %1;").arg(styleColor(QColor::fromRgba(kAccentOrange))));
    head->addWidget(cat);
  }
  auto* name = academy::text(item.name, page.column, "onSurface", 26, 900);
  name->setObjectName(QStringLiteral("academy_item_name"));
  head->addWidget(name);
  page.body->addLayout(head);
}

// What it is or does, how it works, its parts (linked with the model's selection), how it
// stays, the BOP, the water depth, the chips and where it fits.
void AcademyItemScreen::buildTexts(const academy::Page& page, const AcademyCategory* category, bool isRig) {
  const AppLocalizations& l = l10n::stringsFor(this);
  const AcademyItem& item = *item_;
  // What it is or does, and how it works.
  page.body->addWidget(section(isRig ? accountHelpTexts(l).acadWhatItIs() : accountHelpTexts(l).acadWhatItDoes(),
                               prose(item.does, 145, nullptr), page.column, "academy_section_does"));
  if (item.how)
    page.body->addWidget(
        section(academyTexts(l).acadHowItWorks(), prose(*item.how, 150, nullptr), page.column, "academy_section_how"));
  if (!item.components.empty()) {
    components_ = new QWidget;
    auto* cv = new QVBoxLayout(components_);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(2);
    page.body->addWidget(
        section(academyTexts(l).acadComponents(), components_, page.column, "academy_section_components"));
    buildComponents();
  }
  if (item.stays)
    page.body->addWidget(
        section(academyTexts(l).acadStays(), prose(*item.stays, 145, nullptr), page.column, "academy_section_stays"));
  if (item.bop)
    page.body->addWidget(
        section(academyTexts(l).acadBop(), prose(*item.bop, 145, nullptr), page.column, "academy_section_bop"));
  if (item.depth)
    page.body->addWidget(
        section(academyTexts(l).acadDepth(), prose(*item.depth, 145, nullptr), page.column, "academy_section_depth"));
  if (item.parts)
    page.body->addWidget(
        section(accountHelpTexts(l).acadMainParts(), chips(item.parts, nullptr), page.column, "academy_section_parts"));
  if (item.types)
    page.body->addWidget(
        section(academyTexts(l).acadTypes(), chips(item.types, nullptr), page.column, "academy_section_types"));
  if (category)
    page.body->addWidget(section(academyTexts(l).acadWhereItFits(), prose(category->intro, 140, nullptr, "muted"),
                                 page.column, "academy_section_fits"));
}

// The sources, always.
void AcademyItemScreen::buildSources(const academy::Page& page) {
  const AppLocalizations& l = l10n::stringsFor(this);
  const AcademyItem& item = *item_;
  auto* list = new QWidget;
  auto* lv = new QVBoxLayout(list);
  lv->setContentsMargins(0, 0, 0, 0);
  lv->setSpacing(0);
  for (const AcademySource& source : item.sources) {
    auto* row = new TapFrame(list);
    row->setObjectName(QStringLiteral("academy_source"));
    row->setProperty("url", source.url);
    row->setProperty("hoverTint", true);
    row->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(4, 6, 4, 6);
    h->setSpacing(10);
    auto* book = new QLabel(row);
    book->setPixmap(material::pixmap(QStringLiteral("menu_book"), schemeInForce().primary, 18));
    h->addWidget(book);
    h->addWidget(academy::text(source.label, row, "onSurface", 13), 1);
    auto* out = new QLabel(row);
    out->setPixmap(material::pixmap(QStringLiteral("open_in_new"), schemeInForce().onSurfaceVariant, 16));
    h->addWidget(out);
    const QString url = source.url;
    connect(row, &TapFrame::clicked, row, [url] { academyOpenLink(url); });
    lv->addWidget(row);
  }
  page.body->addWidget(section(assistantChatTexts(l).answerSources(), list, page.column, "academy_section_sources"));
}

// Previous and next in the category.
void AcademyItemScreen::buildSteps(const academy::Page& page, const std::vector<const AcademyItem*>& siblings,
                                   std::size_t position) {
  const AppLocalizations& l = l10n::stringsFor(this);
  auto* steps = new QWidget(page.column);
  steps->setObjectName(QStringLiteral("academy_steps"));
  auto* h = new QHBoxLayout(steps);
  h->setContentsMargins(16, 18, 16, 0);
  h->setSpacing(10);
  auto step = [&](const QString& label, const AcademyItem* target, bool next) {
    auto* b = new QPushButton(steps);
    b->setObjectName(next ? QStringLiteral("academy_next") : QStringLiteral("academy_previous"));
    b->setProperty("outlined", true);
    b->setProperty("itemId", target->id);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(56);
    auto* bv = new QVBoxLayout(b);
    bv->setContentsMargins(10, 6, 10, 6);
    bv->setSpacing(0);
    auto* small = academy::text(label, b, "muted", 12);
    auto* title = academy::elided(target->name, 1, b, "onSurface", 13, 700);
    const Qt::Alignment side = next ? Qt::AlignTrailing : Qt::AlignLeading;
    small->setAlignment(side | Qt::AlignVCenter);
    title->setAlignment(side | Qt::AlignVCenter);
    small->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    bv->addWidget(small);
    bv->addWidget(title);
    AcademyCatalogP c = catalog_;
    connect(b, &QPushButton::clicked, this, [this, c, target] {
      // A step replaces this page, so back returns below the first item page.
      if (Navigator* nav = Navigator::of(this))
        nav->pushReplacement(std::make_unique<Route>(RouteSettings{QStringLiteral("/academy/item"), {}},
                                                     new AcademyItemScreen(c, *target)));
    });
    h->addWidget(b, 1);
  };
  if (position > 0) step(accountHelpTexts(l).acadPrevious(), siblings[position - 1], false);
  if (position + 1 < siblings.size()) step(academyTexts(l).acadNext(), siblings[position + 1], true);
  page.body->addWidget(steps);
}

void AcademyItemScreen::select(const std::optional<QString>& key) {
  if (selected_ == key) return;
  selected_ = key;
  if (components_) buildComponents();
  if (panel_) panel_->setSelected(key);
}

void AcademyItemScreen::buildComponents() {
  auto* v = static_cast<QVBoxLayout*>(components_->layout());
  clearLayout(v);
  const ColorScheme& cs = schemeInForce();
  for (const auto& [key, part] : item_->components) {
    const bool on = selected_ == key;
    auto* row = new TapFrame(components_);
    row->setObjectName(QStringLiteral("academy_component"));
    row->setProperty("key", key);
    row->setProperty("selected", on);
    row->setCursor(Qt::PointingHandCursor);
    row->setAttribute(Qt::WA_StyledBackground);
    if (on) row->setProperty("surface", QStringLiteral("secondaryContainer"));
    row->setStyleSheet(QStringLiteral("TapFrame { border-radius: 10px; }"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(10);
    auto* dot = new QFrame(row);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("QFrame { border-radius: 4px; background: %1; }")
                           .arg(styleColor(on ? QColor::fromRgba(kAccentOrange) : cs.primary)));
    h->addWidget(dot, 0, Qt::AlignTop | Qt::AlignLeading);
    auto* t = new QLabel(row);
    t->setWordWrap(true);
    t->setTextFormat(Qt::RichText);
    t->setText(QStringLiteral("<b>%1: </b>%2").arg(part.name.toHtmlEscaped(), part.job.toHtmlEscaped()));
    t->setProperty("tone", QStringLiteral("onSurface"));
    h->addWidget(t, 1);
    const QString k = key;
    connect(row, &TapFrame::clicked, this,
            [this, k] { select(selected_ == k ? std::nullopt : std::optional<QString>(k)); });
    v->addWidget(row);
  }
  showRebuiltNow(components_);
}

std::vector<AcademyCredit> academyCredits(const AcademyCatalog& catalog) {
  QSet<QString> seen;
  std::vector<AcademyCredit> out;
  for (const AcademyItem* item : catalog.items()) {
    if (item->photo) {
      const QString key = item->creditUrl.value_or(item->id);
      if (!seen.contains(key)) {
        seen.insert(key);
        out.push_back({item->creditBy, item->name, item->creditUrl});
      }
    }
    for (const AcademyExtraPhoto& photo : item->gallery) {
      if (seen.contains(photo.url)) continue;
      seen.insert(photo.url);
      out.push_back({photo.by.isEmpty() ? std::nullopt : std::optional<QString>(photo.by), item->name,
                     photo.url.isEmpty() ? std::nullopt : std::optional<QString>(photo.url)});
    }
  }
  return out;
}

AcademyCreditsScreen::AcademyCreditsScreen(AcademyCatalogP catalog, QWidget* parent)
    : QWidget(parent), catalog_(std::move(catalog)) {
  const AppLocalizations& l = l10n::stringsFor(this);
  academy::Page page = academy::makePage(this, academyTexts(l).acadCredits(), "academy_credits_screen");
  auto* intro = academy::text(accountHelpTexts(l).acadCreditsIntro(), page.column, "muted", 14);
  intro->setContentsMargins(16, 16, 16, 16);
  page.body->addWidget(intro);
  for (const AcademyCredit& credit : academyCredits(*catalog_)) {
    auto* row = new TapFrame(page.column);
    row->setObjectName(QStringLiteral("academy_credit"));
    const bool link = credit.url && !credit.url->isEmpty();
    row->setTappable(link);
    if (link) {
      row->setCursor(Qt::PointingHandCursor);
      row->setProperty("hoverTint", true);
    }
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(16, 6, 16, 6);
    auto* t = new QVBoxLayout;
    t->addWidget(academy::text(credit.name, row, "onSurface", 14, 700));
    t->addWidget(academy::text(credit.by.value_or(QString()), row, "muted", 12));
    h->addLayout(t, 1);
    if (link) {
      auto* out = new QLabel(row);
      out->setPixmap(material::pixmap(QStringLiteral("open_in_new"), schemeInForce().onSurfaceVariant, 16));
      h->addWidget(out);
      const QString url = *credit.url;
      connect(row, &TapFrame::clicked, row, [url] { academyOpenLink(url); });
    }
    page.body->addWidget(row);
  }
  page.body->addStretch(1);
}

AcademyExplorerScreen::AcademyExplorerScreen(AcademyCatalogP catalog, QWidget* parent)
    : QWidget(parent), catalog_(std::move(catalog)) {
  const AppLocalizations& l = l10n::stringsFor(this);
  academy::Page page = academy::makePage(this, academyTexts(l).acadLandRig3d(), "academy_explorer");
  page.body->addWidget(rigPanel(this, catalog_, 420));
  auto* hint = academy::text(academyTexts(l).acadLandRig3dHint(), page.column, "muted", 13);
  hint->setContentsMargins(16, 14, 16, 4);
  page.body->addWidget(hint);
  for (const AcademyExplorePoint& point : catalog_->explore.points)
    if (const AcademyItem* item = catalog_->item(point.id))
      page.body->addWidget(academy::itemRow(catalog_, *item, page.column));
  page.body->addStretch(1);
}

// ---------------------------------------------------------------------------------------
// Photos

AcademyPinBadge::AcademyPinBadge(long long number, int size, QWidget* parent) : QWidget(parent), number_(number) {
  setObjectName(QStringLiteral("academy_pin"));
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QString::number(number));
}

QColor academyPinInk(const QColor& fill, const QColor& onFill) {
  // White, unless the fill is so pale (a dark theme's primary) that white would not read:
  // then the scheme's own ink for that fill. Contrast as the WCAG ratio, 3 for bold figures.
  auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double lum = 0.2126 * channel(fill.redF()) + 0.7152 * channel(fill.greenF()) + 0.0722 * channel(fill.blueF());
  if (1.05 / (lum + 0.05) >= 3.0 || !onFill.isValid()) return QColor(Qt::white);
  return onFill;
}

void AcademyPinBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
  // A soft dark shadow under the disc.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 0x33));
  p.drawEllipse(r.translated(0, 1.5));
  const ColorScheme& scheme = schemeInForce();
  p.setBrush(scheme.primary);
  p.setPen(QPen(Qt::white, 2));
  p.drawEllipse(r);
  QFont f = font();
  f.setPixelSize(std::max(6, int(std::lround(0.46 * width()))));
  f.setWeight(QFont::ExtraBold);
  p.setFont(f);
  p.setPen(academyPinInk(scheme.primary, scheme.onPrimary));
  p.drawText(rect(), Qt::AlignCenter, QString::number(number_));
}

AcademyPhoto::AcademyPhoto(const AcademyItem& item, QWidget* parent)
    : QWidget(parent), item_(&item), aspect_(item.photoAspect.value_or(4.0 / 3.0)) {
  setObjectName(QStringLiteral("academy_photo"));
  setAccessibleName(item.name);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  setMaximumWidth(720);
  if (item.photo)
    if (const auto bytes = AppAssets::read(*item.photo)) photo_.loadFromData(*bytes);
  for (const AcademyPin& pin : item.pins) badges_.push_back(new AcademyPinBadge(pin.number, 26, this));
  setAttribute(Qt::WA_AcceptTouchEvents);
  setCursor(Qt::OpenHandCursor);
}

int AcademyPhoto::heightForWidth(int w) const { return int(std::lround(w / aspect_)); }

QSize AcademyPhoto::sizeHint() const { return QSize(720, heightForWidth(720)); }

QRectF AcademyPhoto::pinRect(const AcademyPin& pin, QSizeF box, double size) {
  return QRectF(pin.x * box.width() / 100 - size / 2, pin.y * box.height() / 100 - size / 2, size, size);
}

QRectF AcademyPhoto::shown() const {
  const QSizeF s = QSizeF(size()) * zoom_;
  return QRectF(pan_, s);
}

void AcademyPhoto::place() {
  const QRectF box = shown();
  for (std::size_t i = 0; i < badges_.size() && i < item_->pins.size(); ++i) {
    const QRectF r = pinRect(item_->pins[i], box.size()).translated(box.topLeft());
    badges_[i]->move(r.topLeft().toPoint());
  }
}

void AcademyPhoto::zoomBy(double factor, QPointF at) {
  const double next = std::clamp(zoom_ * factor, 1.0, 4.0);
  if (next == zoom_) return;
  // The point under the pointer stays where it is.
  pan_ = at - (at - pan_) * (next / zoom_);
  zoom_ = next;
  const QSizeF s = QSizeF(size()) * zoom_;
  pan_.setX(std::clamp(pan_.x(), width() - s.width(), 0.0));
  pan_.setY(std::clamp(pan_.y(), height() - s.height(), 0.0));
  place();
  update();
}

void AcademyPhoto::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setClipRect(rect());
  const QRectF box = shown();
  if (photo_.isNull()) p.fillRect(box, QColor::fromRgba(AcademyDrawing::kBackground));
  else p.drawImage(box, photo_);  // stretched to the box, as the page gives it
}

void AcademyPhoto::resizeEvent(QResizeEvent*) {
  // The box keeps the photo's aspect whatever height the page's layout offered.
  const int h = heightForWidth(width());
  if (height() != h) setFixedHeight(h);
  const QSizeF s = QSizeF(size()) * zoom_;
  pan_.setX(std::clamp(pan_.x(), width() - s.width(), 0.0));
  pan_.setY(std::clamp(pan_.y(), height() - s.height(), 0.0));
  place();
}

void AcademyPhoto::wheelEvent(QWheelEvent* e) {
  if (!(e->modifiers() & Qt::ControlModifier)) {
    e->ignore();  // the page scrolls
    return;
  }
  zoomBy(std::pow(1.0015, e->angleDelta().y()), e->position());
  e->accept();
}

void AcademyPhoto::mousePressEvent(QMouseEvent* e) { dragFrom_ = e->position(); }

void AcademyPhoto::mouseMoveEvent(QMouseEvent* e) {
  if (zoom_ <= 1) return;
  const QPointF d = e->position() - dragFrom_;
  dragFrom_ = e->position();
  const QSizeF s = QSizeF(size()) * zoom_;
  pan_.setX(std::clamp(pan_.x() + d.x(), width() - s.width(), 0.0));
  pan_.setY(std::clamp(pan_.y() + d.y(), height() - s.height(), 0.0));
  place();
  update();
}

bool AcademyPhoto::event(QEvent* e) {
  if (e->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(e);
    if (g->gestureType() == Qt::ZoomNativeGesture) {
      zoomBy(1 + g->value(), g->position());
      return true;
    }
  }
  return QWidget::event(e);
}

AcademyPhotoScreen::AcademyPhotoScreen(const AcademyItem& item, AcademyCatalogP keep, QWidget* parent)
    : QWidget(parent), keep_(std::move(keep)) {
  const AppLocalizations& l = l10n::stringsFor(this);
  academy::Page page = academy::makePage(this, item.name, "academy_photo_screen");
  page.body->setContentsMargins(0, 0, 0, 24);
  page.body->addWidget(new AcademyPhoto(item, page.column), 0, Qt::AlignHCenter);
  if (item.photoCaption) {
    auto* caption = academy::text(*item.photoCaption, page.column, "onSurface", 16);
    caption->setObjectName(QStringLiteral("academy_photo_caption"));
    page.body->addWidget(caption);
  }
  if (!item.pins.empty()) {
    page.body->addWidget(academy::text(accountHelpTexts(l).acadParts(), page.column, "onSurface", 16, 800));
    for (const AcademyPin& pin : item.pins) {
      auto* row = new QWidget(page.column);
      row->setObjectName(QStringLiteral("academy_pin_row"));
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(0, 2, 0, 2);
      h->setSpacing(10);
      h->addWidget(new AcademyPinBadge(pin.number, 24, row));
      h->addWidget(academy::text(pin.label, row, "onSurface", 14), 1);
      page.body->addWidget(row);
    }
  }
  if (!item.gallery.empty()) {
    page.body->addWidget(academy::text(academyTexts(l).acadMorePhotos(), page.column, "onSurface", 16, 800));
    for (const AcademyExtraPhoto& extra : item.gallery) {
      auto* view = new QLabel(page.column);
      view->setObjectName(QStringLiteral("academy_gallery_photo"));
      view->setAccessibleName(item.name);
      QImage image;
      if (const auto bytes = AppAssets::read(extra.photo)) image.loadFromData(*bytes);
      const double aspect = extra.aspect.value_or(4.0 / 3.0);
      const int w = 720, h = int(std::lround(w / aspect));
      QPixmap pm(w, h);
      pm.fill(QColor::fromRgba(AcademyDrawing::kBackground));
      if (!image.isNull()) {
        // Covering the box of the photo's aspect, with rounded corners.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath round;
        round.addRoundedRect(QRectF(0, 0, w, h), 14, 14);
        p.setClipPath(round);
        QSizeF s = QSizeF(image.size());
        s.scale(QSizeF(w, h), Qt::KeepAspectRatioByExpanding);
        QRectF target(QPointF(0, 0), s);
        target.moveCenter(QPointF(w / 2.0, h / 2.0));
        p.drawImage(target, image);
      }
      view->setPixmap(pm);
      view->setScaledContents(false);
      view->setMaximumWidth(720);
      page.body->addWidget(view, 0, Qt::AlignHCenter);
      page.body->addSpacing(12);
    }
  }
  page.body->addStretch(1);
}
