/*
 * Reads the cells, formulas, hidden rows and columns, merged ranges and shown dates of an xlsx
 * workbook by scanning its XML text directly, without building a tree. The workbook part and its
 * relations give the list of sheets; shared strings and date styles are loaded before any sheet,
 * because cells refer to both by position. Each sheet then arrives in pieces of whole rows, with
 * shared formulas carried from piece to piece. A shape the scanner does not handle is thrown as an
 * exception and becomes an empty result for the whole workbook. The formula helpers at the end
 * also rewrite references for a moved or relative view.
 */
#include "agent/audit/xlsx_cells.h"

#include "core/export/number_format.h"
#include "core/export/xlsx_sheet_stream.h"
#include "core/files/office_archive.h"
#include "core/utils/xml_entities.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Gives up on the workbook from any depth; readXlsxCells catches it and returns none, so it does
// not leave the file.
struct Unreadable : std::runtime_error {
  Unreadable() : std::runtime_error("workbook not read") {}
};

// Tells a whole tag name from the start of a longer one. ASCII is enough for the element names
// searched here.
bool isWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

// The text of an attribute, with double or single quotes; none when missing. Values are
// not unescaped here.
std::optional<QStringView> attr(QStringView tag, QStringView name) {
  // Double quotes are tried over the whole tag before single ones.
  for (const QChar quote : {QChar(u'"'), QChar(u'\'')}) {
    for (qsizetype at = tag.indexOf(name); at >= 0; at = tag.indexOf(name, at + 1)) {
      const qsizetype eq = at + name.size();
      // The blank before the name and the "=" right after it keep a short name such as "r" from
      // matching inside a longer attribute name or a value.
      if (at == 0 || tag[at - 1] != u' ' || eq + 1 >= tag.size() || tag[eq] != u'=' || tag[eq + 1] != quote) continue;
      const qsizetype from = eq + 2;
      const qsizetype end = tag.indexOf(quote, from);
      if (end < 0) break;
      return tag.mid(from, end - from);
    }
  }
  return std::nullopt;
}

// Applied only after the markup has been cut, so that an escaped "&lt;" in the text cannot pass
// for a tag.
QString unescape(QStringView text) { return xmlEntitiesRead(text.toString()); }

// Every start tag "<name ...>" or "<prefix:name ...>" in one forward pass; a tag without
// its ">" ends the scan (no retry from every later opening).
template <class Each>
void eachTag(QStringView xml, QStringView name, Each each) {
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = xml.indexOf(name, from);
    if (at < 0) return;
    from = at + name.size();
    // Looking for "row" must not stop at "rowBreaks", nor "sheet" at "sheets".
    if (from < xml.size() && isWordChar(xml[from])) continue;
    qsizetype start = at - 1;
    if (start < 0) continue;
    // For "<x:row" the scan walks back over the prefix to the "<". An empty prefix, or anything
    // else before it, is no start tag; "</row>" drops out because a slash stands before the name.
    if (xml[start] == u':') {
      qsizetype p = start - 1;
      while (p >= 0 && isWordChar(xml[p])) --p;
      if (p < 0 || p == start - 1 || xml[p] != u'<') continue;
      start = p;
    } else if (xml[start] != u'<') {
      continue;
    }
    const qsizetype gt = xml.indexOf(u'>', from);
    if (gt < 0) return;
    each(xml.mid(start, gt - start + 1));
    // Continues behind the tag, so the same word inside its attributes is not looked at.
    from = gt + 1;
  }
}

// Phonetic runs dropped, scanning forward once: an unclosed run leaves the rest as it is.
QString withoutPhonetics(QStringView xml) {
  QString out;
  qsizetype from = 0;
  for (;;) {
    qsizetype at = xml.indexOf(u"<rPh", from);
    while (at >= 0 && at + 4 < xml.size() && isWordChar(xml[at + 4])) at = xml.indexOf(u"<rPh", at + 4);
    if (at < 0) break;
    const qsizetype end = xml.indexOf(u"</rPh>", at);
    // Leaving the loop here keeps everything from the unclosed run onward, as the tail is added
    // below.
    if (end < 0) break;
    out += xml.mid(from, at - from);
    from = end + 6;
  }
  out += xml.mid(from);
  return out;
}

// The joined text of the runs "<t>…</t>" of rich text.
QString textIn(QStringView xmlIn) {
  // Must live as long as the view: after the cleaning, xml points into this string.
  QString cleaned;
  QStringView xml = xmlIn;
  if (xml.contains(u"<rPh")) {
    cleaned = withoutPhonetics(xml);
    xml = cleaned;
  }
  QString out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = xml.indexOf(u"<t", from);
    if (at < 0) break;
    const qsizetype gt = xml.indexOf(u'>', at);
    if (gt < 0) break;
    from = gt + 1;
    // A run closed in its own tag has no text and no end tag; searching for one would swallow the
    // next run.
    if (xml[gt - 1] == u'/') continue;
    const QChar next = at + 2 < xml.size() ? xml[at + 2] : QChar();
    // Only "<t>" and "<t " open a text run; other elements starting with the same letter are
    // passed over.
    if (next != u'>' && next != u' ') continue;
    const qsizetype end = xml.indexOf(u"</t>", from);
    if (end < 0) break;
    out += xml.mid(from, end - from);
    from = end + 4;
  }
  // Entities are resolved last, on the joined text, so escaped angle brackets inside it are never
  // read as markup.
  return unescape(out);
}

QStringList sharedStrings(QStringView xml) {
  QStringList out;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = xml.indexOf(u"<si", from);
    if (at < 0) break;
    const qsizetype gt = xml.indexOf(u'>', at);
    if (gt < 0) break;
    if (xml[gt - 1] == u'/') {
      // Cells name their string by its position, so an empty item must still take a place; leaving
      // it out would shift all later strings by one.
      out.append(QString());
      from = gt + 1;
      continue;
    }
    const qsizetype end = xml.indexOf(u"</si>", gt);
    // An unclosed item ends the list. Cells pointing past it then fail the range check in
    // readCells and stay without a value.
    if (end < 0) break;
    out.append(textIn(xml.mid(gt + 1, end - gt - 1)));
    from = end + 5;
  }
  return out;
}

// The text of the value element, none for a missing, empty or unclosed one.
std::optional<QStringView> valueText(QStringView inner) {
  qsizetype at = inner.indexOf(u"<v");
  // Passes over other elements whose names begin with "v"; the name must end with ">", a blank or
  // "/".
  while (at >= 0 && at + 2 < inner.size() && inner[at + 2] != u'>' && inner[at + 2] != u' ' && inner[at + 2] != u'/')
    at = inner.indexOf(u"<v", at + 2);
  if (at < 0) return std::nullopt;
  const qsizetype gt = inner.indexOf(u'>', at);
  if (gt < 0 || inner[gt - 1] == u'/') return std::nullopt;
  const qsizetype end = inner.indexOf(u"</v>", gt);
  if (end < 0) return std::nullopt;
  // The result is a view into the given text and is still escaped.
  return inner.mid(gt + 1, end - gt - 1);
}

AuditCell numberOf(QStringView text) {
  // Most values are plain ASCII numbers: read those straight, and leave everything else
  // (blanks, signs, other digits) to the locale-free readers below.
  if (!text.isEmpty() && text.size() < 64) {
    // The length test above keeps the copy within this buffer, which from_chars needs as plain
    // char.
    char ascii[64];
    bool plain = true, integral = true;
    for (qsizetype i = 0; i < text.size() && plain; ++i) {
      const char16_t c = text[i].unicode();
      if (c >= u'0' && c <= u'9') {
      } else if (c == u'-' && i == 0) {
      } else if (c == u'.' || c == u'e' || c == u'E' || (c == u'-' && i > 0) || c == u'+') {
        // A dot, an exponent or a later sign makes the text a real number, so "1e3" gives the
        // double 1000 and not an integer.
        integral = false;
      } else {
        plain = false;
      }
      ascii[i] = static_cast<char>(c);
    }
    // Up to 18 characters fit into qint64 without an overflow check, as its largest value has 19
    // digits. A lone "-" would otherwise read as 0. For "-42" the loop builds 42 and the sign is
    // put back on return.
    if (plain && integral && text.size() <= 18 && !(text.size() == 1 && text[0] == u'-')) {
      qint64 v = 0;
      for (qsizetype i = text[0] == u'-' ? 1 : 0; i < text.size(); ++i) v = v * 10 + (ascii[i] - '0');
      return text[0] == u'-' ? -v : v;
    }
    // from_chars takes no leading plus, so such text goes to the readers below.
    if (plain && !integral && ascii[0] != '+') {
      double real = 0;
      const auto [end, ec] = std::from_chars(ascii, ascii + text.size(), real);
      if (ec == std::errc() && end == ascii + text.size()) {
        if (std::isfinite(real)) return real;
        return {};
      }
    }
  }
  // Reached by longer integers, blanks around a number and whatever failed above. Whole numbers
  // are tried first to keep every digit; a value of 20 digits then falls to double, and one that
  // is no finite number gives an empty cell.
  bool ok = false;
  const qint64 whole = text.toLongLong(&ok);
  if (ok) return whole;
  const double real = text.toDouble(&ok);
  if (ok && std::isfinite(real)) return real;
  return {};
}

// The cell that spells out a shared formula, with its zero-based position. Cells that only name
// the group get this text moved by their distance from it.
struct Master {
  QString text;
  int row = 0;
  int column = 0;
};

// The date and time formats of the cell styles: style index -> format code, for the styles
// whose format shows numbers as dates or times.
struct DateStyles {
  QHash<int, QString> codes;
  bool date1904 = false;
};

DateStyles dateStyles(QStringView styles) {
  DateStyles out;
  QHash<int, QString> custom;
  eachTag(styles, u"numFmt", [&](QStringView tag) {
    const auto id = attr(tag, u"numFmtId");
    const auto code = attr(tag, u"formatCode");
    // An entry needs both its id and its code; the code is stored unescaped because isDateTime
    // reads it as a format.
    if (id && code) custom.insert(id->toInt(), unescape(*code));
  });
  const qsizetype xfs = styles.indexOf(u"cellXfs");
  if (xfs < 0) return out;
  // The second occurrence of the name is the end tag. Staying between the two matters because xf
  // elements stand in other lists too, and counting those would shift the indexes.
  const qsizetype end = styles.indexOf(u"cellXfs", xfs + 7);
  const QStringView list = styles.mid(xfs, end < 0 ? -1 : end - xfs);
  int index = 0;
  eachTag(list, u"xf", [&](QStringView tag) {
    const int id = attr(tag, u"numFmtId").value_or(u"0").toInt();
    // A format defined in the workbook goes before the built-in one with the same id.
    const QString code = custom.contains(id) ? custom.value(id) : numfmt::builtIn(id);
    if (!code.isEmpty() && numfmt::isDateTime(code)) out.codes.insert(index, code);
    // Counts every xf, dates or not, since a cell's style attribute is the position in this list.
    ++index;
  });
  return out;
}

// Reads the cells of a run of whole rows into the sheet; false once a row at maxRows or past
// it is met (the rest is not read). Throws Unreadable for a shape this reader does not handle.
bool readCells(SheetCells& sheet, QHash<QString, Master>& masters, QStringView xml, const QStringList& strings,
               int maxRows, const DateStyles& dates) {
  // Runs over the whole piece before any cell is read, so it also notes hidden rows behind the
  // point where maxRows ends the reading. Sheet rows count from 1, the stored ones from 0.
  eachTag(xml, u"row", [&](QStringView tag) {
    const auto hidden = attr(tag, u"hidden");
    if (!hidden || (*hidden != u"1" && *hidden != u"true")) return;
    bool ok = false;
    const int number = attr(tag, u"r").value_or(QStringView()).toInt(&ok);
    if (ok && number >= 1 && number <= kXlsxMaxRows) sheet.hiddenRows.insert(number - 1);
  });
  qsizetype from = 0;
  for (;;) {
    // The blank belongs to the search text: it keeps "<col" and other longer names out.
    const qsizetype at = xml.indexOf(u"<c ", from);
    if (at < 0) break;
    const qsizetype gt = xml.indexOf(u'>', at);
    if (gt < 0) break;
    const QStringView tag = xml.mid(at, gt - at + 1);
    const auto ref = attr(tag, u"r");
    // Without a reference the cell's place is unknown, and guessing it could put values into wrong
    // cells.
    if (!ref) throw Unreadable();
    // Characters from "A" upward count as the column part, the rest as the row: "AB12" splits into
    // "AB" and "12".
    qsizetype split = 0;
    while (split < ref->size() && (*ref)[split].unicode() >= 65) ++split;
    const QStringView letters = ref->left(split);
    const QStringView digits = ref->mid(split);
    // Columns past XFD and rows past 1,048,576 are no sheet Excel writes; refusing them
    // keeps the index from overflowing and the rows from growing to billions.
    if (letters.isEmpty() || letters.size() > 3 || digits.isEmpty() || digits.size() > 7) throw Unreadable();
    for (const QChar d : digits)
      if (d < u'0' || d > u'9') throw Unreadable();
    const int column = columnIndex(letters);
    const int rowNumber = digits.toInt();
    if (column < 0 || column >= kXlsxMaxColumns || rowNumber < 1 || rowNumber > kXlsxMaxRows) throw Unreadable();
    const int row = rowNumber - 1;
    // Returning false ends the sheet, not just this piece, so the row limit also bounds the work.
    if (row >= maxRows) return false;
    // A cell closed in its own tag carries at most a style. It must be passed here, or the search
    // for "</c>" would take the end and the content of a later cell.
    if (tag.size() >= 2 && tag[tag.size() - 2] == u'/') {
      from = gt + 1;
      continue;
    }
    const qsizetype close = xml.indexOf(u"</c>", gt + 1);
    if (close < 0) break;
    const QStringView inner = xml.mid(gt + 1, close - gt - 1);
    from = close + 4;

    const qsizetype f = inner.indexOf(u"<f");
    const qsizetype fgt = f < 0 ? -1 : inner.indexOf(u'>', f);
    if (f >= 0 && fgt >= 0) {
      const QStringView ftag = inner.mid(f, fgt - f + 1);
      std::optional<QString> si;
      if (ftag.contains(u"shared")) {
        if (const auto s = attr(ftag, u"si")) si = s->toString();
      }
      std::optional<QString> text;
      if (inner[fgt - 1] == u'/') {
        text = QString();
      } else {
        const qsizetype fend = inner.indexOf(u"</f>", fgt + 1);
        if (fend >= 0) text = unescape(inner.mid(fgt + 1, fend - fgt - 1)).trimmed();
      }
      if (text) {
        // The cell with text sets the group's master and the cells without text derive theirs. If
        // C2 holds "A2*2" as master, C5 lies three rows lower and gets "A5*2".
        if (si && !text->isEmpty()) {
          masters.insert(*si, Master{*text, row, column});
        } else if (si && text->isEmpty()) {
          const auto m = masters.constFind(*si);
          if (m != masters.cend()) text = shiftFormula(m->text, row - m->row, column - m->column);
        }
        // A cell whose master has not been met gets no formula here, though its stored value is
        // still read below.
        if (!text->isEmpty()) sheet.formulas[{row, column}] = *text;
      }
    }

    const auto type = attr(tag, u"t");
    AuditCell value;
    if (type && *type == u"inlineStr") {
      const QString t = textIn(inner);
      if (!t.isEmpty()) value = t;
    } else if (const auto v = valueText(inner)) {
      if (type && *type == u"s") {
        bool ok = false;
        const qint64 index = v->trimmed().toLongLong(&ok);
        // An index that is malformed or out of range leaves the value empty and does not stop the
        // reading.
        if (ok && index >= 0 && index < strings.size()) value = strings[index];
      } else if (type && (*type == u"str" || *type == u"e")) {
        const QString t = unescape(*v);
        if (!t.isEmpty()) value = t;
      } else if (type && *type == u"b") {
        value = *v == u"1";
      } else {
        // Reached without a type and with any type not named above; text that is no number gives
        // an empty value.
        value = numberOf(*v);
      }
    }
    // Comes after the formula step, so a formula without a stored value is still found in
    // sheet.formulas, though no cell is added.
    if (isEmptyCell(value)) continue;
    if (!dates.codes.isEmpty() && (std::holds_alternative<double>(value) || std::holds_alternative<qint64>(value)))
      if (const auto style = attr(tag, u"s")) {
        const auto code = dates.codes.constFind(style->toInt());
        if (code != dates.codes.cend()) {
          const double serial = std::holds_alternative<double>(value) ? std::get<double>(value)
                                                                      : static_cast<double>(std::get<qint64>(value));
          // Only the displayed text is added; the cell itself keeps the serial number, so it can
          // still be computed with.
          sheet.shown[{row, column}] = numfmt::number(serial, *code, dates.date1904).text;
        }
      }
    // Kept as it comes; readSheet puts a sheet written out of order in order.
    sheet.cells.append(SheetCell{row, column, std::move(value)});
  }
  // Tells the stream to go on with the next piece.
  return true;
}

// Reads one sheet piece by piece, so a large one never sits whole in memory, and stops at
// maxRows; a prefixed sheetData is a shape left to the general reader.
SheetCells readSheet(OfficeArchive& zip, const QString& name, const QString& path, const QStringList& strings,
                     int maxRows, const DateStyles& dates) {
  SheetCells sheet;
  sheet.name = name;
  // Lives for the whole sheet because a master may come in an earlier piece than its followers,
  // and starts anew for each sheet because the group numbers do too.
  QHash<QString, Master> masters;
  const XlsxSheetStream stream = XlsxSheetStream::read(zip, path, [&](const QByteArray& rows) {
    return readCells(sheet, masters, QString::fromUtf8(rows), strings, maxRows, dates);
  });
  // The cell scan looks for tags without a prefix, so a prefixed sheet would pass as an empty one
  // if this did not refuse it.
  if (stream.prefixed) throw Unreadable();
  sheet.order();
  // Hidden columns and merged ranges stand around the cell data.
  const QString outside = QString::fromUtf8(stream.outside);
  eachTag(outside, u"col", [&](QStringView tag) {
    const auto hidden = attr(tag, u"hidden");
    if (!hidden || (*hidden != u"1" && *hidden != u"true")) return;
    // The bounds count from 1 and include both ends: min 2 and max 4 hide the indexes 1, 2 and 3.
    // Clamping keeps a huge max from filling the set, and a missing max gives 0, so nothing is
    // hidden.
    const int lo = std::max(1, attr(tag, u"min").value_or(QStringView()).toInt());
    const int hi = std::min(kXlsxMaxColumns, attr(tag, u"max").value_or(QStringView()).toInt());
    for (int c = lo; c <= hi; ++c) sheet.hiddenColumns.insert(c - 1);
  });
  eachTag(outside, u"mergeCell", [&](QStringView tag) {
    const auto ref = attr(tag, u"ref");
    if (!ref) return;
    const auto ends = ref->split(u':');
    // Holds top row, left column, bottom row and right column, all from 0: "B2:D5" becomes 1, 1,
    // 4, 3.
    std::array<int, 4> range{};
    for (int i = 0; i < 2 && ends.size() == 2; ++i) {
      const QStringView end = ends[i];
      qsizetype split = 0;
      while (split < end.size() && end[split].unicode() >= 65) ++split;
      bool ok = false;
      const int row = end.mid(split).toInt(&ok);
      // Leaves out only this range; the other merges are still read.
      if (!ok || split == 0 || split > 3 || row < 1 || row > kXlsxMaxRows) return;
      range[static_cast<size_t>(2 * i)] = row - 1;
      range[static_cast<size_t>(2 * i + 1)] = columnIndex(end.left(split));
    }
    // A reference without a colon, a range with its ends reversed or one past the last column is
    // not kept.
    if (ends.size() == 2 && range[2] >= range[0] && range[3] >= range[1] && range[3] < kXlsxMaxColumns)
      sheet.merges.append(range);
  });
  return sheet;
}

// Splitting at the double quotes puts text outside strings at the even positions. In A1&"B2"&C3
// the pieces A1& and &C3 are changed while B2 stays. A doubled quote inside a string only adds an
// empty even piece, so the count stays right.
template <class Change>
QString outsideStrings(const QString& formula, Change change) {
  QStringList pieces = formula.split(u'"');
  for (qsizetype i = 0; i < pieces.size(); i += 2) pieces[i] = change(pieces[i]);
  return pieces.join(u'"');
}

// Copies the text between the matches unchanged and puts the result of rewrite in place of each
// reference.
template <class Rewrite>
QString eachRef(const QString& text, Rewrite rewrite) {
  QString out;
  qsizetype last = 0;
  auto it = cellRef().globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(text).mid(last, m.capturedStart() - last);
    out += rewrite(m);
    last = m.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}

}  // namespace

int columnIndex(QStringView letters) {
  // Letters are digits from 1 to 26 with no zero: "A" gives 0, "AB" gives 27 and "XFD" gives
  // 16383. Empty text gives -1, which callers must check.
  qint64 n = 0;
  for (const QChar c : letters) {
    n = n * 26 + (static_cast<qint64>(c.unicode()) - 64);
    // Stops before the number can overflow; the result lies far past the last column, so a bounds
    // check refuses it.
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min() / 26)
      return std::numeric_limits<int>::max();
  }
  return static_cast<int>(n - 1);
}

QString columnName(int index) {
  QString out;
  // The reverse of columnIndex. Taking one off before each division makes up for the missing zero:
  // 27 becomes 28, which gives "B", then 1, which gives "A", so "AB".
  qint64 n = static_cast<qint64>(index) + 1;
  while (n > 0) {
    const int r = static_cast<int>((n - 1) % 26);
    out.prepend(QChar(u'A' + r));
    n = (n - 1) / 26;
  }
  return out;
}

// The groups are column dollar, letters, row dollar and digits. The text around a match is tested
// so that parts of names and numbers do not count, and the "(" after it keeps function names such
// as LOG10( out. A sheet name with "!" may stand before a reference.
const QRegularExpression& cellRef() {
  static const QRegularExpression re(
      QStringLiteral(R"((?<![A-Za-z0-9_.])(\$?)([A-Z]{1,3})(\$?)(\d{1,7})(?![A-Za-z0-9_(.]))"));
  return re;
}

// Parts fixed with a dollar sign stay, the others move: $A1+B$2 shifted by two rows and one column
// becomes $A3+C$2.
QString shiftFormula(const QString& formula, int rowShift, int columnShift) {
  return outsideStrings(formula, [&](const QString& piece) {
    return eachRef(piece, [&](const QRegularExpressionMatch& m) {
      const QString letters = m.captured(2);
      const bool fixedColumn = !m.capturedView(1).isEmpty();
      const bool fixedRow = !m.capturedView(3).isEmpty();
      const qint64 number = m.capturedView(4).toLongLong();
      return m.captured(1) + (fixedColumn ? letters : columnName(columnIndex(letters) + columnShift)) + m.captured(3) +
             QString::number(fixedRow ? number : number + rowShift);
    });
  });
}

// Takes the zero-based cell that holds the formula and writes references as distances from it, so
// copies of one formula give equal text: A2*2 in C2 and A3*2 in C3 both become R[0]C[-2]*2. A
// fixed column keeps its letters, $A$1 giving R1CA, so this is not Excel's own R1C1 notation.
QString relativeFormula(const QString& formula, int row, int column) {
  return outsideStrings(formula, [&](const QString& piece) {
    return eachRef(piece, [&](const QRegularExpressionMatch& m) {
      const qint64 number = m.capturedView(4).toLongLong();
      const QString rowPart = m.capturedView(3).isEmpty()
                                  ? QStringLiteral("R[") + QString::number(number - 1 - row) + u']'
                                  : QStringLiteral("R") + QString::number(number);
      const QString columnPart =
          m.capturedView(1).isEmpty()
              ? QStringLiteral("C[") + QString::number(qint64(columnIndex(m.capturedView(2))) - column) + u']'
              : QStringLiteral("C") + m.captured(2);
      return rowPart + columnPart;
    });
  });
}

std::optional<QList<SheetCells>> readXlsxCells(const QByteArray& bytes, int maxRows) {
  try {
    OfficeArchive zip(bytes);
    const QString bookPart = QStringLiteral("xl/workbook.xml");
    const QString relsPart = QStringLiteral("xl/_rels/workbook.xml.rels");
    // Sheets can be found only through both parts: the workbook gives names and relation ids, the
    // relations give the paths.
    if (!zip.has(bookPart) || !zip.has(relsPart)) return std::nullopt;
    const QString book = QString::fromUtf8(zip.entry(bookPart));
    const QString rels = QString::fromUtf8(zip.entry(relsPart));
    QStringList strings;
    if (zip.has(QStringLiteral("xl/sharedStrings.xml")))
      strings = sharedStrings(QString::fromUtf8(zip.entry(QStringLiteral("xl/sharedStrings.xml"))));
    QHash<QString, QString> targets;
    eachTag(rels, u"Relationship", [&](QStringView tag) {
      const auto id = attr(tag, u"Id");
      const auto target = attr(tag, u"Target");
      if (id && target) targets.insert(id->toString(), target->toString());
    });
    struct Listed {
      QString name, path, state;
    };
    QList<Listed> sheets;
    // The lambda can leave only itself, so it sets this flag. One sheet that cannot be resolved
    // refuses the whole workbook, which is better than a list that silently lacks it.
    bool broken = false;
    eachTag(book, u"sheet", [&](QStringView tag) {
      const auto name = attr(tag, u"name");
      const QStringView state = attr(tag, u"state").value_or(QStringView());
      const auto id = attr(tag, u"r:id");
      const auto target = id ? targets.constFind(id->toString()) : targets.cend();
      if (!name || target == targets.cend()) {
        broken = true;
        return;
      }
      // A target with a leading slash counts from the archive root, any other from "xl/". One
      // written as "xl/worksheets/sheet1.xml" without the slash would get the folder twice, which
      // the replacement below puts right.
      QString path = target->startsWith(u'/') ? target->mid(1) : QStringLiteral("xl/") + *target;
      path.replace(QStringLiteral("xl/xl/"), QStringLiteral("xl/"));
      sheets.append(
          {unescape(*name), path, state == u"hidden" || state == u"veryHidden" ? state.toString() : QString()});
    });
    if (broken) return std::nullopt;
    DateStyles dates;
    if (zip.has(QStringLiteral("xl/styles.xml")))
      dates = dateStyles(QString::fromUtf8(zip.entry(QStringLiteral("xl/styles.xml"))));
    {
      static const QRegularExpression date1904(QStringLiteral("date1904=\"(1|true)\""));
      // Set after the styles are loaded, because that assignment replaces the whole struct and
      // would reset the flag.
      dates.date1904 = date1904.match(book).hasMatch();
    }
    // A part listed under several names is read once; its further listings name the sheet
    // that holds what it read.
    QList<SheetCells> out;
    QHash<QString, qsizetype> readFrom;
    for (const auto& [name, path, state] : sheets) {
      // A listed sheet whose part is not in the archive is left out, so positions in the result
      // can differ from those in the workbook.
      if (!zip.has(path)) continue;
      if (const auto first = readFrom.constFind(path.toLower()); first != readFrom.cend()) {
        SheetCells again;
        again.name = name;
        again.state = state;
        // An index into the returned list, not into the workbook's list of sheets.
        again.sameAs = static_cast<int>(*first);
        out.append(std::move(again));
        continue;
      }
      // The size before the append is the index the sheet is about to get. Paths are compared in
      // lower case, so two spellings of one part count as the same.
      readFrom.insert(path.toLower(), out.size());
      out.append(readSheet(zip, name, path, strings, maxRows, dates));
      out.last().state = state;
    }
    return out;
  } catch (...) {
    // Catches every exception, those of the archive as well as Unreadable, so a caller sees none
    // and never a half-read workbook.
    return std::nullopt;
  }
}
