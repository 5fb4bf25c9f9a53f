#include "features/kill_sheet/advanced/advanced_pump_section.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/retranslate.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/units/units_controller.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_controller.h"
#include "features/sections/new_pump_flow.h"
#include "features/sections/pump_dialogs.h"
#include "features/sections/pump_card.h"
#include "features/sections/pump_section_parts.h"
#include "l10n/kill_trip_setup_texts.h"
#include "core/l10n/localization_scope.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AdvancedPumpSection::AdvancedPumpSection(AdvancedSurfaceSheetController* controller, QWidget* parent)
    : QFrame(parent), controller_(controller) {
  setObjectName(QStringLiteral("pump_section"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);
  connect(controller, &ChangeNotifier::changed, this, [this] { rebuild(false); });
  connect(&UnitsController::instance(), &ChangeNotifier::changed, this, [this] { rebuild(true); });
  l10n::retranslate(this, [this](const AppLocalizations&) { rebuild(true); });
}

// Most changes of the sheet leave the pumps alone: the cards are built again only when the
// pumps or the active set differ from what they show.
void AdvancedPumpSection::rebuild(bool force) {
  if (!controller_) return;
  const AdvancedSheetState& s = controller_->state();
  if (!force && built_ && s.mudPumps == shownPumps_ && s.selectedPumpIndices == shownSelection_) return;
  built_ = true;
  shownPumps_ = s.mudPumps;
  shownSelection_ = s.selectedPumpIndices;
  pumpparts::clear(column_);
  const AppLocalizations& l = l10n::stringsFor(this);
  column_->addWidget(pumpparts::header(l, static_cast<int>(s.selectedPumpIndices.size()), this));
  column_->addWidget(pumpparts::addButton(l, this, [this] { startDetached(addPump(), QStringLiteral("Pumps")); }));
  if (s.mudPumps.isEmpty()) {
    auto* none = new QLabel(killTripSetupTexts(l).ksNoMudPumps(), this);
    none->setObjectName(QStringLiteral("pump_none"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("font-style: italic; padding: 8px;"));
    setStyleColour(none, "tone", sheetMuted(), 100);
    column_->addWidget(none);
  }
  QPointer<AdvancedSurfaceSheetController> c = controller_;
  for (int p = 0; p < s.mudPumps.size(); ++p)
    column_->addWidget(
        pumpparts::pumpCard(this, c, p, s.mudPumps[p], s.selectedPumpIndices.contains(p), QStringLiteral("Pumps")));
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setLineWidth(2);
  rule->setStyleSheet(
      QStringLiteral("color: %1;").arg(ColorScheme::or_(schemeInForce().outlineVariant, sheetMuted()).name()));
  column_->addWidget(rule);
  pinLabelSides(this);
}

QCoro::Task<void> AdvancedPumpSection::addPump() {
  QPointer self(this);
  const auto pump = co_await pumpparts::askNewPump(this, [this]() -> std::optional<QString> {
    if (!controller_) return std::nullopt;
    return QStringLiteral("MP %1").arg(controller_->state().mudPumps.size() + 1);
  });
  if (!self || !pump || !controller_) co_return;
  controller_->addMudPump(*pump);
}

QCoro::Task<void> AdvancedPumpSection::editPump(int p) {
  QPointer self(this);
  if (!controller_ || p < 0 || p >= controller_->state().mudPumps.size()) co_return;
  const AdvancedMudPump stored = controller_->state().mudPumps[p];
  const auto result = co_await AdvancedInputDialogs::showMudPumpDialog(this, std::nullopt, stored);
  if (!self || !result || !controller_ || p >= controller_->state().mudPumps.size()) co_return;
  // The pump's own SPM and pressure stay; the rest comes from the dialog.
  AdvancedMudPump updated = controller_->state().mudPumps[p];
  updated.name = result->name;
  updated.remarks = result->remarks;
  updated.output = result->output;
  updated.scrReadings = result->scrReadings;
  updated.selectedScrIndex = result->selectedScrIndex;
  controller_->updateMudPump(p, updated);
}

QCoro::Task<void> AdvancedPumpSection::addReading(int p) {
  QPointer self(this);
  const auto r = co_await AdvancedInputDialogs::showScrDialog(this);
  if (!self || !r || !controller_) co_return;
  controller_->addScrReading(p, *r);
}

QCoro::Task<void> AdvancedPumpSection::editReading(int p, int i) {
  QPointer self(this);
  if (!controller_ || p < 0 || p >= controller_->state().mudPumps.size()) co_return;
  const auto& readings = controller_->state().mudPumps[p].scrReadings;
  if (i < 0 || i >= readings.size()) co_return;
  const auto r = co_await AdvancedInputDialogs::showScrDialog(this, readings[i]);
  if (!self || !r || !controller_) co_return;
  controller_->updateScrReading(p, i, *r);
}
