#pragma once

// The format-neutral report that a worksheet fills for export. Texts are already
// formatted for display, in the user's units and the export language; the writers lay
// them out and never compute values. Objects are immutable by convention: every change
// (cleaning, adding a picture) makes a copy.

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "core/export/report_cell.h"

enum class UnitKind;

enum class ReportStyle { standard, engineeringPage };
enum class SectionRole { inputs, outputs, table };
enum class ReportZone { data, pumping, wide };
// Positions carry meaning: writer, extension and MIME type are chosen by them.
enum class ReportFormat { pdf, word, excel };
enum class ReportLayout { onePage, multiPage };
enum class ReportColors { color, blackAndWhite };
enum class ExportStage { report, render, check, deliver };
enum class ExportAction { share, save, print };
enum class FileStage { reading, uploading, done, failed };
// printedToFile: the print dialog's "Print to File (PDF)"; where is the written file's path.
enum class DeliveredHow { saved, downloaded, shared, sharedInstead, savedInstead, printed, printedToFile };
enum class DeliveryProblem { fileInUse, noPermission, noSpace, blocked, needsAccount, unsupported, unknown };

// Member names as they appear in log texts.
QString enumName(ReportStyle v);
QString enumName(SectionRole v);
QString enumName(ReportZone v);
QString enumName(ReportAlign v);
QString enumName(ReportFormat v);
QString enumName(ReportLayout v);
QString enumName(ReportColors v);
QString enumName(ExportStage v);
QString enumName(ExportAction v);
QString enumName(FileStage v);
QString enumName(DeliveredHow v);
QString enumName(DeliveryProblem v);

struct ReportField {
  QString label;
  QString value;
  QString unit;
  bool key = false;

  // The value converted from its stored API unit into the user's unit.
  static ReportField measure(const QString& label, const QString& storedValue, const QString& apiSymbol,
                             bool key = false);
  // A figure the sheet computed, in its kind's stored unit: formatted once, in the user's
  // unit, to `decimals` in the stored unit (a converted unit takes its own); blank when the
  // figure is not finite.
  static ReportField quantity(const QString& label, double value, UnitKind kind, int decimals, bool key = false);
  // The value, a blank and the unit when there is one.
  QString display() const;
};

using ReportRow = std::vector<ReportCell>;

struct ReportSection {
  std::optional<std::vector<ReportField>> fields;
  QString title;
  SectionRole role = SectionRole::inputs;
  ReportZone zone = ReportZone::data;
  std::optional<QString> writeIn;
  std::optional<long long> headerFill;
  std::optional<long long> headerText;
  std::optional<long long> rowTint;
  std::optional<std::vector<std::optional<ReportAlign>>> aligns;
  std::optional<std::vector<QString>> headers;
  std::optional<std::vector<ReportRow>> rows;
  // A line printed under a table, read with it ("each count is worked out from its own
  // volume"); none for most tables.
  std::optional<QString> note;

  bool isTable() const { return headers.has_value(); }
  // No fields, or a table without rows or without columns.
  bool isEmpty() const;

  static ReportSection fieldSection(const QString& title, std::vector<ReportField> fields,
                                    SectionRole role = SectionRole::inputs, ReportZone zone = ReportZone::data);
  static ReportSection table(const QString& title, std::vector<QString> headers, std::vector<ReportRow> rows,
                             ReportZone zone = ReportZone::data);
  // A table whose unit-bearing columns show in the user's units.
  static ReportSection unitTable(const std::vector<QString>& headings, const std::vector<ReportRow>& rows,
                                 const QString& title, std::optional<QString> writeIn = std::nullopt,
                                 ReportZone zone = ReportZone::data);
  // The same, converting the rows in place (a long record is not copied first).
  static ReportSection unitTable(const std::vector<QString>& headings, std::vector<ReportRow>&& rows,
                                 const QString& title, std::optional<QString> writeIn,
                                 ReportZone zone = ReportZone::data);
};

struct ReportChart {
  QString title;
  QString xLabel;
  QString yLabel;
  std::vector<std::pair<double, double>> points;
  QString note;
};

struct SheetReport {
  QString sheetName;
  QString kind;
  std::vector<ReportField> headerFields;
  std::vector<ReportSection> sections;
  std::optional<QByteArray> schematicPng;
  std::optional<ReportChart> chart;
  ReportStyle style = ReportStyle::standard;
  std::vector<ReportField> headline;
  std::vector<QString> checks;
  std::vector<QString> signOff;
  std::vector<ReportField> notes;
  bool excelTableFirst = false;
  bool excelWholeSheet = false;

  SheetReport withSchematic(std::optional<QByteArray> png) const;
  // The base of the exported file's name: letters and digits of any script, runs of
  // everything else as one "_"; the kind key when nothing is left.
  QString fileBaseName() const;
};

struct ReportBranding {
  std::optional<QString> company;
  std::optional<QByteArray> logo;
  bool operator==(const ReportBranding&) const = default;
};

// The export language, from the app strings in force.
class ExportWords {
 public:
  static QString code();
  static bool english() { return code() == QLatin1String("en"); }
  static bool rtl() { return code() == QLatin1String("ar"); }
  // The code of a locale name: the text before the first "_" or "-".
  static QString codeOf(const QString& localeName);
};

// Pictures handed to the writers. Decoding is bounded: a small file can describe a
// huge bitmap (a 500 KB one-bit PNG of 20000 by 20000 pixels decodes to over a
// gigabyte), so a picture whose header names more pixels than the bound is refused
// when picked and treated as absent by the writers.
class ReportImages {
 public:
  static constexpr int kMaxSide = 8192;
  static constexpr qint64 kMaxPixels = 16LL * 1024 * 1024;
  // True when the bytes carry a PNG or JPEG header whose size lies within the bound.
  static bool fits(const QByteArray& bytes);
};

// A grey-level PNG of the picture, alpha kept; the very same bytes when they do not
// decode (or exceed the bound).
QByteArray grayscalePng(const QByteArray& bytes);
