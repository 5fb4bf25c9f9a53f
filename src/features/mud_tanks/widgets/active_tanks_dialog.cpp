#include "features/mud_tanks/widgets/active_tanks_dialog.h"

#include "core/l10n/app_strings.h"
#include "l10n/mud_tank_dialogs_texts.h"
#include "l10n/screen_texts_texts.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/snack_bar.h"
#include "features/mud_tanks/widgets/tank_icons.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

ActiveTanksDialog::ActiveTanksDialog(QList<MudTank> tanks) : TankDialogFrame(400), tanks_(std::move(tanks)) {
  setObjectName(QStringLiteral("active_tanks_dialog"));
  const ColorScheme& cs = schemeInForce();
  const QColor blue = AppColorScheme::accent(cs, AppAccent::blue);
  for (const auto& t : tanks_)
    if (t.isActive) active_ << t.id;

  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  auto* icon = new QLabel(this);
  icon->setPixmap(tankPixmap(TankIcon::checkCircle, blue, 26));
  head->addWidget(icon);
  head->addWidget(titleLabel(mudTankDialogsTexts(AppStrings::current()).mtdActiveTitle(), this), 1);
  header()->addLayout(head);

  auto* info = new QFrame(content());
  info->setObjectName(QStringLiteral("active_info"));
  info->setProperty("surface", "accent-blue");
  info->setStyleSheet(QStringLiteral("QFrame#active_info { border-radius: 10px; }"));
  auto* iv = new QVBoxLayout(info);
  iv->setContentsMargins(12, 10, 12, 10);
  auto* infoText = new QLabel(mudTankDialogsTexts(AppStrings::current()).mtdActiveInfo(), info);
  infoText->setWordWrap(true);
  infoText->setStyleSheet(QStringLiteral("font-size: 13px;"));
  iv->addWidget(infoText);
  body()->addWidget(info);

  auto* bar = new QHBoxLayout;
  bar->setSpacing(6);
  const QColor ink = tankcolors::ink(cs);
  auto* all = new QPushButton(tankIcon(TankIcon::listCheck, ink, 18),
                              mudTankDialogsTexts(AppStrings::current()).mtdAll(), content());
  all->setObjectName(QStringLiteral("active_all"));
  all->setProperty("flat", true);
  auto* none = new QPushButton(tankIcon(TankIcon::listMinus, ink, 18),
                               mudTankDialogsTexts(AppStrings::current()).mtdNone(), content());
  none->setObjectName(QStringLiteral("active_none"));
  none->setProperty("flat", true);
  count_ = new QLabel(content());
  count_->setObjectName(QStringLiteral("active_count"));
  count_->setStyleSheet(QStringLiteral("font-weight: 700;"));
  setStyleColour(count_, "tone", blue, 100);
  bar->addWidget(all);
  bar->addWidget(none);
  bar->addStretch(1);
  bar->addWidget(count_);
  body()->addLayout(bar);

  const QColor amber = AppColorScheme::accent(cs, AppAccent::amber);
  for (const MudTank& t : tanks_) {
    auto* row = new QWidget(content());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(10);
    auto* box = new QCheckBox(row);
    box->setObjectName(QStringLiteral("active_tank_") + t.id);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(t.name, row);
    name->setTextFormat(Qt::PlainText);
    texts->addWidget(name);
    if (t.isCombined()) {
      auto* sub = new QLabel(mudTankDialogsTexts(AppStrings::current()).mtdCombinedGroup(), row);
      sub->setStyleSheet(QStringLiteral("font-size: 11px;"));
      setStyleColour(sub, "tone", amber, 100);
      texts->addWidget(sub);
    }
    auto* side = new QFrame(row);
    side->setFixedSize(4, 28);
    h->addWidget(box);
    h->addLayout(texts, 1);
    h->addWidget(side);
    body()->addWidget(row);
    lines_.insert(t.id, {box, name, side});
    const QString id = t.id;
    // A click on the box asks for the group's change; the box shows the set, never its own
    // toggle.
    connect(box, &QCheckBox::clicked, this, [this, id] { _toggle(id); });
  }

  auto* cancel =
      addAction(mudTankDialogsTexts(AppStrings::current()).mtdCancel(), QStringLiteral("active_cancel"), false);
  auto* apply =
      addAction(mudTankDialogsTexts(AppStrings::current()).mtdApplyChanges(), QStringLiteral("active_apply"), true);
  connect(all, &QPushButton::clicked, this, &ActiveTanksDialog::_selectAll);
  connect(none, &QPushButton::clicked, this, &ActiveTanksDialog::_unselectAll);
  connect(cancel, &QPushButton::clicked, this, &DialogBody::dismiss);
  connect(apply, &QPushButton::clicked, this, [this] { finish(QVariant::fromValue(active_)); });
  _refresh();
}

QCoro::Task<std::optional<QStringList>> ActiveTanksDialog::show(QWidget* context, QList<MudTank> tanks) {
  auto shown = showDialog<ActiveTanksDialog>(context, std::move(tanks));
  co_return co_await shown;
}

void ActiveTanksDialog::_toggle(const QString& tankId) {
  const MudTank* tank = nullptr;
  for (const auto& t : tanks_)
    if (t.id == tankId) tank = &t;
  if (!tank) return;
  const bool on = !active_.contains(tankId);
  QStringList affected;
  if (tank->isCombined()) {
    for (const auto& t : tanks_)
      if (t.groupId == tank->groupId) affected << t.id;
  } else {
    affected << tankId;
  }
  for (const QString& id : affected) {
    if (on && !active_.contains(id)) active_ << id;
    if (!on) active_.removeAll(id);
  }
  // Kept in list order.
  QStringList ordered;
  for (const auto& t : tanks_)
    if (active_.contains(t.id)) ordered << t.id;
  active_ = ordered;
  if (affected.size() > 1) {
    SnackBarMessenger* messenger = nullptr;
    for (QWidget* w = this; w && !messenger; w = w->parentWidget())
      messenger = w->findChild<SnackBarMessenger*>(QString(), Qt::FindDirectChildrenOnly);
    if (!messenger) messenger = AppFeedback::messenger();
    if (messenger) {
      SnackBarSpec spec = SnackBarSpec::plain(on ? mudTankDialogsTexts(AppStrings::current()).mtdGroupSelected()
                                                 : mudTankDialogsTexts(AppStrings::current()).mtdGroupDeselected());
      spec.duration = std::chrono::seconds(2);
      spec.background = AppColorScheme::accent(schemeInForce(), AppAccent::orange);
      spec.floating = true;
      messenger->replaceCurrent(spec);
    }
  }
  _refresh();
}

void ActiveTanksDialog::_selectAll() {
  active_.clear();
  for (const auto& t : tanks_) active_ << t.id;
  _refresh();
}

void ActiveTanksDialog::_unselectAll() {
  active_.clear();
  _refresh();
}

void ActiveTanksDialog::_refresh() {
  const ColorScheme& cs = schemeInForce();
  const QColor blue = AppColorScheme::accent(cs, AppAccent::blue);
  count_->setText(screenTextsTexts(AppStrings::current()).mudTankActiveCount(QString::number(active_.size())));
  for (auto it = lines_.begin(); it != lines_.end(); ++it) {
    const bool on = active_.contains(it.key());
    it->box->setChecked(on);
    it->name->setStyleSheet(on ? QStringLiteral("font-weight: 700; color: %1;").arg(tankcolors::ink(cs).name())
                               : QStringLiteral("font-weight: 400; color: %1;").arg(tankcolors::dimmed(cs).name()));
    it->bar->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;").arg((on ? blue : tankcolors::outline(cs)).name()));
  }
}
