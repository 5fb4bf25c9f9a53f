#pragma once

// A rule-based check of files and tables before the assistant relies on them: empty
// fields, placeholder readings, impossible sizes and lengths, broken sums and running
// totals, numbering, mixed units, outliers, dates, spreadsheet errors, garbled text, wrong
// delimiters and differences between files, as short English findings. No model is asked;
// everything is a pure function of what is handed in (the date checks read the Clock).

#include "agent/audit/sheet_cells.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>

class DataAudit {
 public:
  // One finding: 0 a broken cell or formula, 1 a wrong or impossible value, 2 a gap or
  // an inconsistency. Two findings with the same text are the same finding.
  struct Found {
    int severity = 2;
    QString text;
    bool operator==(const Found&) const = default;
  };
  using Findings = QList<Found>;
  using NamedFindings = QList<std::pair<QString, Findings>>;
  using NamedTable = std::pair<QString, AuditTable>;
  using DataRow = std::pair<int, AuditRow>;      // 1-based row number in the table, cells
  using Block = QList<std::pair<int, QString>>;  // column position, header text
  using RowLabel = std::function<QString(int, const AuditRow&)>;
  struct Entry {  // a column entry of the statistical checks
    int row = 0;
    AuditRow cells;
    double value = 0;
  };

  // ---- whole files: report lines, worst first, at most ten and a summary line; never throws
  static QStringList file(const QString& fileName, const QByteArray& bytes);
  static QStringList text(const QString& text);
  static QStringList csv(const QString& text);
  static QStringList docx(const QByteArray& bytes);
  static QStringList workbook(const QByteArray& bytes);
  static QList<NamedTable> sheetsOf(const QString& fileName, const QByteArray& bytes);
  // The text of a file's bytes as far as the audit reads it (at most kMaxLines lines and
  // kMaxTextBytes bytes), malformed UTF-8 replaced, without a byte-order mark.
  static QString decodedText(const QByteArray& bytes);

  // ---- tables
  // Formula texts by (row, column) from 0, when the table is a sheet: a foot row whose cell
  // holds another formula than a sum is checked against that formula.
  using Formulas = std::map<std::pair<int, int>, QString>;
  static Findings audit(const AuditTable& rows, const Formulas* formulas = nullptr);
  static QStringList report(const NamedFindings& named);
  static Findings worstFirst(const Findings& found);
  static QStringList checkRows(const AuditTable& rows);

  // ---- comparison of files and the findings a reply dropped
  using SourceFile = std::pair<QString, QList<NamedTable>>;
  static QStringList compareFiles(const QList<SourceFile>& files, int primaryCount);
  static QStringList missedFindings(const QString& reply, const QStringList& findings);

  // ---- structure
  static QString plain(const QString& header);
  static std::optional<QString> role(const QString& header);
  static QList<int> headers(const AuditTable& rows);
  static bool isHeader(const AuditRow& row);
  static std::optional<int> looseHeader(const AuditTable& rows);
  static bool isSectionHeader(const AuditTable& rows, int index);
  static QList<std::pair<int, QList<DataRow>>> tables(const AuditTable& rows, const QList<int>& headerRows);
  static QList<Block> blocks(const AuditRow& headerRow);
  static Findings scanCells(const AuditTable& rows);
  static Findings checkBlock(const QList<DataRow>& rows, const Block& block, const Formulas* formulas = nullptr);
  static std::optional<QString> twoSpellings(const QStringList& texts);

  // ---- cells
  static std::optional<double> number(const AuditCell& cell);
  static std::pair<std::optional<double>, bool> sizeOf(const AuditCell& cell);
  static bool isError(const AuditCell& cell);
  static bool skip(const AuditCell& cell);
  static QString unitOf(const QString& header);
  static QString g(double v);
  static QString clip(const QString& text);
  static QString cellText(const AuditCell& cell);
  static AuditCell cleaned(const QString& field);

  // ---- statistics
  static double median(const QList<double>& sorted);
  static QStringList outliers(const QList<Entry>& entries, const QString& label, const RowLabel& who,
                              double share = 0.7);
  static QStringList spikes(const QList<Entry>& entries, const QString& label, const RowLabel& who);
  static std::optional<QString> benford(const QList<double>& numbers, const QString& label);
  static std::optional<QDate> date(const AuditCell& cell);
  static Findings checkDates(const QList<DataRow>& rows, int column, const QString& label, const RowLabel& who);

  // ---- delimited and text tables
  static std::optional<QChar> delimiterOf(const QString& text);
  static QStringList splitLine(QStringView line, QChar delimiter);
  static AuditTable parseDelimited(const QString& text, QChar delimiter);
  // The delimiter given, or else the one delimiterOf finds.
  static Findings auditDelimited(const QString& text, std::optional<QChar> delimiter = std::nullopt);
  // A delimited file's columns as the file reader shows them: its separator, not a guess of
  // the audit's own from the first lines (which a logger's preamble can mislead).
  static QChar fileDelimiter(const QString& text);
  static QList<AuditTable> textTables(const QString& text);
  static QList<AuditTable> docxTables(const QByteArray& bytes);
  // The sheets as the general reader gives them (fallback when the cell reader cannot).
  static std::optional<QList<SheetCells>> decoded(const QByteArray& bytes);

  // The placeholder mark: a cell with no reading (a placeholder value, a formula without
  // its stored value).
  static inline const QString kMark = QStringLiteral("=?");
  static constexpr int kMaxLines = 5000;
  static constexpr int kMaxSheetRows = 5000;
  // The places, empty ones counted, of the table made of one sheet and of all the sheets of
  // a workbook: a sheet whose values lie far apart (one in column XFD of every row) is
  // checked as far as they reach, not padded to billions of empty cells.
  static constexpr qint64 kMaxSheetPlaces = 500000;
  static constexpr qint64 kMaxBookPlaces = 2000000;
  static constexpr qsizetype kMaxTextBytes = 16LL * 1024 * 1024;

 private:
  class BlockRules;  // checkBlock's rules over one block, one method per rule family
};
