#include "features/mud_pumps/screens/mud_pump_list_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/retranslate.h"
#include "core/routing/navigator.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/unit_rows.h"
#include "features/mud_pumps/controllers/mud_pump_controller.h"
#include "features/mud_pumps/screens/mud_pump_detail_screen.h"
#include "features/mud_pumps/widgets/mud_pump_card.h"
#include "features/shared/help/screen_help.h"
#include "l10n/app_localizations.h"
#include "core/l10n/localization_scope.h"
#include "core/widgets/back_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

PumpTypeDialog::PumpTypeDialog(QWidget* context) {
  setObjectName(QStringLiteral("mud_pump_type_dialog"));
  setMaxBodyWidth(420);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 18, 20, 14);
  v->setSpacing(6);
  auto* title = new QLabel(this);
  title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
  v->addWidget(title);
  v->addSpacing(6);
  QList<QPushButton*> options;
  for (MudPumpType type : {MudPumpType::triplex, MudPumpType::duplex}) {
    auto* b = new QPushButton(this);
    b->setObjectName(type == MudPumpType::triplex ? QStringLiteral("mud_pump_type_triplex")
                                                  : QStringLiteral("mud_pump_type_duplex"));
    b->setProperty("flat", true);
    b->setMinimumHeight(52);
    auto* row = new QHBoxLayout(b);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(14);
    auto* glyph = new PumpTypeGlyph(type, 34, b);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* text = new QLabel(b);
    text->setObjectName(QStringLiteral("label"));
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600; color: %1;")
                            .arg(schemeInForce().onSurface.name()));
    row->addWidget(glyph);
    row->addWidget(text, 1);
    connect(b, &QPushButton::clicked, this, [this, type] { finish(static_cast<int>(type)); });
    v->addWidget(b);
    options << b;
  }
  l10n::retranslate(this, [title, options, context, this](const AppLocalizations& own) {
    const AppLocalizations& l = context ? l10n::stringsFor(context) : own;
    title->setText(l.uiSelectPumpType());
    options[0]->findChild<QLabel*>("label")->setText(l.uiTriplexLink());
    options[1]->findChild<QLabel*>("label")->setText(l.uiDuplexLink());
    (void)this;
  });
}

MudPumpListScreen::MudPumpListScreen(MudPumpController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("mud_pump_list"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("appBar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 0, 8, 0);
  auto* back = new BackButton(this, bar);
  back->setObjectName(QStringLiteral("mud_pump_list_back"));
  title_ = new QLabel(bar);
  row->addWidget(back);
  row->addWidget(title_, 1);
  row->addWidget(new ScreenHelpButton(ScreenHelpTopic::mudPumps, Qt::white, bar));
  v->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  auto* centred = new QHBoxLayout(page);
  centred->setContentsMargins(16, 16, 16, 24);
  body_ = new QWidget(page);
  body_->setObjectName(QStringLiteral("mud_pump_list_body"));
  body_->setMaximumWidth(1080);
  centred->addStretch();
  centred->addWidget(body_, 100);
  centred->addStretch();
  list_ = new QVBoxLayout(body_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(12);
  scroll->setWidget(page);
  v->addWidget(scroll, 1);

  l10n::retranslate(this, [this](const AppLocalizations& l) {
    title_->setText(l.tileMudPumps());
    rebuild();
  });
  if (controller_) connect(controller_, &ChangeNotifier::changed, this, &MudPumpListScreen::rebuild);
}

void MudPumpListScreen::rebuild() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Out of the tree at once, so that nothing finds the old rows any more.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  const AppLocalizations& l = l10n::stringsFor(this);
  if (!controller_ || controller_->isLoading()) {
    list_->addStretch();
    auto* spinner = new QProgressBar(body_);
    spinner->setObjectName(QStringLiteral("mud_pump_loading"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 4);
    list_->addWidget(spinner, 0, Qt::AlignHCenter);
    list_->addStretch();
    return;
  }
  auto* add = new AddButton(l.addMudPump(), [this] { startDetached(addPump(), QStringLiteral("Mud pumps")); }, body_);
  add->setObjectName(QStringLiteral("mud_pump_add"));
  list_->addWidget(add);
  const QList<MudPumpConfig> pumps = controller_->pumps();
  if (pumps.isEmpty()) {
    list_->addSpacing(48);
    const QColor muted = ColorScheme::or_(schemeInForce().onSurfaceVariant, schemeInForce().onSurface);
    auto* icon = new QLabel(QStringLiteral("\u23F2"), body_);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("font-size: 56px; color: %1;").arg(muted.name()));
    auto* empty = new QLabel(l.mpNoPumps(), body_);
    empty->setObjectName(QStringLiteral("mud_pump_empty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("font-size: 15px; color: %1;").arg(muted.name()));
    list_->addWidget(icon);
    list_->addWidget(empty);
  } else {
    for (const MudPumpConfig& p : pumps) {
      list_->addWidget(new MudPumpCard(p, [this, p] { openDetail(this, controller_, p, false); }, body_));
    }
  }
  list_->addStretch();
}

void MudPumpListScreen::openDetail(QWidget* from, MudPumpController* controller, const MudPumpConfig& pump,
                                   bool isNew) {
  Navigator* nav = Navigator::of(from);
  if (!nav || !controller) return;
  auto* page = new MudPumpDetailScreen(controller, pump, isNew);
  auto route = std::make_unique<Route>(
      RouteSettings{QStringLiteral("/mud_pumps/detail"), QVariant::fromValue(MudPumpDetailArgs{pump, isNew})}, page);
  startDetached(nav->push(std::move(route)), QStringLiteral("Navigation"));
}

QCoro::Task<void> MudPumpListScreen::addPump() {
  QPointer<MudPumpListScreen> self(this);
  const auto type = co_await showDialog<PumpTypeDialog>(this, this);
  if (!self || !type) co_return;
  openDetail(this, controller_, MudPumpConfig::empty(*type == 1 ? MudPumpType::duplex : MudPumpType::triplex), true);
}
