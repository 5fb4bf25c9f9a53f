#pragma once

// The check of the trip sheet's new-column dialogs (the grid's and the live sheet's): the
// formula typed in the dialog's second field becomes the column's stored formula.

#include <QString>

#include <functional>
#include <memory>

class TripDialog;
class TripGridSource;

// An empty formula stores none; one without its leading "=" gets it; one that does not
// convert shows its error code under `field` and keeps the dialog open.
std::function<bool(TripDialog& dialog, int choice)> columnFormulaCheck(TripGridSource* source,
                                                                       std::shared_ptr<QString> stored, QString field);
