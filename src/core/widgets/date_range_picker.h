#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <optional>
#include <utility>

class QWidget;

// Asks for a range of whole days between `first` and `last` (both ends allowed), starting
// from `initial` when given. None when the picker is cancelled.
QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickDateRange(QWidget* context, QDate first, QDate last,
                                                                  std::optional<std::pair<QDate, QDate>> initial = {});
