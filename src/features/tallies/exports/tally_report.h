#pragma once

// A tally as the common export report: the job and pipe fields, the headline figures, the
// rows table with spreadsheet formula templates (so that the workbook works its effective
// lengths, running totals, depths and totals out again from the typed lengths), the lists
// of spares, laid-down and rejected rows, the depth notes, the checks and, for a BHA, the
// drawing of the string. Also the column choice and order that the editor shows.

#include "core/export/report_model.h"
#include "core/theme/color_scheme.h"
#include "features/tallies/calc/tally_math.h"
#include "features/tallies/models/tally_format.h"
#include "features/tallies/models/tally_settings.h"
#include "features/tallies/models/tally_sheet.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class AppLocalizations;

class TallyReport {
 public:
  // The report, with the drawing of a BHA as its picture.
  static QCoro::Task<SheetReport> sheet(TallySheet tally, TallySettings settings);
  // The whole report without a picture.
  static SheetReport _sheet(const TallySheet& tally, const TallySettings& settings);

  static std::vector<ReportField> headerFields(const AppLocalizations& l, const TallyHeader& header, bool bha,
                                               const TallyFormat& format);
  static std::vector<ReportField> jobFields(const AppLocalizations& l, const TallySheet& tally, const TallyCalc& calc,
                                            const TallyFormat& format);
  static std::vector<ReportField> specFields(const AppLocalizations& l, const TallySheet& tally,
                                             const TallyFormat& format);
  static ReportSection rowsTable(const AppLocalizations& l, const TallySheet& tally, const TallyCalc& calc,
                                 const TallySettings& settings, const TallyFormat& format,
                                 const std::optional<QString>& title = std::nullopt);
  static ReportSection _listTable(const AppLocalizations& l, const TallySheet& tally, const TallyFormat& format,
                                  const QString& title, ItemStatus status);

  // The built-in columns the tally shows: the settings' list for the kind without a layout
  // list, else the layout's entries that the kind offers.
  static QList<TallyColumn> columnsOf(const TallySheet& tally, const TallySettings& settings);
  // The column keys in display order: built-ins and "c:" custom keys.
  static QStringList orderOf(const TallySheet& tally, const QStringList& builtIns);
  // "number" followed by orderOf the shown built-ins: the keys as the editor shows them.
  static QStringList screenColumns(const TallySheet& tally, const TallySettings& settings);
  static QString columnLetter(int index);
  // The fixed light scheme the reports' drawings are coloured with, whatever the app's theme.
  static ColorScheme drawingScheme();
  // The columns each kind offers, in their offered order.
  static const QList<TallyColumn>& offeredColumns(TallyKind kind);

  // A stored formula as an Excel formula template over the table's letters and row
  // positions; none when any reference does not resolve or the formula is not one the
  // app's parser accepts with functions of its own table.
  static std::optional<QString> excelFormula(const QString& formula, int rowIndex,
                                             const QHash<QString, QString>& letters, const QList<StringItem>& rows,
                                             const QHash<QString, int>& positions);
};
