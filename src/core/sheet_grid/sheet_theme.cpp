#include "core/sheet_grid/sheet_theme.h"

#include "core/utils/number_text.h"

const std::vector<SheetTheme>& SheetTheme::all() {
  static const std::vector<SheetTheme> themes = {
      {QStringLiteral("classic"), 0xFF123D66, 0xFFFFFFFF, 0xFFF2F6FA, 0xFFFFF4EC},
      {QStringLiteral("rig"), 0xFFF06422, 0xFFFFFFFF, 0xFFFFF4EC, 0xFFFFE2CC},
      {QStringLiteral("steel"), 0xFF37474F, 0xFFFFFFFF, 0xFFF1F3F4, 0xFFE3E7EA},
      {QStringLiteral("field"), 0xFF2E7D32, 0xFFFFFFFF, 0xFFF1F8F1, 0xFFDCEFDD},
      {QStringLiteral("mono"), 0xFF000000, 0xFFFFFFFF, 0xFFF5F5F5, 0xFFE8E8E8},
  };
  return themes;
}

const SheetTheme& SheetTheme::byName(const QString& name) {
  for (const auto& t : all())
    if (t.name == name) return t;
  return all().front();
}

ReportLook ReportLook::fromStyle(const CellStyle& s) {
  ReportLook l;
  l.bold = s.bold.value_or(false);
  l.italic = s.italic.value_or(false);
  l.underline = s.underline.value_or(false);
  l.color = s.color;
  l.size = s.size;
  if (s.hAlign == QLatin1String("start")) l.align = ReportAlign::left;
  else if (s.hAlign == QLatin1String("center")) l.align = ReportAlign::center;
  else if (s.hAlign == QLatin1String("end")) l.align = ReportAlign::right;
  l.wrap = s.wrap.value_or(false);
  return l;
}

QString ReportLook::key() const {
  auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
  const QString null = QStringLiteral("null");
  const char* const aligns[] = {"left", "center", "right"};
  return QStringList{b(bold),
                     b(italic),
                     b(underline),
                     color ? QString::number(*color) : null,
                     size ? numtext::shortest(*size) : null,
                     align ? QLatin1String(aligns[static_cast<int>(*align)]) : null,
                     b(wrap)}
      .join(QLatin1Char('|'));
}

std::vector<ReportCell> SheetReportLooks::row(const QString& rowKey, const std::vector<ReportCell>& cells) const {
  if (layout.cells.isEmpty() && layout.conditions.empty()) return cells;
  std::vector<ReportCell> out = cells;
  for (size_t i = 0; i < out.size() && i < static_cast<size_t>(columns.size()); ++i) {
    const ReportCell& cell = cells[i];
    // Reports skip duplicate rules: they have no count of texts per column.
    const auto style = layout.effectiveStyle(rowKey, columns[static_cast<int>(i)], cell.text, nullptr);
    if (!style) continue;
    ReportCell c = cell;
    c.text = applyNumberStyle(cell.text, style, decimals);
    c.fill = style->fill ? style->fill : cell.fill;
    c.look = ReportLook::fromStyle(*style);
    out[i] = c;
  }
  return out;
}
