// create_file: a new office file from the model's document description, kept among the
// chat's work files and delivered as an export result.

#include "agent/files/file_tools.h"
#include "agent/files/file_tools_detail.h"
#include "agent/files/made_files.h"
#include "core/utils/json.h"

#include "core/export/delivery_gate.h"
#include "core/export/office_writer.h"

#include <stdexcept>

using file_tools_detail::errorJson;
using file_tools_detail::textArg;

namespace FileTools {

QByteArray documentBytes(const OfficeDocument& document, const QString& format) {
  if (format == QLatin1String("docx")) return buildDocx(document);
  if (format == QLatin1String("pptx")) return buildPptx(document);
  if (format == QLatin1String("xlsx")) return buildXlsx(document);
  if (format == QLatin1String("pdf")) return buildPdf(document);
  if (format == QLatin1String("csv")) return buildCsv(document);
  throw std::invalid_argument("no writer for " + format.toStdString());
}

QString formatArg(const Json& input) {
  const QString asked = textArg(input, "format").toLower();
  return asked.isEmpty() ? QStringLiteral("xlsx") : asked;
}

QCoro::Task<QString> createFile(Json input, WorkFileStore& store) {
  const QString format = formatArg(input);
  if (!officeMimeType(format))
    co_return errorJson(QStringLiteral("Unsupported format \"") + format + QStringLiteral("\"."));
  const QString fileName = textArg(input, "file_name");
  if (format == QLatin1String("xlsx")) {
    if (const auto replaced = _rebuiltWorkbook(store, fileName + u' ' + textArg(input, "title")))
      co_return errorJson(
          QStringLiteral("Not done: this would replace the user's workbook \"") + *replaced +
          QStringLiteral(
              "\" with a new file and lose its sheets, layout and formulas. Edit it with edit_spreadsheet "
              "(output_name for each copy asked for), with readings by reference: a list for several photos, "
              "implied_decimals for lengths written without the point."));
  }
  OfficeDocument document;
  try {
    document = OfficeDocument::fromJson(input);
  } catch (const std::invalid_argument& e) {
    // A description of the wrong shape is the model's to mend, not a fault of the tool.
    co_return errorJson(QStringLiteral("Not done: ") + QString::fromUtf8(e.what()));
  }
  const QByteArray bytes = documentBytes(document, format);
  const QString name = _safeFileName(fileName.isEmpty() ? document.title : fileName, format);
  // A table of hundreds of thousands of rows makes a package past the bounds every reader
  // keeps to: it would be stored and announced, then stopped at delivery.
  if (const auto problem = DeliveryGate::problemWith(name, bytes))
    co_return errorJson(QStringLiteral("Not done: the file would not open (") + *problem +
                        QStringLiteral("). Make it smaller, or split the table over several files."));
  const WorkFile stored = store.add(WorkFile{name, *officeMimeType(format), bytes});
  store.markMade(stored.fileName);
  int tables = 0;
  for (const OfficeSection& s : document.sections) tables += s.table.has_value();
  Json summary = Json::object();
  summary["file_name"] = stored.fileName.toStdString();
  summary["sections"] = static_cast<int>(document.sections.size());
  summary["tables"] = tables;
  summary["note"] = "File created; the user can download it from the chat.";
  co_return exportResult(stored, summary);
}

}  // namespace FileTools
