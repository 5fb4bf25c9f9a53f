#pragma once

// The words of the inventory in the user's language: the usual count fields of a new
// inventory, the names of item types, of where a field counts and of the two totals, and
// the sentence that tells one recorded change (save note, history page, report).

#include "features/tallies/inventory/inventory.h"

#include <QList>
#include <QString>

class AppLocalizations;

// Six fields named in the language of the moment; the names are stored as plain texts.
QList<InventoryField> usualInventoryFields(const AppLocalizations& l);

struct InventoryTypeLabels {
  static QString label(InventoryType type, const AppLocalizations& l);
};

struct CountsInLabels {
  static QString label(CountsIn countsIn, const AppLocalizations& l);
};

// "#all" and "#location" name the two totals; any other text is a field's name.
QString inventoryTotalName(const AppLocalizations& l, const QString& to);

QString inventoryChangeText(const AppLocalizations& l, const InventoryChange& change);
