/*
 * Shows one tank system as a page that follows the tank and settings notifiers: a change in either
 * runs _refresh(), which reads the system again by id and pushes it into the widgets. The page is
 * built the first time the system is found; until then, and whenever the id has no system, a plain
 * label stands in its place. The display mode decides whether the reorderable card grid or the
 * board preview is visible. Taps, drags and buttons end in callbacks that start detached tasks on
 * the controller or open dialogs, so the widgets do not edit the system themselves. TankGrid finds
 * its cards by index, which makes the order of its cards and of the system's tanks one shared
 * rule.
 */
#include "features/mud_tanks/screens/mud_tank_system_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/routing/navigator.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/general_info_widget.h"
#include "core/widgets/snack_bar.h"
#include "features/mud_tanks/controllers/mud_tank_controller.h"
#include "features/mud_tanks/controllers/mud_type_provider.h"
#include "features/mud_tanks/screens/mud_tank_board_fullscreen_screen.h"
#include "features/mud_tanks/screens/tank_actions.h"
#include "features/mud_tanks/screens/tank_screen_parts.h"
#include "features/mud_tanks/widgets/mud_tank_board_view.h"
#include "features/mud_tanks/widgets/mud_tank_edit_dialog.h"
#include "features/mud_tanks/widgets/mud_tank_history_dialog.h"
#include "features/mud_tanks/widgets/mud_tank_settings_dialog.h"
#include "features/mud_tanks/widgets/mud_tank_settings_provider.h"
#include "features/mud_tanks/widgets/mud_tank_totals_panel.h"
#include "features/mud_tanks/widgets/tank_combine_dialog.h"
#include "features/mud_tanks/widgets/tank_visualizer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVariant>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

// One cell of the tank grid: a strip of four small round buttons over the tank's card.
class TankGridCard : public QFrame {
 public:
  // Builds the cell from a tank but gives the strip no fill yet: that depends on the tank's group,
  // so setTank() has to follow, as it does at the end of TankGrid::setSystem().
  TankGridCard(const MudTank& tank, MudTankScope scope, TankGrid* grid) : QFrame(grid), tank_(tank) {
    setObjectName(QStringLiteral("tank_card_") + tank.id);
    const ColorScheme& cs = schemeInForce();
    setProperty("tankCard", true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(1, 1, 1, 1);
    v->setSpacing(0);
    strip_ = new QFrame(this);
    strip_->setObjectName(QStringLiteral("tank_strip"));
    auto* h = new QHBoxLayout(strip_);
    h->setContentsMargins(6, 4, 6, 4);
    // The handlers below hold the grid through a QPointer and test it before use, so a click that
    // comes after the grid is gone does nothing.
    QPointer<TankGrid> g(grid);
    // The slot is a pointer to one of the grid's std::function members, not a copy of the
    // function. It is looked up at click time, so a callback assigned or replaced after the card
    // was made still takes effect.
    auto button = [&](TankIcon icon, const QColor& c, const char* name,
                      std::function<void(const MudTank&)> TankGrid::*slot) {
      auto* b = new QToolButton(strip_);
      b->setObjectName(QString::fromLatin1(name));
      b->setIcon(tankIcon(icon, c, 18));
      b->setIconSize(QSize(18, 18));
      b->setFixedSize(32, 32);
      QColor tint = c;
      tint.setAlphaF(0.12);
      b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 16px; }")
                           .arg(tint.name(QColor::HexArgb)));
      // Passes the card's current tank_, which setTank() keeps up to date, and not the tank the
      // constructor was given. A grid callback that was not set is skipped.
      connect(b, &QToolButton::clicked, this, [this, g, slot] {
        if (g && (g->*slot)) (g->*slot)(tank_);
      });
      h->addStretch(1);
      h->addWidget(b);
    };
    // The strip is white (or a light group tint) in either theme, so its icons take the
    // light theme's shades: the dark theme's pale ones would hardly show on it.
    ColorScheme onWhite = cs;
    onWhite.dark = false;
    button(TankIcon::eye, cs.dark ? QColor(0xFF1565C0) : cs.primary, "card_view", &TankGrid::onView);
    button(TankIcon::drop, AppColorScheme::accent(onWhite, AppAccent::blue), "card_operations",
           &TankGrid::onOperations);
    button(TankIcon::edit, AppColorScheme::accent(onWhite, AppAccent::orange), "card_edit", &TankGrid::onEdit);
    button(TankIcon::bin, cs.dark ? QColor(0xFFC62828) : tankcolors::error(cs), "card_delete", &TankGrid::onDelete);
    h->addStretch(1);
    v->addWidget(strip_);
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setProperty("paper", "rule");
    v->addWidget(line);
    TankVisualizer::Options o;
    // A tap on the card body runs the same callback as the eye button.
    o.onTap = [this, g] {
      if (g && g->onView) g->onView(tank_);
    };
    card_ = new TankVisualizer(tank, scope, o, this);
    v->addWidget(card_, 1);
  }
  // Brings a kept card up to date without rebuilding its buttons. The system is needed to find the
  // colour of the tank's group.
  void setTank(const MudTank& tank, const MudTankSystem& system) {
    tank_ = tank;
    card_->setTank(tank);
    // White stays in place for a tank outside any group, and for one whose group id the system
    // does not know (index below 0).
    QColor strip(Qt::white);
    if (tank.isCombined()) {
      const int gi = system.indexOfGroup(*tank.groupId);
      if (gi >= 0) {
        QColor c = system.groups[gi].color();
        // The group colour is laid at 20% over white, giving an opaque light tint that the dark
        // icon shades still stand out against.
        c.setAlphaF(0.20);
        strip = composite(c, Qt::white);
      }
    }
    // The selector names tank_strip so that the fill and the rounded corners do not spread to the
    // buttons inside the strip.
    strip_->setStyleSheet(QStringLiteral("QFrame#tank_strip { background: %1; border-top-left-radius: 11px; "
                                         "border-top-right-radius: 11px; }")
                              .arg(strip.name()));
    stripColor_ = strip;
  }
  const MudTank& tank() const { return tank_; }
  TankVisualizer* visualizer() const { return card_; }
  QColor stripColor() const { return stripColor_; }

 private:
  // The card's own copy, handed to the callbacks; its id is also what setSystem() compares to
  // decide whether the cards still match.
  MudTank tank_;
  QFrame* strip_ = nullptr;
  TankVisualizer* card_ = nullptr;
  // The last fill given to the strip; an invalid QColor until the first setTank().
  QColor stripColor_;
};

// ---- the grid ----

TankGrid::TankGrid(MudTankScope scope, QString systemId, QWidget* parent)
    : QWidget(parent), scope_(scope), systemId_(std::move(systemId)) {
  setObjectName(QStringLiteral("tank_grid"));
  QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag a layout would not ask heightForWidth(), and the grid would not grow as the
  // columns become fewer.
  p.setHeightForWidth(true);
  setSizePolicy(p);
}

// Each limit belongs to the narrower layout: a width of 1400 gives 4 columns and 1401 gives 5,
// while 800 and below stay at 2.
int TankGrid::columnsFor(double w) {
  if (w > 1400) return 5;
  if (w > 1100) return 4;
  if (w > 800) return 3;
  return 2;
}

// The single source of the grid's geometry: placing, hit testing and the height all go through it,
// so they cannot disagree. The gaps are taken off before the width is shared out, and the integer
// division may leave a few pixels unused at the end of a row.
QRect TankGrid::_cell(int index, int width) const {
  const int cols = columnsFor(width);
  const int cw = std::max(1, (width - (cols - 1) * kGap) / cols);
  // Cells are three wide to four high: a cell 150 wide becomes 200 high.
  const int ch = static_cast<int>(cw / 0.75);
  const int row = index / cols, col = index % cols;
  // In a right-to-left layout the columns count from the right edge, so column 0 starts at width -
  // cw and ends flush with it.
  const int x = isRightToLeft() ? width - (col + 1) * cw - col * kGap : col * (cw + kGap);
  return QRect(x, row * (ch + kGap), cw, ch);
}

// The last card lies in the lowest row, so its cell gives the height. QRect::bottom() is the last
// row of pixels inside the rectangle, hence the + 1. With no cards the grid takes no height.
int TankGrid::heightForWidth(int width) const {
  if (cards_.isEmpty() || width <= 0) return 0;
  return _cell(cards_.size() - 1, width).bottom() + 1;
}

QSize TankGrid::sizeHint() const { return QSize(600, heightForWidth(600)); }

// Keeps the existing cards when the ids are the same and in the same order, and then just updates
// their contents. An added, removed or moved tank replaces all the cards. A refresh that changes
// only values therefore leaves a drag in progress untouched.
void TankGrid::setSystem(const MudTankSystem& system) {
  system_ = system;
  QStringList ids;
  for (const MudTank& t : system.tanks) ids << t.id;
  QStringList have;
  for (TankGridCard* c : cards_) have << c->tank().id;
  if (ids != have) {
    // Both are indices into the list about to be cleared. They are reset and the long press is
    // cancelled so that no drag goes on with a card that is being removed.
    lifted_ = pressed_ = -1;
    Timers::instance().cancel(pressTimer_);
    // The call may come from within a handler of one of these cards, for example when a drop
    // triggers a reorder, so they are deleted once control is back in the event loop.
    for (TankGridCard* c : cards_) c->deleteLater();
    cards_.clear();
    for (const MudTank& t : system.tanks) {
      auto* c = new TankGridCard(t, scope_, this);
      // Both the card and its visualizer are watched, since a press on the card body reaches the
      // visualizer first. The strip's buttons are not watched, so clicking one does not begin a
      // long press.
      c->installEventFilter(this);
      c->visualizer()->installEventFilter(this);
      c->show();
      cards_ << c;
    }
    updateGeometry();
  }
  // Indexing the tanks by card is valid because, at this point, the ids of both lists match one to
  // one.
  for (int i = 0; i < cards_.size(); ++i) cards_[i]->setTank(system.tanks[i], system);
  _place();
}

void TankGrid::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  _place();
}

// Leaves out the lifted card, which follows the pointer; a resize or refresh during a drag would
// otherwise pull it back to its cell.
void TankGrid::_place() {
  for (int i = 0; i < cards_.size(); ++i)
    if (i != lifted_) cards_[i]->setGeometry(_cell(i, width()));
}

// Finds the cell under a point, or the one with the nearest centre when the point is in a gap or
// outside the grid, so a drop beside the cards still counts. It measures cells and not the cards
// themselves, so the position of the lifted card has no influence. The result is -1 just when
// there are no cards.
int TankGrid::_indexAt(const QPoint& pos) const {
  if (cards_.isEmpty()) return -1;
  int best = 0;
  double bestD = 1e18;
  for (int i = 0; i < cards_.size(); ++i) {
    const QRect r = _cell(i, width());
    if (r.contains(pos)) return i;
    const double d = QLineF(r.center(), pos).length();
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// Runs the long-press drag: a press notes the card and starts a timer, the timer lifts the card,
// moves drag it and the release drops it. Events are let through until a card is lifted, so
// ordinary taps keep working, and are consumed afterwards.
bool TankGrid::eventFilter(QObject* watched, QEvent* e) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  // The event may belong to a card or to a child of one; either way the card's index is wanted.
  auto indexOf = [&]() {
    for (int i = 0; i < cards_.size(); ++i)
      if (cards_[i] == w || cards_[i]->isAncestorOf(w)) return i;
    return -1;
  };
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton) return false;
      pressed_ = indexOf();
      if (pressed_ < 0) return false;
      // Where the card was grabbed, in the card's own coordinates, so that it does not jump to the
      // pointer with its corner once it moves.
      grabOffset_ = w->mapTo(cards_[pressed_], m->position().toPoint());
      // A press that the visualizer ignores travels on to the card and passes through here a
      // second time; cancelling first leaves one timer running.
      Timers::instance().cancel(pressTimer_);
      QPointer<TankGrid> self(this);
      pressTimer_ = Timers::instance().singleShot(std::chrono::milliseconds(kLongPressMs), [self] {
        // The grid may be gone, the press over or the cards replaced by the time the timer fires,
        // so all three are checked before the index is used.
        if (!self || self->pressed_ < 0 || self->pressed_ >= self->cards_.size()) return;
        self->lifted_ = self->pressed_;
        TankGridCard* c = self->cards_[self->lifted_];
        c->raise();
        c->setGraphicsEffect(nullptr);
        setStyleProperty(c, "lifted", true);
      });
      return false;
    }
    case QEvent::MouseMove: {
      if (lifted_ < 0) return false;
      auto* m = static_cast<QMouseEvent*>(e);
      // Event positions are relative to the watched widget, which itself moves with the drag;
      // mapping them to the grid gives a steady frame of reference.
      const QPoint at = w->mapTo(this, m->position().toPoint());
      cards_[lifted_]->move(at - grabOffset_);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      Timers::instance().cancel(pressTimer_);
      pressTimer_ = 0;
      pressed_ = -1;
      if (lifted_ < 0) return false;
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint at = w->mapTo(this, m->position().toPoint());
      const int from = lifted_;
      const int to = _indexAt(at);
      // Cleared before _place(), which would otherwise skip this card and leave it where it was
      // dropped.
      lifted_ = -1;
      TankGridCard* c = cards_[from];
      c->setTank(c->tank(), system_);
      // An empty QVariant removes the dynamic property, which ends the lifted look.
      setStyleProperty(c, "lifted", QVariant());
      _place();
      // The target is an insertion point counted with the card still in its old place, so a move
      // towards the end is one higher: dropping card 0 on cell 2 reports (0, 3), and card 2 on
      // cell 0 reports (2, 0). This comes last because the callback may lead back into setSystem()
      // and replace the cards used above.
      if (to >= 0 && to != from && onReorder) onReorder(from, to > from ? to + 1 : to);
      return true;
    }
    default: return false;
  }
}

// ---- the screen ----

MudTankSystemScreen::MudTankSystemScreen(MudTankScope scope, QString systemId, QWidget* parent)
    : QWidget(parent), scope_(scope), systemId_(std::move(systemId)) {
  setObjectName(QStringLiteral("mud_tank_system_screen"));
  stack_ = new QStackedLayout(this);
  missing_ = new QLabel(QStringLiteral("System not found"), this);
  missing_->setObjectName(QStringLiteral("system_not_found"));
  missing_->setAlignment(Qt::AlignCenter);
  stack_->addWidget(missing_);
  // With this screen as the context object, both connections end when it is destroyed.
  connect(&scope_.tanks, &ChangeNotifier::changed, this, [this] { _refresh(); });
  connect(&scope_.settings, &ChangeNotifier::changed, this, [this] { _refresh(); });
  _refresh();
}

MudTankSystemScreen::~MudTankSystemScreen() = default;

// An empty text tells _refresh() to hide the badge. 99 is still shown as a number; from 100 on it
// reads "99+".
QString MudTankSystemScreen::badgeText(int n) {
  if (n <= 0) return QString();
  return n > 99 ? QStringLiteral("99+") : QString::number(n);
}

// Runs once, from the first _refresh() that finds the system. It creates widgets with empty
// contents, and _refresh() fills them straight afterwards, so the pointers it sets may be null
// before that.
void MudTankSystemScreen::_build() {
  built_ = true;
  page_ = new QWidget(this);
  auto* v = new QVBoxLayout(page_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  _buildBar();
  scroll_ = new QScrollArea(page_);
  scroll_->setObjectName(QStringLiteral("system_scroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget(scroll_);
  auto* col = new QVBoxLayout(inner);
  // The bar lies over the scroll area and not in the layout, so the top margin reserves its
  // height; without it the bar would cover the system's details.
  col->setContentsMargins(12, 12 + TankAppBar::kHeight, 12, 16);
  col->setSpacing(12);

  _buildTop(inner, col);
  _buildGrid(inner, col);
  _buildPreview(inner, col);
  col->addStretch(1);
  scroll_->setWidget(inner);
  v->addWidget(scroll_, 1);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) { _followScroll(value); });
  stack_->addWidget(page_);
  bar_->setGeometry(0, 0, width(), TankAppBar::kHeight);
  // The scroll area was created after the bar and so stacks above it; the bar has to be raised
  // again here to be visible.
  bar_->raise();
}

void MudTankSystemScreen::_buildBar() {
  QPointer<MudTankSystemScreen> self(this);
  bar_ = new TankAppBar(page_);
  bar_->addAction(TankIcon::edit, QString(), QStringLiteral("system_rename"), [self] {
    if (self) startDetached(self->_editSystemName(), QStringLiteral("Mud tanks"));
  });
  // Kept because the badge is a child of this button and is placed against its width in
  // _refresh().
  history_ = bar_->addAction(
      TankIcon::history, QStringLiteral("Operations history"), QStringLiteral("system_history"), [self] {
        if (self)
          startDetached(MudTankHistoryDialog::show(self, self->scope_.tanks, self->scope_.types, self->systemId_),
                        QStringLiteral("Mud tanks"));
      });
  badge_ = new QLabel(history_);
  badge_->setObjectName(QStringLiteral("history_badge"));
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setProperty("surface", "error");
  badge_->setProperty("tone", "onBrand");
  badge_->setStyleSheet(QStringLiteral("font-size: 9px; font-weight: 700; border-radius: 7px; padding: 0 3px;"));
  display_ = bar_->addAction(TankIcon::board, QString(), QStringLiteral("system_display"), [self] {
    if (self) self->scope_.settings.toggleDisplayMode();
  });
  bar_->addAction(TankIcon::help, QStringLiteral("Layout help"), QStringLiteral("system_layout_help"), [self] {
    if (self) self->_showLayoutHelp();
  });
  bar_->addAction(TankIcon::gear, QStringLiteral("Settings"), QStringLiteral("system_settings"), [self] {
    if (self) startDetached(MudTankSettingsDialog::show(self, self->scope_.settings), QStringLiteral("Mud tanks"));
  });
  // The bar floats over the page: it scrolls away with the content and snaps back as soon
  // as the user scrolls up (see _followScroll).
  bar_->raise();
}

// The system's details, its totals and the tank actions.
void MudTankSystemScreen::_buildTop(QWidget* inner, QVBoxLayout* col) {
  const ColorScheme& cs = schemeInForce();
  QPointer<MudTankSystemScreen> self(this);
  // An empty info to begin with; _refresh() sets the real values through setInfo().
  GeneralInfo info;
  header_ = new GeneralInfoWidget(
      info,
      [self](const GeneralInfo& changed) {
        if (self)
          startDetached(self->scope_.tanks.updateSystemGeneralInfo(self->systemId_, changed),
                        QStringLiteral("Mud tanks"));
      },
      inner);
  col->addWidget(header_);
  totalsTop_ = new MudTankTotalsPanel(MudTankSystem{}, inner);
  totalsTop_->setObjectName(QStringLiteral("totals_top"));
  col->addWidget(totalsTop_);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addWidget(tankActionButton(
                         QStringLiteral("ADD TANK"), TankIcon::add, AppColorScheme::accentFill(cs, AppAccent::brown),
                         QStringLiteral("system_add_tank"),
                         [self] {
                           if (self) startDetached(self->_addTank(), QStringLiteral("Mud tanks"));
                         },
                         inner),
                     1);
  buttons->addWidget(tankActionButton(
                         QStringLiteral("ACTIVE"), TankIcon::checkBox, AppColorScheme::accentFill(cs, AppAccent::teal),
                         QStringLiteral("system_active"),
                         [self] {
                           if (self) startDetached(self->_manageActiveTanks(), QStringLiteral("Mud tanks"));
                         },
                         inner),
                     1);
  buttons->addWidget(tankActionButton(
                         QStringLiteral("GROUPS"), TankIcon::appsSettings, cs.primary, QStringLiteral("system_groups"),
                         [self] {
                           if (self)
                             startDetached(GroupManagementDialog::show(self, self->scope_.tanks, self->systemId_),
                                           QStringLiteral("Mud tanks"));
                         },
                         inner),
                     1);
  col->addLayout(buttons);
  divider_ = new QFrame(inner);
  divider_->setProperty("divider", true);
  col->addWidget(divider_);
}

// The tanks, or the empty view with its add button.
void MudTankSystemScreen::_buildGrid(QWidget* inner, QVBoxLayout* col) {
  const ColorScheme& cs = schemeInForce();
  QPointer<MudTankSystemScreen> self(this);
  grid_ = new TankGrid(scope_, systemId_, inner);
  // Turns a function that takes the screen and a tank into a grid callback that does nothing once
  // the screen is gone.
  auto actionsFor = [self](auto fn) {
    return [self, fn](const MudTank& t) {
      if (self) fn(self.data(), t);
    };
  };
  grid_->onView = actionsFor(
      [](MudTankSystemScreen* s, const MudTank& t) { tankactions::viewFullTank(s, s->scope_, s->systemId_, t); });
  grid_->onOperations = actionsFor([](MudTankSystemScreen* s, const MudTank& t) {
    // Looked up at the moment of the tap, so the operations get the current list of tanks; if the
    // system has been removed, nothing opens.
    const MudTankSystem* sys = s->scope_.tanks.systemById(s->systemId_);
    if (sys)
      startDetached(tankactions::showOperations(s, s->scope_, s->systemId_, t, sys->tanks),
                    QStringLiteral("Mud tanks"));
  });
  grid_->onEdit = actionsFor([](MudTankSystemScreen* s, const MudTank& t) {
    startDetached(tankactions::editTank(s, s->scope_, s->systemId_, t), QStringLiteral("Mud tanks"));
  });
  grid_->onDelete = actionsFor([](MudTankSystemScreen* s, const MudTank& t) {
    startDetached(tankactions::confirmDeleteTank(s, s->scope_, s->systemId_, t), QStringLiteral("Mud tanks"));
  });
  grid_->onReorder = [self](int from, int to) {
    if (self) startDetached(self->scope_.tanks.reorderTanks(self->systemId_, from, to), QStringLiteral("Mud tanks"));
  };
  col->addWidget(grid_);

  emptyGrid_ = new QWidget(inner);
  emptyGrid_->setObjectName(QStringLiteral("grid_empty"));
  auto* ev = new QVBoxLayout(emptyGrid_);
  ev->setContentsMargins(0, 30, 0, 30);
  ev->setSpacing(10);
  auto* eIcon = new QLabel(emptyGrid_);
  eIcon->setPixmap(tankPixmap(TankIcon::square, tankcolors::dimmed(cs), 56));
  auto* eText = new QLabel(QStringLiteral("No tanks added yet."), emptyGrid_);
  eText->setProperty("tone", "muted");
  auto* eButton = new QPushButton(tankIcon(TankIcon::add, ColorScheme::or_(cs.onPrimary, Qt::white), 18),
                                  QStringLiteral("Add First Tank"), emptyGrid_);
  eButton->setObjectName(QStringLiteral("grid_add_first"));
  connect(eButton, &QPushButton::clicked, this, [self] {
    if (self) startDetached(self->_addTank(), QStringLiteral("Mud tanks"));
  });
  ev->addWidget(eIcon, 0, Qt::AlignHCenter);
  ev->addWidget(eText, 0, Qt::AlignHCenter);
  ev->addWidget(eButton, 0, Qt::AlignHCenter);
  col->addWidget(emptyGrid_);
}

// The board preview: the board (or its empty view), the full screen button and the board's totals.
void MudTankSystemScreen::_buildPreview(QWidget* inner, QVBoxLayout* col) {
  const ColorScheme& cs = schemeInForce();
  QPointer<MudTankSystemScreen> self(this);
  auto* preview = new QFrame(inner);
  preview->setObjectName(QStringLiteral("board_preview"));
  preview->setStyleSheet(QStringLiteral("QFrame#board_preview { border-radius: 12px; }"));
  preview->setProperty("surface", "lowest");
  setStyleColour(preview, "rim", ColorScheme::or_(cs.outlineVariant, tankcolors::outline(cs)), 100);
  preview_ = preview;
  auto* pv = new QVBoxLayout(preview);
  pv->setContentsMargins(1, 1, 1, 1);
  pv->setSpacing(0);
  auto* stackHost = new QWidget(preview);
  // Switches between the empty picture and boardHost_. The host stays empty until _syncBoard()
  // puts a board into it.
  previewStack_ = new QStackedLayout(stackHost);
  previewEmpty_ = new QWidget(stackHost);
  previewEmpty_->setObjectName(QStringLiteral("board_preview_empty"));
  previewEmpty_->setProperty("paper", "grey");
  previewEmpty_->setStyleSheet(QStringLiteral("border-top-left-radius: 11px; border-top-right-radius: 11px;"));
  auto* pe = new QVBoxLayout(previewEmpty_);
  auto* peIcon = new QLabel(previewEmpty_);
  peIcon->setPixmap(tankPixmap(TankIcon::grid, QColor(0xFF9E9E9E), 48));
  auto* peText = new QLabel(QStringLiteral("Graph board (empty)"), previewEmpty_);
  peText->setProperty("paperTone", "muted");
  peText->setStyleSheet(QStringLiteral("background: transparent;"));
  pe->addStretch(1);
  pe->addWidget(peIcon, 0, Qt::AlignHCenter);
  pe->addWidget(peText, 0, Qt::AlignHCenter);
  pe->addStretch(1);
  previewStack_->addWidget(previewEmpty_);
  boardHost_ = new QWidget(stackHost);
  auto* bh = new QVBoxLayout(boardHost_);
  bh->setContentsMargins(0, 0, 0, 0);
  previewStack_->addWidget(boardHost_);
  pv->addWidget(stackHost, 1);
  auto* fsBar = tankActionButton(
      QStringLiteral("Open Full Screen (Edit Layout)"), TankIcon::fullscreen,
      AppColorScheme::accentFill(cs, AppAccent::indigo), QStringLiteral("board_open_fullscreen"),
      [self] {
        if (self) self->_openFullScreen();
      },
      preview);
  // The cast is unchecked and relies on tankActionButton() returning a QToolButton.
  auto* fs = static_cast<QToolButton*>(fsBar);
  fs->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  fs->setMinimumHeight(44);
  // Squares the corners so the button runs edge to edge between board and totals. It depends on
  // that exact text being in the button's style sheet; if the text differs, the replacement
  // changes nothing.
  fs->setStyleSheet(
      fs->styleSheet().replace(QStringLiteral("border-radius: 10px;"), QStringLiteral("border-radius: 0;")));
  pv->addWidget(fsBar);
  totalsBoard_ = new MudTankTotalsPanel(MudTankSystem{}, preview);
  totalsBoard_->setObjectName(QStringLiteral("totals_board"));
  pv->addWidget(totalsBoard_);
  col->addWidget(preview);
}

// Scrolling down pushes the bar out by the same distance, up to its full height; any step up
// brings it back whole. Steps of 10 and 15 down give an offset of 25, and then 1 up gives 0. At
// the top of the page the bar is fully shown as well.
void MudTankSystemScreen::_followScroll(int value) {
  const int delta = value - lastScroll_;
  lastScroll_ = value;
  if (delta > 0) barOffset_ = std::min(TankAppBar::kHeight, barOffset_ + delta);
  else if (delta < 0) barOffset_ = 0;
  if (value <= 0) barOffset_ = 0;
  bar_->move(0, -barOffset_);
}

void MudTankSystemScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Both widgets are null until the page is built, and a resize can come earlier. The current
  // offset is kept, so resizing does not bring back a bar that was scrolled away.
  if (bar_) bar_->setGeometry(0, -barOffset_, width(), TankAppBar::kHeight);
  if (preview_)
    preview_->setFixedHeight(std::max(200, static_cast<int>((window() ? window()->height() : height()) * 0.9)));
}

// Called in board mode. It keeps one board across refreshes and hands it the new system, creating
// it when there are tanks and dropping it when the last one goes.
void MudTankSystemScreen::_syncBoard(const MudTankSystem& s) {
  if (s.tanks.isEmpty()) {
    if (board_) {
      // The board's own delete action may have led here, so it is deleted later; clearing the
      // pointer at once keeps the next refresh from using it.
      board_->deleteLater();
      board_ = nullptr;
    }
    previewStack_->setCurrentWidget(previewEmpty_);
    return;
  }
  previewStack_->setCurrentWidget(boardHost_);
  if (board_) {
    board_->setSystem(s);
    return;
  }
  QPointer<MudTankSystemScreen> self(this);
  auto act = [self](auto fn) {
    return [self, fn](const MudTank& t) {
      if (self) fn(self.data(), t);
    };
  };
  MudTankBoardView::Actions a;
  a.onViewTank =
      act([](MudTankSystemScreen* s, const MudTank& t) { tankactions::viewFullTank(s, s->scope_, s->systemId_, t); });
  // These reuse the grid's callbacks, so a tank behaves the same in both views; _buildGrid() must
  // have set them before a board is made.
  a.onOperations = grid_->onOperations;
  a.onEditTank = grid_->onEdit;
  a.onDeleteTank = grid_->onDelete;
  MudTankBoardView::Options o;
  o.showToolbar = true;
  o.mode = BoardInteractionMode::operations;
  board_ = new MudTankBoardView(systemId_, s, scope_, o, a, nullptr, boardHost_);
  boardHost_->layout()->addWidget(board_);
}

// Safe to call at any time and as often as needed: it derives everything shown from the controller
// and the settings, and builds the page on first need. When the system is missing, a page already
// built is merely hidden.
void MudTankSystemScreen::_refresh() {
  const MudTankSystem* found = scope_.tanks.systemById(systemId_);
  if (!found) {
    stack_->setCurrentWidget(missing_);
    return;
  }
  if (!built_) _build();
  // A copy, so the rest of the pass does not depend on a pointer into the controller's data.
  const MudTankSystem s = *found;
  stack_->setCurrentWidget(page_);
  bar_->setTitle(s.name);
  const QString badge = badgeText(s.operationsLog.size());
  badge_->setText(badge);
  badge_->setVisible(!badge.isEmpty());
  badge_->adjustSize();
  badge_->setMinimumWidth(14);
  // The badge is at least as wide as it is high, so one digit gives a circle of 14 with the corner
  // radius of 7 set in _buildBar(); longer texts widen it. The move below then keeps its right
  // edge 2 pixels inside the button, so the size must be settled first.
  badge_->resize(std::max(14, badge_->width()), 14);
  badge_->move(history_->width() - badge_->width() - 2, 2);
  const bool grid = scope_.settings.displayMode() == TankDisplayMode::grid;
  // The icon shows the view a tap leads to, not the one in use.
  display_->setIcon(tankIcon(grid ? TankIcon::board : TankIcon::grid, Qt::white, 24));
  display_->setToolTip(grid ? QStringLiteral("Switch to board view") : QStringLiteral("Switch to grid view"));

  GeneralInfo info;
  info.country = s.country;
  info.wellName = s.wellName;
  info.rigName = s.rigName;
  info.remarks = s.remarks;
  const QDate day = QDate::fromString(s.date, Qt::ISODate);
  // An empty or malformed date falls back to the current local time.
  info.date = day.isValid() ? QDateTime(day, QTime(0, 0)) : Clock::instance().now().toLocalTime();
  header_->setInfo(info);

  totalsTop_->setSystem(s);
  totalsTop_->setVisible(grid);
  divider_->setVisible(grid);
  // Exactly one of grid, empty view and preview is made visible: the first two share grid mode by
  // whether there are tanks, and the preview takes board mode.
  grid_->setVisible(grid && !s.tanks.isEmpty());
  emptyGrid_->setVisible(grid && s.tanks.isEmpty());
  preview_->setVisible(!grid);
  // Just the view in use is updated. The hidden grid may hold older cards until a refresh in grid
  // mode, which a change of display mode brings about through the settings notifier.
  if (grid) grid_->setSystem(s);
  totalsBoard_->setSystem(s);
  if (!grid) _syncBoard(s);
  else if (board_) {
    // Grid mode gives up the board altogether, so switching back creates a new one.
    board_->deleteLater();
    board_ = nullptr;
  }
}

void MudTankSystemScreen::_showLayoutHelp() {
  const ColorScheme& cs = schemeInForce();
  const bool grid = scope_.settings.displayMode() == TankDisplayMode::grid;
  SnackBarSpec snack = SnackBarSpec::plain(
      grid ? QStringLiteral("Grid: long press a tank card to reorder.")
           : QStringLiteral(
                 "Board: scroll the grid up/down/left/right, drag tanks to move, corner grip to resize, tap tank "
                 "for operations."));
  snack.duration = std::chrono::seconds(3);
  snack.background = AppColorScheme::accentFill(cs, AppAccent::indigo);
  // Without a messenger for this screen no help is shown.
  if (SnackBarMessenger* m = AppFeedback::messengerFor(this)) m->show(snack);
}

void MudTankSystemScreen::_openFullScreen() { MudTankBoardFullscreenScreen::open(this, scope_, systemId_); }

// Not a coroutine itself: it passes on the task of the shared tank action, and the caller starts
// it.
QCoro::Task<void> MudTankSystemScreen::_addTank() { return tankactions::addTank(this, scope_, systemId_); }

QCoro::Task<void> MudTankSystemScreen::_manageActiveTanks() {
  return tankactions::chooseActiveTanks(this, scope_, systemId_);
}

QCoro::Task<void> MudTankSystemScreen::_editSystemName() {
  // The screen can be destroyed while the dialog is open, so it is watched across the wait.
  QPointer<MudTankSystemScreen> self(this);
  const MudTankSystem* s = scope_.tanks.systemById(systemId_);
  if (!s) co_return;
  const auto name = co_await TankNameDialog::ask(
      this, {QStringLiteral("Rename System"), QString(), QString(), QStringLiteral("Save")}, s->name, true,
      QStringLiteral("system_rename_dialog"));
  // The check on self has to come before any member is touched again. An empty result from the
  // dialog leaves the name unchanged.
  if (!self || !name) co_return;
  // The name is kept exactly as typed, blanks and all.
  co_await scope_.tanks.updateSystemName(systemId_, *name);
}
