#include "features/academy/model3d/academy_3d_panel.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/localization_scope.h"
#include "core/routing/navigator.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/drop_shadow.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/academy/model3d/model3d.h"
#include "features/academy/model3d/model3d_view.h"
#include "l10n/academy_texts.h"
#include "l10n/assistant_panel_texts.h"
#include "l10n/tally_strings_texts.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <cmath>

namespace {

constexpr std::array<double, 5> kSpeeds = {0.25, 0.5, 1, 2, 3};
constexpr unsigned kAccentOrange = 0xFFF06422;
constexpr unsigned kHint = 0xFF5B6B7A;

// The stage and what stands over it, placed by hand at its corners and along its bottom.
class Stage : public QWidget {
 public:
  explicit Stage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("academy_3d_stage"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgba(Academy3DPanel::kStage));
    setPalette(p);
  }
  QWidget* content = nullptr;
  QWidget* topLeading = nullptr;
  QWidget* topTrailing = nullptr;
  QWidget* bottom = nullptr;  // full screen: the centred column of card and controls
  QLabel* hint = nullptr;
  QMargins insets;

  void place() {
    const QRect r = rect();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    auto at = [&](QWidget* w, int leadingX, int y) {
      if (!w) return;
      w->adjustSize();
      const int x = rtl ? r.width() - leadingX - w->width() : leadingX;
      w->move(x, y);
      w->raise();
    };
    if (content) content->setGeometry(r);
    at(topLeading, insets.left() + 8, insets.top() + 8);
    if (topTrailing) {
      topTrailing->adjustSize();
      at(topTrailing, r.width() - 8 - insets.right() - topTrailing->width(), 8 + insets.top());
    }
    if (hint) {
      const int w = std::max(0, r.width() - 10 - 60);
      hint->setFixedWidth(w);
      hint->adjustSize();
      at(hint, 10, r.height() - 8 - hint->height());
    }
    if (bottom) {
      const int w = std::max(0, r.width() - insets.left() - insets.right() - 24);
      bottom->setFixedWidth(w);
      bottom->adjustSize();
      bottom->move(insets.left() + 12, r.height() - insets.bottom() - 12 - bottom->height());
      bottom->raise();
    }
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    place();
  }
};

}  // namespace

QString academySpeedText(double speed) {
  QString t;
  if (speed >= 1) {
    t = QString::number(std::llround(speed));
  } else {
    t = QString::number(speed, 'g', 6);
    if (t.startsWith(QLatin1String("0."))) t = t.mid(1);
  }
  return t + QChar(0x00D7);
}

double academyNextSpeed(double speed) {
  int at = -1;
  for (int i = 0; i < int(kSpeeds.size()); ++i)
    if (kSpeeds[std::size_t(i)] == speed) at = i;
  return kSpeeds[std::size_t((at + 1) % int(kSpeeds.size()))];
}

Academy3DPanel::Academy3DPanel(Academy3DPanelConfig config, QWidget* parent)
    : QWidget(parent), c_(std::move(config)), lastSelected_(c_.selected) {
  setObjectName(c_.fullScreen ? QStringLiteral("academy_3d_panel_full") : QStringLiteral("academy_3d_panel"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  auto* stage = new Stage(this);
  stage_ = stage;
  if (!c_.fullScreen) stage_->setFixedHeight(int(c_.height));
  root_->addWidget(stage_, c_.fullScreen ? 1 : 0);
  load();
  rebuild();
}

Academy3DPanel::~Academy3DPanel() = default;

void Academy3DPanel::load() {
  QPointer<Academy3DPanel> self(this);
  auto run = [](QPointer<Academy3DPanel> self, QString path) -> QCoro::Task<void> {
    std::shared_ptr<const Model3D> model;
    bool failed = false;
    try {
      model = co_await Model3D::load(path);
    } catch (const std::exception& e) {
      qWarning().noquote() << "[Kestrove academy] model" << path << "not loaded:" << e.what();
      failed = true;
    }
    if (!self) co_return;
    self->model_ = std::move(model);
    self->failed_ = failed || !self->model_;
    self->rebuildStage();
  };
  startDetached(run(self, c_.model), QStringLiteral("Academy"));
}

std::optional<AcademyNamedJob> Academy3DPanel::info() const {
  if (!infoKey_) return std::nullopt;
  if (auto it = c_.names.find(*infoKey_); it != c_.names.end()) return it->second;
  if (c_.rig)
    if (auto it = c_.rig->parts.find(*infoKey_); it != c_.rig->parts.end()) return it->second;
  return std::nullopt;
}

void Academy3DPanel::setSelected(const std::optional<QString>& key) {
  if (key == lastSelected_) return;
  lastSelected_ = key;
  selected_ = infoKey_ = key;  // the item to open stays
  rebuild();
}

void Academy3DPanel::tapPart(const Part3D* part) {
  if (part) {
    selected_ = part->id;
    item_ = part->item;
    infoKey_ = part->id;
  } else {
    selected_.reset();
    item_.reset();
    infoKey_.reset();
  }
  rebuild();
  if (c_.onSelect) c_.onSelect(selected_);
}

void Academy3DPanel::resetView() {
  ++resetCount_;
  explode_ = 0;
  cut_ = false;
  selected_.reset();
  infoKey_.reset();
  rebuild();
}

void Academy3DPanel::nextSpeed() {
  speed_ = academyNextSpeed(speed_);
  rebuild();
}

void Academy3DPanel::togglePlaying() {
  playing_ = !playing_;
  rebuild();
}

void Academy3DPanel::toggleCut() {
  cut_ = !cut_;
  rebuild();
}

void Academy3DPanel::toggleExplodeControl() {
  explodeOn_ = !explodeOn_;  // off only hides the slider: the amount stays until a reset
  rebuild();
}

void Academy3DPanel::setExplode(double amount) {
  explode_ = std::clamp(amount, 0.0, 1.0);
  if (view_) rebuildStage();
}

void Academy3DPanel::rebuild() {
  rebuildStage();
  rebuildOverlay();
}

void Academy3DPanel::rebuildStage() {
  auto* stage = static_cast<Stage*>(stage_);
  if (model_) {
    Model3DView::Settings s;
    s.model = model_;
    s.speed = speed_;
    s.playing = playing_;
    s.cut = cut_;
    s.explodeFactor = explode_;
    s.resetTick = resetCount_;
    s.selectedId = selected_;
    QPointer<Academy3DPanel> self(this);
    s.onTap = [self](const Part3D* part) {
      if (self) self->tapPart(part);
    };
    s.background = kStage;
    if (view_) {
      view_->setSettings(s);
    } else {
      if (stageContent_) stageContent_->deleteLater();
      view_ = new Model3DView(s, stage_);
      view_->setObjectName(QStringLiteral("academy_model_view"));
      stageContent_ = view_;
      view_->show();
    }
  } else if (!stageContent_ || (failed_ && stageContent_->objectName() != QLatin1String("academy_3d_failed"))) {
    if (stageContent_) stageContent_->deleteLater();
    auto* holder = new QWidget(stage_);
    auto* v = new QVBoxLayout(holder);
    if (failed_) {
      holder->setObjectName(QStringLiteral("academy_3d_failed"));
      auto* icon = new QLabel(holder);
      icon->setPixmap(material::pixmap(QStringLiteral("view_in_ar"), QColor::fromRgba(kHint), 48));
      v->addWidget(icon, 0, Qt::AlignCenter);
    } else {
      holder->setObjectName(QStringLiteral("academy_3d_loading"));
      v->addWidget(new ProgressRing(holder, 28, 3), 0, Qt::AlignCenter);
    }
    stageContent_ = holder;
    holder->show();
  }
  stage->content = stageContent_;
  stage->place();
}

QToolButton* Academy3DPanel::smallButton(const QString& icon, const QString& label, const QString& tip, bool selected,
                                         bool flat, const char* name) {
  const ColorScheme& cs = schemeInForce();
  auto* b = new QToolButton;
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setFixedSize(38, 38);
  b->setCursor(Qt::PointingHandCursor);
  b->setProperty("selected", selected);
  const QColor fg = selected ? cs.onPrimaryContainer : cs.onSurface;
  const QColor bg = selected ? cs.primaryContainer : (flat ? QColor(Qt::transparent) : withOpacity(cs.surface, 90));
  if (label.isEmpty()) {
    b->setIcon(material::icon(icon, fg, 20));
    b->setIconSize(QSize(20, 20));
  } else {
    b->setText(label);
  }
  b->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 19px; background: %1; color: %2;"
                                  " font-size: 12.5px; font-weight: 700; }")
                       .arg(styleColor(bg), styleColor(fg)));
  if (!flat) {
    addDropShadow(b, 6, 1, QColor(0, 0, 0, 0x33));
  }
  return b;
}

QWidget* Academy3DPanel::partCard(bool floating) {
  const auto part = info();
  if (!part) return nullptr;
  const ColorScheme& cs = schemeInForce();
  const AppLocalizations& l = l10n::stringsFor(this);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("academy_part_card"));
  card->setAttribute(Qt::WA_StyledBackground);
  const QColor bg = floating ? withOpacity(cs.surface, 94) : cs.secondaryContainer;
  const QColor name = floating ? cs.onSurface : cs.onSecondaryContainer;
  const QColor job = floating ? cs.onSurfaceVariant : cs.onSecondaryContainer;
  card->setStyleSheet(
      QStringLiteral("QFrame#academy_part_card { background: %1; border-radius: 14px; }").arg(styleColor(bg)));
  if (floating) {
    addDropShadow(card, 10, 2, QColor(0, 0, 0, 0x33));
  }
  auto* h = new QHBoxLayout(card);
  h->setContentsMargins(0, 0, 8, 0);
  h->setSpacing(12);
  auto* stripe = new QFrame(card);
  stripe->setFixedWidth(4);
  stripe->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 2px;").arg(styleColor(QColor::fromRgba(kAccentOrange))));
  h->addWidget(stripe);
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 10, 0, 10);
  texts->setSpacing(2);
  auto* n = new QLabel(part->name, card);
  n->setObjectName(QStringLiteral("academy_part_name"));
  n->setWordWrap(true);
  n->setStyleSheet(QStringLiteral("color: %1; font-weight: 800;").arg(styleColor(name)));
  auto* j = new QLabel(part->job, card);
  j->setWordWrap(true);
  j->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(styleColor(job)));
  texts->addWidget(n);
  texts->addWidget(j);
  h->addLayout(texts, 1);
  if (item_ && c_.onOpen) {
    auto* open = new QPushButton(tallyStringsTexts(l).tlyFileOpen(), card);
    open->setObjectName(QStringLiteral("academy_part_open"));
    open->setProperty("surface", QStringLiteral("primary"));
    open->setCursor(Qt::PointingHandCursor);
    const QString id = *item_;
    auto onOpen = c_.onOpen;
    connect(open, &QPushButton::clicked, this, [onOpen, id] { onOpen(id); });
    h->addSpacing(8);
    h->addWidget(open, 0, Qt::AlignVCenter);
  }
  return card;
}

void Academy3DPanel::rebuildOverlay() {
  auto* stage = static_cast<Stage*>(stage_);
  const AppLocalizations& l = l10n::stringsFor(this);
  // What goes leaves the tree at once (the button being clicked may be among it) and is freed later.
  auto drop = [](QWidget* w) {
    if (!w) return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
  };
  for (QWidget* w : {stage->topLeading, stage->topTrailing, static_cast<QWidget*>(stage->hint), stage->bottom}) drop(w);
  stage->topLeading = stage->topTrailing = stage->bottom = nullptr;
  stage->hint = nullptr;
  drop(below_);
  below_ = nullptr;
  QPointer<Academy3DPanel> self(this);
  auto reset =
      smallButton(QStringLiteral("restart_alt"), {}, academyTexts(l).acadResetView(), false, false, "academy_3d_reset");
  connect(reset, &QToolButton::clicked, this, [this] { resetView(); });

  if (!c_.fullScreen) {
    auto* column = new QWidget(stage_);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* full = smallButton(QStringLiteral("fullscreen"), {}, academyTexts(l).acadFullScreen(), false, false,
                             "academy_3d_full");
    connect(full, &QToolButton::clicked, this, [this] { openFullScreen(); });
    full->setParent(column);
    reset->setParent(column);
    v->addWidget(full);
    v->addWidget(reset);
    stage->topTrailing = column;
    auto* hint = new QLabel(academyTexts(l).acad3dHint(), stage_);
    hint->setObjectName(QStringLiteral("academy_3d_hint"));
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint->setStyleSheet(QStringLiteral("color: %1; font-size: 11.5px;").arg(styleColor(QColor::fromRgba(kHint))));
    stage->hint = hint;
    if (QWidget* card = partCard(false)) {
      auto* holder = new QWidget(this);
      auto* hv = new QVBoxLayout(holder);
      hv->setContentsMargins(12, 10, 12, 0);
      card->setParent(holder);
      hv->addWidget(card);
      below_ = holder;
      root_->addWidget(holder);
    }
  } else {
    auto* exit = smallButton(QStringLiteral("fullscreen_exit"), {}, assistantPanelTexts(l).vessioExitFullScreen(),
                             false, false, "academy_3d_exit");
    connect(exit, &QToolButton::clicked, this, [this] {
      for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* page = qobject_cast<Academy3DFullScreen*>(w)) {
          page->close();
          return;
        }
    });
    exit->setParent(stage_);
    reset->setParent(stage_);
    stage->topLeading = exit;
    stage->topTrailing = reset;
    // The centred column along the bottom: the card, the slider, the control bar.
    auto* column = new QWidget(stage_);
    column->setObjectName(QStringLiteral("academy_3d_controls"));
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    const ColorScheme& cs = schemeInForce();
    auto pill = [&](QWidget* w) {
      w->setAttribute(Qt::WA_StyledBackground);
      w->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                           .arg(w->objectName(), styleColor(withOpacity(cs.surface, 90))));
      addDropShadow(w, 8, 2, QColor(0, 0, 0, 0x26));
    };
    if (QWidget* card = partCard(true)) {
      card->setMaximumWidth(560);
      card->setParent(column);
      v->addWidget(card, 0, Qt::AlignHCenter);
    }
    if (explodeOn_) {
      auto* bar = new QFrame(column);
      bar->setObjectName(QStringLiteral("academy_3d_slider_bar"));
      bar->setFixedWidth(260);
      pill(bar);
      auto* h = new QHBoxLayout(bar);
      h->setContentsMargins(12, 4, 12, 4);
      h->setSpacing(8);
      auto* move = new QLabel(bar);
      move->setPixmap(material::pixmap(QStringLiteral("open_with"), cs.onSurfaceVariant, 16));
      h->addWidget(move);
      auto* slider = new QSlider(Qt::Horizontal, bar);
      slider->setObjectName(QStringLiteral("academy_3d_explode"));
      slider->setRange(0, 1000);
      slider->setValue(int(std::lround(explode_ * 1000)));
      connect(slider, &QSlider::valueChanged, this, [this](int v) { setExplode(v / 1000.0); });
      h->addWidget(slider, 1);
      v->addWidget(bar, 0, Qt::AlignHCenter);
    }
    auto* bar = new QFrame(column);
    bar->setObjectName(QStringLiteral("academy_3d_bar"));
    pill(bar);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 4, 4, 4);
    h->setSpacing(2);
    auto* play = smallButton(playing_ ? QStringLiteral("pause") : QStringLiteral("play_arrow"), {},
                             playing_ ? academyTexts(l).acadPause() : academyTexts(l).acadPlay(), false, true,
                             "academy_3d_play");
    connect(play, &QToolButton::clicked, this, [this] { togglePlaying(); });
    auto* speed =
        smallButton({}, academySpeedText(speed_), academyTexts(l).acadSpeed(), false, true, "academy_3d_speed");
    connect(speed, &QToolButton::clicked, this, [this] { nextSpeed(); });
    auto* cut =
        smallButton(QStringLiteral("content_cut"), {}, academyTexts(l).acadCutaway(), cut_, true, "academy_3d_cut");
    connect(cut, &QToolButton::clicked, this, [this] { toggleCut(); });
    auto* pull = smallButton(QStringLiteral("open_with"), {}, academyTexts(l).acadExplode(), explodeOn_, true,
                             "academy_3d_pull");
    connect(pull, &QToolButton::clicked, this, [this] { toggleExplodeControl(); });
    for (QToolButton* b : {play, speed, cut, pull}) {
      b->setParent(bar);
      h->addWidget(b);
    }
    v->addWidget(bar, 0, Qt::AlignHCenter);
    stage->bottom = column;
  }
  for (QWidget* w : {stage->topLeading, stage->topTrailing, static_cast<QWidget*>(stage->hint), stage->bottom})
    if (w) w->show();
  stage->place();
}

void Academy3DPanel::openFullScreen() {
  Navigator* nav = Navigator::of(this);
  if (!nav) return;
  Academy3DPanelConfig copy = c_;
  copy.fullScreen = true;
  copy.height = 340;
  copy.onSelect = nullptr;
  if (c_.onOpen) {
    // The full-screen page closes first, so the item opens above the page of this panel.
    QPointer<Academy3DPanel> self(this);
    auto open = c_.onOpen;
    copy.onOpen = [self, open](const QString& id) {
      if (!self) return;
      if (Navigator* n = Navigator::of(self))
        if (Route* top = n->top())
          if (auto* page = qobject_cast<Academy3DFullScreen*>(top->widget())) page->close();
      open(id);
    };
  }
  auto* page = new Academy3DFullScreen(std::move(copy));
  startDetached(nav->push(std::make_unique<Route>(RouteSettings{QStringLiteral("/academy/3d"), {}}, page)),
                QStringLiteral("Academy"));
}

Academy3DFullScreen::Academy3DFullScreen(Academy3DPanelConfig config, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("academy_3d_full_screen"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor::fromRgba(Academy3DPanel::kStage));
  setPalette(p);
  panel_ = new Academy3DPanel(std::move(config), this);
  v->addWidget(panel_, 1);
}

Academy3DFullScreen::~Academy3DFullScreen() {
  // Back to the window's own state when the page goes.
  if (immersive_ && window_ && !wasFullScreen_) window_->showNormal();
}

void Academy3DFullScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (immersive_) return;
  immersive_ = true;
  window_ = window();
  if (window_ && window_ != this) {
    wasFullScreen_ = window_->isFullScreen();
    if (!wasFullScreen_) window_->showFullScreen();
  }
}

void Academy3DFullScreen::close() {
  if (Navigator* nav = Navigator::of(this))
    for (Route* r : nav->stack())
      if (r->widget() == this) {
        nav->removeRoute(r);
        return;
      }
}

AcademyGlHost& AcademyGlHost::instance() {
  static AcademyGlHost host;
  return host;
}

void AcademyGlHost::didChangeAppLifecycleState(Lifecycle state) {
  switch (state) {
    case Lifecycle::resumed:
      if (release_) Timers::instance().cancel(release_);
      release_ = 0;
      break;
    case Lifecycle::paused:
    case Lifecycle::hidden:
      if (release_) Timers::instance().cancel(release_);
      release_ = Timers::instance().singleShot(std::chrono::seconds(60), [this] {
        release_ = 0;
        drop();
      });
      break;
    case Lifecycle::inactive:
    case Lifecycle::detached: break;
  }
}

void AcademyGlHost::drop() { ++drops_; }

void AcademyGlHost::call(const QString&, const QVariantList&) {}

AcademyGlLayer::AcademyGlLayer(QWidget* child, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("academyGlLayer"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  if (child) v->addWidget(child);
}
