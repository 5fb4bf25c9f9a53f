#include "features/volumes/widgets/volume_pump_section.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/retranslate.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "features/sections/new_pump_flow.h"
#include "features/sections/pump_dialogs.h"
#include "features/sections/pump_card.h"
#include "features/sections/pump_section_parts.h"
#include "features/volumes/controllers/volume_controller.h"
#include "l10n/assistant_chat_texts.h"
#include "l10n/kill_sheets_texts.h"
#include "core/l10n/localization_scope.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AdvancedMudPump VolumePumpSection::toAdvanced(const MudPumpModel& p) {
  AdvancedMudPump a;
  a.name = p.name;
  a.output = p.output;
  a.spm = p.spm;
  a.pressure = p.pressure;
  a.remarks = p.remarks;
  for (const ScrReading& r : p.readings()) a.scrReadings.append(AdvancedScrReading{r.spm, r.pressure});
  a.selectedScrIndex = p.selectedScrIndex;
  return a;
}

MudPumpModel VolumePumpSection::fromAdvanced(const AdvancedMudPump& a) { return replaced(MudPumpModel{}, a); }

MudPumpModel VolumePumpSection::replaced(const MudPumpModel& stored, const AdvancedMudPump& a) {
  // copyWith never clears the selection, so the dialog's own (possibly none) is set after it.
  MudPumpModel m = stored.copyWith(a.name, a.output, a.spm, a.pressure, a.remarks, a.scrReadings);
  m.selectedScrIndex = a.selectedScrIndex;
  return m;
}

VolumePumpSection::VolumePumpSection(VolumeController* controller, QWidget* parent)
    : QFrame(parent), controller_(controller) {
  setObjectName(QStringLiteral("volume_pump_section"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(12, 12, 12, 12);
  column_->setSpacing(8);
  connect(controller, &ChangeNotifier::changed, this, [this] {
    if (controller_ && (controller_->mudPumps() != shownPumps_ || controller_->selectedPumpIndices() != shownActive_))
      rebuild();
  });
  l10n::retranslate(this, [this](const AppLocalizations&) { rebuild(); });
}

void VolumePumpSection::rebuild() {
  if (!controller_) return;
  pumpparts::clear(column_);
  const AppLocalizations& l = l10n::stringsFor(this);
  const ColorScheme& cs = schemeInForce();
  setProperty("surface", "low");
  setStyleSheet(sheetBoxStyle(objectName(), QColor(), ColorScheme::or_(cs.outlineVariant, sheetMuted()), 12));
  const auto& pumps = controller_->mudPumps();
  const QSet<int>& active = controller_->selectedPumpIndices();
  shownPumps_ = pumps;
  shownActive_ = active;
  column_->addWidget(pumpparts::header(l, static_cast<int>(active.size()), this));
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setStyleSheet(QStringLiteral("color: %1;").arg(ColorScheme::or_(cs.outlineVariant, sheetMuted()).name()));
  column_->addWidget(rule);
  column_->addWidget(
      pumpparts::addButton(l, this, [this] { startDetached(addPump(), QStringLiteral("Hole volumes")); }));
  if (pumps.isEmpty()) {
    auto* note = new QFrame(this);
    note->setObjectName(QStringLiteral("pump_empty_note"));
    styleSheetBox(note, 8, {}, {ColorScheme::or_(cs.outlineVariant, sheetMuted())});
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(12, 10, 12, 10);
    auto* icon = new QLabel(note);
    icon->setPixmap(cardIcon(CardIcon::info, sheetMuted(), 20).pixmap(20, 20));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* a = new QLabel(killSheetsTexts(l).ksNoMudPumpsAdded(), note);
    a->setStyleSheet(QStringLiteral("font-weight: 700;"));
    auto* b = new QLabel(assistantChatTexts(l).uiAddPumpHint(), note);
    b->setWordWrap(true);
    b->setStyleSheet(QStringLiteral("font-size: 12px;"));
    setStyleColour(b, "tone", sheetMuted(), 100);
    texts->addWidget(a);
    texts->addWidget(b);
    row->addLayout(texts, 1);
    column_->addWidget(note);
    pinLabelSides(this);
    return;
  }
  QPointer<VolumeController> c = controller_;
  for (int p = 0; p < pumps.size(); ++p)
    column_->addWidget(
        pumpparts::pumpCard(this, c, p, toAdvanced(pumps[p]), active.contains(p), QStringLiteral("Hole volumes")));
  pinLabelSides(this);
}

QCoro::Task<void> VolumePumpSection::addPump() {
  QPointer self(this);
  const auto pump = co_await pumpparts::askNewPump(this, [this]() -> std::optional<QString> {
    if (!controller_) return std::nullopt;
    return QStringLiteral("MP %1").arg(controller_->mudPumps().size() + 1);
  });
  if (!self || !pump || !controller_) co_return;
  controller_->addMudPump(fromAdvanced(*pump));
}

QCoro::Task<void> VolumePumpSection::editPump(int p) {
  QPointer self(this);
  if (!controller_ || p < 0 || p >= controller_->mudPumps().size()) co_return;
  const auto result =
      co_await AdvancedInputDialogs::showMudPumpDialog(this, std::nullopt, toAdvanced(controller_->mudPumps()[p]));
  if (!self || !result || !controller_ || p >= controller_->mudPumps().size()) co_return;
  controller_->updateMudPump(p, replaced(controller_->mudPumps()[p], *result));
}

QCoro::Task<void> VolumePumpSection::addReading(int p) {
  QPointer self(this);
  const auto r = co_await AdvancedInputDialogs::showScrDialog(this);
  if (!self || !r || !controller_) co_return;
  controller_->addScrReading(p, ScrReading{r->spm, r->pressure});
}

QCoro::Task<void> VolumePumpSection::editReading(int p, int i) {
  QPointer self(this);
  if (!controller_ || p < 0 || p >= controller_->mudPumps().size()) co_return;
  const auto readings = controller_->mudPumps()[p].readings();
  if (i < 0 || i >= readings.size()) co_return;
  const auto r =
      co_await AdvancedInputDialogs::showScrDialog(this, AdvancedScrReading{readings[i].spm, readings[i].pressure});
  if (!self || !r || !controller_) co_return;
  controller_->updateScrReading(p, i, ScrReading{r->spm, r->pressure});
}
