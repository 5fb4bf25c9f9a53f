#include "features/sections/pump_section_parts.h"

#include "core/l10n/retranslate.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/elided_button.h"
#include "l10n/kill_sheets_texts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pumpparts {

void clear(QVBoxLayout* column) { clearLayout(column); }

QWidget* header(const AppLocalizations& l, int activeCount, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("pump_header"));
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  const ColorScheme& cs = schemeInForce();
  const QColor teal = AppColorScheme::accent(cs, AppAccent::teal);
  row->addWidget(sheetIconBadge(CardIcon::waves, teal, w));
  auto* title = new QLabel(killSheetsTexts(l).ksMudPump(), w);
  title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
  row->addWidget(title, 1);
  auto* badge = new QLabel(killSheetsTexts(l).ksPumpsActive(activeCount), w);
  badge->setObjectName(QStringLiteral("pump_active_badge"));
  badge->setStyleSheet(
      QStringLiteral("QLabel#pump_active_badge { border-radius: 10px; padding: 2px 10px; font-size: 12px;"
                     " font-weight: 700; }"));
  setStyleColour(badge, "tint", teal, 15);
  setStyleColour(badge, "tone", teal, 100);
  row->addWidget(badge);
  return w;
}

QPushButton* addButton(const AppLocalizations& l, QWidget* parent, std::function<void()> onClick) {
  const QColor primary = ColorScheme::or_(schemeInForce().primary, QColor(0xFF1565C0));
  auto* b = new ElidedButton(killSheetsTexts(l).ksAddMudPump(), parent);
  setCardIcon(b, CardIcon::add, primary, 18);
  b->setObjectName(QStringLiteral("pump_add"));
  b->setProperty("outlined", true);
  b->setMinimumHeight(38);
  QObject::connect(b, &QPushButton::clicked, b, [onClick] {
    if (onClick) onClick();
  });
  return b;
}

QCheckBox* selectionSwitch(int position, bool on, QWidget* parent, std::function<void()> onToggle) {
  auto* sw = new QCheckBox(parent);
  sw->setObjectName(QStringLiteral("pump_switch_%1").arg(position));
  sw->setChecked(on);
  QObject::connect(sw, &QCheckBox::clicked, sw, [onToggle] {
    if (onToggle) onToggle();
  });
  return sw;
}

}  // namespace pumpparts

PumpSourceChooser::PumpSourceChooser() {
  setObjectName(QStringLiteral("pump_source_chooser"));
  setDismissible(true);
  const QColor primary = ColorScheme::or_(schemeInForce().primary, QColor(0xFF1565C0));
  auto* fresh = new QPushButton(cardIcon(CardIcon::add, primary, 20), QString(), content());
  fresh->setObjectName(QStringLiteral("pump_choice_new"));
  auto* saved = new QPushButton(cardIcon(CardIcon::download, primary, 20), QString(), content());
  saved->setObjectName(QStringLiteral("pump_choice_saved"));
  for (QPushButton* b : {fresh, saved}) {
    b->setMinimumHeight(44);
    b->setProperty("flat", true);
    body()->addWidget(b);
  }
  connect(fresh, &QPushButton::clicked, this, [this] { finish(QVariant::fromValue(false)); });
  connect(saved, &QPushButton::clicked, this, [this] { finish(QVariant::fromValue(true)); });
  l10n::retranslate(this, [this, fresh, saved](const AppLocalizations& l) {
    setTitle(killSheetsTexts(l).ksAddMudPump());
    fresh->setText(killSheetsTexts(l).ksCreateNew());
    saved->setText(killSheetsTexts(l).ksImportFromSaved());
  });
}

QCoro::Task<std::optional<bool>> choosePumpSource(QWidget* context) {
  co_return co_await showDialog<PumpSourceChooser>(context);
}
