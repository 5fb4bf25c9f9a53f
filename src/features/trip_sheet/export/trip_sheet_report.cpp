#include "features/trip_sheet/export/trip_sheet_report.h"

#include "core/l10n/app_strings.h"
#include "core/sheet_grid/sheet_theme.h"
#include "core/units/unit_text.h"
#include "core/utils/number_text.h"
#include "core/widgets/section_type_sheet.h"
#include "features/trip_sheet/calc/trip_calc.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/trip_sheet/grid/trip_sheet_cells.h"
#include "features/trip_sheet/widgets/trip_words.h"
#include "l10n/file_store_texts.h"
#include "l10n/report_export_texts.h"
#include "l10n/reports_texts.h"
#include "l10n/screen_help_texts.h"
#include "l10n/tally_strings_texts.h"

#include <algorithm>
#include <cmath>

namespace {

QString n(double x, int decimals) {
  if (!std::isfinite(x)) return {};
  return numtext::fixed(x, decimals);
}

QString clock(const std::optional<IsoStamp>& t) {
  if (!t || !t->isValid()) return {};
  return t->at.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// The words inside the cells, by the export language.
struct ExportTerms {
  const AppLocalizations& s;
  bool en;

  QString status(TripStatus st) const {
    if (en) return TripSheetReports::statusName(st);
    const QString w = tripStatusLabel(s, st);
    return w.isEmpty() ? QStringLiteral("-") : w;
  }
  QString units(std::optional<TripUnit> u, std::optional<int> c) const {
    return en ? TripSheetReports::unitsName(u, c) : tripUnitsLabel(s, u, c);
  }
  QString mode(TripMode m) const {
    return en ? (m == TripMode::wet ? QStringLiteral("Wet") : QStringLiteral("Dry")) : tripModeLabel(s, m);
  }
  QString dir(TripDirection d) const {
    return en ? (d == TripDirection::pooh ? QStringLiteral("POOH") : QStringLiteral("RIH")) : tripDirLabel(s, d);
  }
  QString job(TripJobType j) const {
    if (!en) return tripJobLabel(s, j);
    switch (j) {
      case TripJobType::pooh: return QStringLiteral("POOH");
      case TripJobType::rih: return QStringLiteral("RIH");
      case TripJobType::wiper: return QStringLiteral("Wiper / check trip");
      case TripJobType::casing: return QStringLiteral("Casing run");
      case TripJobType::liner: return QStringLiteral("Liner on drill pipe");
      case TripJobType::tubing: return QStringLiteral("Tubing");
      case TripJobType::stripping: return QStringLiteral("Stripping");
    }
    return {};
  }
  QString part(const QString& name) const { return en ? name : sectionTypeLabel(s, name); }
  // A word inside a formula's string literal.
  static QString quoted(const QString& word) {
    QString q = word;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
  }
};

ReportCell cell(const QString& text) {
  ReportCell c;
  c.text = text;
  return c;
}

// A record cell while the lines are built: its stored-unit text; the number that text shows
// (before a "+?" mark) and to how many decimals; the sheet's own figure; whether a workbook
// reading the cell gets that figure; and its formula.
struct Slot {
  QString text;
  std::optional<double> number;
  int decimals = 0;
  QString mark;
  std::optional<double> figure;
  bool exact = false;
  std::optional<QString> formula;
};

// One unit-bearing column of the record as the exported file shows it: a cell's number in
// the user's unit, and whether the cell holds the figure to the last digit.
struct Measure {
  std::optional<QString> api;  // "ft", "bbl", "bbl/ft"; none for a column without a unit

  // The user's unit, looked up once per report (every cell of a long record asks).
  AppUnit unit() const {
    if (!unit_) unit_ = UnitText::unit(*UnitText::kindOfApi(*api));
    return *unit_;
  }
  bool base() const {
    if (!base_) base_ = !api || unit().isBase();
    return *base_;
  }
  mutable std::optional<AppUnit> unit_{};
  mutable std::optional<bool> base_{};
  // The text the report shows for a cell: its number converted once, as the unit table
  // converts, with its mark; a text without a number as it stands.
  QString shown(const Slot& x) const {
    if (base() || !x.number) return x.text;
    return UnitText::reportFigure(*x.number, unit().kind, x.decimals) + x.mark;
  }
  double user(double figure) const { return base() ? figure : unit().fromBase(figure); }
  // The shown text is a plain number equal to the figure: a workbook that reads the cell
  // gets exactly the sheet's own figure.
  bool exact(const Slot& x) const {
    if (!x.number || !x.mark.isEmpty() || !x.figure || !std::isfinite(*x.figure)) return false;
    const int d = base() ? x.decimals : UnitFormat::decimalsFor(unit(), x.decimals);
    const double p = UnitRound::pow10(d);
    const double read = std::round(user(*x.number) * p) / p;
    if (!std::isfinite(read)) return false;
    const double want = user(*x.figure);
    return std::fabs(read - want) <= 1e-9 * std::max(1.0, std::fabs(want));
  }
};

enum Col { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, kCols };

bool overridden(const TripRow& r, const char* key) { return r.overrides.contains(QString::fromLatin1(key)); }

}  // namespace

QString TripSheetReports::statusName(TripStatus s) {
  switch (s) {
    case TripStatus::baseline: return QStringLiteral("Baseline");
    case TripStatus::ok: return QStringLiteral("OK");
    case TripStatus::losses: return QStringLiteral("LOSSES \u2013 check");
    case TripStatus::gainSwab: return QStringLiteral("GAIN/SWAB \u2013 flow check");
    default: return QStringLiteral("-");
  }
}

QString TripSheetReports::unitsName(std::optional<TripUnit> unit, std::optional<int> count) {
  if (!unit || !count) return {};
  const QString word = *unit == TripUnit::tool    ? QStringLiteral("tool")
                       : *unit == TripUnit::joint ? QStringLiteral("jt")
                                                  : QStringLiteral("std");
  if (*count == 1) return QStringLiteral("1 ") + word;
  return QString::number(*count) + QLatin1Char(' ') + word + QLatin1Char('s');
}

QString TripSheetReports::unitsOf(const TripComponent& c) {
  const auto counts = c.unitCounts();
  if (counts.empty()) return unitsName(c.unit, TripCalc::unitsIn(&c, c.length));
  QStringList parts;
  for (TripUnit u : {TripUnit::stand, TripUnit::joint, TripUnit::tool}) {
    const auto it = std::find_if(counts.begin(), counts.end(), [u](const auto& e) { return e.first == u; });
    if (it != counts.end() && it->second > 0) parts << unitsName(u, it->second);
  }
  return parts.join(QStringLiteral(" + "));
}

QCoro::Task<SheetReport> TripSheetReports::fromController(TripController& controller) {
  const TripDocumentP d = controller.trip();
  co_return fromDoc(*d, d->sheetName);
}

ReportSection TripSheetReports::sheetRecord(const TripDocument& d) {
  const AppLocalizations& s = AppStrings::current();
  const bool en = ExportWords::english();
  const TripDocumentP doc = TripDocument::make(d);
  TripSheetCells cells(doc);
  const TripWordsL10n l10nWords(s);
  const TripWords& words = en ? static_cast<const TripWords&>(TripWordsEn::instance()) : l10nWords;
  const QStringList& cols = cells.columns();
  std::vector<QString> headers{QStringLiteral("#")};
  for (const QString& k : cols) headers.push_back(cells.title(k, words));
  const SheetLayout& layout = *doc->layout;
  SheetReportLooks looks{layout, QStringList{QStringLiteral("number")} + cols, 2};
  std::vector<ReportRow> rows;
  rows.reserve(static_cast<size_t>(cells.rowKeys().size()));
  for (const QString& key : cells.rowKeys()) {
    ReportRow line;
    line.push_back(cell(QString::number(cells.indexOf(key))));
    for (const QString& k : cols) {
      ReportCell c = cell(cells.shown(key, k, words));
      if (layout.columnColors.contains(k)) c.fill = layout.columnColors.value(k);
      line.push_back(std::move(c));
    }
    rows.push_back(looks.row(key, line));
  }
  ReportSection sec =
      ReportSection::table(reportsTexts(s).exTripRecord(), std::move(headers), std::move(rows), ReportZone::wide);
  sec.role = SectionRole::table;
  const SheetTheme& theme = SheetTheme::byName(layout.theme);
  sec.headerFill = theme.headerFill;
  sec.headerText = theme.headerText;
  sec.rowTint = theme.rowStripe;
  return sec;
}

namespace {

std::vector<QString> standardHeaders(const AppLocalizations& s) {
  const QString ft = QStringLiteral(" (ft)"), bbl = QStringLiteral(" (bbl)");
  return {QStringLiteral("#"),
          reportsTexts(s).exTime(),
          reportExportTexts(s).exDirShort(),
          reportExportTexts(s).exCompAtRotary(),
          reportExportTexts(s).exMode(),
          reportsTexts(s).exBitDepth() + ft,
          reportExportTexts(s).exStdsJts(),
          reportExportTexts(s).exTripTank() + bbl,
          reportExportTexts(s).exRefillDump() + bbl,
          reportsTexts(s).exInterval() + ft,
          reportExportTexts(s).exDispUsed() + QStringLiteral(" (bbl/ft)"),
          reportsTexts(s).exExpected() + bbl,
          reportExportTexts(s).exCumExpected() + bbl,
          reportsTexts(s).exActual() + bbl,
          reportExportTexts(s).exCumActual() + bbl,
          reportExportTexts(s).exDiscrepancy() + bbl,
          reportExportTexts(s).exCumDiscrepancy() + bbl,
          reportExportTexts(s).exStatus(),
          reportExportTexts(s).exFlowCheck(),
          reportsTexts(s).exRemarks()};
}

// One line of the record while it is built: its cells, and how each column is shown.
struct RecordLine {
  const Measure* m;
  Slot x[kCols];

  // A cell showing a number to d decimals, then its mark.
  void number(int c, double shown, int d, std::optional<double> figure, const QString& mark = {}) {
    x[c].text = n(shown, d) + mark;
    if (std::isfinite(shown)) x[c].number = shown;
    x[c].decimals = d;
    x[c].mark = mark;
    x[c].figure = figure;
    x[c].exact = m[c].exact(x[c]);
  }
  // A cell whose text is no number ("-", "—").
  void other(int c, const QString& text, std::optional<double> figure) {
    x[c].text = text;
    x[c].figure = figure;
  }
  void volumeOr(int c, const std::optional<double>& v) {
    if (v) number(c, *v, 2, v);
    else other(c, QStringLiteral("-"), v);
  }
};

// The standard trip record: one line a row of the sheet, its unit columns in the user's
// units, and formulas where a workbook reading them works out the sheet's own figures.
class StandardRecord {
 public:
  StandardRecord(const TripDocument& d, const std::vector<TripRowResult>& results, const ExportTerms& w)
      : d_(d), results_(results), w_(w) {
    m_[F] = m_[J] = length_;
    m_[K] = capacity_;
    for (int c : {H, I, L, M, N, O, P, Q}) m_[c] = volume_;
    // J × K is a volume in the user's units only when the capacity unit is volume per length.
    if (!capacity_.base() || !volume_.base() || !length_.base()) {
      const double want = volume_.unit().factor / length_.unit().factor;
      productFits_ = std::fabs(capacity_.unit().factor - want) <= 1e-6 * std::fabs(want);
    }
    Slot tol;
    tol.text = n(d.tolerance, 2);
    if (std::isfinite(d.tolerance)) tol.number = tol.figure = d.tolerance;
    tol.decimals = 2;
    tolExact_ = volume_.exact(tol);
    tolFormula_ = volume_.shown(tol);
    pooh_ = ExportTerms::quoted(w.dir(TripDirection::pooh));
    losses_ = ExportTerms::quoted(w.status(TripStatus::losses));
    gain_ = ExportTerms::quoted(w.status(TripStatus::gainSwab));
    ok_ = ExportTerms::quoted(w.status(TripStatus::ok));
  }

  ReportSection section() const {
    std::vector<ReportRow> rows;
    rows.reserve(static_cast<size_t>(d_.rows.size()));
    RecordLine prev{m_, {}};
    for (int i = 0; i < d_.rows.size(); ++i) {
      RecordLine line = lineOf(i, prev);
      rows.push_back(cellsOf(line));
      prev = line;
    }
    return ReportSection::unitTable(standardHeaders(w_.s), std::move(rows), reportsTexts(w_.s).exTripRecord(),
                                    std::nullopt, ReportZone::wide);
  }

 private:
  RecordLine lineOf(int i, const RecordLine& prev) const {
    const TripRow& row = *d_.rows[i];
    RecordLine line{m_, {}};
    Slot* x = line.x;
    const auto depth = row.bitDepth && std::isfinite(*row.bitDepth) ? row.bitDepth : std::nullopt;
    const auto reading = row.tripTank && std::isfinite(*row.tripTank) ? row.tripTank : std::nullopt;
    x[B].text = clock(row.time);
    x[C].text = w_.dir(row.direction);
    line.number(F, depth.value_or(0), 0, depth);
    if (reading) line.number(H, *reading, 1, reading);
    else line.other(H, QStringLiteral("-"), reading);
    x[S].text = row.flowCheck;
    x[T].text = row.remarks;
    if (i == 0) {
      x[A].text = QStringLiteral("0");
      for (int c = J; c <= Q; ++c) line.number(c, 0.0, 0, 0.0);
      x[R].text = w_.status(TripStatus::baseline);
      return line;
    }
    const TripRowResult& res = results_[static_cast<size_t>(i)];
    x[A].text = QString::number(i);
    const TripComponentP comp = d_.componentById(row.componentId);
    x[D].text = comp ? w_.part(comp->name) : QString();
    x[E].text = w_.mode(row.mode);
    x[G].text = w_.units(TripCalc::unitOfRow(d_, i), TripCalc::unitsOfRow(d_, i, res.moved));
    const QString unsure = QStringLiteral(" +?");
    line.number(I, row.refill, 1, std::isfinite(row.refill) ? std::optional(row.refill) : std::nullopt);
    line.number(J, res.moved, 0, res.moved);
    if (res.known) line.number(K, res.displacement, 5, res.displacement);
    else line.other(K, QStringLiteral("\u2014"), std::nullopt);
    // As TripRowResult::theoText writes it: marked when a part has no displacement figure.
    if (res.known || std::fabs(res.theo) >= 0.005)
      line.number(L, res.theo, 2, res.theo, res.known ? QString() : unsure);
    else line.other(L, res.theoText(), res.theo);
    line.number(M, res.theoTotal, 2, res.theoTotal, res.theoExact ? QString() : unsure);
    line.volumeOr(N, res.meas);
    line.volumeOr(O, res.measTotal);
    line.volumeOr(P, res.intDiff);
    line.volumeOr(Q, res.cumDiff);
    x[R].text = w_.status(res.status);
    if (res.intDiff.has_value() && d_.rows[i - 1]->tripTank.has_value()) link(line, prev, row, res);
    return line;
  }

  // A cell carries a formula only when every cell it reads gives the workbook the sheet's
  // own figure and its own figure is not typed over; otherwise the workbook would work out
  // another number than the one the sheet shows.
  void link(RecordLine& line, const RecordLine& before, const TripRow& row, const TripRowResult& res) const {
    Slot* x = line.x;
    const Slot* prev = before.x;
    auto to = [&](int c, bool reads, const QString& formula) {
      if (!reads) return;
      x[c].formula = formula;
      x[c].exact = true;
    };
    to(J, prev[F].exact && x[F].exact, QStringLiteral("ABS(F{p}-F{r})"));
    to(L, res.known && productFits_ && x[J].exact && x[K].exact && !overridden(row, "theo"),
       QStringLiteral("J{r}*K{r}"));
    to(M, res.theoExact && prev[M].exact && x[L].exact && !overridden(row, "theoTotal"), QStringLiteral("M{p}+L{r}"));
    to(N, prev[H].exact && x[I].exact && x[H].exact && !overridden(row, "meas"),
       QStringLiteral("IF(C{r}=") + pooh_ + QStringLiteral(",H{p}+I{r}-H{r},H{r}-H{p}+I{r})"));
    to(O, prev[O].exact && x[N].exact && !overridden(row, "measTotal"), QStringLiteral("O{p}+N{r}"));
    to(P, x[N].exact && x[L].exact && !overridden(row, "intDiff"),
       QStringLiteral("IF(C{r}=") + pooh_ + QStringLiteral(",N{r}-L{r},L{r}-N{r})"));
    to(Q, prev[Q].exact && x[P].exact && !overridden(row, "cumDiff"), QStringLiteral("Q{p}+P{r}"));
    if (x[Q].exact && tolExact_)
      x[R].formula = QStringLiteral("IF(Q{r}>") + tolFormula_ + QStringLiteral(",") + losses_ +
                     QStringLiteral(",IF(Q{r}<-") + tolFormula_ + QStringLiteral(",") + gain_ + QStringLiteral(",") +
                     ok_ + QStringLiteral("))");
  }

  ReportRow cellsOf(const RecordLine& line) const {
    const Slot* x = line.x;
    ReportRow cells;
    cells.reserve(kCols);
    for (int c = 0; c < kCols; ++c) {
      ReportCell rc = cell(x[c].text);
      if (x[c].formula) {
        // The unit table leaves formula cells as they are: they get the user's unit here.
        rc.formula = x[c].formula;
        rc.text = m_[c].shown(x[c]);
      } else if (m_[c].api && !m_[c].base() && !x[c].mark.isEmpty()) {
        // A figure with a mark behind it is no number to the unit table; it is converted here.
        rc.text = m_[c].shown(x[c]);
      } else if (x[c].number) {
        rc.figure = x[c].number;
        rc.decimals = x[c].decimals;
      }
      cells.push_back(std::move(rc));
    }
    return cells;
  }

  const TripDocument& d_;
  const std::vector<TripRowResult>& results_;
  const ExportTerms& w_;
  const Measure length_{QStringLiteral("ft")}, volume_{QStringLiteral("bbl")}, capacity_{QStringLiteral("bbl/ft")};
  Measure m_[kCols];
  bool productFits_ = true;
  bool tolExact_ = false;
  QString tolFormula_, pooh_, losses_, gain_, ok_;
};

ReportSection standardRecord(const TripDocument& d, const std::vector<TripRowResult>& results, const ExportTerms& w) {
  return StandardRecord(d, results, w).section();
}

}  // namespace

SheetReport TripSheetReports::fromDoc(const TripDocument& d, std::optional<QString> title) {
  const AppLocalizations& s = AppStrings::current();
  const ExportTerms w{s, ExportWords::english()};
  const std::vector<TripRowResult> results = TripCalc::compute(d);
  const TripSummary sum = TripCalc::summarize(d, results);

  SheetReport r;
  if (title && !title->trimmed().isEmpty()) r.sheetName = *title;
  else
    r.sheetName = d.wellName.trimmed().isEmpty()
                      ? screenHelpTexts(s).tileTripSheet()
                      : screenHelpTexts(s).tileTripSheet() + QLatin1Char(' ') + d.wellName.trimmed();
  r.kind = QStringLiteral("trip_sheet");
  r.style = ReportStyle::standard;

  auto header = [&](const QString& label, const QString& text) {
    if (!text.trimmed().isEmpty()) r.headerFields.push_back(ReportField{label, text, QString(), false});
  };
  header(reportsTexts(s).exRig(), d.rigName);
  header(reportsTexts(s).exWell(), d.wellName);
  header(reportsTexts(s).exCountry(), d.country);
  header(fileStoreTexts(s).brainFilterDate(), d.date);
  r.headerFields.push_back(ReportField{reportExportTexts(s).exTripType(), w.job(d.jobType), QString(), false});
  header(reportExportTexts(s).exTripReason(), d.reason);

  // 1: well and trip.
  std::vector<ReportField> f;
  auto plain = [&](const QString& label, const QString& text) {
    if (!text.trimmed().isEmpty()) f.push_back(ReportField{label, text, QString(), false});
  };
  if (!d.holeSize.trimmed().isEmpty())
    f.push_back(ReportField::measure(reportsTexts(s).exHoleSize(), d.holeSize, QStringLiteral("in")));
  plain(reportExportTexts(s).exLastCasing(), d.lastCasing);
  if (d.shoeDepth) {
    // A measured depth, in the sheet's length unit as every depth of the report.
    ReportField shoe = ReportField::quantity(reportExportTexts(s).exShoeDepth(), *d.shoeDepth, UnitKind::length, 0);
    shoe.unit += QStringLiteral(" MD");
    f.push_back(shoe);
  }
  plain(reportExportTexts(s).exMudType(), d.mudType);
  if (d.mudWeight)
    f.push_back(ReportField::quantity(tallyStringsTexts(s).tlyFieldMud(), *d.mudWeight, UnitKind::mudWeight, 1));
  if (!d.rows.empty())
    f.push_back(ReportField::quantity(reportExportTexts(s).exStartBitDepth(), d.rows[0]->bitDepth.value_or(0),
                                      UnitKind::length, 0));
  if (d.endDepth)
    f.push_back(ReportField::quantity(reportExportTexts(s).exEndBitDepth(), *d.endDepth, UnitKind::length, 0));
  plain(reportExportTexts(s).exSlug(), d.slug);
  if (const auto cap = d.activeTripTank().capacity)
    f.push_back(ReportField::quantity(reportExportTexts(s).exTripTankCapacity(), *cap, UnitKind::volume, 0));
  f.push_back(ReportField::quantity(reportExportTexts(s).exAlarmTolerance(), d.tolerance, UnitKind::volume, 2));
  plain(reportsTexts(s).exDriller(), d.driller);
  plain(reportsTexts(s).exToolpusher(), d.toolpusher);
  if (d.recalculatedFrom)
    f.push_back(ReportField{reportExportTexts(s).exNote(), reportExportTexts(s).exOldSign(*d.recalculatedFrom),
                            QString(), false});
  r.sections.push_back(ReportSection::fieldSection(reportExportTexts(s).exWellAndTrip(), std::move(f),
                                                   SectionRole::inputs, ReportZone::data));

  // 2: the string, top to bottom.
  const QString ftH = QStringLiteral(" (ft)"), capH = QStringLiteral(" (bbl/ft)");
  std::vector<QString> sh{reportsTexts(s).exComponent(),
                          QStringLiteral("OD (in)"),
                          QStringLiteral("ID (in)"),
                          reportExportTexts(s).exLength() + ftH,
                          reportsTexts(s).exUnit(),
                          reportExportTexts(s).exUnitLength() + ftH,
                          reportExportTexts(s).exSteelDisp() + capH,
                          reportsTexts(s).exCapacity() + capH,
                          reportExportTexts(s).exClosedDisp() + capH};
  std::vector<ReportRow> srows;
  const QString dash = QStringLiteral("\u2014");
  for (const TripComponentP& c : d.components) {
    const QString unit = c->unit == TripUnit::tool    ? reportExportTexts(s).exTool()
                         : c->unit == TripUnit::joint ? reportExportTexts(s).exJoint()
                                                      : reportExportTexts(s).exStand();
    const auto figure = [](double x, int d) { return figureCell(n(x, d), x, d); };
    const double id = c->innerDiameter;
    srows.push_back({cell(w.part(c->name)), c->od > 0 ? figure(c->od, 3) : cell(dash),
                     id > 0 ? figure(id, 3) : cell(dash), figure(c->length, 2), cell(unit), figure(c->unitLength, 1),
                     c->steelKnown ? figure(c->steelDisplacement, 5) : cell(dash),
                     id > 0 ? figure(id * id / 1029.4, 5) : cell(dash),
                     c->closedEndKnown ? figure(c->closedEndDisplacement, 5) : cell(dash)});
  }
  r.sections.push_back(ReportSection::unitTable(sh, srows, reportExportTexts(s).exStringTopDown()));

  // 3: the trip record.
  const bool ownLayout = (d.layout && !d.layout->isDefault()) || !d.columns.empty();
  r.sections.push_back(ownLayout ? sheetRecord(d) : standardRecord(d, results, w));

  // 4: the summary.
  std::vector<ReportField> out;
  const UnitKind bbl = UnitKind::volume;
  ReportField total = ReportField::quantity(reportExportTexts(s).exTotalExpected(), sum.totalExpected, bbl, 2);
  if (!sum.exact) total.value = reportExportTexts(s).exPartNoDisp(total.value);
  out.push_back(total);
  out.push_back(ReportField::quantity(reportExportTexts(s).exTotalActual(), sum.totalActual, bbl, 2));
  out.push_back(ReportField::quantity(reportsTexts(s).exNetDiscrepancy(), sum.netDiscrepancy, bbl, 2, true));
  out.push_back(ReportField::quantity(reportExportTexts(s).exLargestGain(), sum.largestGain, bbl, 2));
  out.push_back(ReportField::quantity(reportExportTexts(s).exLargestLoss(), sum.largestLoss, bbl, 2));
  if (sum.duration) {
    const long long minutes = std::chrono::duration_cast<std::chrono::minutes>(*sum.duration).count();
    out.push_back(
        ReportField{reportExportTexts(s).exDuration(),
                    reportExportTexts(s).exHoursMinutes(QString::number(minutes / 60), QString::number(minutes % 60)),
                    QString(), false});
  }
  out.push_back(ReportField{reportExportTexts(s).exFinalStatus(), w.status(sum.status), QString(), true});
  if (!d.comments.trimmed().isEmpty())
    out.push_back(ReportField{reportExportTexts(s).exComments(), d.comments, QString(), false});
  out.push_back(ReportField{reportExportTexts(s).exSign(), reportExportTexts(s).exSignNote(), QString(), false});
  r.sections.push_back(
      ReportSection::fieldSection(reportsTexts(s).exSummary(), std::move(out), SectionRole::outputs, ReportZone::data));

  r.signOff = {reportsTexts(s).exDriller(), reportsTexts(s).exToolpusher(), reportExportTexts(s).exCompanyMan()};

  if (sum.rowsRecorded >= 1) {
    ReportChart chart;
    chart.title = reportsTexts(s).exCumDiscChart();
    // The chart's figures in the sheet's units too: depth and volume as the tables give them.
    const AppUnit depth = UnitText::unit(UnitKind::length), volume = UnitText::unit(UnitKind::volume);
    chart.xLabel = reportsTexts(s).exBitDepth() + QStringLiteral(" (") + depth.symbol + QLatin1Char(')');
    chart.yLabel = reportsTexts(s).exCumDiscChart() + QStringLiteral(" (") + volume.symbol + QLatin1Char(')');
    for (int i = 1; i < d.rows.size(); ++i) {
      const auto& res = results[static_cast<size_t>(i)];
      if (d.rows[i]->bitDepth && res.cumDiff)
        chart.points.emplace_back(depth.fromBase(*d.rows[i]->bitDepth), volume.fromBase(*res.cumDiff));
    }
    r.chart = std::move(chart);
  }
  return r;
}
