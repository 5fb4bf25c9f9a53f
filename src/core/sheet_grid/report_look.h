#pragma once

// The look of a report cell taken from the grid's styles. The report model carries
// it; the writers read it.

#include <QString>
#include <optional>

struct CellStyle;

enum class ReportAlign { left, center, right };

struct ReportLook {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::optional<long long> color;
  std::optional<double> size;
  std::optional<ReportAlign> align;
  bool wrap = false;

  static ReportLook fromStyle(const CellStyle& s);
  // The seven fields as text joined by "|"; equal looks share one key.
  QString key() const;
  bool operator==(const ReportLook&) const = default;
};
