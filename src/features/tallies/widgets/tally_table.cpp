/*
 * Supplies the grid's decoration callbacks for a tally and passes row gestures on to the
 * controller. decorFor ties each callback to a free function or a short lambda, and those that
 * take a row key look it up again on each call, so a key that is gone yields no decoration. The
 * callbacks hold a raw controller pointer, so the controller must outlive the table, and reach the
 * actions, warning rows and entry bar flag through a weak pointer to State. The constructor fills
 * State and refreshes it on controller changes that touch more than the selection.
 */
#include "features/tallies/controllers/tally_row_edits.h"
#include "features/tallies/widgets/tally_table.h"

#include "core/sheet_grid/cell_value.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/grid/cell_text.h"
#include "features/tallies/widgets/tally_drag.h"
#include "features/tallies/widgets/tally_labels.h"
#include "features/tallies/widgets/tally_parts.h"
#include "l10n/tallies_home_texts.h"
#include "l10n/tally_checks_texts.h"
#include "core/l10n/localization_scope.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

using C = TallyColumn;
using namespace tallyui;

// Shared by the table and its decor callbacks. `c` is null until the constructor body sets it, so
// refresh() must not run before that.
struct TallyTable::State {
  TallyEditorController* c = nullptr;
  TallyTable::Actions actions;
  QSet<int> warnings;
  bool entryBarBelow = false;

  const QSet<int>& warningRows() const { return warnings; }
  // Rebuilds the set from nothing, because it holds row positions: after rows are moved or deleted
  // an old set would mark the wrong ones.
  void refresh() {
    warnings.clear();
    for (const TallyCheck& k : c->checks())
      if (k.kind != CheckKind::shortOfTarget) {
        // Both rows a finding names carry the mark (a repeated serial, a thread pair).
        if (k.row) warnings.insert(*k.row);
        if (k.otherRow) warnings.insert(*k.otherRow);
      }
  }
};

namespace {

// The computed total columns that cellLookOf sets in demi-bold. The per-row displacements,
// metalDisp and fullDisp, are not among them and keep the normal weight.
bool isSixTotals(C c) {
  return c == C::runningTotal || c == C::depth || c == C::metalDispTotal || c == C::fullDispTotal ||
         c == C::airWeightTotal || c == C::buoyedWeightTotal;
}

// Formats a typed total in the unit of its column. Columns not named here fall through to length,
// so a new weight or volume column needs a case of its own.
QString totalNumber(C column, const TallyFormat& f, double v) {
  switch (column) {
    case C::airWeightTotal:
    case C::buoyedWeightTotal: return f.weight(v);
    case C::metalDisp:
    case C::metalDispTotal:
    case C::fullDisp:
    case C::fullDispTotal: return f.volume(v);
    case C::od:
    case C::id:
    case C::fishNeckOd:
    case C::gaugeOd: return f.size(v);
    case C::weight: return f.weightPerFt(v);
    case C::centralizers: return CellValue::showNumber(v);
    default: return f.length(v);
  }
}

// Settles a totals cell in order: a typed total first, then the row count, then the column's own
// figure. A custom column without a typed total gives an empty text. Outside the tally list only
// the number, item and length columns have an answer, and the count and the length cover the
// visible rows.
QString totalOf(const TallyEditorController& c, const QString& column) {
  const TallyCalc& calc = c.calc();
  const TallyFormat& f = c.format();
  const AppLocalizations& l = l10n::stringsFor(nullptr);
  const bool tally = c.shownList() == TallyList::tally;
  const auto col = tallyColumnByName(column);
  if (tally) {
    // Typed totals live among the ordinary cells under a key of their own, such as
    // "#total|number". A number typed in a numeric built-in column takes that column's format;
    // other entries show as the value itself gives them.
    if (const CellValue* typed = calc.cells.find(QStringLiteral("#total|") + column)) {
      if (typed->isNumber() && col && isNumeric(*col)) return totalNumber(*col, f, typed->numberValue());
      return typed->shown();
    }
  }
  if (column == QLatin1String("number")) return QString::number(tally ? calc.items : c.visible().size());
  if (!col) return {};
  if (*col == C::item) return tallyChecksTexts(l).tlyTotal();
  if (*col == C::length) {
    // The tally adds only the rows that are in the string, while the other lists add what is
    // visible. A missing length counts as 0, so 30, none and 12 make 42.
    double sum = 0;
    if (tally) {
      for (const StringItem& r : c.sheet().items)
        if (r.inString()) sum += r.length.value_or(0);
    } else {
      for (int i : c.visible()) sum += c.sheet().items[i].length.value_or(0);
    }
    return f.length(sum);
  }
  if (!tally) return {};
  const StringWeights& w = calc.weights;
  switch (*col) {
    case C::effectiveLength: return f.length(calc.effectiveTotal());
    // The carried length comes on top of this string's: a carry of 1000 and a string of 250 show
    // 1250. The depth case adds the length below in the same way.
    case C::runningTotal: return f.length(calc.totalCarry() + calc.stringLength);
    case C::depth: return f.length(calc.lengthBelow + calc.stringLength);
    // A count below 1 leaves the cell blank instead of showing 0.
    case C::stand: return calc.stands >= 1 ? QString::number(calc.stands) : QString();
    // Without the sizes or the weight per ft a total adds, it is not known: "—", not 0. The
    // buoyed weight is empty without a mud weight.
    case C::metalDisp:
    case C::metalDispTotal:
    case C::fullDisp:
    case C::fullDispTotal:
    case C::airWeightTotal: return totalIn(*col, f, calc.totalOf(*col));
    case C::buoyedWeightTotal: return w.buoyancy ? totalIn(*col, f, calc.totalOf(*col)) : QString();
    default: return {};
  }
}

// A row off the string shows muted; a rejected one struck through.
std::optional<GridRowLook> rowLookOf(TallyEditorController* ctl, const QString& row) {
  const int i = ctl->indexOf(row);
  // A negative index means the key is not in the sheet; nullopt leaves the row without a special
  // look.
  if (i < 0) return std::nullopt;
  const StringItem& r = ctl->sheet().items[i];
  // Both conditions are needed for the plain look: a free row is muted even when its status is
  // inString.
  if (r.status == ItemStatus::inString && r.type != ItemType::free) return std::nullopt;
  return GridRowLook{muted(scheme()), r.status == ItemStatus::rejected};
}

// The row's colour: a row with notes is highlighted, else the sheet's banding and status
// colours, softened on a dark scheme.
std::optional<QColor> rowColourOf(TallyEditorController* ctl, const QString& row, int shown) {
  const int i = ctl->indexOf(row);
  if (i < 0) return std::nullopt;
  const ColorScheme& cs = scheme();
  const TallyCalc& calc = ctl->calc();
  // The index comes from the sheet's items, so it is checked against calc.rows separately before a
  // row's figures are read.
  const RowCalc* rc = i < calc.rows.size() ? &calc.rows[i] : nullptr;
  // Returns before the softening below, since noteHighlight is told about the dark scheme itself.
  if (rc && !rc->notes.isEmpty()) return TallyColors::noteHighlight(cs.dark);
  const StringItem& r = ctl->sheet().items[i];
  // The stand number is passed on only for a row that has a joint number; for other rows the
  // argument is nullopt.
  const auto argb = rowColorOf(ctl->sheet().layout, isJoint(r.type), shown, r.status == ItemStatus::rejected,
                               r.status == ItemStatus::spare || r.status == ItemStatus::laidDown,
                               rc && rc->jointNumber ? rc->standNumber : std::nullopt);
  if (!argb) return std::nullopt;
  // The low 32 bits are read as alpha, red, green and blue. fromRgba keeps the alpha byte, which
  // building a QColor straight from the QRgb would drop.
  QColor color = QColor::fromRgba(static_cast<QRgb>(static_cast<quint32>(*argb)));
  // Replaces the stored alpha instead of scaling it, so on a dark scheme these tints all end up 22
  // % opaque.
  if (cs.dark) color.setAlphaF(0.22f);
  return color;
}

// A cell's error, its formula's mark, or the figure of a typed value in the sheet's format.
std::optional<GridCellLook> cellLookOf(TallyEditorController* ctl, const QString& row, const QString& column) {
  const int i = ctl->indexOf(row);
  if (i < 0) return std::nullopt;
  const ColorScheme& cs = scheme();
  const TallySheet& sheet = ctl->sheet();
  const StringItem& r = sheet.items[i];
  const TallyCalc& calc = ctl->calc();
  // Errors and calculated values share this key form: row "r1" and column "status" give
  // "r1|status".
  const QString key = row + QLatin1Char('|') + column;
  const auto col = tallyColumnByName(column);
  if (!col) {
    // A custom column: its formula's text or the typed value.
    const QString text = ctl->shownText(row, column);
    // A shown text that starts with '#' is drawn as an error and comes before the formula mark.
    if (text.startsWith(QLatin1Char('#'))) return GridCellLook{text, cs.error, std::nullopt, false};
    // The formula may belong to this one cell or to the whole custom column; either gives the
    // mark.
    bool formula = r.formulas.contains(column);
    for (const CustomColumn& cc : sheet.customColumns)
      if (cc.key() == column && !cc.formula.isEmpty()) formula = true;
    if (formula) return GridCellLook{std::nullopt, cs.primary, QFont::Bold, true};
    return std::nullopt;
  }
  GridCellLook look;
  const CellValue* value = calc.cells.find(key);
  // The order sets the priority: a recorded error hides the value, and an error value hides the
  // formula's styling.
  if (const QString* e = calc.errors.find(key)) return GridCellLook{*e, cs.error, std::nullopt, false};
  if (value && value->isError()) return GridCellLook{value->shown(), cs.error, std::nullopt, false};
  if (value && value->isNumber()) {
    // An empty RowCalc serves a row that calc.rows does not reach, so cellText can be asked
    // without indexing past the end.
    static const RowCalc none;
    const RowCalc& rc = i < calc.rows.size() ? calc.rows[i] : none;
    const StringItem& resolved = i < calc.sheet.items.size() ? calc.sheet.items[i] : r;
    // The number is written out only where cellText has nothing for the column. Otherwise
    // look.text stays unset and this look overrides no text.
    if (cellText(*col, resolved, rc, calc.sheet, ctl->format(), l10n::stringsFor(nullptr)).isEmpty())
      look.text = numberIn(*col, ctl->format(), value->numberValue());
  } else if (value && !value->isEmpty()) {
    look.text = value->shown();
  }
  // A formula comes before the totals' styling: in a total column it is bold in the primary
  // colour, not demi-bold.
  if (r.formulas.contains(column)) {
    look.color = cs.primary;
    look.weight = QFont::Bold;
  } else if (isSixTotals(*col)) {
    look.weight = QFont::DemiBold;
  }
  // With no text, colour or weight to change, the cell has no look at all rather than an empty
  // one.
  if (!look.text && !look.color.isValid() && !look.weight) return std::nullopt;
  return look;
}

// The status cell as a pill of the status colour.
bool paintStatusCell(TallyEditorController* ctl, QPainter& p, const QRectF& cell, const QString& row,
                     const QString& column) {
  // False means the cell was not handled here; true means it was, even if nothing was drawn, as
  // for a free row.
  if (column != QLatin1String("status")) return false;
  const int i = ctl->indexOf(row);
  if (i < 0) return false;
  const StringItem& r = ctl->sheet().items[i];
  if (r.type == ItemType::free) return true;  // a free row has no status to show
  const ColorScheme& cs = scheme();
  const QColor tone = ItemStatusLabels::color(r.status, cs);
  QFont f = p.font();
  // The font starts from the painter's own, which may carry a strike-out; it is cleared so the
  // pill's text stays readable on a rejected row.
  f.setPixelSize(12);
  f.setWeight(QFont::DemiBold);
  f.setStrikeOut(false);
  const QFontMetrics fm(f);
  // Outside sheet mode a 100 px cell has room for 86: the text is elided at 70 and the pill is at
  // most 86 wide. A text of 40 px makes a pill of 58.
  const double room = cell.width() - (ctl->sheetMode() ? 34 : 14);
  const QString text = fm.elidedText(ItemStatusLabels::label(r.status, l10n::stringsFor(nullptr)), Qt::ElideRight,
                                     static_cast<int>(std::max(0.0, room - 16)));
  const double w = std::min(room, fm.horizontalAdvance(text) + 18.0);
  const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
  // The pill starts 7 px in from the cell's leading edge, which is the right one in a
  // right-to-left layout.
  const QRectF pill(rtl ? cell.right() - 7 - w : cell.left() + 7, cell.center().y() - 12, w, 24);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(tone, 0.12));
  p.drawRoundedRect(pill, 12, 12);
  p.setFont(f);
  p.setPen(tone);
  p.drawText(pill, Qt::AlignCenter, text);
  return true;
}

// The number cell of row `i`: the selection box or the status dot, the number, and the
// warning mark of a row whose checks found something.
void paintNumberCell(TallyEditorController* ctl, QPainter& p, const QRectF& cell, const QString& row, int i,
                     const QFont& font, const QColor& pen, bool warn) {
  const ColorScheme& cs = scheme();
  const StringItem& r = ctl->sheet().items[i];
  const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
  // Turns a distance from the leading edge into a rectangle, so the layout below is written once
  // for both directions. In a cell from 0 to 60, at(2, 18) spans 2 to 20, or 40 to 58 right to
  // left.
  const auto at = [&](double fromStart, double w) {
    return rtl ? QRectF(cell.right() - fromStart - w, cell.top(), w, cell.height())
               : QRectF(cell.left() + fromStart, cell.top(), w, cell.height());
  };
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF mark = at(2, 18);
  if (ctl->selecting()) {
    const bool chosen = ctl->isRowSelected(row);
    paintTallyGlyph(p, chosen ? TallyGlyph::checkBox : TallyGlyph::checkBoxEmpty,
                    chosen ? cs.primary : ColorScheme::or_(cs.outline, cs.onSurface),
                    QPointF(mark.left(), mark.center().y() - 9), 18);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(ItemStatusLabels::color(r.status, cs));
    p.drawEllipse(QPointF(mark.center().x(), mark.center().y()), 3.5, 3.5);
  }
  // The number starts past the mark and gives up 20 px at its end to the warning glyph, or 4
  // without one: a 60 px cell leaves it 18 or 34 px.
  const QRectF text = at(22, cell.width() - 22 - (warn ? 20 : 4));
  QFont f = font;
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  p.setPen(pen);
  const QFontMetrics fm(f);
  // `rtl` has already picked the side, and AlignAbsolute keeps Qt from mirroring it a second time.
  p.drawText(text, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
             fm.elidedText(ctl->numbers().value(i), Qt::ElideRight, static_cast<int>(text.width())));
  if (warn) {
    // The glyph lies within the last 22 px of the cell, the stretch in which numberTap opens the
    // row's checks; move one and the other must follow.
    const QRectF w = at(cell.width() - 19, 17);
    paintTallyGlyph(p, TallyGlyph::warning, TallyColors::warning(cs.dark), QPointF(w.left(), w.center().y() - 8.5), 17);
  }
}

// Rows dropped on the sheet: copies are inserted, rows of this tally moved.
void dropRows(TallyEditorController* ctl, const QMimeData& data, int slot) {
  const auto drag = TallyDrag::fromMime(data);
  if (!drag || drag->isEmpty()) return;
  // Worked out before any edit, because inserting or moving rows shifts what a slot refers to.
  const std::optional<int> before = ctl->dropBefore(slot);
  if (!drag->copies.isEmpty()) {
    // Copies take precedence: a drag that carries any does not move its keys as well.
    ctl->rowEdits().insertCopies(drag->copies, before);
    return;
  }
  // Only rows of this tally move; keys of another are passed over.
  QSet<QString> keys;
  for (const QString& k : drag->keys)
    if (ctl->indexOf(k) >= 0) keys.insert(k);
  if (!keys.isEmpty()) ctl->rowEdits().moveToTally(keys, before);
}

// The empty list's glyph and line, in the middle of the part of the table in sight (the
// columns may run on past it).
void paintEmptyList(TallyEditorController* ctl, bool entryBarBelow, QPainter& p, const QRectF& block) {
  const ColorScheme& cs = scheme();
  const QString text = TallyTable::emptyListText(*ctl, l10n::stringsFor(nullptr), entryBarBelow);
  QRectF seen = block;
  if (p.device()) {
    // Maps the paint device back into the painter's coordinates, which takes scrolling into
    // account. For a block from 0 to 2000 seen from 300 to 1100 the middle is 700, not 1000.
    const QRectF view = p.transform().inverted().mapRect(QRectF(0, 0, p.device()->width(), p.device()->height()));
    seen.setLeft(std::max(block.left(), view.left()));
    seen.setRight(std::min(block.right(), view.right()));
  }
  const QColor tone = muted(cs);
  paintTallyGlyph(p, TallyKindLabels::icon(ctl->kind()), withAlpha(tone, 0.7),
                  QPointF(seen.center().x() - 24, block.top() + 18), 48);
  QFont f = p.font();
  f.setPixelSize(13);
  p.setFont(f);
  p.setPen(tone);
  // The text is at most 520 px wide and keeps 16 px free on each side of a narrower view.
  const double w = std::min(seen.width() - 32, 520.0);
  // The glyph covers 18 to 66 px below the block's top, so the text starts 8 px under it. In the
  // 150 px set as emptyHeight, 72 px are left for the lines.
  p.drawText(QRectF(seen.center().x() - w / 2, block.top() + 74, w, block.height() - 78),
             Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

}  // namespace

// Runs while the base class is still being constructed, so it is static and captures the
// controller and the state, never the table. The weak pointer keeps the callbacks from prolonging
// State's life.
SheetGridDecor TallyTable::decorFor(TallyEditorController& c, const std::shared_ptr<State>& state) {
  SheetGridDecor d;
  TallyEditorController* ctl = &c;
  std::weak_ptr<State> weak = state;

  d.totalOf = [ctl](const AppLocalizations&, const QString& column) { return totalOf(*ctl, column); };
  // Matches totalOf, which looks for typed totals in the tally list alone.
  d.editableTotalsNow = [ctl] { return ctl->shownList() == TallyList::tally; };
  // In sheet mode the status cell is a list cell: a tap on it opens the status choice.
  d.opensList = [ctl](const QString& column) { return column == QLatin1String("status") && ctl->sheetMode(); };

  d.rowStyle = [ctl](const QString& row) { return rowLookOf(ctl, row); };

  d.rowColor = [ctl](const QString& row, int shown) { return rowColourOf(ctl, row, shown); };

  d.cellLook = [ctl](const QString& row, const QString& column) { return cellLookOf(ctl, row, column); };

  d.paintCell = [ctl](QPainter& p, const QRectF& cell, const QString& row, const QString& column) {
    return paintStatusCell(ctl, p, cell, row, column);
  };

  d.paintNumber = [ctl, weak](QPainter& p, const QRectF& cell, const QString& row, const QFont& font,
                              const QColor& pen) {
    const int i = ctl->indexOf(row);
    if (i < 0) return;
    const auto state = weak.lock();
    paintNumberCell(ctl, p, cell, row, i, font, pen, state && state->warningRows().contains(i));
  };

  // Returns whether the tap was used. The warning mark comes before selection: on a marked row in
  // a 60 px cell, an x of 38 or more goes to the checks even while selecting, and counts as used
  // when no rowChecks action is set.
  d.numberTap = [ctl, weak](const QString& row, double x, double width) {
    const int i = ctl->indexOf(row);
    const auto state = weak.lock();
    if (i < 0 || !state) return false;
    if (x >= width - 22 && state->warningRows().contains(i)) {
      if (state->actions.rowChecks) state->actions.rowChecks(i);
      return true;
    }
    if (ctl->selecting()) {
      ctl->toggleSelected(row);
      return true;
    }
    return false;
  };

  d.swipes = [ctl](const QString&) { return !ctl->selecting(); };
  d.onSwiped = [ctl, weak](const QString& row) {
    // The removal comes first, and the deleted action hears of it only if a row really went.
    if (ctl->rowEdits().removeItems({row}) == 0) return;
    if (const auto state = weak.lock(); state && state->actions.deleted) state->actions.deleted(1);
  };

  // The same test as at the head of dropRows. Whether the keys belong to this tally is settled
  // only at the drop.
  d.acceptsDrop = [](const QMimeData& data) {
    const auto drag = TallyDrag::fromMime(data);
    return drag && !drag->isEmpty();
  };
  d.onDrop = [ctl](const QMimeData& data, int slot) { dropRows(ctl, data, slot); };

  d.emptyHeight = 150;
  d.paintEmpty = [ctl, weak](QPainter& p, const QRectF& block) {
    const auto state = weak.lock();
    paintEmptyList(ctl, state && state->entryBarBelow, p, block);
  };
  return d;
}

QString TallyTable::emptyListText(const TallyEditorController& c, const AppLocalizations& l, bool entryBarBelow) {
  switch (c.shownList()) {
    case TallyList::tally:
      // The lines that send the user "below" only where the entry bar (the BHA's tool bar)
      // stands there; without it they name the buttons that are on screen.
      if (c.kind() == TallyKind::bha)
        return entryBarBelow ? talliesHomeTexts(l).tlyEmptyBha() : talliesHomeTexts(l).tlyEmptyBhaNoEntry();
      return entryBarBelow ? talliesHomeTexts(l).tlyEmptyTally() : talliesHomeTexts(l).tlyEmptyTallyNoEntry();
    case TallyList::spares: return talliesHomeTexts(l).tlyEmptySpares();
    case TallyList::laidDown: return talliesHomeTexts(l).tlyEmptyLaidDown();
  }
  // Reached only by a value outside the three cases. Without a default, a compiler can point out a
  // new list that has no text yet.
  return {};
}

void TallyTable::setEntryBarBelow(bool below) {
  // An unchanged flag costs no repaint. A changed one needs just that, since the flag is read
  // again when the empty list is painted.
  if (_state->entryBarBelow == below) return;
  _state->entryBarBelow = below;
  viewport()->update();
}

bool TallyTable::entryBarBelow() const { return _state->entryBarBelow; }

// Makes the State and delegates, so that one object can go both to decorFor, for the base class,
// and to `_state`.
TallyTable::TallyTable(TallyEditorController& c, SheetGridController& grid, Actions actions, bool embedded,
                       QWidget* parent)
    : TallyTable(c, grid, std::move(actions), embedded, parent, std::make_shared<State>()) {}

// The base class is initialised before the members, so decorFor has used `state` by the time it is
// moved into `_state`. The callbacks see it still unfilled, but read it only when called.
TallyTable::TallyTable(TallyEditorController& c, SheetGridController& grid, Actions actions, bool embedded,
                       QWidget* parent, std::shared_ptr<State> state)
    : SheetGrid(c, grid, decorFor(c, state), parent), _c(c), _state(std::move(state)) {
  setObjectName(QStringLiteral("tallyTable"));
  _state->c = &c;
  _state->actions = std::move(actions);
  // Needs `c`, set above, and fills the warning marks before the first change signal arrives.
  _state->refresh();
  connect(&c, &ChangeNotifier::changed, this, [this] {
    // Skips gathering the checks again when only the selection changed, which does not alter the
    // rows they name.
    if (!_c.selectionOnlyChange()) _state->refresh();
  });
  setEmbedded(embedded);
  // onOpen is a stored callback, not a connection that Qt cuts when the table dies, so it tests a
  // guarded pointer first.
  QPointer<TallyTable> self(this);
  onOpen = [self](const QString& row, const QString& column) {
    if (!self) return;
    const int i = self->_c.indexOf(row);
    if (i >= 0 && self->_state->actions.cellTap) self->_state->actions.cellTap(i, column);
  };
}

TallyTable::~TallyTable() = default;

// Uses the same function as the decor's totals row, so both give the same text.
QString TallyTable::totalText(const QString& column) const { return totalOf(_c, column); }

const QSet<int>& TallyTable::warningRows() const { return _state->warningRows(); }
