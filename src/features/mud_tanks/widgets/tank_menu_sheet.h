#pragma once

#include "core/widgets/dialogs.h"
#include "features/mud_tanks/widgets/tank_icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>
#include <optional>

// A bottom sheet of actions with a drag handle: it closes with the index of the entry
// chosen, or with none when dismissed.
class TankMenuSheet : public DialogBody {
  Q_OBJECT
 public:
  using Result = int;
  struct Entry {
    QString label;
    TankIcon icon;
    QColor color;
    QString objectName;
  };
  explicit TankMenuSheet(QList<Entry> entries, QString objectName);

  static QCoro::Task<std::optional<int>> show(QWidget* context, QList<Entry> entries, QString objectName);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int) const override;

 private:
  int rows_ = 0;
};
