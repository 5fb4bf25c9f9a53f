#pragma once

// Tables written as texts for the audit's tests: every text is cleaned the way the text
// sources clean cells (so "30" is a number and "" an empty cell).

#include "agent/audit/data_audit.h"

#include <QStringList>

#include <initializer_list>
#include <ostream>

inline AuditTable table(std::initializer_list<QStringList> rows) {
  AuditTable out;
  for (const auto& r : rows) {
    AuditRow row;
    for (const auto& c : r) row.append(DataAudit::cleaned(c));
    out.append(row);
  }
  return out;
}

inline AuditTable table(const QList<QStringList>& rows) {
  AuditTable out;
  for (const auto& r : rows) {
    AuditRow row;
    for (const auto& c : r) row.append(DataAudit::cleaned(c));
    out.append(row);
  }
  return out;
}

inline QStringList texts(const DataAudit::Findings& found) {
  QStringList out;
  for (const auto& f : found) out.append(f.text);
  return out;
}

inline bool hasLine(const QStringList& lines, const QString& line) { return lines.contains(line); }

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
