/*
 * Builds a form of radio buttons and check boxes over the tank display settings and keeps the two
 * in step. A user's change goes straight to the settings object, with no separate step to apply
 * it. The way back is _sync, which runs once at the end of construction and again whenever the
 * settings notify, and sets the buttons with their signals blocked so that a refresh is not taken
 * for a user's choice. The string keys tie both ways together: a button is stored under its key,
 * and _sync finds it by the same key.
 */
#include "features/mud_tanks/widgets/mud_tank_settings_dialog.h"

#include "core/l10n/app_strings.h"

#include "core/l10n/retranslate.h"
#include "core/theme/app_theme.h"
#include "core/widgets/unit_rows.h"
#include "features/mud_tanks/widgets/mud_tank_settings_provider.h"
#include "l10n/mud_tank_dialogs_texts.h"
#include "l10n/units_texts.h"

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
  const AppLocalizations& l = AppStrings::current();
  header()->addWidget(titleLabel(mudTankDialogsTexts(l).mtdSettingsTitle(), this));
  QWidget* c = content();
  // Adds one set of choices. The lambda itself is used only during construction, so it may capture
  // by reference, but the slot inside outlives it and therefore copies onPick and the key.
  auto radios = [&](std::initializer_list<std::pair<const char*, QString>> options, auto onPick) {
    // All radio buttons share one parent, where Qt would treat them as a single exclusive set. A
    // group per call lets a level format and a dimension unit be checked at once.
    auto* group = new QButtonGroup(this);
    for (const auto& [key, label] : options) {
      auto* r = new QRadioButton(label, c);
      r->setObjectName(QStringLiteral("settings_") + QLatin1String(key));
      group->addButton(r);
      body()->addWidget(r);
      buttons_.insert(QString::fromLatin1(key), r);
      const QString k = QString::fromLatin1(key);
      connect(r, &QRadioButton::toggled, this, [onPick, k](bool on) {
        // One pick toggles two buttons, the old one off and the new one on. Only the second is
        // passed on, so onPick runs once.
        if (on) onPick(k);
      });
    }
  };
  auto check = [&](const char* key, const QString& label, auto onToggle) {
    auto* b = new QCheckBox(label, c);
    b->setObjectName(QStringLiteral("settings_") + QLatin1String(key));
    body()->addWidget(b);
    // The key must be the one _sync uses, because a key it cannot find is skipped silently.
    buttons_.insert(QString::fromLatin1(key), b);
    connect(b, &QCheckBox::toggled, this, onToggle);
  };

  body()->addWidget(headingLabel(mudTankDialogsTexts(l).mtdLevelFormat(), c));
  radios({{"decimalFt", mudTankDialogsTexts(l).mtdLevelDecimalFt()},
          {"ftDecIn", mudTankDialogsTexts(l).mtdLevelFtDecIn()},
          {"ftFracIn", mudTankDialogsTexts(l).mtdLevelFtFracIn()},
          {"meters", mudTankDialogsTexts(l).mtdLevelMeters()}},
         [this](const QString& k) {
           // Any key but the three named here means decimalFt.
           const LevelFormat f = k == "ftDecIn"    ? LevelFormat::ftDecIn
                                 : k == "ftFracIn" ? LevelFormat::ftFracIn
                                 : k == "meters"   ? LevelFormat::meters
                                                   : LevelFormat::decimalFt;
           // Writes only a real change, so picking the value already in force does not reach the
           // setter.
           if (settings_.levelFormat() != f) settings_.setLevelFormat(f);
         });

  body()->addWidget(new AppUnitsRow({UnitKind::mudWeight, UnitKind::volume}, c));
  psi_ = new QCheckBox(c);
  psi_->setObjectName(QStringLiteral("mud-tank-psi-per-1000"));
  psi_->setProperty("switch", true);
  body()->addWidget(psi_);
  // This box is not in buttons_, so _sync handles it on its own. Turning it off writes ppg, which
  // makes it a choice between two units.
  connect(psi_, &QCheckBox::toggled, this,
          [this](bool on) { settings_.setWeightUnit(on ? WeightUnit::psi1000ft : WeightUnit::ppg); });
  // The one text of the dialog that follows the language.
  l10n::retranslate(psi_, [this](const AppLocalizations& l) { psi_->setText(unitsTexts(l).unitsPsiPer1000()); });

  body()->addWidget(headingLabel(mudTankDialogsTexts(l).mtdDimensionUnit(), c));
  body()->addWidget(hintLabel(mudTankDialogsTexts(l).mtdDimensionUnitHint(), c));
  radios({{"feet", mudTankDialogsTexts(l).mtdFeetFt()}, {"inches", mudTankDialogsTexts(l).mtdInchesIn()}},
         [this](const QString& k) {
           const DimensionUnit u = k == "inches" ? DimensionUnit::inches : DimensionUnit::feet;
           if (settings_.dimensionUnit() != u) settings_.setDimensionUnit(u);
         });

  body()->addWidget(headingLabel(mudTankDialogsTexts(l).mtdTankDisplay(), c));
  body()->addWidget(hintLabel(mudTankDialogsTexts(l).mtdTankDisplayHint(), c));
  radios({{"grid", mudTankDialogsTexts(l).mtdDisplayGrid()}, {"board", mudTankDialogsTexts(l).mtdDisplayBoard()}},
         [this](const QString& k) {
           const TankDisplayMode m = k == "grid" ? TankDisplayMode::grid : TankDisplayMode::board;
           if (settings_.displayMode() != m) settings_.setDisplayMode(m);
         });

  body()->addWidget(headingLabel(mudTankDialogsTexts(l).mtdDisplayVisibility(), c));
  auto* compact = new QLabel(mudTankDialogsTexts(l).mtdCompactView(), c);
  compact->setStyleSheet(QStringLiteral("font-weight: 600;"));
  body()->addWidget(compact);
  // The slots below capture this pointer by value and use the settings directly, so the settings
  // object must outlive the dialog.
  MudTankSettingsProvider* s = &settings_;
  check("compactEmpty", mudTankDialogsTexts(l).mtdShowEmpty(), [s](bool on) { s->toggleCompactEmpty(on); });
  check("compactTotal", mudTankDialogsTexts(l).mtdShowTotal(), [s](bool on) { s->toggleCompactTotal(on); });
  check("compactPumpable", mudTankDialogsTexts(l).mtdShowPumpable(), [s](bool on) { s->toggleCompactPumpable(on); });
  check("compactDead", mudTankDialogsTexts(l).mtdShowDead(), [s](bool on) { s->toggleCompactDead(on); });
  auto* expanded = new QLabel(mudTankDialogsTexts(l).mtdDetailedView(), c);
  expanded->setStyleSheet(QStringLiteral("font-weight: 600;"));
  body()->addWidget(expanded);
  // The detailed view repeats several labels of the compact one; the key prefix is what keeps the
  // two sets of boxes apart.
  check("expandedEmpty", mudTankDialogsTexts(l).mtdShowEmpty(), [s](bool on) { s->toggleExpandedEmpty(on); });
  check("expandedTotal", mudTankDialogsTexts(l).mtdShowTotal(), [s](bool on) { s->toggleExpandedTotal(on); });
  check("expandedDead", mudTankDialogsTexts(l).mtdShowDeadStats(), [s](bool on) { s->toggleExpandedDead(on); });
  check("expandedPumpable", mudTankDialogsTexts(l).mtdShowPumpable(), [s](bool on) { s->toggleExpandedPumpable(on); });

  auto* close = addAction(mudTankDialogsTexts(l).mtdClose(), QStringLiteral("settings_close"), true);
  connect(close, &QPushButton::clicked, this, &DialogBody::dismiss);
  connect(&settings_, &ChangeNotifier::changed, this, &MudTankSettingsDialog::_sync);
  // Nothing is checked until this first call, which needs psi_ and all the buttons to exist.
  _sync();
}

QCoro::Task<void> MudTankSettingsDialog::show(QWidget* context, MudTankSettingsProvider& settings) {
  // The coroutine ends when the dialog's task does and drops its result.
  auto shown = showDialog<MudTankSettingsDialog>(context, settings);
  co_await shown;
}

void MudTankSettingsDialog::_sync() {
  auto set = [this](const char* key, bool on) {
    QAbstractButton* b = buttons_.value(QString::fromLatin1(key));
    // A button that already shows the right state is left alone.
    if (!b || b->isChecked() == on) return;
    // Blocks this button only. Going from feet to inches, Qt refuses to uncheck feet as the
    // checked one of its group; checking inches then turns feet off, and that unblocked signal is
    // ignored because it reports off.
    QSignalBlocker quiet(b);
    b->setChecked(on);
  };
  const LevelFormat f = settings_.levelFormat();
  set("decimalFt", f == LevelFormat::decimalFt);
  set("ftDecIn", f == LevelFormat::ftDecIn);
  set("ftFracIn", f == LevelFormat::ftFracIn);
  set("meters", f == LevelFormat::meters);
  {
    // Without the blocker, clearing the box here would run its slot and write ppg back into the
    // settings.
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
