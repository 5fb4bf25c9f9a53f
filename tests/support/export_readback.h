#pragma once

// Reading exported files back: PDF through poppler's tools, DOCX and XLSX packages
// through libzip and pugixml, and conversions through LibreOffice run headless with a
// profile of its own. A tool that is not installed reads as absent, so tests can skip.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <pugixml.hpp>

namespace readback {

bool hasTool(const QString& program);
// The output of a tool run on the bytes written to a temporary file, or none.
std::optional<QString> runOn(const QString& program, const QStringList& argsBefore, const QByteArray& bytes,
                             const QString& suffix, const QStringList& argsAfter = {});

std::optional<QString> pdfText(const QByteArray& pdf, const QStringList& options = {});
std::optional<int> pdfPages(const QByteArray& pdf);
// pdffonts rows: name, type and whether embedded.
struct PdfFontRow {
  QString name;
  QString type;
  bool embedded = false;
};
std::optional<std::vector<PdfFontRow>> pdfFonts(const QByteArray& pdf);
// Page images (pdftoppm) written as PNG files into folder; their paths.
QStringList pdfPageImages(const QByteArray& pdf, const QString& folder, const QString& prefix, int dpi = 60);

// One part of a ZIP package, or none.
std::optional<QByteArray> part(const QByteArray& package, const QString& name);
QStringList partNames(const QByteArray& package);
// The part parsed; an empty document with a failed result when it does not parse.
struct Xml {
  pugi::xml_document doc;
  bool ok = false;
  QString error;
};
std::unique_ptr<Xml> xml(const QByteArray& package, const QString& name);
// The names of an element's children, in order.
QStringList childNames(const pugi::xml_node& node);

bool hasLibreOffice();
// Converts the bytes (of the given suffix, "docx" or "xlsx") to the target format
// ("pdf", "csv", or a target with filter options such as "csv:Text - txt - csv
// (StarCalc):44,34,76"); none when LibreOffice is absent or fails. With `recalculate` a
// workbook's formulas are worked out again on loading instead of showing their cached values.
std::optional<QByteArray> convert(const QByteArray& bytes, const QString& suffix, const QString& target,
                                  bool recalculate = false);

}  // namespace readback
