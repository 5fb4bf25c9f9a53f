#pragma once

// The assistant's file tools over the chat's work files: read_file (workbook outlines and
// rows, Word outlines, texts, slides, zip listings) and edit_document. Answers are JSON
// texts for the model with their keys in a fixed order; a problem the tool can describe is
// an "error" in the answer, never an exception.

#include "agent/audit/work_files.h"
#include "agent/tool_set.h"

#include "core/utils/json_fwd.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One sheet as a spreadsheet decoder gives it: each cell's value as text.
struct SheetText {
  QString name;
  QList<QStringList> rows;
  int rowCount = 0;
  int columnCount = 0;
};

namespace FileTools {

// Bounds of what reaches the model.
inline constexpr int kTextMax = 20000;
inline constexpr int kRowsPerRead = 300;
inline constexpr int kOutlineMax = 8000;
inline constexpr int kOutlinePreviewRows = 8;
inline constexpr qint64 kXlsxRowsAll = 1LL << 40;

// read_file: the file named by "file_name" (or the newest one) as text for the model.
QString readFile(const Json& input, const WorkFileStore& store);
// The PDF that read_file will read, whose pages go to the model with the result.
std::optional<WorkFile> pdfToAttach(const Json& input, const WorkFileStore& store);
// The sheets, their sizes and the first rows of each, within 8,000 characters. Throws
// std::runtime_error when the bytes are no workbook.
QString outlineWorkbook(const QByteArray& bytes);
// Rows from..to (1-based) numbered; throws std::runtime_error when `from` is past the end.
QString sheetRows(const SheetText& sheet, qint64 from, qint64 to);
// The first rows that hold something, numbered, then the row count when more follow.
QString previewSheet(const SheetText& sheet, int maxRows = 40);
// The workbook's sheets decoded for reading rows; only rows textFrom..textTo (1-based) get
// their texts, the others stay empty but count. Throws std::runtime_error.
QList<SheetText> decodeWorkbook(const QByteArray& bytes, qint64 textFrom = 1, qint64 textTo = kXlsxRowsAll);
// A text for the model: whole up to 20,000 characters, else cut with "\n… (cut)".
QString clip(const QString& text);

// edit_document: the operations applied to a copy of a .docx of the chat, stored as its
// next version (or the named copy) and delivered as an export result.
QString editDocument(const Json& input, WorkFileStore& store);

// The stored name of an uploaded workbook that a new workbook keyed by its file name and
// title would replace (eight or more leading characters in common, and at least 0.6 of the
// workbook's name); workbooks create_file made never count.
std::optional<QString> _rebuiltWorkbook(const WorkFileStore& store, const QString& key);

// The export result of a stored file: {"data_check"?, "__export__": {...}}.
QString exportResult(const WorkFile& file, const Json& summary);

}  // namespace FileTools

// The file tools as the turn's dispatch meets them.
class FileToolSet : public AgentToolSet {
 public:
  explicit FileToolSet(WorkFileStore& store) : store_(store) {}
  bool handles(const QString& tool) const override;
  QCoro::Task<QString> run(QString tool, Json input, AgentToolCall call) override;

 private:
  WorkFileStore& store_;
};
