#include "features/mud_tanks/widgets/mud_tank_settings_dialog.h"

#include "core/l10n/retranslate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/unit_rows.h"
#include "features/mud_tanks/widgets/mud_tank_settings_provider.h"
#include "l10n/app_localizations.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

MudTankSettingsDialog::MudTankSettingsDialog(MudTankSettingsProvider& settings)
    : TankDialogFrame(520), settings_(settings) {
  setObjectName(QStringLiteral("mud_tank_settings_dialog"));
  header()->addWidget(titleLabel(QStringLiteral("Mud Tank Settings"), this));
  QWidget* c = content();
  auto radios = [&](std::initializer_list<std::pair<const char*, const char*>> options, auto onPick) {
    auto* group = new QButtonGroup(this);
    for (const auto& [key, label] : options) {
      auto* r = new QRadioButton(QString::fromUtf8(label), c);
      r->setObjectName(QStringLiteral("settings_") + QLatin1String(key));
      group->addButton(r);
      body()->addWidget(r);
      buttons_.insert(QString::fromLatin1(key), r);
      const QString k = QString::fromLatin1(key);
      connect(r, &QRadioButton::toggled, this, [onPick, k](bool on) {
        if (on) onPick(k);
      });
    }
  };
  auto check = [&](const char* key, const char* label, auto onToggle) {
    auto* b = new QCheckBox(QString::fromUtf8(label), c);
    b->setObjectName(QStringLiteral("settings_") + QLatin1String(key));
    body()->addWidget(b);
    buttons_.insert(QString::fromLatin1(key), b);
    connect(b, &QCheckBox::toggled, this, onToggle);
  };

  body()->addWidget(headingLabel(QStringLiteral("Level Format"), c));
  radios({{"decimalFt", "Decimal Feet (5.71 ft)"},
          {"ftDecIn", "Feet && Dec Inches (5 ft 8.52 in)"},
          {"ftFracIn", "Feet && Frac Inches (5 ft 8 8/16 in)"},
          {"meters", "Meters (1.74 m)"}},
         [this](const QString& k) {
           const LevelFormat f = k == "ftDecIn"    ? LevelFormat::ftDecIn
                                 : k == "ftFracIn" ? LevelFormat::ftFracIn
                                 : k == "meters"   ? LevelFormat::meters
                                                   : LevelFormat::decimalFt;
           if (settings_.levelFormat() != f) settings_.setLevelFormat(f);
         });

  body()->addWidget(new AppUnitsRow({UnitKind::mudWeight, UnitKind::volume}, c));
  psi_ = new QCheckBox(c);
  psi_->setObjectName(QStringLiteral("mud-tank-psi-per-1000"));
  psi_->setProperty("switch", true);
  body()->addWidget(psi_);
  connect(psi_, &QCheckBox::toggled, this, [this](bool on) {
    settings_.setWeightUnit(on ? WeightUnit::psi1000ft : WeightUnit::ppg);
  });
  // The one text of the dialog that follows the language.
  l10n::retranslate(psi_, [this](const AppLocalizations& l) { psi_->setText(l.unitsPsiPer1000()); });

  body()->addWidget(headingLabel(QStringLiteral("Dimension Entry Unit"), c));
  body()->addWidget(hintLabel(QStringLiteral("Used when adding or editing tank dimensions"), c));
  radios({{"feet", "Feet (ft)"}, {"inches", "Inches (in)"}}, [this](const QString& k) {
    const DimensionUnit u = k == "inches" ? DimensionUnit::inches : DimensionUnit::feet;
    if (settings_.dimensionUnit() != u) settings_.setDimensionUnit(u);
  });

  body()->addWidget(headingLabel(QStringLiteral("Tank Display"), c));
  body()->addWidget(hintLabel(QStringLiteral("Grid cards or free-form drag-and-drop board"), c));
  radios({{"grid", "Grid (reorderable cards)"}, {"board", "Board (drag, resize, zoom)"}}, [this](const QString& k) {
    const TankDisplayMode m = k == "grid" ? TankDisplayMode::grid : TankDisplayMode::board;
    if (settings_.displayMode() != m) settings_.setDisplayMode(m);
  });

  body()->addWidget(headingLabel(QStringLiteral("Display Visibility"), c));
  auto* compact = new QLabel(QStringLiteral("Compact View (Card)"), c);
  compact->setStyleSheet(QStringLiteral("font-weight: 600;"));
  body()->addWidget(compact);
  MudTankSettingsProvider* s = &settings_;
  check("compactEmpty", "Show Empty Volume", [s](bool on) { s->toggleCompactEmpty(on); });
  check("compactTotal", "Show Total Capacity", [s](bool on) { s->toggleCompactTotal(on); });
  check("compactPumpable", "Show Pumpable Volume", [s](bool on) { s->toggleCompactPumpable(on); });
  check("compactDead", "Show Dead Volume", [s](bool on) { s->toggleCompactDead(on); });
  auto* expanded = new QLabel(QStringLiteral("Detailed View (Expanded)"), c);
  expanded->setStyleSheet(QStringLiteral("font-weight: 600;"));
  body()->addWidget(expanded);
  check("expandedEmpty", "Show Empty Volume", [s](bool on) { s->toggleExpandedEmpty(on); });
  check("expandedTotal", "Show Total Capacity", [s](bool on) { s->toggleExpandedTotal(on); });
  check("expandedDead", "Show Dead Volume Stats", [s](bool on) { s->toggleExpandedDead(on); });
  check("expandedPumpable", "Show Pumpable Volume", [s](bool on) { s->toggleExpandedPumpable(on); });

  auto* close = addAction(QStringLiteral("Close"), QStringLiteral("settings_close"), true);
  connect(close, &QPushButton::clicked, this, &DialogBody::dismiss);
  connect(&settings_, &ChangeNotifier::changed, this, &MudTankSettingsDialog::_sync);
  _sync();
}

QCoro::Task<void> MudTankSettingsDialog::show(QWidget* context, MudTankSettingsProvider& settings) {
  auto shown = showDialog<MudTankSettingsDialog>(context, settings);
  co_await shown;
}

void MudTankSettingsDialog::_sync() {
  auto set = [this](const char* key, bool on) {
    QAbstractButton* b = buttons_.value(QString::fromLatin1(key));
    if (!b || b->isChecked() == on) return;
    QSignalBlocker quiet(b);
    b->setChecked(on);
  };
  const LevelFormat f = settings_.levelFormat();
  set("decimalFt", f == LevelFormat::decimalFt);
  set("ftDecIn", f == LevelFormat::ftDecIn);
  set("ftFracIn", f == LevelFormat::ftFracIn);
  set("meters", f == LevelFormat::meters);
  {
    QSignalBlocker quiet(psi_);
    psi_->setChecked(settings_.storedWeightUnit() == WeightUnit::psi1000ft);
  }
  set("feet", settings_.dimensionUnit() == DimensionUnit::feet);
  set("inches", settings_.dimensionUnit() == DimensionUnit::inches);
  set("grid", settings_.displayMode() == TankDisplayMode::grid);
  set("board", settings_.displayMode() == TankDisplayMode::board);
  set("compactEmpty", settings_.showCompactEmpty());
  set("compactTotal", settings_.showCompactTotal());
  set("compactPumpable", settings_.showCompactPumpable());
  set("compactDead", settings_.showCompactDead());
  set("expandedEmpty", settings_.showExpandedEmpty());
  set("expandedTotal", settings_.showExpandedTotal());
  set("expandedDead", settings_.showExpandedDead());
  set("expandedPumpable", settings_.showExpandedPumpable());
}
