#pragma once

#include "features/files/services/brain_classify.h"
#include "features/files/widgets/store_icons.h"

#include <QStringList>

class AppLocalizations;

// The eight built-in category keys in their order, then the user's own keys.
QStringList brainCategoryChoices(const QStringList& userKeys);
// A user key shows its name; a built-in key its catalogue label; anything else "Other".
QString brainCategoryLabel(const AppLocalizations& l, const QString& key);
StoreIcon brainCategoryIcon(const QString& key);
QString brainTypeLabel(const AppLocalizations& l, BrainFileType type);
// The seven types in the order the filter sheet lists them.
const QList<BrainFileType>& brainTypeOrder();
