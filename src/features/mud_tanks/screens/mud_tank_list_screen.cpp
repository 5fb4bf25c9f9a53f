#include "features/mud_tanks/screens/mud_tank_list_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/runtime/clock.h"
#include "core/routing/navigator.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/units/unit_text.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/unit_rows.h"
#include "features/mud_tanks/controllers/mud_tank_controller.h"
#include "features/mud_tanks/screens/mud_tank_system_screen.h"
#include "features/mud_tanks/screens/tank_screen_parts.h"
#include "features/mud_tanks/widgets/tank_operation_dialog.h"
#include "features/shared/help/screen_help.h"
#include "l10n/mud_tanks_texts.h"
#include "l10n/screen_texts_texts.h"
#include "l10n/settings_shared_texts.h"
#include "core/l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <chrono>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One system's row: tap opens it, a long press asks to delete it.
class SystemRow : public QFrame {
 public:
  SystemRow(const MudTankSystem& s, std::function<void()> onOpen, std::function<void()> onRename,
            std::function<void()> onDelete, QWidget* parent)
      : QFrame(parent), system_(s), onOpen_(std::move(onOpen)), onLongPress_(onDelete) {
    setObjectName(QStringLiteral("system_row_") + s.id);
    setProperty("card", true);
    setCursor(Qt::PointingHandCursor);
    const ColorScheme& cs = schemeInForce();
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(isRightToLeft() ? 8 : 16, 10, isRightToLeft() ? 16 : 8, 10);
    h->setSpacing(4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(s.name, this);
    title->setObjectName(QStringLiteral("system_title"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    title->setMinimumWidth(0);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sub_ = new QLabel(MudTankListScreen::subtitleOf(s, l10n::stringsFor(this)), this);
    auto* sub = sub_;
    sub->setObjectName(QStringLiteral("system_subtitle"));
    sub->setStyleSheet(QStringLiteral("font-size: 13px;"));
    setStyleColour(sub, "tone", tankcolors::dimmed(cs), 100);
    // English texts at the start side of the row in either direction.
    const Qt::Alignment start = Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    title->setAlignment(start | Qt::AlignVCenter);
    sub->setAlignment(start | Qt::AlignVCenter);
    texts->addWidget(title);
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    auto icon = [&](TankIcon ic, const QColor& c, const QString& tip, const char* name, std::function<void()> f) {
      auto* b = new QToolButton(this);
      b->setObjectName(QString::fromLatin1(name));
      b->setIcon(tankIcon(ic, c, 22));
      b->setIconSize(QSize(22, 22));
      b->setAutoRaise(true);
      b->setToolTip(tip);
      b->setFixedSize(40, 40);
      connect(b, &QToolButton::clicked, this, [f] { f(); });
      h->addWidget(b);
    };
    icon(TankIcon::edit, AppColorScheme::accent(cs, AppAccent::orange), QStringLiteral("Rename"), "system_rename",
         onRename);
    icon(TankIcon::bin, AppColorScheme::accent(cs, AppAccent::red), QStringLiteral("Delete system"), "system_delete",
         onDelete);
    auto* arrow = new QLabel(this);
    QPixmap pm = tankPixmap(TankIcon::chevronForward, tankcolors::dimmed(cs), 20);
    if (isRightToLeft()) pm = pm.transformed(QTransform().scale(-1, 1));
    arrow->setPixmap(pm);
    h->addWidget(arrow);
  }
  ~SystemRow() override { Timers::instance().cancel(timer_); }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    held_ = false;
    Timers::instance().cancel(timer_);
    QPointer<SystemRow> self(this);
    timer_ = Timers::instance().singleShot(std::chrono::milliseconds(500), [self] {
      if (!self) return;
      self->held_ = true;
      if (self->onLongPress_) self->onLongPress_();
    });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Timers::instance().cancel(timer_);
    if (e->button() == Qt::LeftButton && !held_ && rect().contains(e->position().toPoint()) && onOpen_) onOpen_();
  }
  void contextMenuEvent(QContextMenuEvent*) override {
    if (onLongPress_) onLongPress_();
  }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::LanguageChange && sub_)
      sub_->setText(MudTankListScreen::subtitleOf(system_, l10n::stringsFor(this)));
    QFrame::changeEvent(e);
  }

 private:
  MudTankSystem system_;
  QLabel* sub_ = nullptr;
  std::function<void()> onOpen_;
  std::function<void()> onLongPress_;
  TimerId timer_ = 0;
  bool held_ = false;
};

}  // namespace

MudTankListScreen::MudTankListScreen(MudTankScope scope, QWidget* parent) : QWidget(parent), scope_(scope) {
  setObjectName(QStringLiteral("mud_tank_list_screen"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* bar = new TankAppBar(this);
  bar->setTitle(screenTextsTexts(AppStrings::current()).mudTankSystemsTitle());
  bar->addWidget(new ScreenHelpButton(ScreenHelpTopic::mudTanks));
  v->addWidget(bar);
  auto* host = new QWidget(this);
  stack_ = new QStackedLayout(host);
  v->addWidget(host, 1);

  loading_ = new QWidget(host);
  loading_->setObjectName(QStringLiteral("systems_loading"));
  auto* lv = new QVBoxLayout(loading_);
  auto* spin = new QProgressBar(loading_);
  spin->setRange(0, 0);
  spin->setFixedSize(160, 4);
  lv->addWidget(spin, 0, Qt::AlignCenter);
  stack_->addWidget(loading_);

  auto* scroll = new QScrollArea(host);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  list_ = scroll;
  auto* inner = new QWidget(scroll);
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(10);
  QPointer<MudTankListScreen> self(this);
  add_ = new AddButton(
      settingsSharedTexts(l10n::stringsFor(this)).addTankSystem(),
      [self] {
        if (self) startDetached(self->_showAddSystemDialog(), QStringLiteral("Mud tanks"));
      },
      inner);
  add_->setObjectName(QStringLiteral("add_tank_system"));
  col->addWidget(add_);
  rows_ = new QVBoxLayout;
  rows_->setSpacing(10);
  col->addLayout(rows_);
  col->addStretch(1);
  scroll->setWidget(inner);
  stack_->addWidget(list_);

  connect(&scope_.tanks, &ChangeNotifier::changed, this, [this] { _rebuild(); });
  _rebuild();
}

void MudTankListScreen::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange && add_)
    add_->setLabel(settingsSharedTexts(l10n::stringsFor(this)).addTankSystem());
  QWidget::changeEvent(e);
}

QString MudTankListScreen::subtitleOf(const MudTankSystem& s, const AppLocalizations& strings) {
  const qint64 tanks = s.tanks.size();
  if (tanks > 0 && s.activeTankCount() == 0) return mudTanksTexts(strings).mudTankSystemNoActiveTanks(tanks);
  return mudTanksTexts(strings).mudTankSystemSubtitle(tanks, UnitFormat::fixed(2, s.activeVolume()));
}

QString MudTankListScreen::subtitleOf(const MudTankSystem& s) { return subtitleOf(s, AppStrings::current()); }

void MudTankListScreen::openSystem(QWidget* context, MudTankScope scope, const QString& systemId) {
  Navigator* nav = Navigator::of(context);
  if (!nav) return;
  auto* page = new MudTankSystemScreen(scope, systemId);
  startDetached(nav->push(std::make_unique<Route>(RouteSettings{QStringLiteral("/mud_tanks/system"), systemId}, page)),
                QStringLiteral("Navigation"));
}

void MudTankListScreen::_rebuild() {
  if (scope_.tanks.isLoading()) {
    stack_->setCurrentWidget(loading_);
    return;
  }
  stack_->setCurrentWidget(list_);
  clearLayout(rows_);
  const QList<MudTankSystem> systems = scope_.tanks.systems();
  QWidget* parent = rows_->parentWidget();
  if (systems.isEmpty()) {
    auto* empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("systems_empty"));
    auto* ev = new QVBoxLayout(empty);
    ev->setContentsMargins(0, 40, 0, 0);
    auto* icon = new QLabel(empty);
    icon->setPixmap(tankPixmap(TankIcon::grid, tankcolors::dimmed(schemeInForce()), 56));
    auto* text = new QLabel(screenTextsTexts(AppStrings::current()).mudTankNoSystems(), empty);
    text->setProperty("tone", "muted");
    ev->addWidget(icon, 0, Qt::AlignHCenter);
    ev->addWidget(text, 0, Qt::AlignHCenter);
    rows_->addWidget(empty);
    return;
  }
  QPointer<MudTankListScreen> self(this);
  for (const MudTankSystem& s : systems) {
    const QString id = s.id, name = s.name;
    auto* row = new SystemRow(
        s,
        [self, id] {
          if (self) openSystem(self, self->scope_, id);
        },
        [self, id, name] {
          if (self) startDetached(self->_renameSystem(id, name), QStringLiteral("Mud tanks"));
        },
        [self, id] {
          if (self) startDetached(self->_confirmDelete(id), QStringLiteral("Mud tanks"));
        },
        parent);
    rows_->addWidget(row);
  }
}

QCoro::Task<void> MudTankListScreen::_showAddSystemDialog() {
  QPointer<MudTankListScreen> self(this);
  const auto name = co_await TankNameDialog::ask(this,
                                                 {QStringLiteral("New Tank System"), QStringLiteral("System Name"),
                                                  QStringLiteral("e.g., Active System"), QStringLiteral("Create")},
                                                 QString(), true, QStringLiteral("new_system_dialog"));
  if (!self || !name) co_return;
  startDetached(scope_.tanks.addSystem(name->trimmed()), QStringLiteral("Mud tanks"));
}

QCoro::Task<void> MudTankListScreen::_renameSystem(QString systemId, QString current) {
  QPointer<MudTankListScreen> self(this);
  const auto name = co_await TankNameDialog::ask(
      this, {QStringLiteral("Rename System"), QString(), QString(), QStringLiteral("Save")}, current, false,
      QStringLiteral("rename_system_dialog"));
  if (!self || !name) co_return;
  const QString trimmed = name->trimmed();
  if (!trimmed.isEmpty()) startDetached(scope_.tanks.updateSystemName(systemId, trimmed), QStringLiteral("Mud tanks"));
}

QCoro::Task<void> MudTankListScreen::_confirmDelete(QString systemId) {
  QPointer<MudTankListScreen> self(this);
  const bool yes = co_await TankQuestionDialog::ask(
      this, QStringLiteral("Delete System?"), QStringLiteral("This will delete all tanks in this system."),
      QStringLiteral("Delete"), true, QStringLiteral("delete_system_dialog"));
  if (!self || !yes) co_return;
  startDetached(scope_.tanks.deleteSystem(systemId), QStringLiteral("Mud tanks"));
}
