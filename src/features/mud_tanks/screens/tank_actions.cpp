#include "features/mud_tanks/screens/tank_actions.h"
#include "features/mud_tanks/widgets/tank_tap.h"

#include "core/diagnostics/detached_task.h"
#include "core/routing/navigator.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/units/unit_text.h"
#include "features/mud_tanks/controllers/mud_tank_controller.h"
#include "features/mud_tanks/controllers/mud_tank_operations_runner.h"
#include "features/mud_tanks/screens/tank_screen_parts.h"
#include "features/mud_tanks/widgets/mud_properties_quick_edit.h"
#include "features/mud_tanks/widgets/active_tanks_dialog.h"
#include "features/mud_tanks/widgets/mud_tank_edit_dialog.h"
#include "features/mud_tanks/widgets/mud_tank_settings_provider.h"
#include "features/mud_tanks/widgets/tank_operation_dialog.h"
#include "features/mud_tanks/widgets/tank_type_selector.h"
#include "features/mud_tanks/widgets/tank_visualizer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>

namespace tankactions {

QString describeTankChanges(const MudTank& b, const MudTank& a) {
  auto differ = [](double x, double y) { return std::abs(x - y) > 0.0001; };
  auto f = [](double v, int d) { return UnitFormat::fixed(d, v); };
  const QString arrow = QStringLiteral(" → ");
  QStringList lines;
  if (b.name != a.name) lines << QStringLiteral("Name: ") + b.name + arrow + a.name;
  if (b.mudTypeId != a.mudTypeId) lines << QStringLiteral("Mud type: ") + b.mudTypeId + arrow + a.mudTypeId;
  if (differ(b.weight, a.weight))
    lines << QStringLiteral("MW: ") + f(b.weight, 2) + arrow + f(a.weight, 2) + QStringLiteral(" ppg");
  if (differ(b.viscosity, a.viscosity))
    lines << QStringLiteral("VIS: ") + f(b.viscosity, 0) + arrow + f(a.viscosity, 0) + QStringLiteral(" sec");
  if (differ(b.depth, a.depth) || differ(b.capacityPerFt, a.capacityPerFt))
    lines << QStringLiteral("Capacity: ") + UnitText::api(QStringLiteral("bbl"), 2, a.capacityPerFt * a.depth) +
                 QStringLiteral(" total");
  if (differ(b.currentVolume, a.currentVolume))
    lines << QStringLiteral("Volume: ") + UnitText::api(QStringLiteral("bbl"), 2, b.currentVolume) + arrow +
                 UnitText::api(QStringLiteral("bbl"), 2, a.currentVolume);
  if (b.showAgitator != a.showAgitator)
    lines << (a.showAgitator ? QStringLiteral("Agitator: enabled") : QStringLiteral("Agitator: hidden"));
  if (b.agitatorName != a.agitatorName) {
    auto named = [](const QString& n) { return n.isEmpty() ? QStringLiteral("(none)") : n; };
    lines << QStringLiteral("Agitator: ") + named(b.agitatorName) + arrow + named(a.agitatorName);
  }
  if (b.agitatorRemarks != a.agitatorRemarks) lines << QStringLiteral("Agitator remarks updated");
  return lines.isEmpty() ? QStringLiteral("Tank configuration saved") : lines.join(QStringLiteral(" • "));
}

void viewFullTank(QWidget* context, MudTankScope scope, QString systemId, MudTank tank) {
  Navigator* nav = Navigator::of(context);
  if (!nav) return;
  auto* page = new FullTankScreen(scope, systemId, tank.id);
  startDetached(nav->push(std::make_unique<Route>(RouteSettings{QString(), {}}, page)), QStringLiteral("Navigation"));
}

QCoro::Task<void> showOperations(QWidget* context, MudTankScope scope, QString systemId, MudTank tank,
                                 QList<MudTank> tanks) {
  co_await MudTankOperationsRunner::run(context, tanks, scope.tanks, systemId, tank, scope.settings);
}

QCoro::Task<void> addTank(QWidget* context, MudTankScope scope, QString systemId) {
  QPointer<QWidget> self(context);
  const std::optional<TankShape> shape = co_await TankTypeSelector::show(context);
  if (!self || !shape) co_return;
  const std::optional<MudTank> tank = co_await MudTankEditDialog::show(context, scope, *shape);
  if (!self || !tank) co_return;
  co_await scope.tanks.addTankToSystem(systemId, *tank);
}

QCoro::Task<void> chooseActiveTanks(QWidget* context, MudTankScope scope, QString systemId) {
  const MudTankSystem* s = scope.tanks.systemById(systemId);
  if (!s) co_return;
  const QList<MudTank> tanks = s->tanks;
  QPointer<MudTankController> c(&scope.tanks);
  const std::optional<QStringList> chosen = co_await ActiveTanksDialog::show(context, tanks);
  if (!c || !chosen) co_return;
  for (const MudTank& t : tanks) {
    const bool active = chosen->contains(t.id);
    if (active == t.isActive) continue;
    // The tank as it stands now: an earlier update may have levelled its group.
    MudTank changed = c->tankById(systemId, t.id).value_or(t);
    changed.isActive = active;
    co_await c->updateTank(systemId, changed);
    if (!c) co_return;
  }
}

QCoro::Task<void> editTank(QWidget* context, MudTankScope scope, QString systemId, MudTank tank) {
  QPointer<MudTankController> c(&scope.tanks);
  auto shown = MudTankEditDialog::show(context, scope, tank.tankShape, tank);
  const std::optional<MudTank> edited = co_await shown;
  if (!edited || !c) co_return;
  co_await c->updateTank(systemId, *edited);
  if (!c) co_return;
  const MudTank stored = c->tankById(systemId, tank.id).value_or(*edited);
  TankHistory h;
  h.note = describeTankChanges(tank, stored);
  co_await c->recordTankHistory(systemId, stored, TankOpType::tankUpdated, h);
}

QCoro::Task<void> confirmDeleteTank(QWidget* context, MudTankScope scope, QString systemId, MudTank tank) {
  QPointer<MudTankController> c(&scope.tanks);
  const bool yes = co_await TankQuestionDialog::ask(
      context, QStringLiteral("Delete Tank?"),
      QStringLiteral("Are you sure you want to delete '") + tank.name + QStringLiteral("'?"), QStringLiteral("Delete"),
      true, QStringLiteral("delete_tank_dialog"));
  if (!yes || !c) co_return;
  startDetached(c->removeTank(systemId, tank.id), QStringLiteral("Mud tanks"));
}

}  // namespace tankactions

namespace {
// A large icon in a tinted circle over its label, all tappable.
class BigAction : public TankTap<> {
 public:
  BigAction(const QString& label, TankIcon icon, const QColor& color, const QString& name, std::function<void()> onTap,
            QWidget* parent)
      : TankTap(std::move(onTap), parent) {
    setObjectName(name);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(6);
    auto* circle = new QLabel(this);
    circle->setFixedSize(56, 56);
    circle->setAlignment(Qt::AlignCenter);
    QColor tint = color;
    tint.setAlphaF(0.12);
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 28px;").arg(tint.name(QColor::HexArgb)));
    circle->setPixmap(tankPixmap(icon, color, 28));
    auto* text = new QLabel(label, this);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 13px;"));
    setStyleColour(text, "tone", color, 100);
    v->addWidget(circle, 0, Qt::AlignHCenter);
    v->addWidget(text);
  }
};
}  // namespace

FullTankScreen::FullTankScreen(MudTankScope scope, QString systemId, QString tankId, QWidget* parent)
    : QWidget(parent), scope_(scope), systemId_(std::move(systemId)), tankId_(std::move(tankId)) {
  setObjectName(QStringLiteral("full_tank_screen"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  bar_ = new TankAppBar(this, true);
  v->addWidget(bar_);
  auto* host = new QWidget(this);
  stack_ = new QStackedLayout(host);
  v->addWidget(host, 1);
  missing_ = new QLabel(host);
  missing_->setObjectName(QStringLiteral("full_tank_missing"));
  missing_->setAlignment(Qt::AlignCenter);
  stack_->addWidget(missing_);
  connect(&scope_.tanks, &ChangeNotifier::changed, this, [this] { _refresh(); });
  _refresh();
}

void FullTankScreen::_refresh() {
  const MudTankSystem* system = scope_.tanks.systemById(systemId_);
  const MudTank* tank = system ? system->tank(tankId_) : nullptr;
  if (!system || !tank) {
    bar_->setTitle(QStringLiteral("Tank Details"));
    missing_->setText(system ? QStringLiteral("Tank was removed") : QStringLiteral("System not found"));
    stack_->setCurrentWidget(missing_);
    if (system && !closing_) {
      // Right after this frame the page leaves by itself, if it is still shown.
      closing_ = true;
      QPointer<FullTankScreen> self(this);
      QMetaObject::invokeMethod(
          this,
          [self] {
            if (!self) return;
            Navigator* nav = Navigator::of(self);
            if (!nav) return;
            for (Route* r : nav->stack())
              if (r->widget() == self.data()) {
                nav->removeRoute(r);
                return;
              }
          },
          Qt::QueuedConnection);
    }
    return;
  }
  if (!tank->isCombined()) groupView_ = false;
  bar_->setTitle(tank->name);
  if (!page_) {
    const ColorScheme& cs = schemeInForce();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    page_ = scroll;
    auto* inner = new QWidget(scroll);
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(12);
    TankVisualizer::Options o;
    o.expanded = true;
    o.framed = true;
    o.groupView = groupView_;
    QPointer<FullTankScreen> self(this);
    o.onGroupViewChanged = [self](bool on) {
      if (!self) return;
      self->groupView_ = on;
      self->card_->setGroupView(on);
    };
    card_ = new TankVisualizer(*tank, scope_, o, inner);
    col->addWidget(card_);
    auto* quickBox = new QWidget(inner);
    auto* qb = new QVBoxLayout(quickBox);
    qb->setContentsMargins(16, 0, 16, 0);
    quick_ = new MudPropertiesQuickEdit(*tank, systemId_, scope_.tanks, scope_.settings, quickBox);
    qb->addWidget(quick_);
    col->addWidget(quickBox);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 16, 0);
    const QString sid = systemId_, tid = tankId_;
    MudTankScope scope = scope_;
    auto current = [self]() -> std::optional<MudTank> {
      if (!self) return std::nullopt;
      return self->scope_.tanks.tankById(self->systemId_, self->tankId_);
    };
    row->addWidget(new BigAction(
                       QStringLiteral("Operations"), TankIcon::drop, AppColorScheme::accent(cs, AppAccent::blue),
                       QStringLiteral("full_operations"),
                       [self, current, scope, sid] {
                         auto t = current();
                         const MudTankSystem* s = scope.tanks.systemById(sid);
                         if (!t || !s) return;
                         startDetached(tankactions::showOperations(self, scope, sid, *t, s->tanks),
                                       QStringLiteral("Mud tanks"));
                       },
                       inner),
                   1);
    row->addWidget(new BigAction(
                       QStringLiteral("Edit"), TankIcon::edit, AppColorScheme::accent(cs, AppAccent::orange),
                       QStringLiteral("full_edit"),
                       [self, current, scope, sid] {
                         if (auto t = current())
                           startDetached(tankactions::editTank(self, scope, sid, *t), QStringLiteral("Mud tanks"));
                       },
                       inner),
                   1);
    uncombine_ = new BigAction(
        QStringLiteral("Uncombine"), TankIcon::linkOff, AppColorScheme::accent(cs, AppAccent::purple),
        QStringLiteral("full_uncombine"),
        [scope, sid, tid] { startDetached(scope.tanks.uncombineTank(sid, tid), QStringLiteral("Mud tanks")); }, inner);
    row->addWidget(uncombine_, 1);
    row->addWidget(new BigAction(
                       QStringLiteral("Delete"), TankIcon::bin, tankcolors::error(cs), QStringLiteral("full_delete"),
                       [self, current, scope, sid] {
                         if (auto t = current())
                           startDetached(tankactions::confirmDeleteTank(self, scope, sid, *t),
                                         QStringLiteral("Mud tanks"));
                       },
                       inner),
                   1);
    col->addLayout(row);
    col->addStretch(1);
    scroll->setWidget(inner);
    stack_->addWidget(page_);
  }
  card_->setTank(*tank);
  card_->setGroupView(groupView_);
  quick_->setTank(*tank);
  uncombine_->setVisible(tank->isCombined());
  stack_->setCurrentWidget(page_);
}
