#include "features/tallies/inventory/inventory_labels.h"

#include "l10n/inventory_names_texts.h"
#include "l10n/inventory_pickers_texts.h"
#include "l10n/pipe_inventory_texts.h"

QList<InventoryField> usualInventoryFields(const AppLocalizations& l) {
  return {
      InventoryField::make(pipeInventoryTexts(l).invFieldGood(), CountsIn::location),
      InventoryField::make(pipeInventoryTexts(l).invFieldDamaged(), CountsIn::location),
      InventoryField::make(pipeInventoryTexts(l).invFieldUsed(), CountsIn::location),
      InventoryField::make(pipeInventoryTexts(l).invFieldRepair(), CountsIn::all),
      InventoryField::make(pipeInventoryTexts(l).invFieldBorrowed(), CountsIn::none),
      InventoryField::make(pipeInventoryTexts(l).invFieldOtherRig(), CountsIn::all),
  };
}

QString InventoryTypeLabels::label(InventoryType type, const AppLocalizations& l) {
  switch (type) {
    case InventoryType::drillPipe: return pipeInventoryTexts(l).invTypeDrillPipe();
    case InventoryType::hwdp: return QStringLiteral("HWDP");
    case InventoryType::drillCollar: return pipeInventoryTexts(l).invTypeDrillCollar();
    case InventoryType::casing: return pipeInventoryTexts(l).invTypeCasing();
    case InventoryType::tubing: return pipeInventoryTexts(l).invTypeTubing();
    case InventoryType::pup: return pipeInventoryTexts(l).invTypePup();
    case InventoryType::accessory: return pipeInventoryTexts(l).invTypeAccessory();
    case InventoryType::other: break;
  }
  return inventoryNamesTexts(l).invTypeOther();
}

QString CountsInLabels::label(CountsIn countsIn, const AppLocalizations& l) {
  switch (countsIn) {
    case CountsIn::location: break;
    case CountsIn::all: return pipeInventoryTexts(l).invCountOff();
    case CountsIn::none: return pipeInventoryTexts(l).invCountNone();
  }
  return pipeInventoryTexts(l).invCountLocation();
}

QString inventoryTotalName(const AppLocalizations& l, const QString& to) {
  if (to == QLatin1String("#all")) return inventoryPickersTexts(l).invTotalAll();
  if (to == QLatin1String("#location")) return inventoryNamesTexts(l).invTotalLocation();
  return to;
}

namespace {
QString countOrDash(const std::optional<qint64>& n) { return n ? QString::number(*n) : QStringLiteral("\u2013"); }
}  // namespace

QString inventoryChangeText(const AppLocalizations& l, const InventoryChange& c) {
  const qint64 joints = c.joints.value_or(0);
  switch (c.action) {
    case InventoryAction::added: return pipeInventoryTexts(l).invChangeAddedItem(c.subject, joints);
    case InventoryAction::edited: return pipeInventoryTexts(l).invChangeEdited(c.subject);
    case InventoryAction::removed: return pipeInventoryTexts(l).invChangeRemovedItem(c.subject, joints);
    case InventoryAction::moved: return pipeInventoryTexts(l).invChangeMoved(joints, c.subject, c.from, c.to);
    case InventoryAction::quantity:
    case InventoryAction::total:
      return pipeInventoryTexts(l).invChangeCount(c.subject, inventoryTotalName(l, c.to), countOrDash(c.before),
                                                  countOrDash(c.joints));
    case InventoryAction::fieldAdded: return pipeInventoryTexts(l).invChangeFieldAdded(c.to);
    case InventoryAction::fieldRenamed: return pipeInventoryTexts(l).invChangeFieldRenamed(c.from, c.to);
    case InventoryAction::fieldRemoved:
      return c.to.isEmpty() ? pipeInventoryTexts(l).invChangeFieldRemoved(c.from)
                            : pipeInventoryTexts(l).invChangeFieldRemovedMoved(c.from, c.to);
    case InventoryAction::fieldCounting:
      return pipeInventoryTexts(l).invChangeFieldCounting(c.subject, CountsInLabels::label(countsInOf(c.to), l));
  }
  return pipeInventoryTexts(l).invChangeEdited(c.subject);
}
