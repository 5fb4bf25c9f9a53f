/*
 * Turns an OfficeDocument into the bytes of a CSV file or a PDF, both built in memory. The CSV
 * takes the sections' tables and falls back to the document's texts when no table gave a line. The
 * PDF goes through three stages: the sections become one flat list of blocks, planPages divides
 * that list into pieces per page, and the painter then draws each piece where the plan put it.
 */
#include "agent/files/made_files.h"

#include "core/export/layout_render.h"
#include "core/export/office_tools.h"
#include "core/export/office_writer.h"
#include "core/export/pdf_blocks.h"
#include "core/export/report_pdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <stdexcept>

namespace {

QString csvField(const QString& raw) {
  // csvSafe runs first, so the test for quoting sees the text as it will be written. A cell
  // holding a "b", c leaves here as "a ""b"", c".
  const QString text = layout::csvSafe(raw);
  if (!text.contains(u'"') && !text.contains(u',') && !text.contains(u'\n') && !text.contains(u'\r')) return text;
  QString quoted = text;
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

QString csvLine(const QStringList& cells) {
  QStringList out;
  out.reserve(cells.size());
  for (const QString& c : cells) out << csvField(c);
  return out.join(u',');
}

}  // namespace

QByteArray buildCsv(const OfficeDocument& document) {
  QStringList lines;
  for (const OfficeSection& s : document.sections) {
    if (!s.table) continue;
    const bool hasRows = !s.table->headers.isEmpty() || !s.table->rows.empty();
    // Skipped before the separator is added, so an empty table leaves no stray blank line.
    if (!hasRows) continue;
    if (!lines.isEmpty()) lines << QString();
    if (!s.table->headers.isEmpty()) lines << csvLine(s.table->headers);
    for (const QStringList& row : s.table->rows) lines << csvLine(row);
  }
  // Headers without rows already count as a line and prevent this fallback.
  if (lines.isEmpty()) {
    lines << csvField(document.title);
    for (const OfficeSection& s : document.sections) {
      if (s.heading) lines << csvField(*s.heading);
      for (const QString& p : s.paragraphs) lines << csvField(p);
      for (const QString& b : s.bullets) lines << csvField(b);
    }
  }
  // The mark is added as raw bytes after the encoding. Line breaks inside a quoted cell stay as
  // they were; CR LF is put only between the joined lines.
  return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8();
}

QByteArray buildPdf(const OfficeDocument& document) {
  constexpr qreal kPageW = 595.28, kPageH = 841.89, kMargin = 32;
  const PdfTheme theme = ReportPdf::pdfTheme();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  ReportPdf::prepareWriter(writer, document.title, false);
  PdfFontSet fonts(theme.families(), &writer);

  // One text element: its direction follows the script it holds.
  auto text = [&](const QString& t, qreal size = 11, bool bold = false) -> BlockP {
    PdfTextStyle style;
    style.size = size;
    style.bold = bold;
    const bool rtl = isRtl(t);
    return std::make_shared<PdfText>(fonts, std::vector<PdfText::Span>{{t, style}}, rtl,
                                     rtl ? HAlign::right : HAlign::left);
  };
  auto space = [](qreal h) -> BlockP { return std::make_shared<PdfSpace>(h); };

  std::vector<BlockP> flow;
  flow.push_back(text(document.title, 18, true));
  if (document.subtitle) flow.push_back(text(*document.subtitle, 12));
  flow.push_back(space(12));
  const qreal width = kPageW - 2 * kMargin;
  for (const OfficeSection& s : document.sections) {
    if (s.heading) {
      flow.push_back(space(8));
      flow.push_back(text(*s.heading, 14, true));
    }
    for (const QString& p : s.paragraphs) {
      flow.push_back(space(4));
      flow.push_back(text(p));
    }
    for (const QString& b : s.bullets) {
      flow.push_back(space(2));
      flow.push_back(text(QStringLiteral("\u2022 ") + b));
    }
    // Ends the work on this section, whose texts are already in the flow; it also keeps the
    // division by columns below away from zero.
    if (!s.table || s.table->columns() < 1) continue;
    const int columns = s.table->columns();
    auto table = std::make_shared<PdfTable>();
    // Equal shares of the text width: four columns get 531.28 / 4 = 132.82 points each.
    table->widths.assign(static_cast<size_t>(columns), width / columns);
    // QStringList::value gives an empty string past the end, so a short row is filled up to the
    // full column count.
    auto row = [&](const QStringList& cells, bool bold) {
      PdfTable::Row r;
      for (int c = 0; c < columns; ++c)
        r.cells.push_back(PdfTable::Cell{text(cells.value(c), 9, bold), std::nullopt, PdfEdges::sym(4, 3)});
      return r;
    };
    if (!s.table->headers.isEmpty()) table->header.push_back(row(s.table->headers, true));
    for (const QStringList& r : s.table->rows) table->rows.push_back(row(r, false));
    flow.push_back(space(6));
    flow.push_back(table);
  }

  QPainter p;
  if (!p.begin(&writer)) throw std::runtime_error("the PDF writer does not start");
  p.setRenderHint(QPainter::Antialiasing);
  // Device pixels per point, so everything after the scale is measured in points. It relies on
  // width() spanning the whole page, because the writer's own margins would shrink it.
  const qreal unit = writer.width() / writer.pageLayout().fullRectPoints().width();
  p.scale(unit, unit);
  const PdfPagePlan plan = planPages(
      flow, width, [&](int) { return kMargin; }, kPageH - kMargin);
  for (size_t i = 0; i < plan.pages.size(); ++i) {
    // begin has already opened the first page; a call for index 0 would put a blank page in front.
    if (i > 0) writer.newPage();
    for (const auto& piece : plan.pages[i]) {
      const QRectF r(kMargin, piece.y, width, piece.h);
      if (piece.table) piece.table->paintSlice(p, r, piece.from, piece.to, piece.withHeader);
      else piece.block->paint(p, r);
    }
  }
  // Ending the painter makes the writer complete the PDF, so bytes must not be used before this
  // has succeeded.
  if (!p.end()) throw std::runtime_error("the PDF was not finished");
  buffer.close();
  return bytes;
}
