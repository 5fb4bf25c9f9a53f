#pragma once

// Helpers the data audit's source files share.

#include "agent/audit/sheet_cells.h"

#include <QRegularExpression>
#include <QString>

#include <optional>

QString unitKey(const QString& unit);
// The unit key of a cell written as a number with a unit, or none.
std::optional<QString> cellUnit(const AuditCell& cell);

namespace audit_detail {
const QRegularExpression& footLabel();
const QRegularExpression& label();
const QRegularExpression& formLabel();
bool hasText(const AuditCell& cell);
// The cell at a position; an empty cell past the row's end.
const AuditCell& at(const AuditRow& row, int column);
bool isTextCell(const AuditCell& cell);
// Whole numbers that are safe to cast: finite, integral and within 2^53.
std::optional<qint64> wholeOf(double v);
}  // namespace audit_detail
