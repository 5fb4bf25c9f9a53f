#pragma once

// The assistant's file tools over the chat's work files: read_file (workbook outlines and
// rows, Word outlines, texts, slides, zip listings) and edit_document. Answers are JSON
// texts for the model with their keys in a fixed order; a problem the tool can describe is
// an "error" in the answer, never an exception.

#include "agent/audit/work_files.h"
#include "agent/files/readings.h"
#include "agent/tool_set.h"

#include "core/ai/gemini_service.h"

#include "core/utils/json_fwd.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <set>
#include <optional>

struct OfficeDocument;

// One sheet as a spreadsheet decoder gives it: each cell's value as text.
struct SheetText {
  QString name;
  // Each row's texts by column; a wide row with few values (one far out at XFD) holds only
  // those, each named by its column ("XFD=5"), as read_file writes such a row. Rows after the
  // last one given texts may be left out of the list: they count in rowCount.
  QList<QStringList> rows;
  int rowCount = 0;
  int columnCount = 0;
  // What a spreadsheet does not show: the sheet ("hidden", "veryHidden" or empty) and its
  // hidden rows (0-based) among those given texts. Cells in hidden columns or under a merged
  // cell are marked in their texts.
  QString state;
  std::set<int> hiddenRows;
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

// convert_file: a file of the chat (a photo or scan, a PDF, a workbook, a Word document, a
// presentation, CSV or text) in another office format, by its layout or by its data. Pages
// go to `readers` unless the store holds their readings. `store` must outlive the task.
QCoro::Task<QString> convertFile(Json input, WorkFileStore& store, PageReaders readers);
// How long one page reading may take before the conversion answers without it.
inline constexpr std::chrono::milliseconds kPageReadLimit{40000};
// The layout HTML of a page reading: its "html", else what its reply text holds from the
// first table, heading or paragraph on; empty when it has neither.
QString layoutHtmlOf(const Json& reading);
bool _isPageImage(const WorkFile& file);
// The name without a final extension of 2 to 5 letters or digits.
QString _baseName(const QString& name);

// The export result of a stored file: {"data_check"?, "__export__": {...}}.
QString exportResult(const WorkFile& file, const Json& summary);

// edit_spreadsheet: the operations made to a copy of a workbook of the chat, in place by the
// workbook patch when it can make them all, else rebuilt and checked; stored as the next
// version (or the named copy) and delivered. `putIn` says which values came from page
// readings: they stay text.
QString editSpreadsheet(const Json& input, WorkFileStore& store, const QList<Readings::PutIn>& putIn = {});

// create_file: a new XLSX, DOCX, PPTX, PDF or CSV file of the document description in
// `input`, stored under a free name and delivered. An xlsx that would stand in for a workbook
// the user brought is refused. `store` must outlive the task.
QCoro::Task<QString> createFile(Json input, WorkFileStore& store);
// The "format" argument in lower case, "xlsx" when absent.
QString formatArg(const Json& input);
// The document written in an office format (xlsx, docx, pptx, pdf or csv).
QByteArray documentBytes(const OfficeDocument& document, const QString& format);

}  // namespace FileTools

// The file tools as the turn's dispatch meets them. For create_file and edit_spreadsheet the
// reading references are replaced by their values first: a bad one answers
// {"error": "BAD_REFERENCE", "problem"} and calls nothing, the resolved lists are named under
// "values_used", and values read from pages stay text in the workbook.
class FileToolSet : public AgentToolSet {
 public:
  explicit FileToolSet(WorkFileStore& store, PageReaders readers = {}) : store_(store), readers_(std::move(readers)) {}
  bool handles(const QString& tool) const override;
  QCoro::Task<QString> run(QString tool, Json input, AgentToolCall call) override;

 private:
  WorkFileStore& store_;
  PageReaders readers_;
};
