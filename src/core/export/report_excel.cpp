/*
 * Turns a report into the bytes of an .xlsx workbook. The entry point picks the colour or the
 * black-and-white style set, has a writer lay out the sheets through the workbook library, closes
 * the workbook into a temporary folder and reads the file back. Cells pass through one put step,
 * which converts text to a number or formula cell's form, resolves the style to a library format
 * and records how far the sheet reaches and how wide its columns are. Column widths and print
 * set-up read those records, so they come after the cells. Style descriptions outlive a run, while
 * library formats belong to one workbook.
 */
#include "core/export/report_excel.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "core/export/office_tools.h"
#include "core/files/out_file.h"
#include "core/l10n/app_strings.h"
#include "core/sheet_grid/formula.h"
#include "core/sheet_grid/formula_parts.h"
#include "core/sheet_grid/formula_text.h"
#include "l10n/reports_texts.h"

namespace {

// A cell style as the workbook library is asked for it. The two style sets describe
// them once per run; each workbook turns a description into its own format once.
struct XStyle {
  bool bold = false, italic = false, underline = false, wrap = false;
  std::optional<quint32> font;  // RRGGBB
  std::optional<quint32> fill;
  std::optional<quint32> border;
  std::optional<double> size;
  bool number = false;
  // A number cell's format: its decimals and whether thousands are grouped, as the report
  // writes the figure ("0.00768" is 0.00000, "1,250.5" #,##0.0).
  int decimals = 2;
  bool grouped = false;
  int align = LXW_ALIGN_LEFT;  // also for General cells, as the set asks
  bool plain = false;          // no number format or alignment of its own
  // Orders styles by value as the key of Writer's format map. A new field must join both tuples,
  // or two styles differing just in that field would share one format.
  bool operator<(const XStyle& o) const {
    return std::tie(bold, italic, underline, wrap, font, fill, border, size, number, decimals, grouped, align, plain) <
           std::tie(o.bold, o.italic, o.underline, o.wrap, o.font, o.fill, o.border, o.size, o.number, o.decimals,
                    o.grouped, o.align, o.plain);
  }
  // The number format of a number cell: built-in 2 for two decimals without grouping.
  QByteArray numberFormat() const {
    // Three decimals with grouping give "#,##0.000"; no decimals give a bare "0" or "#,##0",
    // without a trailing point.
    QByteArray f = grouped ? "#,##0" : "0";
    if (decimals > 0) f += '.' + QByteArray(decimals, '0');
    return f;
  }
};

// How a number cell's text writes its figure: the decimals after its point and whether it
// groups thousands with ",".
struct Written {
  int decimals = 0;
  bool grouped = false;
};
// Counts the digits straight after the first point and stops at the first other character:
// "1,250.50" gives 2 decimals and grouping, "12" gives 0 and none, "3.5 m" gives 1.
Written writtenAs(const QString& text) {
  const QString t = text.trimmed();
  const qsizetype point = t.indexOf(QLatin1Char('.'));
  Written w;
  w.grouped = t.contains(QLatin1Char(','));
  if (point >= 0)
    for (qsizetype i = point + 1; i < t.size() && t[i].isDigit(); ++i) ++w.decimals;
  // A double carries about 15 significant decimal digits, so more places would show noise.
  w.decimals = std::min(w.decimals, 15);
  return w;
}
using StyleP = std::shared_ptr<const XStyle>;

// Skips the two leading alpha digits: "FF123D66" becomes 0x123D66.
quint32 rgbOf(const char* hex) { return static_cast<quint32>(QByteArray(hex).mid(2).toUInt(nullptr, 16)); }

// Style descriptions for one palette, shared across runs. The fixed styles are built once and
// variants are derived on demand and cached, so asking twice for a variant gives the same pointer.
// A derived style is a copy; the one it came from stays as it was, because other cells still use
// it.
class Styles {
 public:
  StyleP plainText, stripeText, plainNumber, stripeNumber, totalText, totalNumber, titleStyle, sectionStyle,
      tableHeaderStyle, labelStyle, resultStyle, checkStyle, footerStyle;
  quint32 stripeFill, bannerFill, titleInk, mutedInk, bannerInk, borderInk, totalFill, checkFill;

  static Styles& color() {
    static Styles s("FFF2F6FA", "FF123D66", "FF123D66", "FF5B6B7C", "FFFFFFFF", "FFD5DEE7", "FFFFF4EC", "FFFFF6DD");
    return s;
  }
  static Styles& mono() {
    static Styles s("FFF7F7F7", "FFD9D9D9", "FF000000", "FF4D4D4D", "FF000000", "FFBFBFBF", "FFF2F2F2", "FFEDEDED");
    return s;
  }

  StyleP filled(long long fill, bool number, bool bold) {
    // The key holds the fill as given, alpha included, so two fills differing just in alpha get
    // two slots. Their styles compare equal, and Writer::format then gives both the same workbook
    // format.
    const QString key = QString::number(fill) + QLatin1Char('|') + (number ? "true" : "false") + QLatin1Char('|') +
                        (bold ? "true" : "false");
    auto& slot = filled_[key];
    if (!slot) slot = cell(static_cast<quint32>(fill) & 0xFFFFFF, borderInk, bold, number);
    return slot;
  }
  // A number style showing a figure as its text writes it; the style itself for two
  // decimals without grouping, which the fixed number styles show.
  StyleP numbered(const StyleP& style, Written w) {
    if (!style->number || (w.decimals == style->decimals && w.grouped == style->grouped)) return style;
    // Decimals and grouping are packed into one int: 5 decimals ungrouped is 10, 1 decimal grouped
    // is 3. The lowest bit is the grouping, so no two pairs collide.
    auto& slot = numbered_[{style.get(), w.decimals * 2 + (w.grouped ? 1 : 0)}];
    if (!slot) {
      XStyle x = *style;
      x.decimals = w.decimals;
      x.grouped = w.grouped;
      slot = std::make_shared<XStyle>(x);
    }
    return slot;
  }
  StyleP aligned(const StyleP& style, ReportAlign align) {
    auto& slot = aligned_[{style.get(), static_cast<int>(align)}];
    if (!slot) {
      XStyle x = *style;
      // Writer::format skips alignment for plain styles, so a header or label style has to stop
      // being plain before its new alignment can show.
      x.plain = false;
      x.align = align == ReportAlign::left     ? LXW_ALIGN_LEFT
                : align == ReportAlign::center ? LXW_ALIGN_CENTER
                                               : LXW_ALIGN_RIGHT;
      slot = std::make_shared<XStyle>(x);
    }
    return slot;
  }
  StyleP looked(const StyleP& style, const ReportLook& look) {
    // The cache relies on look.key() differing whenever two looks differ in a field read below;
    // otherwise the second look would be given the first one's style.
    auto& slot = looked_[{style.get(), look.key()}];
    if (!slot) {
      XStyle x = *style;
      // A look can switch these on but not off: a total cell stays bold when its look does not ask
      // for bold.
      if (look.bold) x.bold = true;
      if (look.italic) x.italic = true;
      if (look.underline) x.underline = true;
      if (look.color) x.font = static_cast<quint32>(*look.color) & 0xFFFFFF;
      // 10.6 becomes 11, 0.2 becomes 1, and 409 is Excel's largest font size. The finite check
      // comes first because clamp would let a NaN through.
      if (look.size && std::isfinite(*look.size)) x.size = std::clamp(std::round(*look.size), 1.0, 409.0);
      if (look.align) {
        x.plain = false;
        x.align = *look.align == ReportAlign::left     ? LXW_ALIGN_LEFT
                  : *look.align == ReportAlign::center ? LXW_ALIGN_CENTER
                                                       : LXW_ALIGN_RIGHT;
      }
      if (look.wrap) x.wrap = true;
      slot = std::make_shared<XStyle>(x);
    }
    return slot;
  }
  StyleP headerOf(long long fill, std::optional<long long> text) {
    XStyle x;
    x.plain = true;
    x.bold = true;
    // Header text without a colour of its own is white. The mask drops the alpha byte, which the
    // library's colours do not have.
    x.font = text ? static_cast<quint32>(*text) & 0xFFFFFF : 0xFFFFFF;
    x.fill = static_cast<quint32>(fill) & 0xFFFFFF;
    auto& slot = headers_[std::make_pair(*x.fill, *x.font)];
    if (!slot) slot = std::make_shared<XStyle>(x);
    return slot;
  }

 private:
  // The eight colours are positional, so color() and mono() must list them in this order. They are
  // set in the initialiser list because the styles made in the body read them.
  Styles(const char* stripe, const char* banner, const char* title, const char* muted, const char* bannerText,
         const char* border, const char* total, const char* check)
      : stripeFill(rgbOf(stripe)),
        bannerFill(rgbOf(banner)),
        titleInk(rgbOf(title)),
        mutedInk(rgbOf(muted)),
        bannerInk(rgbOf(bannerText)),
        borderInk(rgbOf(border)),
        totalFill(rgbOf(total)),
        checkFill(rgbOf(check)) {
    plainText = cell(std::nullopt, borderInk);
    stripeText = cell(stripeFill, borderInk);
    plainNumber = cell(std::nullopt, borderInk, false, true);
    stripeNumber = cell(stripeFill, borderInk, false, true);
    totalText = cell(totalFill, titleInk, true);
    totalNumber = cell(totalFill, titleInk, true, true);
    titleStyle = make([&](XStyle& x) {
      x.bold = true;
      x.size = 14;
      x.font = bannerInk;
      x.fill = bannerFill;
    });
    sectionStyle = make([&](XStyle& x) {
      x.bold = true;
      x.size = 12;
      x.font = titleInk;
    });
    tableHeaderStyle = make([&](XStyle& x) {
      x.bold = true;
      x.font = bannerInk;
      x.fill = bannerFill;
    });
    labelStyle = make([&](XStyle& x) { x.font = mutedInk; });
    resultStyle = make([&](XStyle& x) {
      x.bold = true;
      x.fill = totalFill;
    });
    checkStyle = make([&](XStyle& x) { x.fill = checkFill; });
    footerStyle = make([&](XStyle& x) {
      x.italic = true;
      x.font = mutedInk;
    });
  }
  // Builds styles without number format or alignment, for titles, labels and notes; cell() below
  // builds the bordered table styles, which carry both.
  static StyleP make(const std::function<void(XStyle&)>& f) {
    XStyle x;
    x.plain = true;
    f(x);
    return std::make_shared<XStyle>(x);
  }
  static StyleP cell(std::optional<quint32> fill, quint32 border, bool bold = false, bool number = false) {
    XStyle x;
    x.fill = fill;
    x.border = border;
    x.bold = bold;
    x.number = number;
    x.align = number ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT;
    return std::make_shared<XStyle>(x);
  }
  // The maps below keyed by a raw style pointer need that style to stay alive, as a freed address
  // could be reused and match the wrong entry. The fixed fields and the maps hold their styles for
  // the life of the set and entries are never removed, so pass in only styles obtained from this
  // same set.
  std::map<QString, StyleP> filled_;
  std::map<std::pair<const XStyle*, int>, StyleP> aligned_;
  std::map<std::pair<const XStyle*, int>, StyleP> numbered_;
  std::map<std::pair<const XStyle*, QString>, StyleP> looked_;
  std::map<std::pair<quint32, quint32>, StyleP> headers_;
};

// What has been written to one sheet so far. maxCol and maxRow are zero-based, with -1 for an
// untouched sheet; widths holds the longest counted text of each column, in characters.
struct SheetState {
  lxw_worksheet* ws = nullptr;
  int maxCol = -1, maxRow = -1;
  std::map<int, int> widths;
};

// Fills one workbook. It must not outlive that workbook, because the sheets and formats it points
// to are owned by the library's workbook object.
class Writer {
 public:
  Writer(Styles& styles, lxw_workbook* wb) : st_(styles), wb_(wb), l_(AppStrings::current()) {}

  lxw_format* format(const StyleP& s) {
    if (!s) return nullptr;
    // The lookup goes by the style's value, not its pointer, so equal descriptions reached by
    // different routes cost one format in the workbook.
    auto it = formats_.find(*s);
    if (it != formats_.end()) return it->second;
    lxw_format* f = workbook_add_format(wb_);
    if (s->bold) format_set_bold(f);
    if (s->italic) format_set_italic(f);
    if (s->underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (s->wrap) format_set_text_wrap(f);
    if (s->font) format_set_font_color(f, *s->font);
    if (s->fill) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, *s->fill);
    }
    if (s->border) {
      format_set_border(f, LXW_BORDER_THIN);
      format_set_border_color(f, *s->border);
    }
    if (s->size) format_set_font_size(f, *s->size);
    if (!s->plain) {
      // Built-in format 2 is "0.00" and 0 is General, so a custom format string is needed just for
      // other decimals or for grouping.
      if (s->number && (s->decimals != 2 || s->grouped)) format_set_num_format(f, s->numberFormat().constData());
      else format_set_num_format_index(f, s->number ? 2 : 0);
      format_set_align(f, static_cast<uint8_t>(s->align));
    }
    formats_.emplace(*s, f);
    return f;
  }

  SheetState& newSheet(const QString& wanted) {
    QString base = ReportExcel::sheetName(wanted);
    // A title made up of forbidden characters, such as "///", cleans to nothing; the localized
    // name is tried next, then a fixed one.
    if (base.isEmpty()) base = ReportExcel::sheetName(reportsTexts(l_).exSheet());
    if (base.isEmpty()) base = QStringLiteral("Sheet");
    QString name = base;
    // Excel treats names differing only in case as the same, hence the lower-case set. The suffix
    // counts towards the 31-character limit: for " 10" the base is cut to 28. The cut starts from
    // base each time, so suffixes do not pile up.
    for (int k = 2; taken_.count(name.toLower()); ++k) {
      const QString suffix = QLatin1Char(' ') + QString::number(k);
      name = cutUnits(base, 31 - static_cast<int>(suffix.size())) + suffix;
    }
    taken_.insert(name.toLower());
    SheetState s;
    s.ws = workbook_add_worksheet(wb_, name.toUtf8().constData());
    if (!s.ws) throw std::runtime_error(("the workbook refused the sheet name " + name).toStdString());
    if (ExportWords::rtl()) worksheet_right_to_left(s.ws);
    sheets_.push_back(std::move(s));
    return sheets_.back();
  }

  // Writes one cell and keeps the sheet's records up to date; col and row are zero-based, in the
  // opposite order to the library's calls. A cell written to the library directly would be missing
  // from the print area and the column widths.
  void put(SheetState& s, int col, int row, const ExcelValue& v, const StyleP& style = nullptr,
           std::optional<double> cached = std::nullopt) {
    lxw_format* f = format(style);
    int length = 0;
    if (const auto* t = std::get_if<QString>(&v)) {
      worksheet_write_string(s.ws, row, col, t->toUtf8().constData(), f);
      // Counted in code points, so a character stored as a surrogate pair adds one to the width
      // rather than two.
      length = static_cast<int>(t->toUcs4().size());
    } else if (const auto* i = std::get_if<long long>(&v)) {
      worksheet_write_number(s.ws, row, col, static_cast<double>(*i), f);
      length = static_cast<int>(QString::number(*i).size());
    } else if (const auto* d = std::get_if<double>(&v)) {
      worksheet_write_number(s.ws, row, col, *d, f);
      length = static_cast<int>(QString::number(*d, 'g', 15).size());
    } else if (const auto* fm = std::get_if<ExcelFormula>(&v)) {
      const QByteArray text = (QLatin1Char('=') + fm->text).toUtf8();
      // The value goes in with the formula: viewers that do not recalculate show it.
      if (cached) worksheet_write_formula_num(s.ws, row, col, text.constData(), f, *cached);
      else worksheet_write_formula_str(s.ws, row, col, text.constData(), f, "");
      // The formula's text is not what the reader sees, so a fixed length stands in for its
      // result.
      length = 9;
    }
    s.maxCol = std::max(s.maxCol, col);
    s.maxRow = std::max(s.maxRow, row);
    // Titles, section names and notes can run over the empty cells beside them, and counting them
    // would stretch the first column. The test compares pointers, so it works only with these very
    // style objects, not with copies derived from them.
    if (style == st_.titleStyle || style == st_.sectionStyle || style == st_.footerStyle) return;
    s.widths[col] = std::max(s.widths[col], length);
  }

  static bool hasContent(const ReportSection& s) { return !s.isEmpty(); }

  // Writes the section with its title at zero-based row r and returns the first row after it.
  // Callers add one to that result to leave a blank row.
  int writeSection(SheetState& sh, const ReportSection& s, int r) {
    put(sh, 0, r, s.title, st_.sectionStyle);
    if (!s.isTable()) {
      put(sh, 0, r + 1, reportsTexts(l_).exItem(), st_.tableHeaderStyle);
      put(sh, 1, r + 1, reportsTexts(l_).exValue(), st_.tableHeaderStyle);
      put(sh, 2, r + 1, reportsTexts(l_).exUnit(), st_.tableHeaderStyle);
      int row = r + 2;
      if (s.fields)
        for (const auto& f : *s.fields) {
          put(sh, 0, row, f.label, st_.labelStyle);
          const bool result = s.role == SectionRole::outputs || f.key;
          ReportCell plain;
          plain.text = f.value;
          // Going through cellValue stores a field such as "12.5" as a number that formulas can
          // use. No row numbers are passed because a field has no formula.
          put(sh, 1, row, ReportExcel::cellValue(plain), result ? st_.resultStyle : nullptr);
          put(sh, 2, row, f.unit);
          ++row;
        }
      return row;
    }
    // There is one black-and-white set, so its address tells the mode. In that mode the section's
    // header colours, row tint and cell fills are ignored in favour of the set's own greys.
    const bool mono = &st_ == &Styles::mono();
    const StyleP header = !s.headerFill || mono ? st_.tableHeaderStyle : st_.headerOf(*s.headerFill, s.headerText);
    const auto& headers = *s.headers;
    auto alignOf = [&](size_t i) -> std::optional<ReportAlign> {
      // The alignment list may be shorter than the row; columns beyond it keep the alignment of
      // their style.
      if (s.aligns && i < s.aligns->size()) return (*s.aligns)[i];
      return std::nullopt;
    };
    for (size_t i = 0; i < headers.size(); ++i) {
      const auto a = alignOf(i);
      put(sh, static_cast<int>(i), r + 1, headers[i], a ? st_.aligned(header, *a) : header);
    }
    int row = r + 2;
    // The one-based Excel number of the first data row, for formulas. With r = 4 the data starts
    // at zero-based row 6, which Excel calls row 7.
    const int firstRow = r + 3;
    const auto& rows = s.rows ? *s.rows : std::vector<ReportRow>{};
    for (size_t d = 0; d < rows.size(); ++d, ++row) {
      for (size_t i = 0; i < rows[d].size(); ++i) {
        const ReportCell& cell = rows[d][i];
        const ExcelValue v = ReportExcel::cellValue(cell, row + 1, firstRow);
        std::optional<double> cachedNumber;
        // Whole numbers come back from cellValue as long long, so they are not numeric here and
        // take the text styles.
        bool numeric = std::holds_alternative<double>(v);
        if (std::holds_alternative<ExcelFormula>(v)) {
          bool ok = false;
          // For a formula, the report's own text supplies the stored result: "1,250.5" is cached
          // as 1250.5. Text that is not a number leaves the formula without a cached value and in
          // a text style.
          const double n = QString(cell.text).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
          if (ok && std::isfinite(n)) {
            numeric = true;
            cachedNumber = n;
          }
        }
        // A cell's own fill wins. Otherwise the second, fourth and later even rows take the
        // section's tint, except for bold cells, which keep the total look. With no fill found,
        // the fixed styles below do their own striping.
        std::optional<long long> fill;
        if (!mono) {
          if (cell.fill) fill = cell.fill;
          else if (!cell.bold && d % 2 == 1) fill = s.rowTint;
        }
        StyleP style;
        if (!fill) {
          if (cell.bold) style = numeric ? st_.totalNumber : st_.totalText;
          else if (d % 2 == 1) style = numeric ? st_.stripeNumber : st_.stripeText;
          else style = numeric ? st_.plainNumber : st_.plainText;
        } else {
          style = st_.filled(*fill, numeric, cell.bold);
        }
        // A figure shows the decimals the report writes it with (a capacity of 0.00768 bbl/ft
        // under 0.00 read 0.01); the cell keeps the whole value.
        if (numeric) style = st_.numbered(style, writtenAs(cell.text));
        // The look goes last so that its alignment overrides the column's. Each step derives from
        // the style before it, so swapping these two lines would let the column win.
        if (const auto a = alignOf(i)) style = st_.aligned(style, *a);
        if (cell.look) style = st_.looked(style, *cell.look);
        put(sh, static_cast<int>(i), row, v, style, cachedNumber);
      }
    }
    if (s.note && !s.note->trimmed().isEmpty()) put(sh, 0, row++, *s.note, st_.footerStyle);
    return row;
  }

  int writeHeader(SheetState& sh, const SheetReport& r) {
    put(sh, 0, 0, r.sheetName, st_.titleStyle);
    // The merge writes the name itself across A to D; the put before it is what records the row
    // and column as used.
    worksheet_merge_range(sh.ws, 0, 0, 0, 3, r.sheetName.toUtf8().constData(), format(st_.titleStyle));
    int row = 1;
    for (const auto& f : r.headerFields) {
      put(sh, 0, row, f.label, st_.labelStyle);
      put(sh, 1, row, f.display());
      ++row;
    }
    if (!r.headline.empty()) {
      const ReportSection keys =
          ReportSection::fieldSection(reportsTexts(l_).exKeyResults(), r.headline, SectionRole::outputs);
      return writeSection(sh, keys, row + 1);
    }
    return row;
  }

  // Returns the next free row, or a unchanged when there is nothing to write. An engineering page
  // gets the heading even without findings, followed by a line saying there are none.
  int writeChecks(SheetState& sh, const SheetReport& r, int a) {
    if (r.style != ReportStyle::engineeringPage && r.checks.empty()) return a;
    put(sh, 0, a, reportsTexts(l_).exDataChecks(), st_.sectionStyle);
    if (r.checks.empty()) {
      put(sh, 0, a + 1, reportsTexts(l_).exChecksNone());
      return a + 2;
    }
    int row = a + 1;
    for (const auto& c : r.checks) put(sh, 0, row++, c, st_.checkStyle);
    return row;
  }

  void writeFooter(SheetState& sh, int row) { put(sh, 0, row, reportsTexts(l_).exVerify(), st_.footerStyle); }

  void widen(SheetState& sh) {
    // Three characters of padding, kept within 6 to 46: a longest text of 20 gives 23, 1 gives 6,
    // 60 gives 46. Columns among the first fourteen with no counted text get 12. It must run after
    // the sheet's last put.
    for (int c = 0; c <= 13; ++c) {
      auto it = sh.widths.find(c);
      const double w = it == sh.widths.end() ? 12 : std::clamp(it->second + 3, 6, 46);
      worksheet_set_column(sh.ws, c, c, w, nullptr);
    }
  }

  void writeWhole(SheetState& sh, const SheetReport& r) {
    int row = writeHeader(sh, r);
    for (const auto& s : r.sections)
      if (hasContent(s)) row = writeSection(sh, s, row + 1);
    row = writeChecks(sh, r, row + 1);
    writeFooter(sh, row + 1);
    widen(sh);
  }

  // Tabs appear in the order newSheet is called. With sections A (fields), B (table) and C, and
  // excelTableFirst set, the tabs are B, the summary, A, C; a whole sheet, when asked for, comes
  // before them.
  void build(const SheetReport& r, ReportLayout layout) {
    if (layout == ReportLayout::onePage) {
      writeWhole(newSheet(reportsTexts(l_).exReport()), r);
    } else {
      if (r.excelWholeSheet) writeWhole(newSheet(r.sheetName), r);
      std::vector<const ReportSection*> content;
      for (const auto& s : r.sections)
        if (hasContent(s)) content.push_back(&s);
      const ReportSection* early = nullptr;
      if (r.excelTableFirst)
        for (const auto* s : content)
          if (s->isTable()) {
            early = s;
            break;
          }
      auto own = [&](const ReportSection& s) {
        SheetState& sh = newSheet(s.title);
        const int row = writeSection(sh, s, 0);
        writeFooter(sh, row + 1);
        widen(sh);
      };
      if (early) own(*early);
      SheetState& sum = newSheet(reportsTexts(l_).exSummary());
      const int h = writeHeader(sum, r);
      const int c = writeChecks(sum, r, h + 1);
      writeFooter(sum, c + 1);
      widen(sum);
      for (const auto* s : content)
        if (s != early) own(*s);
    }
    // Print areas and A4 page set-up, one page wide.
    for (auto& sh : sheets_) {
      // An untouched sheet has -1 here, which cannot serve as a row number for the print area.
      if (sh.maxRow < 0) continue;
      worksheet_print_area(sh.ws, 0, 0, sh.maxRow, sh.maxCol);
      worksheet_set_paper(sh.ws, 9);
      // maxCol is zero-based, so landscape starts at eight columns.
      if (sh.maxCol >= 7) worksheet_set_landscape(sh.ws);
      else worksheet_set_portrait(sh.ws);
      // One page wide and, with 0, as many pages tall as the rows need.
      worksheet_fit_to_pages(sh.ws, 1, 0);
      worksheet_center_horizontally(sh.ws);
      worksheet_set_margins(sh.ws, 0.5, 0.5, 0.6, 0.6);
    }
  }

 private:
  Styles& st_;
  lxw_workbook* wb_;
  const AppLocalizations& l_;
  std::set<QString> taken_;
  std::list<SheetState> sheets_;
  std::map<XStyle, lxw_format*> formats_;
};

const QRegularExpression& integerPattern() {
  // At most 15 digits, which a double holds exactly, and no leading zero, so a code such as "007"
  // stays text.
  static const QRegularExpression re(QStringLiteral("^[+-]?(0|[1-9][0-9]{0,14})$"));
  return re;
}
const QRegularExpression& decimalPattern() {
  // Commas must split proper groups of three: "1,250.5" matches, while "12,50", ".5" and "1e5" do
  // not and stay text.
  static const QRegularExpression re(QStringLiteral("^[+-]?(0|[1-9][0-9]*|[1-9][0-9]{0,2}(,[0-9]{3})+)(\\.[0-9]+)?$"));
  return re;
}

}  // namespace

// Column letters from a one-based number. There is no zero digit, hence the n - 1: 28 gives "B"
// first, then 1 gives "A" in front, making "AB". Zero or less gives an empty string.
QString ReportExcel::column(int n) {
  QString out;
  while (n > 0) {
    const int r = (n - 1) % 26;
    out.prepend(QChar('A' + r));
    n = (n - 1) / 26;
  }
  return out;
}

// Cleans a name to what Excel accepts. The result can be empty, so callers need a fallback.
QString ReportExcel::sheetName(const QString& name) {
  QString s = name;
  // Control characters and lone surrogates cannot stand in a sheet name either.
  for (qsizetype i = 0; i < s.size(); ++i) {
    QChar& c = s[i];
    if (c.unicode() < 0x20 || QStringLiteral("[]:*?/\\").contains(c)) c = QLatin1Char(' ');
    else if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
    else if (c.isSurrogate()) c = QChar(0xFFFD);
  }
  s = s.trimmed();
  // A sheet name may not start or end with an apostrophe.
  while (s.startsWith(QLatin1Char('\''))) s.remove(0, 1);
  while (s.endsWith(QLatin1Char('\''))) s.chop(1);
  // 31 is Excel's limit. The last trim is for a cut that lands just after a space.
  return cutUnits(s.trimmed(), 31).trimmed();
}

bool ReportExcel::safeFormula(const QString& formula) {
  // These mark references to other sheets, external workbooks and array constants. The brace also
  // catches placeholders that cellValue could not fill in.
  if (formula.contains(QLatin1Char('!')) || formula.contains(QLatin1Char('[')) || formula.contains(QLatin1Char('{')))
    return false;
  int maxCol = 0;
  long long maxRow = 0;
  for (const A1Ref& r : FormulaText::scan(formula)) {
    maxCol = std::max({maxCol, r.column.value_or(0), r.column2.value_or(0)});
    maxRow = std::max({maxRow, r.row.value_or(0), r.row2.value_or(0)});
  }
  // 16383 is the zero-based index of XFD, Excel's last column. The row bound keeps the list of row
  // names built below to a manageable size.
  if (maxCol > 16383 || maxRow > 100000) return false;
  QStringList cols, rows;
  // The parser gets a grid just large enough for the references: "A1+C7" needs columns A to C and
  // rows 1 to 7. A formula without references still gets A1.
  for (int i = 0; i <= maxCol; ++i) cols << FormulaText::letterOf(i);
  for (long long i = 1; i <= std::max<long long>(maxRow, 1); ++i) rows << QString::number(i);
  try {
    const QString stored = FormulaText(cols, rows).store(formula);
    // Only the app's own functions: anything else could reach outside the workbook.
    const FormulaForeignParts foreign = foreignPartsOf(*Formula::parse(stored));
    return !foreign.unknownCall && !foreign.errorLiteral;
  } catch (...) {
    // Anything thrown while storing or parsing counts as a refusal, and cellValue then falls back
    // to the cell's text.
    return false;
  }
}

// Tries the formula first, then a number, then text. Placeholders become one-based Excel rows: {r}
// is this row, {p} the one above, {first} the first data row, and {r-1} or {first+2} are offsets.
// With excelRow 8, "=B{r}-B{r-1}" becomes "B8-B7"; put adds the equals sign back.
ExcelValue ReportExcel::cellValue(const ReportCell& cell, std::optional<int> excelRow, std::optional<int> firstRow) {
  if (cell.formula && !cell.formula->trimmed().isEmpty()) {
    QString f = cell.formula->trimmed();
    if (f.startsWith(QLatin1Char('='))) f.remove(0, 1);
    static const QRegularExpression offset(QStringLiteral("\\{(r|first)([+-]\\d+)\\}"));
    QString out;
    qsizetype last = 0;
    auto it = offset.globalMatch(f);
    while (it.hasNext()) {
      const auto m = it.next();
      out += f.mid(last, m.capturedStart() - last);
      const std::optional<int> base = m.captured(1) == QLatin1String("r") ? excelRow : firstRow;
      bool ok = false;
      const long long by = m.captured(2).toLongLong(&ok);
      // A placeholder whose base row was not given, or with an offset of a million or more, stays
      // as written; its brace then makes safeFormula refuse the formula.
      if (base && ok && std::llabs(by) < 1000000) out += QString::number(*base + by);
      else out += m.captured(0);
      last = m.capturedEnd();
    }
    out += f.mid(last);
    if (excelRow) {
      out.replace(QLatin1String("{r}"), QString::number(*excelRow));
      out.replace(QLatin1String("{p}"), QString::number(*excelRow - 1));
    }
    if (firstRow) out.replace(QLatin1String("{first}"), QString::number(*firstRow));
    if (safeFormula(out)) return ExcelFormula{out};
    // A formula that is not the app's own goes in as the text the report shows.
  }
  // Returned untrimmed and unconverted, unlike the text at the end.
  if (cell.keepText) return cell.text;
  const QString t = cell.text.trimmed();
  if (!t.isEmpty() && t != QLatin1String("-") && t != QStringLiteral("\u2014")) {
    // Ungrouped whole numbers stop here as long long, while "1,250" goes on to the decimal pattern
    // and becomes the double 1250.
    if (integerPattern().match(t).hasMatch()) return t.toLongLong();
    if (decimalPattern().match(t).hasMatch()) {
      const QString plain = QString(t).remove(QLatin1Char(','));
      int digits = 0;
      for (const QChar c : plain) digits += c.isDigit() ? 1 : 0;
      bool ok = false;
      const double d = plain.toDouble(&ok);
      // Digits are counted on both sides of the point, zeros included. A figure with more than 15
      // could lose some as a double, so it stays text.
      if (ok && std::isfinite(d) && digits <= 15) return d;
    }
  }
  return t;
}

QByteArray ReportExcel::build(const SheetReport& report, ReportColors colors, ReportLayout layout) {
  Styles& styles = colors == ReportColors::blackAndWhite ? Styles::mono() : Styles::color();
  // The library writes only to a path: a private folder, always removed.
  QTemporaryDir dir;
  if (!dir.isValid()) throw std::runtime_error("no private folder for the workbook");
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QByteArray path = QFile::encodeName(QDir(dir.path()).filePath(QStringLiteral("report.xlsx")));
  const QByteArray tmp = QFile::encodeName(dir.path());
  lxw_workbook_options opts{};
  // The library's scratch files go into the same folder, so they are removed with it.
  opts.tmpdir = const_cast<char*>(tmp.constData());
  lxw_workbook* wb = workbook_new_opt(path.constData(), &opts);
  if (!wb) throw std::runtime_error("the workbook could not be started");
  try {
    Writer w(styles, wb);
    w.build(report, layout);
  } catch (...) {
    // Closing is what frees the workbook, so it is needed on failure too. Its result is dropped in
    // favour of the original exception.
    workbook_close(wb);
    throw;
  }
  // The file is written only here, so it can be read back only afterwards. The call also frees the
  // workbook, whatever it returns, so wb must not be used again.
  const lxw_error e = workbook_close(wb);
  if (e != LXW_NO_ERROR) throw std::runtime_error(std::string("the workbook could not be written: ") + lxw_strerror(e));
  QFile f(QFile::decodeName(path));
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("the workbook could not be read back");
  return f.readAll();
}
