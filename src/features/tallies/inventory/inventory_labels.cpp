#include "features/tallies/inventory/inventory_labels.h"

#include "l10n/app_localizations.h"

QList<InventoryField> usualInventoryFields(const AppLocalizations& l) {
  return {
      InventoryField::make(l.invFieldGood(), CountsIn::location),
      InventoryField::make(l.invFieldDamaged(), CountsIn::location),
      InventoryField::make(l.invFieldUsed(), CountsIn::location),
      InventoryField::make(l.invFieldRepair(), CountsIn::all),
      InventoryField::make(l.invFieldBorrowed(), CountsIn::none),
      InventoryField::make(l.invFieldOtherRig(), CountsIn::all),
  };
}

QString InventoryTypeLabels::label(InventoryType type, const AppLocalizations& l) {
  switch (type) {
    case InventoryType::drillPipe: return l.invTypeDrillPipe();
    case InventoryType::hwdp: return QStringLiteral("HWDP");
    case InventoryType::drillCollar: return l.invTypeDrillCollar();
    case InventoryType::casing: return l.invTypeCasing();
    case InventoryType::tubing: return l.invTypeTubing();
    case InventoryType::pup: return l.invTypePup();
    case InventoryType::accessory: return l.invTypeAccessory();
    case InventoryType::other: break;
  }
  return l.invTypeOther();
}

QString CountsInLabels::label(CountsIn countsIn, const AppLocalizations& l) {
  switch (countsIn) {
    case CountsIn::location: break;
    case CountsIn::all: return l.invCountOff();
    case CountsIn::none: return l.invCountNone();
  }
  return l.invCountLocation();
}

QString inventoryTotalName(const AppLocalizations& l, const QString& to) {
  if (to == QLatin1String("#all")) return l.invTotalAll();
  if (to == QLatin1String("#location")) return l.invTotalLocation();
  return to;
}

namespace {
QString countOrDash(const std::optional<qint64>& n) { return n ? QString::number(*n) : QStringLiteral("\u2013"); }
}  // namespace

QString inventoryChangeText(const AppLocalizations& l, const InventoryChange& c) {
  const qint64 joints = c.joints.value_or(0);
  switch (c.action) {
    case InventoryAction::added: return l.invChangeAddedItem(c.subject, joints);
    case InventoryAction::edited: return l.invChangeEdited(c.subject);
    case InventoryAction::removed: return l.invChangeRemovedItem(c.subject, joints);
    case InventoryAction::moved: return l.invChangeMoved(joints, c.subject, c.from, c.to);
    case InventoryAction::quantity:
    case InventoryAction::total:
      return l.invChangeCount(c.subject, inventoryTotalName(l, c.to), countOrDash(c.before), countOrDash(c.joints));
    case InventoryAction::fieldAdded: return l.invChangeFieldAdded(c.to);
    case InventoryAction::fieldRenamed: return l.invChangeFieldRenamed(c.from, c.to);
    case InventoryAction::fieldRemoved:
      return c.to.isEmpty() ? l.invChangeFieldRemoved(c.from) : l.invChangeFieldRemovedMoved(c.from, c.to);
    case InventoryAction::fieldCounting:
      return l.invChangeFieldCounting(c.subject, CountsInLabels::label(countsInOf(c.to), l));
  }
  return l.invChangeEdited(c.subject);
}
