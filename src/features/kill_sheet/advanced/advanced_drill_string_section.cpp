#include "features/kill_sheet/advanced/advanced_drill_string_section.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/retranslate.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/units/units_controller.h"
#include "core/utils/number_text.h"
#include "core/widgets/section_type_sheet.h"
#include "features/datasheets/controllers/datasheet_controller.h"
#include "features/kill_sheet/calculations/kill_math.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_controller.h"
#include "features/kill_sheet/advanced/advanced_section_parts.h"
#include "features/sections/section_dialogs.h"
#include "features/sections/section_cards.h"
#include "l10n/kill_sheets_texts.h"
#include "core/l10n/localization_scope.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace advstring {

void applyVolToDs(const StringComponentModel& m, AdvancedDrillStringSection& d) {
  d.itemType = m.type;
  d.od = m.od;
  d.length = m.length;
  d.remarks = m.remark;
  // The same ID again keeps the capacity that was set by hand.
  if (!m.id.isEmpty() && !advparts::sameSize(m.id, d.id)) d.typeId(m.id);
  if (m.customCapacity) d.setCustomCapacity(*m.customCapacity);
  if (m.customDisplacement) d.displacement = numtext::shortest(*m.customDisplacement);
  if (m.adjustedWeight) d.adjustedWeight = numtext::fixed(*m.adjustedWeight, 2);
}

double wellDepth(const AdvancedSheetState& s) { return AdvancedCalculations(s).deepestMd(); }

}  // namespace advstring

AdvancedDrillStringSectionWidget::AdvancedDrillStringSectionWidget(AdvancedSurfaceSheetController* controller,
                                                                   DatasheetController* catalogue, QWidget* parent)
    : QFrame(parent), controller_(controller), catalogue_(catalogue) {
  column_ = advparts::sectionColumn(this, QStringLiteral("advanced_drill_string"));
  advparts::follow(this, controller, [this](bool force) { rebuild(force); });
}

void AdvancedDrillStringSectionWidget::rebuild(bool force) {
  if (!controller_) return;
  const AdvancedSheetState& s = controller_->state();
  const double depth = advstring::wellDepth(s);
  if (!force && built_ && s.drillStrings == shownString_ && depth == shownDepth_) return;
  built_ = true;
  shownString_ = s.drillStrings;
  shownDepth_ = depth;
  advparts::clear(column_);
  const AppLocalizations& l = l10n::stringsFor(this);
  const AdvancedCalculations calc = controller_->calc();
  const QColor tint = AppColorScheme::accent(schemeInForce(), AppAccent::orange);
  auto* indicator = new StringLengthIndicator(
      s.drillStrings.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : calc.totalDrillStringLength(), depth, this);
  indicator->setObjectName(QStringLiteral("string_length_indicator"));
  column_->addWidget(
      advparts::titleRow(killSheetsTexts(l).ksStringData(), CardIcon::dragHandle, tint, indicator, this));
  auto* add = advparts::addButton(killSheetsTexts(l).ksAddStringComponent(), QStringLiteral("string_add"), this);
  connect(add, &QPushButton::clicked, this, [this] { startDetached(addComponent(), QStringLiteral("Kill sheets")); });
  column_->addWidget(add);
  QPointer<AdvancedSurfaceSheetController> c = controller_;
  for (int i = 0; i < s.drillStrings.size(); ++i) {
    auto* card = new StringComponentCard(
        advstring::dsToVolModel(s.drillStrings[i]),
        [this, i] { startDetached(editComponent(i), QStringLiteral("Kill sheets")); },
        [this, c, i] {
          QMetaObject::invokeMethod(
              this,
              [c, i] {
                if (c) c->removeDrillString(i);
              },
              Qt::QueuedConnection);
        },
        this);
    card->setObjectName(QStringLiteral("ks_str_%1").arg(i));
    column_->addWidget(card);
  }
  if (s.drillStrings.isEmpty()) {
    column_->addWidget(
        advparts::emptyLine(killSheetsTexts(l).ksNoStringComponents(), QStringLiteral("string_empty"), this));
  } else {
    // A total an entry that is no usable value leaves not computed shows "—" (NaN).
    const KillGaps g = calc.gaps();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    column_->addWidget(new SectionTotalsWidget(
        g.stringLength ? nan : calc.totalDrillStringLength(), g.string ? nan : calc.totalDrillStringVolume(),
        killSheetsTexts(l).ksTotalLength(), killSheetsTexts(l).ksTotalCapacity(), this));
  }
  column_->addWidget(advparts::rule(this));
  pinLabelSides(this);
}

QCoro::Task<void> AdvancedDrillStringSectionWidget::addComponent() {
  QPointer<AdvancedDrillStringSectionWidget> self(this);
  if (!controller_) co_return;
  const auto type = co_await InputDialogs::askComponentType(this);
  if (!self || !type || !isVisible() || !controller_) co_return;
  const double total = controller_->calc().totalDrillStringLength();
  std::optional<double> suggested;
  if (*type == QLatin1String("Drill Pipe")) {
    const double rest = advstring::wellDepth(controller_->state()) - total;
    if (rest > 0 && std::isfinite(rest)) suggested = rest;
  }
  if (!co_await advparts::waitForCatalogue(self.data(), catalogue_)) co_return;
  const QList<TubularData> rows = catalogue_ ? catalogue_->allTubulars() : QList<TubularData>{};
  const auto result =
      co_await InputDialogs::showStringComponentDialog(this, rows, *type, std::nullopt, suggested, total);
  if (!self || !result || !controller_) co_return;
  AdvancedDrillStringSection d;
  d.itemType = *type;
  advstring::applyVolToDs(*result, d);
  // At the front: built from the bit up, the list stays surface first.
  controller_->addDrillString(d);
  controller_->calculateAnnularSections();
}

QCoro::Task<void> AdvancedDrillStringSectionWidget::editComponent(int index) {
  QPointer<AdvancedDrillStringSectionWidget> self(this);
  if (!controller_) co_return;
  if (!co_await advparts::waitForCatalogue(self.data(), catalogue_)) co_return;
  if (!controller_ || index < 0 || index >= controller_->state().drillStrings.size()) co_return;
  const AdvancedDrillStringSection stored = controller_->state().drillStrings[index];
  const QList<TubularData> rows = catalogue_ ? catalogue_->allTubulars() : QList<TubularData>{};
  const auto result =
      co_await InputDialogs::showStringComponentDialog(this, rows, stored.itemType, advstring::dsToVolModel(stored));
  if (!self || !result || !controller_ || index >= controller_->state().drillStrings.size()) co_return;
  AdvancedDrillStringSection d = controller_->state().drillStrings[index];
  advstring::applyVolToDs(*result, d);
  controller_->updateDrillString(index, d);
  controller_->calculateAnnularSections();
}
