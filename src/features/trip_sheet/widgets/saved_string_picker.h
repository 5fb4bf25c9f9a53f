#pragma once

// The bottom sheet from which the trip dashboard takes a string saved in BHA & Tallies:
// the saved strings with their parts' titles; a tap answers with the string's parts as
// trip components (top of the string first), a dismissal with none.

#include "core/widgets/dialogs.h"
#include "features/trip_sheet/models/trip_models.h"
#include "features/trip_sheet/services/trip_string_import.h"

#include <QList>
#include <QMetaType>
#include <functional>
#include <vector>

using TripComponentList = std::vector<TripComponentP>;
Q_DECLARE_METATYPE(TripComponentList)

class QVBoxLayout;

class SavedStringPicker : public DialogBody {
  Q_OBJECT
 public:
  using Result = TripComponentList;
  // `load` lists the saved strings; tests give their own.
  explicit SavedStringPicker(std::function<QCoro::Task<QList<TripSavedString>>()> load = nullptr,
                             QWidget* parent = nullptr);

  // Shows the list once it has arrived (the load calls this).
  void showStrings(const QList<TripSavedString>& strings);
  void pick(int index);

 private:
  static QCoro::Task<void> loadInto(QPointer<SavedStringPicker> self,
                                    std::function<QCoro::Task<QList<TripSavedString>>()> load);
  QList<TripSavedString> strings_;
  QVBoxLayout* box_;
};

// Opens the picker; none when it was dismissed.
QCoro::Task<std::optional<TripComponentList>> pickSavedString(QWidget* context);
