#include "core/sheet_grid/sheet_grid_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QMimeData>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "l10n/grid_view_texts.h"
#include "l10n/tallies_home_texts.h"
#include "l10n/tally_checks_texts.h"
#include "core/sheet_grid/formula_text.h"
#include "core/sheet_grid/cell_value.h"
#include "core/sheet_grid/sheet_cell_ops.h"
#include "core/runtime/clock.h"
#include "core/sheet_grid/sheet_grid_controller.h"
#include "core/sheet_grid/sheet_theme.h"
#include "core/theme/app_theme.h"
#include "core/l10n/localization_scope.h"

namespace {
const QString kNumberCol = QStringLiteral("number");
const QString kNewColId = QStringLiteral("#newcol");
const QString kNewRowKey = QStringLiteral("#new");
const QString kTotalKey = QStringLiteral("#total");
constexpr double kGrip = 14;
constexpr int kHoldMs = 350;

QColor argbColor(long long v) { return QColor::fromRgba(static_cast<QRgb>(static_cast<quint32>(v))); }
QColor alpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}
double sane(double v, double fallback, double lo, double hi) {
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, lo, hi);
}
// Plain ASCII whose characters' own advances, with room to spare for kerning, add up to less
// than the width fits: no need to measure it, which shapes the text once more before it is
// painted. Most cells of a sheet (figures, serials) are such text.
bool fitsUnmeasured(const QString& text, const QFontMetrics& fm, double width) {
  if (text.size() > 64) return false;
  double sum = 0;
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() >= 0x7F) return false;
    sum += fm.horizontalAdvance(c);
  }
  return sum * 1.05 + 2 <= width;
}

// Horizontal placement from a style's hAlign, else the column's alignment; none centres.
// A header title laid out in at most kHeadLines lines of the cell's inner width: broken
// between words (inside a word only when the word alone is wider), the last line ended
// with an ellipsis when the title needs more. Right to left runs over the whole title as
// one paragraph, as a title drawn in one piece would.
constexpr int kHeadLines = 3;
constexpr double kHeadLetter = 11;  // the column letter's line above the title
constexpr double kHeadTop = 4;      // above the letter
constexpr double kHeadBottom = 3;   // below the title

class HeadTitle {
 public:
  HeadTitle(const QString& title, const QFont& font, double width, Qt::Alignment align, bool rtl,
            const QPaintDevice* device) {
    lay(title, font, width, align, rtl, device);
    if (_layout->lineCount() > kHeadLines) {
      const int cut = _layout->lineAt(kHeadLines - 1).textStart();
      const QString rest = QFontMetricsF(font, device).elidedText(title.mid(cut), Qt::ElideRight, width);
      lay(title.left(cut) + rest, font, width, align, rtl, device);
    }
  }
  double height() const { return _height; }
  void draw(QPainter& p, const QPointF& topLeft) const { _layout->draw(&p, topLeft); }

 private:
  void lay(const QString& text, const QFont& font, double width, Qt::Alignment align, bool rtl,
           const QPaintDevice* device) {
    _layout = std::make_unique<QTextLayout>(text, font, const_cast<QPaintDevice*>(device));
    QTextOption o(align);
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    o.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    _layout->setTextOption(o);
    _layout->beginLayout();
    double y = 0;
    for (QTextLine line = _layout->createLine(); line.isValid(); line = _layout->createLine()) {
      line.setLineWidth(std::max(1.0, width));
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    _layout->endLayout();
    _height = y;
  }
  std::unique_ptr<QTextLayout> _layout;
  double _height = 0;
};

QFont headTitleFont(QFont f) {
  f.setPixelSize(12);
  f.setWeight(QFont::Bold);
  return f;
}

// The room a header cell of `width` leaves its title: the cell less its padding.
double headTitleWidth(double width) { return std::max(1.0, width - 18); }

Qt::Alignment hAlignOf(const std::optional<CellStyle>& style, std::optional<CellAlign> column, bool rtl) {
  std::optional<CellAlign> a = column;
  if (style && style->hAlign) {
    if (auto named = cellAlignByName(*style->hAlign)) a = named;
  }
  if (!a || *a == CellAlign::center) return Qt::AlignHCenter;
  const bool left = (*a == CellAlign::start) != rtl;
  return left ? Qt::AlignLeft : Qt::AlignRight;
}

Qt::Alignment vAlignOf(const std::optional<CellStyle>& style) {
  if (style && style->vAlign == VAlign::top) return Qt::AlignTop;
  if (style && style->vAlign == VAlign::bottom) return Qt::AlignBottom;
  return Qt::AlignVCenter;
}

QFont fontFor(const QFont& base, const std::optional<CellStyle>& style) {
  QFont f = base;
  if (!style) return f;
  if (style->font == QLatin1String("sans")) f.setFamily(QStringLiteral("Sans Serif"));
  else if (style->font == QLatin1String("serif")) f.setFamily(QStringLiteral("Serif"));
  else if (style->font == QLatin1String("mono")) f.setFamily(QStringLiteral("Monospace"));
  if (style->size && std::isfinite(*style->size))
    f.setPixelSize(std::clamp(static_cast<int>(std::lround(*style->size)), 4, 96));
  if (style->bold.value_or(false)) f.setWeight(QFont::ExtraBold);
  if (style->italic.value_or(false)) f.setItalic(true);
  if (style->underline.value_or(false)) f.setUnderline(true);
  return f;
}

class TitleEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void()> onKeep, onCancel;
  bool done = false;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) {
      done = true;
      if (onCancel) onCancel();
      return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      done = true;
      if (onKeep) onKeep();
      return;
    }
    QLineEdit::keyPressEvent(e);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    if (done || e->reason() == Qt::PopupFocusReason) return;
    done = true;
    if (onKeep) onKeep();
  }
};
}  // namespace

// ---------------------------------------------------------------- looks

void GridLooks::rebuild(const SheetGridSource& s) {
  _counts.clear();
  const SheetLayout& l = s.layout();
  QStringList columns;
  for (const CondRule& r : l.conditions) {
    if (r.op != CondOp::duplicate) continue;
    if (r.column == QLatin1String("*")) columns << s.dataColumns();
    else columns << r.column;
  }
  if (columns.isEmpty()) return;
  const QStringList rows = s.rowKeys();
  for (const QString& c : columns) {
    if (_counts.contains(c)) continue;  // a column is counted once however many rules name it
    QHash<QString, int>& table = _counts[c];
    for (const QString& r : rows) {
      const QString t = s.shownText(r, c).trimmed();
      if (!t.isEmpty()) ++table[t];
    }
  }
}

int GridLooks::count(const QString& column, const QString& text) const {
  const auto it = _counts.constFind(column);
  if (it == _counts.constEnd()) return 1;
  return it->value(text.trimmed(), 1);
}

std::optional<CellStyle> GridLooks::of(const SheetGridSource& s, const QString& row, const QString& column,
                                       const QString& shown) const {
  if (column == kNumberCol) return std::nullopt;
  const SheetLayout& l = s.layout();
  std::optional<CellStyle> style;
  if (!l.cells.isEmpty()) {
    const auto it = l.cells.constFind(cellKey(row, column));
    if (it != l.cells.constEnd()) style = it.value();
  }
  for (const CondRule& r : l.conditions) {
    if (r.column != QLatin1String("*") && r.column != column) continue;
    if (!r.test(shown, count(column, shown))) continue;
    style = style.value_or(CellStyle()).merge(r.style);
  }
  return style;
}

// ---------------------------------------------------------------- cell editor

CellEditor::CellEditor(SheetGridSource& source, QString row, QString column, QWidget* parent)
    : QLineEdit(parent), _s(source), _row(std::move(row)), _column(std::move(column)) {
  setObjectName(QStringLiteral("cellEditor"));
  setFrame(false);
  _unedited = _s.editText(_row, _column);
  std::optional<QString> start = _s.takeTypedStart();
  if (!start) start = _s.draft().value();
  if (start) {
    setText(*start);
    setCursorPosition(static_cast<int>(start->size()));
  } else {
    setText(_unedited);
    selectAll();
  }
  const bool numeric = _s.isNumeric(_column);
  auto direction = [this, numeric](const QString& t) {
    const bool formula = t.startsWith(QLatin1Char('='));
    setLayoutDirection(formula ? Qt::LeftToRight : QGuiApplication::layoutDirection());
    setInputMethodHints(numeric && !formula ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone);
  };
  direction(text());
  _s.draft().setValue(text());
  connect(this, &QLineEdit::textChanged, this, [this, direction](const QString& t) {
    direction(t);
    _s.draft().setValue(t);
  });
  _showError(QString());
}

void CellEditor::_showError(const QString& text) {
  _error = text;
  if (_column == QLatin1String("status")) {
    setToolTip(text.isEmpty() ? QString() : talliesHomeTexts(l10n::stringsFor(this)).tlyStatusTypeHint());
  } else {
    setToolTip(text);
  }
  const ColorScheme& cs = schemeInForce();
  const QColor frame = text.isEmpty() ? cs.primary : cs.error;
  setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:2px solid %3;border-radius:6px;padding:0 6px;}")
                    .arg(cs.surface.name(), cs.onSurface.name(), frame.name()));
}

bool CellEditor::commit() {
  const QString t = text();
  if (t == _unedited) return true;
  try {
    _s.setCell(_row, _column, t);
  } catch (const FormulaError& e) {
    _showError(e.code());
    return false;
  } catch (const std::exception& e) {
    // A failure the source did not foresee: the text stays for another try.
    qWarning("Grid cell edit failed: %s", e.what());
    _showError(gridViewTexts(AppStrings::current()).fmtEditFailed(QString::fromUtf8(e.what())));
    return false;
  } catch (...) {
    qWarning("Grid cell edit failed with an unknown error");
    _showError(gridViewTexts(AppStrings::current()).fmtEditFailed(QStringLiteral("?")));
    return false;
  }
  _showError(QString());
  _unedited = t;
  return true;
}

void CellEditor::keyPressEvent(QKeyEvent* e) {
  if (_finished) return;
  QPointer<CellEditor> self(this);
  auto refused = [&] {
    if (self) setFocus();
  };
  switch (e->key()) {
    case Qt::Key_Escape:
      _finished = true;
      if (onDone) onDone();
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (!commit()) return refused();
      _finished = true;
      if (onMove) onMove(0, (e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier)) ? -1 : 1);
      return;
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (!commit()) return refused();
      _finished = true;
      if (onMove) onMove(e->key() == Qt::Key_Up ? -1 : 1, 0);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!commit()) return refused();
      _finished = true;
      if (onNext) onNext();
      return;
    default: QLineEdit::keyPressEvent(e);
  }
}

void CellEditor::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  if (_finished || e->reason() == Qt::PopupFocusReason) return;
  // The formula bar takes an edit over when it gets the focus: this field then closes
  // without writing, and the bar goes on with the text typed so far.
  const QWidget* next = QApplication::focusWidget();
  if (_s.handOff() || (next && next->property("takesOverEdits").toBool())) {
    _finished = true;
    return;
  }
  if (!commit()) return;
  _finished = true;
  if (onDone) onDone();
}

// ---------------------------------------------------------------- grid

std::optional<QString>& SheetGrid::pendingReveal() {
  static std::optional<QString> key;
  return key;
}

SheetGrid::SheetGrid(SheetGridSource& source, SheetGridController& controller, SheetGridDecor decor, QWidget* parent)
    : QAbstractScrollArea(parent), _s(source), _ctl(&controller), _decor(std::move(decor)) {
  setObjectName(QStringLiteral("sheetGrid"));
  setFocusPolicy(Qt::NoFocus);
  viewport()->setFocusPolicy(Qt::NoFocus);
  viewport()->setMouseTracking(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::NoFrame);
  _fill = new FillHandle(_s, *this);
  _fill->hide();
  if (_decor.acceptsDrop) viewport()->setAcceptDrops(true);
  _ctl->attach(verticalScrollBar());
  connect(&_s, &ChangeNotifier::changed, this, [this] {
    if (_s.selectionOnlyChange()) {
      // Rows, columns and looks are as they were: only the selection moved, so only
      // the cells it left and the cells it reached are painted again.
      _syncEditors();
      _placeChildren();
      const QRect box = _selectionBox();
      viewport()->update(box.united(_selBox));
      _selBox = box;
      _schedulePendingReveal();
      return;
    }
    _looksDirty = true;
    _rebuild(true);
  });
  connect(&_ctl->highlight(), &ChangeNotifier::changed, viewport(), [this] { viewport()->update(); });
  _rebuild();
}

SheetGrid::~SheetGrid() {
  if (_ctl) _ctl->detach(verticalScrollBar());
  if (_editor) _editor->finish();
}

// The header is as tall as its tallest wrapped title needs, and never less than kHeader;
// every column shares it.
double SheetGrid::_headNeeded(const AppLocalizations& l10n) const {
  const QFont titleFont = headTitleFont(font());
  double need = kHeader;
  auto fit = [&](const QString& title, double width) {
    const HeadTitle t(title, titleFont, headTitleWidth(width), Qt::AlignLeft, _rtl(), viewport());
    need = std::max(need, std::ceil(kHeadTop + kHeadLetter + t.height() + kHeadBottom));
  };
  for (int i = 0; i < _cols.size(); ++i) fit(_cols[i].title, _x[i + 1] - _x[i]);
  if (_newColumn) fit(QStringLiteral("+ ") + talliesHomeTexts(l10n).tlyNewColumn(), kNewCol);
  return need;
}

void SheetGrid::setZoom(double factor) {
  if (!std::isfinite(factor)) factor = 1;
  factor = std::clamp(factor, 0.5, 2.0);
  if (std::abs(factor - _zoom) < 1e-9) return;
  _zoom = factor;
  _updateScrollBars();
  _placeChildren();
  viewport()->update();
}

void SheetGrid::setEmbedded(bool on) {
  _embedded = on;
  setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  setSizePolicy(QSizePolicy::Expanding, on ? QSizePolicy::Fixed : QSizePolicy::Expanding);
  _updateScrollBars();
  updateGeometry();
}

QSize SheetGrid::sizeHint() const {
  if (!_embedded) return QAbstractScrollArea::sizeHint();
  const double spacer = kSpacer;  // an embedded grid has no bottom spacer
  const int h = static_cast<int>(std::ceil((_head + _bodyHeight() - spacer) * _zoom)) +
                (horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0);
  return QSize(QAbstractScrollArea::sizeHint().width(), h);
}

double SheetGrid::_viewW() const { return viewport()->width() / _zoom; }
double SheetGrid::_viewH() const { return viewport()->height() / _zoom; }

double SheetGrid::totalWidth() const { return _x.empty() ? kLead : _x.back() + (_newColumn ? kNewCol : 0); }

bool SheetGrid::_hasTotals() const { return static_cast<bool>(_decor.totalOf) && !_rows.isEmpty(); }
double SheetGrid::_emptyH() const {
  return std::isfinite(_decor.emptyHeight) ? std::clamp(_decor.emptyHeight, kEmpty, 2000.0) : kEmpty;
}
double SheetGrid::_newRowY() const { return _rows.isEmpty() ? _emptyH() : _rows.size() * _rh; }
double SheetGrid::_totalsY() const { return _newRowY() + (_s.showsNewRow() ? _rh : 0); }
double SheetGrid::_bodyHeight() const { return _totalsY() + (_hasTotals() ? kTotals : 0) + kSpacer; }

void SheetGrid::_rebuild(bool rowsOnly) {
  const AppLocalizations& l10n = l10n::stringsFor(this);
  // What the painted frame was laid out from: when none of it moves, only the rows the
  // source names need painting again.
  const QList<SheetColumn> colsWere = _cols;
  const std::vector<double> xWere = _x;
  const double rhWere = _rh, headWere = _head;
  const bool newColumnWere = _newColumn, newRowWere = _s.showsNewRow(), totalsWere = _hasTotals();
  const auto mergesWere = _merges;
  bool rowsSame = true;
  _cols = _s.columnsFor(l10n);
  _x.clear();
  _colAt.clear();
  double x = kLead;
  for (int i = 0; i < _cols.size(); ++i) {
    SheetColumn& c = _cols[i];
    c.width = sane(c.width, 110, 24, 2000);
    _x.push_back(x);
    _colAt.insert(c.id, i);
    x += c.width;
  }
  _x.push_back(x);
  QStringList rows = _s.rowKeys();
  if (_s.topFirst()) std::reverse(rows.begin(), rows.end());
  if (rows != _rows || _rowAt.size() != rows.size()) {
    rowsSame = false;
    _rows = rows;
    _rowAt.clear();
    _rowAt.reserve(_rows.size());
    for (int i = 0; i < _rows.size(); ++i) _rowAt.insert(_rows[i], i);
  }
  const SheetLayout& l = _s.layout();
  _rh = sane(l.rowHeight, 46, 20, 400);
  if (_ctl) _ctl->setRowHeight(_rh);
  _merges.clear();
  for (const CellMerge& m : l.merges) {
    const int from = _colIndex(m.from), to = _colIndex(m.to);
    if (from < 0) continue;
    auto& list = _merges[m.row];
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.first == from; }), list.end());
    if (to > from) list.emplace_back(from, to);
  }
  _newColumn = _s.sheetMode();
  _head = _headNeeded(l10n);
  verticalScrollBar()->setSingleStep(static_cast<int>(_rh));
  _updateScrollBars();
  if (_embedded) updateGeometry();
  _syncEditors();
  _placeChildren();
  // A rule on repeated values gives a cell a look that other rows' values decide.
  const bool countsRows = std::any_of(l.conditions.begin(), l.conditions.end(),
                                      [](const CondRule& r) { return r.op == CondOp::duplicate; });
  if (rowsOnly && rowsSame && !countsRows && _cols == colsWere && _x == xWere && _rh == rhWere && _head == headWere &&
      _newColumn == newColumnWere && _s.showsNewRow() == newRowWere && _hasTotals() == totalsWere &&
      _merges == mergesWere)
    _updateChangedRows();
  else viewport()->update();
  _schedulePendingReveal();
}

void SheetGrid::_updateChangedRows() {
  const double vs = verticalScrollBar()->value();
  const double viewH = _viewH();
  // Each line its own rectangle: a changed row far from the totals line leaves the rows
  // between them unpainted.
  QRegion dirty;
  auto line = [&](double y, double h) {
    const double top = std::max(_head, _head + y - vs), bottom = std::min(viewH, _head + y - vs + h);
    if (bottom <= top) return;
    const QRectF px(0, top * _zoom, viewport()->width(), (bottom - top) * _zoom);
    dirty += px.toAlignedRect().adjusted(0, -1, 0, 1).intersected(viewport()->rect());
  };
  if (!_rows.isEmpty()) {
    const int first = std::max(0, static_cast<int>(vs / _rh));
    const int last = std::min(static_cast<int>(_rows.size()) - 1, static_cast<int>((vs + viewH - _head) / _rh));
    for (int r = first; r <= last; ++r)
      if (_s.rowMayDiffer(_rows[r])) line(r * _rh, _rh);
  }
  if (_s.showsNewRow()) line(_newRowY(), _rh);
  if (_hasTotals()) line(_totalsY(), kTotals);
  dirty += _selectionBox().united(_selBox);
  if (!dirty.isEmpty()) viewport()->update(dirty);
}

void SheetGrid::_schedulePendingReveal() {
  if (pendingReveal()) {
    QPointer<SheetGrid> self(this);
    QTimer::singleShot(0, this, [self] {
      if (!self || !self->isVisible()) return;
      auto& pending = pendingReveal();
      if (!pending) return;
      const QString row = splitCellKey(*pending).first;
      if (!self->_rowAt.contains(row) && row != kNewRowKey && row != kTotalKey) return;
      const QString key = *pending;
      pending.reset();
      if (self->_s.activeCell() == key) self->revealCell(key);
    });
  }
}

QRect SheetGrid::_selectionBox() const {
  const QRect all = viewport()->rect();
  if (_s.selecting() || _s.chosenCount() > 2000) return all;
  QRect box;
  bool newRow = false;
  auto add = [&](const QString& key) {
    const auto [row, column] = splitCellKey(key);
    if (row == kNewRowKey) newRow = true;
    box = box.united(cellRect(row, column));
  };
  for (const QString& k : _s.cells()) add(k);
  if (const auto a = _s.activeCell()) add(*a);
  if (const auto e = _s.editing()) add(cellKey(e->first, e->second));
  if (newRow) {
    // The new-row hint comes and goes with a choice on that line.
    const QRect line = cellRect(kNewRowKey, kNumberCol);
    box = box.united(QRect(0, line.top(), all.width(), line.height()));
  }
  if (box.isEmpty()) return box;
  const int m = static_cast<int>(std::ceil(14 * _zoom));  // the frame and the fill handle
  return box.adjusted(-m, -m, m, m).intersected(all);
}

void SheetGrid::_updateScrollBars() {
  const double bodyView = std::max(0.0, _viewH() - _head);
  const int vmax = static_cast<int>(std::ceil(std::max(0.0, _bodyHeight() - bodyView)));
  verticalScrollBar()->setRange(0, vmax);
  verticalScrollBar()->setPageStep(static_cast<int>(bodyView));
  const int hmax = static_cast<int>(std::ceil(std::max(0.0, totalWidth() - _viewW())));
  horizontalScrollBar()->setRange(0, hmax);
  horizontalScrollBar()->setPageStep(static_cast<int>(_viewW()));
  horizontalScrollBar()->setSingleStep(40);
}

void SheetGrid::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  _updateScrollBars();
  _placeChildren();
}

void SheetGrid::scrollContentsBy(int dx, int dy) {
  _placeChildren();
  const double shift = dy * _zoom;
  if (dx == 0 && shift == std::round(shift) && std::abs(shift) < viewport()->height()) {
    // The pinned header stays; the rows below it move, and only the strip they
    // uncover is painted.
    const int top = static_cast<int>(std::ceil(_head * _zoom));
    viewport()->scroll(0, static_cast<int>(shift), QRect(0, top, viewport()->width(), viewport()->height() - top));
    _selBox = _selectionBox();
    return;
  }
  viewport()->update();
}

void SheetGrid::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  // The titles and their fonts decide the header's height.
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::FontChange) _rebuild();
  if (e->type() == QEvent::LayoutDirectionChange) {
    _head = _headNeeded(l10n::stringsFor(this));
    _updateScrollBars();
    _placeChildren();
    viewport()->update();
  }
}

QRectF SheetGrid::_toView(double lx, double vy, double w, double h, bool pinned) const {
  double vx = pinned ? lx : lx - horizontalScrollBar()->value();
  if (_rtl()) vx = _viewW() - vx - w;
  return QRectF(vx, vy, w, h);
}

QRectF SheetGrid::_logicalCell(int, const QString& column, double y, double h) const {
  if (column == kNumberCol) return _toView(kGutter, y, kNumber, h);
  if (column == kNewColId) return _toView(_x.back(), y, kNewCol, h);
  const int k = _colIndex(column);
  if (k < 0) return {};
  return _toView(_x[k], y, _x[k + 1] - _x[k], h);
}

QRect SheetGrid::cellRect(const QString& row, const QString& column) const {
  double y;
  double h = _rh;
  const double vs = verticalScrollBar()->value();
  if (row == kNewRowKey) {
    if (!_s.showsNewRow()) return {};
    y = _head + _newRowY() - vs;
  } else if (row == kTotalKey) {
    if (!_hasTotals()) return {};
    y = _head + _totalsY() - vs;
    h = kTotals;
  } else {
    const int r = _rowAt.value(row, -1);
    if (r < 0) return {};
    y = _head + r * _rh - vs;
  }
  QRectF rect = _logicalCell(0, column, y, h);
  const int k = _colIndex(column);
  if (k >= 0)
    for (const auto& [from, to] : _merges.value(row))
      if (from == k) rect = _toView(_x[from], y, _x[to + 1] - _x[from], h);
  return QRectF(rect.x() * _zoom, rect.y() * _zoom, rect.width() * _zoom, rect.height() * _zoom).toAlignedRect();
}

QRect SheetGrid::headRect(const QString& column) const {
  const QRectF r = _logicalCell(0, column, 0, _head);
  return QRectF(r.x() * _zoom, r.y() * _zoom, r.width() * _zoom, r.height() * _zoom).toAlignedRect();
}

SheetGrid::Hit SheetGrid::_hit(const QPoint& pos) const {
  Hit h;
  double lvx = pos.x() / _zoom;
  const double lvy = pos.y() / _zoom;
  if (_rtl()) lvx = _viewW() - lvx;
  const double lx = lvx + horizontalScrollBar()->value();
  h.lx = lx;
  h.ly = lvy;
  if (lx < 0 || lx >= totalWidth() || lvy < 0) return h;
  if (lx < kGutter) h.column.clear();
  else if (lx < kLead) h.column = kNumberCol;
  else if (lx < _x.back()) {
    const auto it = std::upper_bound(_x.begin(), _x.end(), lx);
    h.column = _cols[static_cast<int>(it - _x.begin()) - 1].id;
  } else h.column = kNewColId;
  if (lvy < _head) {
    h.zone = Zone::header;
    return h;
  }
  const double by = lvy - _head + verticalScrollBar()->value();
  if (!_rows.isEmpty() && by < _rows.size() * _rh) {
    h.row = static_cast<int>(by / _rh);
    h.rowKey = _rows[h.row];
    h.zone = h.column.isEmpty() ? Zone::gutter : Zone::cell;
    const int k = _colIndex(h.column);
    if (k >= 0)
      for (const auto& [from, to] : _merges.value(h.rowKey))
        if (k > from && k <= to) h.column = _cols[from].id;
    return h;
  }
  if (_s.showsNewRow() && by >= _newRowY() && by < _newRowY() + _rh) {
    h.zone = Zone::newRow;
    h.rowKey = kNewRowKey;
    return h;
  }
  if (_hasTotals() && by >= _totalsY() && by < _totalsY() + kTotals) {
    h.zone = Zone::totals;
    h.rowKey = kTotalKey;
  }
  return h;
}

std::optional<TableCellRef> SheetGrid::cellAt(const QPoint& pos) const {
  const Hit h = _hit(pos);
  if (h.column.isEmpty()) return std::nullopt;
  if (h.zone == Zone::cell) return TableCellRef{h.rowKey, h.column};
  if (h.zone == Zone::newRow && h.column != kNumberCol) return TableCellRef{h.rowKey, h.column};
  if (h.zone == Zone::totals && _s.sheetMode() && _totalsEditable() && h.column != kNumberCol)
    return TableCellRef{h.rowKey, h.column};
  return std::nullopt;
}

void SheetGrid::revealCell(const QString& key) {
  const auto [row, column] = splitCellKey(key);
  double y;
  double h = _rh;
  if (row == kNewRowKey) y = _newRowY();
  else if (row == kTotalKey) {
    y = _totalsY();
    h = kTotals;
  } else {
    const int r = _rowAt.value(row, -1);
    if (r < 0) return;
    y = r * _rh;
  }
  QScrollBar* v = verticalScrollBar();
  const double view = std::max(0.0, _viewH() - _head);
  if (y < v->value()) v->setValue(static_cast<int>(y));
  else if (y + h > v->value() + view) v->setValue(static_cast<int>(std::ceil(y + h - view)));
  double x0 = kGutter, w = kNumber;
  if (column == kNewColId) x0 = _x.back(), w = kNewCol;
  else if (const int k = _colIndex(column); k >= 0) x0 = _x[k], w = _x[k + 1] - _x[k];
  QScrollBar* hb = horizontalScrollBar();
  if (x0 < hb->value()) hb->setValue(static_cast<int>(x0));
  else if (x0 + w > hb->value() + _viewW()) hb->setValue(static_cast<int>(std::ceil(x0 + w - _viewW())));
}

// ---------------------------------------------------------------- editors

void SheetGrid::_syncEditors() {
  const auto editing = _s.editing();
  if (_editor && (!editing || editing->first != _editor->row() || editing->second != _editor->column())) _closeEditor();
  if (editing && !_editor) _openEditor(editing->first, editing->second);

  const auto title = _s.editingTitle();
  if (_title && (!title || _title->property("column").toString() != *title)) {
    auto* t = static_cast<TitleEdit*>(_title.data());
    t->done = true;
    t->hide();
    t->deleteLater();
    _title = nullptr;
  }
  if (title && !_title) {
    auto* t = new TitleEdit(viewport());
    t->setObjectName(QStringLiteral("titleField"));
    t->setProperty("column", *title);
    const QString column = *title;
    t->setText(_s.titleOf(column).value_or(QString()));
    const int k = _colIndex(column);
    t->setPlaceholderText(k >= 0 ? _cols[k].title : QString());
    t->selectAll();
    const ColorScheme& cs = schemeInForce();
    t->setStyleSheet(
        QStringLiteral("QLineEdit{background:%1;color:%2;border:2px solid %3;border-radius:6px;padding:0 6px;"
                       "font-weight:700;font-size:12px;}")
            .arg(cs.surface.name(), cs.onSurface.name(), cs.primary.name()));
    QPointer<SheetGrid> self(this);
    t->onKeep = [self, t, column] {
      if (!self) return;
      const QString text = t->text();
      self->_s.setTitle(column, text);
      self->_s.editTitle(std::nullopt);
    };
    t->onCancel = [self] {
      if (self) self->_s.editTitle(std::nullopt);
    };
    _title = t;
    t->show();
    t->setFocus();
  }
}

void SheetGrid::_openEditor(const QString& row, const QString& column) {
  auto* e = new CellEditor(_s, row, column, viewport());
  QPointer<SheetGrid> self(this);
  const bool line = row == kNewRowKey || row == kTotalKey;
  e->onDone = [self] {
    if (self) self->_s.stopEditing();
  };
  e->onMove = [self](int rows, int cols) {
    if (!self) return;
    self->_s.stopEditing();
    self->_s.moveActive(rows, cols);
    pendingReveal() = self->_s.activeCell();
  };
  e->onNext = [self, column, line] {
    if (!self) return;
    if (line) {
      self->_s.stopEditing();
      self->_s.moveActive(1, 0);
      pendingReveal() = self->_s.activeCell();
      return;
    }
    self->_editNext(column);
  };
  QFont f = font();
  f.setPixelSize(std::max(6, static_cast<int>(std::lround(13.5 * _zoom))));
  e->setFont(f);
  _editor = e;
  _placeChildren();
  e->show();
  e->setFocus();
}

void SheetGrid::_closeEditor() {
  if (!_editor) return;
  CellEditor* e = _editor;
  _editor = nullptr;
  e->finish();
  e->hide();
  e->deleteLater();
}

void SheetGrid::_editNext(const QString& column) {
  if (_s.sheetMode()) {
    _s.stopEditing();
    _s.moveActive(1, 0);
    pendingReveal() = _s.activeCell();
    return;
  }
  const auto editing = _s.editing();
  const int at = editing ? _rowAt.value(editing->first, -1) : -1;
  if (at < 0 || at + 1 >= _rows.size()) {
    _s.stopEditing();
    return;
  }
  const QString next = _rows[at + 1];
  _s.selectOnly(next);
  _s.editCell(next, column);
  if (_ctl) _ctl->scrollToRow(at + 1);
}

void SheetGrid::_placeChildren() {
  if (_editor) {
    const QRect r = cellRect(_editor->row(), _editor->column());
    if (r.isEmpty()) _editor->hide();
    else {
      _editor->setGeometry(r.adjusted(1, 1, -1, -1));
      _editor->show();
    }
  }
  if (_title) {
    const QString column = _title->property("column").toString();
    const QRect r = headRect(column);
    const int m = static_cast<int>(4 * _zoom);
    _title->setGeometry(r.adjusted(m, m, -m, -m));
  }
  const auto active = _s.activeCell();
  bool show = false;
  if (active && !_editor) {
    const auto [row, column] = splitCellKey(*active);
    if (column != kNumberCol && row != kNewRowKey && row != kTotalKey) {
      const QRect r = cellRect(row, column);
      if (!r.isEmpty() && r.bottom() > _head * _zoom) {
        const int size = 23;
        const int x = _rtl() ? r.left() : r.right() + 1;
        _fill->setGeometry(x - size / 2, r.bottom() + 1 - size / 2, size, size);
        show = true;
      }
    }
  }
  if (!_fill->dragging()) _fill->setVisible(show);
}

// ---------------------------------------------------------------- painting

void SheetGrid::paintEvent(QPaintEvent* event) {
  ++_paints;
  _selBox = _selectionBox();
  if (_looksDirty) {
    _looks.rebuild(_s);
    _looksDirty = false;
  }
  QPainter p(viewport());
  const ColorScheme& cs = schemeInForce();
  p.fillRect(viewport()->rect(), cs.surface);
  p.scale(_zoom, _zoom);
  const double vw = _viewW(), vh = _viewH();
  const double hs = horizontalScrollBar()->value(), vs = verticalScrollBar()->value();
  // Only what the paint event asks for: the visible rows and columns inside its rectangle.
  const QRectF dirty(event->rect().x() / _zoom, event->rect().y() / _zoom, event->rect().width() / _zoom,
                     event->rect().height() / _zoom);
  const double dx0 = _rtl() ? vw - dirty.right() : dirty.left(), dx1 = _rtl() ? vw - dirty.left() : dirty.right();
  int c0 = 0, c1 = static_cast<int>(_cols.size()) - 1;
  if (!_cols.isEmpty()) {
    c0 = std::max(0, static_cast<int>(std::upper_bound(_x.begin(), _x.end(), hs + dx0) - _x.begin()) - 1);
    c1 = std::min(c1, static_cast<int>(std::upper_bound(_x.begin(), _x.end(), hs + dx1) - _x.begin()) - 1);
  }
  p.save();
  p.setClipRect(QRectF(0, _head, vw, vh - _head).intersected(dirty));
  if (!_rows.isEmpty()) _paintRows(p, cs, event->region(), dirty, c0, c1);
  else _paintEmpty(p, cs);
  if (_s.showsNewRow()) _paintNewRow(p, cs, c0, c1);
  if (_hasTotals()) {
    const double y = _head + _totalsY() - vs;
    if (y < vh && y + kTotals > _head) _paintLine(p, cs, -2, kTotalKey, y, kTotals, c0, c1);
  }
  if (!_rows.isEmpty() && _dropSlot >= 0) {
    // The drop goes in above the line: the row at the slot, else the lines below the rows.
    const double y = _head + (_dropSlot < _rows.size() ? _dropSlot * _rh : _newRowY()) - vs;
    p.fillRect(_toView(0, y - 1, std::max(_viewW(), totalWidth()), 3), cs.primary);
  }
  p.restore();
  if (dirty.top() >= _head) return;
  _paintHeader(p, cs, c0, c1);
}

// The rows inside the rectangle asked for (logical, unzoomed).
void SheetGrid::_paintRows(QPainter& p, const ColorScheme& cs, const QRegion& asked, const QRectF& dirty, int c0,
                           int c1) {
  const double vh = _viewH(), vs = verticalScrollBar()->value();
  const double top = std::max(_head, dirty.top()) - _head, bottom = std::min(vh, dirty.bottom()) - _head;
  const int first = std::max(0, static_cast<int>((vs + top) / _rh));
  const int last = std::min(static_cast<int>(_rows.size()) - 1, static_cast<int>((vs + std::max(top, bottom)) / _rh));
  for (int r = first; r <= last; ++r) {
    const double y = _head + r * _rh - vs;
    // Rows between the parts of a region asked for stay as they are.
    if (asked.rectCount() > 1 &&
        !asked.intersects(QRectF(0, y * _zoom, viewport()->width(), _rh * _zoom).toAlignedRect()))
      continue;
    _paintLine(p, cs, r, _rows[r], y, _rh, c0, c1);
  }
}

// A sheet with no rows: the decor's picture or its text, and the drop mark above it.
void SheetGrid::_paintEmpty(QPainter& p, const ColorScheme& cs) {
  const double vs = verticalScrollBar()->value();
  const QRectF block = _toView(0, _head - vs, std::max(_viewW(), totalWidth()), _emptyH());
  if (_decor.paintEmpty) {
    p.save();
    _decor.paintEmpty(p, block);
    p.restore();
  } else {
    QFont f = font();
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(cs.onSurfaceVariant.isValid() ? cs.onSurfaceVariant : cs.onSurface);
    p.drawText(_toView(kLead, _head - vs, std::max(0.0, totalWidth() - kLead), _emptyH()), Qt::AlignCenter,
               _decor.emptyText);
  }
  if (_dropSlot == 0) p.fillRect(QRectF(block.left(), block.top(), block.width(), 3), cs.primary);
}

// The line under the rows that takes a new row, with its plus and, until typed in, its hint.
void SheetGrid::_paintNewRow(QPainter& p, const ColorScheme& cs, int c0, int c1) {
  const double vh = _viewH(), vs = verticalScrollBar()->value();
  const double y = _head + _newRowY() - vs;
  if (!(y < vh && y + _rh > _head)) return;
  const QRectF line = _toView(0, y, totalWidth(), _rh);
  p.fillRect(line, alpha(cs.primary, 0.05));
  p.fillRect(QRectF(line.left(), line.top(), line.width(), 1), alpha(cs.primary, 0.35));
  const QRectF plus = _toView(kGutter, y, kNumber, _rh);
  QFont f = font();
  f.setPixelSize(20);
  p.setFont(f);
  p.setPen(cs.primary);
  p.drawText(plus, Qt::AlignCenter, QStringLiteral("+"));
  _paintLine(p, cs, -1, kNewRowKey, y, _rh, c0, c1);
  bool hint = !(_s.editing() && _s.editing()->first == kNewRowKey);
  if (hint)
    for (const QString& k : _s.cells())
      if (splitCellKey(k).first == kNewRowKey) {
        hint = false;
        break;
      }
  if (!hint) return;
  QFont hf = font();
  hf.setPixelSize(13);
  hf.setItalic(true);
  hf.setWeight(QFont::DemiBold);
  p.setFont(hf);
  p.setPen(cs.primary);
  const QRectF hr = _toView(116, y, std::max(0.0, totalWidth() - 116), _rh);
  p.drawText(hr, Qt::AlignVCenter | (_rtl() ? Qt::AlignRight : Qt::AlignLeft),
             talliesHomeTexts(l10n::stringsFor(this)).tlyNewRow());
}

// The pinned header: each column's letter and title.
void SheetGrid::_paintHeader(QPainter& p, const ColorScheme& cs, int c0, int c1) {
  const double vw = _viewW();
  const AppLocalizations& l10n = l10n::stringsFor(this);
  const SheetTheme& theme = SheetTheme::byName(_s.layout().theme);
  const QColor headFill = argbColor(theme.headerFill), headText = argbColor(theme.headerText);
  p.fillRect(QRectF(0, 0, vw, _head), headFill);
  QFont letterFont = font();
  letterFont.setPixelSize(10);
  letterFont.setWeight(QFont::DemiBold);
  const QFont titleFont = headTitleFont(font());
  const auto filter = _s.filter();
  // The chosen column's title is marked too; with no rows it is all that shows the choice.
  std::optional<QString> chosenColumn = _s.chosenEmptyColumn();
  if (!chosenColumn) {
    const auto shared = _s.cellsColumn();
    if (shared && _s.columnChosen(*shared)) chosenColumn = shared;
  }
  auto head = [&](const QString& id, double x, double w, const QString& letter, const QString& title, bool grip) {
    const QRectF r = _toView(x, 0, w, _head);
    if (r.right() < 0 || r.left() > vw) return;
    if (_s.editingTitle() == id) return;  // the title field stands there
    if (chosenColumn == id) {
      p.fillRect(r, alpha(cs.primary, 0.16));
      p.fillRect(QRectF(r.left(), r.bottom() - 2, r.width(), 2), cs.primary);
    }
    const std::optional<CellAlign> align = id == kNumberCol ? std::nullopt : _s.layout().alignOf(id);
    const Qt::Alignment ha = hAlignOf(std::nullopt, align, _rtl());
    const QRectF inner =
        _rtl() ? r.adjusted(10, kHeadTop, -8, -kHeadBottom) : r.adjusted(8, kHeadTop, -10, -kHeadBottom);
    p.setFont(letterFont);
    p.setPen(alpha(headText, 0.6));
    QString l = letter;
    if (filter && filter->column == id) l += QStringLiteral("  \u25BE");  // the filtered column
    p.drawText(QRectF(inner.left(), inner.top(), inner.width(), kHeadLetter), ha | Qt::AlignVCenter, l);
    // The title's lines, centred as one block in the room under the letter.
    p.setFont(titleFont);
    p.setPen(headText);
    const HeadTitle t(title, titleFont, inner.width(), ha, _rtl(), viewport());
    const double room = inner.height() - kHeadLetter;
    t.draw(p, QPointF(inner.left(), inner.top() + kHeadLetter + std::max(0.0, (room - t.height()) / 2)));
    if (grip) {
      const double gx = _rtl() ? r.left() + 6 : r.right() - 8;
      p.fillRect(QRectF(gx, r.center().y() - 11, 2, 22), alpha(headText, 0.35));
    }
    if (_colDragging && _colDropTarget == id) {
      const double bx = _rtl() ? r.right() - 3 : r.left();
      p.fillRect(QRectF(bx, r.top(), 3, r.height()), cs.primary);
    }
  };
  head(kNumberCol, kGutter, kNumber, FormulaText::letterOf(0), QStringLiteral("#"), false);
  for (int k = c0; k <= c1 && k < _cols.size(); ++k)
    head(_cols[k].id, _x[k], _x[k + 1] - _x[k], FormulaText::letterOf(k + 1), _cols[k].title, true);
  if (_newColumn)
    head(kNewColId, _x.back(), kNewCol, FormulaText::letterOf(static_cast<int>(_cols.size()) + 1),
         QStringLiteral("+ ") + talliesHomeTexts(l10n).tlyNewColumn(), false);
  p.fillRect(QRectF(0, _head - 1, vw, 1), alpha(cs.onSurface, 0.15));
}

// What the cells of one painted line share.
struct SheetGrid::LinePaint {
  QPainter& p;
  const ColorScheme& cs;
  const SheetLayout& layout;
  const AppLocalizations& l10n;
  int shown;
  const QString& row;
  double y, h;
  bool dark, totals, newRow, data, totalsLive, selectable;
  QFont base;
  QColor rowPen, gridLine;
  std::optional<QString> active;
  std::optional<CellPos> editing;
};

void SheetGrid::_paintLine(QPainter& p, const ColorScheme& cs, int shown, const QString& row, double y, double h,
                           int c0, int c1) {
  const bool totals = row == kTotalKey, newRow = row == kNewRowKey, data = shown >= 0;
  const bool swiping = data && !_swipeRow.isEmpty() && row == _swipeRow && _swipeDx > 0;
  if (swiping) {
    _paintSwipeBack(p, cs, y, h);
    p.save();
    p.translate(_rtl() ? _swipeDx : -_swipeDx, 0);
  }
  const std::optional<GridRowLook> rowLook = data && _decor.rowStyle ? _decor.rowStyle(row) : std::nullopt;
  _paintLineFill(p, cs, shown, row, y, h);
  QFont base = font();
  base.setPixelSize(13);
  if (totals) base.setWeight(QFont::ExtraBold);
  if (rowLook && rowLook->strike) base.setStrikeOut(true);
  const QColor rowPen = rowLook && rowLook->color.isValid() ? rowLook->color : cs.onSurface;
  const bool totalsLive = totals && _s.sheetMode() && _totalsEditable();
  const LinePaint line{p,
                       cs,
                       _s.layout(),
                       l10n::stringsFor(this),
                       shown,
                       row,
                       y,
                       h,
                       cs.dark,
                       totals,
                       newRow,
                       data,
                       totalsLive,
                       data || newRow || totalsLive,
                       base,
                       rowPen,
                       alpha(cs.onSurface, 0.08),
                       _s.activeCell(),
                       _s.editing()};

  // Gutter: the drag handle of a movable row.
  if (data && _s.abilities().moveRows && !_s.selecting()) {
    const QRectF g = _toView(0, y, kGutter, h);
    p.setPen(Qt::NoPen);
    p.setBrush(ColorScheme::or_(cs.outline, cs.onSurfaceVariant));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j)
        p.drawEllipse(QPointF(g.center().x() - 3 + j * 6, g.center().y() - 6 + i * 6), 1.6, 1.6);
  }
  if (data || totals) _paintNumberCell(line);
  _paintCells(line, c0, c1);
  if (_newColumn && c1 >= static_cast<int>(_cols.size()) - 1) {
    const QRectF r = _toView(_x.back(), y, kNewCol, h);
    if (data) p.fillRect(r, alpha(cs.primary, 0.05));
    _paintOverlays(line, r, cellKey(row, kNewColId));
  }
  if (swiping) p.restore();
}

// Behind a row swiped towards the start: the delete colour and a bin at the end.
void SheetGrid::_paintSwipeBack(QPainter& p, const ColorScheme& cs, double y, double h) {
  const QRectF whole = _toView(0, y, std::max(_viewW(), totalWidth()), h);
  p.fillRect(whole, ColorScheme::or_(cs.errorContainer, cs.error));
  const QColor ink = ColorScheme::or_(cs.onErrorContainer, ColorScheme::or_(cs.onError, Qt::white));
  const double bx = _rtl() ? 16 : _viewW() - 40;
  p.save();
  p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  const double by = y + h / 2 - 11;
  p.drawLine(QPointF(bx + 4, by + 6), QPointF(bx + 20, by + 6));
  p.drawRect(QRectF(bx + 6.5, by + 6, 11, 14));
  p.drawLine(QPointF(bx + 9.5, by + 3), QPointF(bx + 14.5, by + 3));
  p.restore();
}

// The background of a row (selected, highlighted, tinted, striped) or of the totals line.
void SheetGrid::_paintLineFill(QPainter& p, const ColorScheme& cs, int shown, const QString& row, double y, double h) {
  const bool dark = cs.dark;
  const SheetTheme& theme = SheetTheme::byName(_s.layout().theme);
  const double full = totalWidth();
  if (shown >= 0) {
    QColor bg;
    if (_s.isRowSelected(row)) bg = ColorScheme::or_(cs.secondaryContainer, cs.secondary);
    else if (_ctl && _ctl->highlight().value() == row) bg = dark ? QColor(0x5A, 0x4B, 0x00) : QColor(0xFF, 0xF1, 0x76);
    else if (auto tint = _decor.rowColor ? _decor.rowColor(row, shown) : std::nullopt) bg = *tint;
    else if (shown % 2 == 1) bg = dark ? alpha(argbColor(theme.rowStripe), 0.12) : argbColor(theme.rowStripe);
    else bg = cs.surface;
    p.fillRect(_toView(0, y, full, h), bg);
  } else if (row == kTotalKey) {
    const QColor tf = argbColor(theme.totalsFill);
    p.fillRect(_toView(0, y, full, h), dark ? alpha(tf, 0.25) : tf);
    p.fillRect(_toView(0, y, full, 2), argbColor(theme.headerFill));
  }
}

// The chosen tint and the active frame of a cell that can be selected.
void SheetGrid::_paintOverlays(const LinePaint& line, const QRectF& r, const QString& key) {
  if (!line.selectable) return;
  QPainter& p = line.p;
  if (_s.isChosen(key)) p.fillRect(r, alpha(line.cs.primary, 0.1));
  if (line.active == key) {
    p.setPen(QPen(line.cs.primary, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(1, 1, -1, -1));
  }
}

// The amber corner of a cell whose value was typed over its formula.
void SheetGrid::_paintTypedOver(const LinePaint& line, const QRectF& r) {
  const QColor amber = line.dark ? QColor(0xFB, 0xBF, 0x24) : QColor(0xD9, 0x77, 0x06);
  QPainterPath tri;
  if (_rtl()) {
    tri.moveTo(r.left(), r.top());
    tri.lineTo(r.left() + 9, r.top());
    tri.lineTo(r.left(), r.top() + 9);
  } else {
    tri.moveTo(r.right() - 9, r.top());
    tri.lineTo(r.right(), r.top());
    tri.lineTo(r.right(), r.top() + 9);
  }
  tri.closeSubpath();
  line.p.fillPath(tri, amber);
}

void SheetGrid::_paintNumberCell(const LinePaint& line) {
  QPainter& p = line.p;
  const QRectF r = _toView(kGutter, line.y, kNumber, line.h);
  if (r.right() < 0 || r.left() > _viewW()) return;
  QFont f = line.base;
  if (line.data) f.setWeight(QFont::DemiBold);
  p.setFont(f);
  p.setPen(line.data ? line.rowPen : line.cs.onSurface);
  if (line.data && _decor.paintNumber) {
    p.save();
    _decor.paintNumber(p, r, line.row, f, line.rowPen);
    p.restore();
  } else {
    const QString t = line.totals ? (_decor.totalOf ? _decor.totalOf(line.l10n, kNumberCol) : QString())
                                  : _s.shownText(line.row, kNumberCol);
    p.drawText(r.adjusted(6, 0, -6, 0), Qt::AlignCenter,
               QFontMetrics(f).elidedText(t, Qt::ElideRight, static_cast<int>(r.width() - 12)));
  }
  if (line.data) _paintOverlays(line, r, cellKey(line.row, kNumberCol));
  p.fillRect(QRectF(r.left(), r.bottom(), r.width(), 1), line.gridLine);
}

// The data cells of columns c0 … c1, a merged cell from its first column.
void SheetGrid::_paintCells(const LinePaint& line, int c0, int c1) {
  int k = c0;
  const auto merges = line.data ? _merges.value(line.row) : std::vector<std::pair<int, int>>{};
  for (const auto& [from, to] : merges)
    if (from < c0 && c0 <= to) k = from;
  for (; k <= c1 && k < _cols.size(); ++k) {
    int m = k;
    for (const auto& [from, to] : merges)
      if (from == k) m = to;
    // Outside sheet mode a custom column's total stays empty but keeps its width, so
    // every total to its right stands under its own column.
    if (!(line.totals && _cols[k].custom && !_s.sheetMode())) _paintCell(line, k, m);
    k = m;
  }
}

// Cell k of the line, spanning to column m.
void SheetGrid::_paintCell(const LinePaint& line, int k, int m) {
  QPainter& p = line.p;
  const SheetLayout& l = line.layout;
  const bool data = line.data, dark = line.dark;
  const SheetColumn& col = _cols[k];
  const QRectF r = _toView(_x[k], line.y, _x[m + 1] - _x[k], line.h);
  const QString key = cellKey(line.row, col.id);
  QString text;
  std::optional<CellStyle> style;
  QColor fill;
  std::optional<GridCellLook> look;
  if (data) {
    text = _s.shownText(line.row, col.id);
    style = _looks.of(_s, line.row, col.id, text);
    if (auto cc = l.columnColors.constFind(col.id); cc != l.columnColors.constEnd()) fill = alpha(argbColor(*cc), 0.55);
    if (style && style->fill) fill = dark ? alpha(argbColor(*style->fill), 0.22) : argbColor(*style->fill);
    if (_decor.cellLook) look = _decor.cellLook(line.row, col.id);
    if (look && look->text) text = *look->text;
    if (!look || look->numberStyle) text = applyNumberStyle(text, style, _s.decimals());
  } else {
    if (line.totals) text = _decor.totalOf(line.l10n, col.id);
    if (auto it = l.cells.constFind(key); it != l.cells.constEnd()) {
      style = it.value();
      if (style->fill) fill = argbColor(*style->fill);
    }
  }
  if (fill.isValid()) p.fillRect(r, fill);
  const bool isEditing = line.editing && line.editing->first == line.row && line.editing->second == col.id;
  bool painted = false;
  if (data && !isEditing && _decor.paintCell) {
    p.save();
    p.setClipRect(r);
    painted = _decor.paintCell(p, r, line.row, col.id);
    p.restore();
  }
  if (!isEditing && !painted && !text.isEmpty()) _paintCellText(line, r, col, text, style, look);
  _paintCellBorders(line, r, style);
  if (data && !isEditing && _decor.opensList && _decor.opensList(col.id)) {
    // The cell opens a list: a drop-down arrow at its end edge.
    QFont af = line.base;
    af.setPixelSize(14);
    af.setStrikeOut(false);
    p.setFont(af);
    p.setPen(ColorScheme::or_(line.cs.onSurfaceVariant, line.cs.onSurface));
    const QRectF ar =
        _rtl() ? QRectF(r.left() + 2, r.top(), 18, r.height()) : QRectF(r.right() - 20, r.top(), 18, r.height());
    p.drawText(ar, Qt::AlignCenter, QStringLiteral("\u25BE"));
  }
  if (!isEditing) {
    _paintOverlays(line, r, key);
    if ((data || line.totalsLive) && _s.isOverridden(line.row, col.id)) _paintTypedOver(line, r);
  }
}

// A cell's text in its style's font, colour, indent, alignment, turn and wrap.
void SheetGrid::_paintCellText(const LinePaint& line, const QRectF& r, const SheetColumn& col, const QString& text,
                               const std::optional<CellStyle>& style, const std::optional<GridCellLook>& look) {
  QPainter& p = line.p;
  const ColorScheme& cs = line.cs;
  const bool data = line.data, dark = line.dark, totals = line.totals;
  QFont f = fontFor(line.base, style);
  if (look && look->weight && !(style && style->bold.value_or(false)))
    f.setWeight(static_cast<QFont::Weight>(*look->weight));
  QColor pen = style && style->color ? argbColor(*style->color) : (data ? line.rowPen : cs.onSurface);
  if (look && look->color.isValid() && !(style && style->color)) pen = look->color;
  if (dark && style && style->color && pen.lightnessF() < 0.4) {
    // A dark text colour chosen on a light sheet stays readable on the dark one.
    pen = QColor::fromHslF(pen.hslHueF() < 0 ? 0 : pen.hslHueF(), pen.hslSaturationF(), 0.72f);
  }
  if (col.formula && data && !(look && look->color.isValid())) {
    f.setWeight(QFont::Bold);
    if (!(style && style->color)) pen = cs.primary;
  }
  if (totals && text.startsWith(QLatin1Char('#')) && _s.isOverridden(kTotalKey, col.id)) pen = cs.error;
  p.setFont(f);
  p.setPen(pen);
  const int indent = style && style->indent ? std::clamp(*style->indent, 0, 20) : 0;
  const double startPad = 8 + 10 * indent, endPad = 8;
  QRectF tr = _rtl() ? r.adjusted(endPad, 0, -startPad, 0) : r.adjusted(startPad, 0, -endPad, 0);
  const Qt::Alignment ha =
      totals && col.custom ? Qt::AlignHCenter : hAlignOf(style, line.layout.alignOf(col.id), _rtl());
  const Qt::Alignment va = vAlignOf(style);
  const bool wrap = style && style->wrap.value_or(false);
  const TextTurn turn = style && style->turn ? *style->turn : TextTurn::none;
  if (turn != TextTurn::none) {
    p.save();
    p.translate(tr.center());
    p.rotate(turn == TextTurn::up ? 270 : 90);
    const QRectF rr(-tr.height() / 2, -tr.width() / 2, tr.height(), tr.width());
    p.drawText(rr, Qt::AlignCenter, QFontMetrics(f).elidedText(text, Qt::ElideRight, static_cast<int>(rr.width())));
    p.restore();
  } else if (wrap) {
    p.save();
    p.setClipRect(r);
    const QFontMetricsF fm(f);
    const double maxH = std::min(tr.height(), fm.lineSpacing() * 4);
    QRectF wr = tr;
    if (va == Qt::AlignVCenter) wr = QRectF(tr.left(), tr.center().y() - maxH / 2, tr.width(), maxH);
    p.drawText(wr, ha | va | Qt::TextWordWrap, text);
    p.restore();
  } else {
    const QFontMetrics fm(f);
    QString shownText = text;
    if (shownText.size() > 4000) shownText.truncate(4000);  // a huge text is cut long before it is measured
    if (shownText.contains(QLatin1Char('\n')) || shownText.contains(QLatin1Char('\r')))
      shownText.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!fitsUnmeasured(shownText, fm, tr.width()) && fm.horizontalAdvance(shownText) > tr.width())
      shownText = fm.elidedText(shownText, Qt::ElideRight, static_cast<int>(std::max(0.0, tr.width())));
    p.drawText(tr, ha | va | Qt::TextSingleLine, shownText);
  }
}

// The grid lines of a cell and the borders from its style's bits.
void SheetGrid::_paintCellBorders(const LinePaint& line, const QRectF& r, const std::optional<CellStyle>& style) {
  QPainter& p = line.p;
  p.fillRect(QRectF(_rtl() ? r.left() : r.right() - 1, r.top(), 1, r.height()), line.gridLine);
  p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), line.gridLine);
  if (!(style && style->borders && *style->borders > 0)) return;
  const int b = *style->borders;
  const QColor bc = alpha(line.cs.onSurface, 0.7);
  if (b & kBorderTop) p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), bc);
  if (b & kBorderRight) p.fillRect(QRectF(r.right() - 1, r.top(), 1, r.height()), bc);
  if (b & kBorderLeft) p.fillRect(QRectF(r.left(), r.top(), 1, r.height()), bc);
  if (b & kBorderThickBottom) p.fillRect(QRectF(r.left(), r.bottom() - 2.5, r.width(), 2.5), bc);
  else if (b & kBorderBottom) p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), bc);
}

// ---------------------------------------------------------------- mouse

int SheetGrid::dropSlotAt(const QPoint& pos) const {
  const double lvy = pos.y() / _zoom;
  if (lvy < _head) return 0;
  const double by = lvy - _head + verticalScrollBar()->value();
  if (_rows.isEmpty()) return by < _emptyH() + kSpacer ? 0 : -1;
  const int n = static_cast<int>(_rows.size());
  if (by < n * _rh) return std::clamp(static_cast<int>(by / _rh), 0, n - 1);
  return n;
}

bool SheetGrid::_dropEvent(QEvent* e) {
  if (!_decor.acceptsDrop) return false;
  switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* d = static_cast<QDropEvent*>(e);
      const bool ok = d->mimeData() && _decor.acceptsDrop(*d->mimeData());
      const int slot = ok ? dropSlotAt(d->position().toPoint()) : -1;
      if (ok && slot >= 0) d->acceptProposedAction();
      else d->ignore();
      if (slot != _dropSlot) {
        _dropSlot = slot;
        viewport()->update();
      }
      return true;
    }
    case QEvent::DragLeave:
      if (_dropSlot >= 0) {
        _dropSlot = -1;
        viewport()->update();
      }
      return true;
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(e);
      const int slot = dropSlotAt(d->position().toPoint());
      _dropSlot = -1;
      viewport()->update();
      if (!d->mimeData() || !_decor.acceptsDrop(*d->mimeData()) || slot < 0) {
        d->ignore();
        return true;
      }
      d->acceptProposedAction();
      if (_decor.onDrop) _decor.onDrop(*d->mimeData(), slot);
      return true;
    }
    default: return false;
  }
}

bool SheetGrid::viewportEvent(QEvent* e) {
  if (_dropEvent(e)) return true;
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    const Hit h = _hit(he->pos());
    const AppLocalizations& l10n = l10n::stringsFor(this);
    QString tip;
    if (h.zone == Zone::header && h.column == kNewColId) tip = talliesHomeTexts(l10n).tlyNewColumn();
    else if (h.zone == Zone::newRow) tip = talliesHomeTexts(l10n).tlyNewRow();
    else if ((h.zone == Zone::cell || h.zone == Zone::totals) && !h.column.isEmpty() &&
             _s.isOverridden(h.rowKey, h.column)) {
      const QRect r = cellRect(h.rowKey, h.column);
      const int corner = static_cast<int>(std::ceil(9 * _zoom));
      const bool inCorner = he->pos().y() <= r.top() + corner &&
                            (_rtl() ? he->pos().x() <= r.left() + corner : he->pos().x() >= r.right() - corner);
      if (inCorner) tip = tallyChecksTexts(l10n).tlyTypedOverMark();
    }
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(he->globalPos(), tip, viewport());
    return true;
  }
  return QAbstractScrollArea::viewportEvent(e);
}

void SheetGrid::wheelEvent(QWheelEvent* e) {
  if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
    e->ignore();  // the zoom area around the grid takes it
    return;
  }
  QAbstractScrollArea::wheelEvent(e);
}

void SheetGrid::mousePressEvent(QMouseEvent* e) {
  _press = _hit(e->position().toPoint());
  _pressMoved = false;
  _resizing = _colDragArmed = _colDragging = _rowDragging = false;
  _pressAt = Clock::instance().monotonic();
  if (_press.zone == Zone::header) {
    const int k = _colIndex(_press.column);
    if (k >= 0) {
      const double end = _x[k + 1];
      if (end - _press.lx <= kGrip && e->button() == Qt::LeftButton) {
        _resizing = true;
        _resizeColumn = _press.column;
        _resizeStartX = _press.lx;
        _resizeStartW = end - _x[k];
        return;
      }
      _colDragArmed = e->button() == Qt::LeftButton;
    }
    return;
  }
  _swipeArmed = _press.zone == Zone::cell && _press.column == kNumberCol && e->button() == Qt::LeftButton &&
                _decor.swipes && _decor.swipes(_press.rowKey);
  _swipeRow.clear();
  _swipeDx = 0;
  _pressX = e->position().x() / _zoom;
  if (_press.zone == Zone::cell && _press.column != kNumberCol && e->buttons() == Qt::LeftButton)
    _s.startCellDrag(_press.rowKey, _press.column);
  if (_press.zone == Zone::gutter && _s.abilities().moveRows && !_s.selecting() && e->button() == Qt::LeftButton)
    _rowDragging = true;
}

void SheetGrid::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (_resizing) {
    const Hit h = _hit(pos);
    _s.setColumnWidth(_resizeColumn, std::max(24.0, _resizeStartW + (h.lx - _resizeStartX)));
    return;
  }
  if (!(e->buttons() & Qt::LeftButton)) {
    const Hit h = _hit(pos);
    if (h.zone == Zone::header && _colIndex(h.column) >= 0 && _x[_colIndex(h.column) + 1] - h.lx <= kGrip)
      viewport()->setCursor(Qt::SplitHCursor);
    else viewport()->setCursor(h.zone == Zone::cell && _s.isRowSelected(h.rowKey) ? Qt::IBeamCursor : Qt::ArrowCursor);
    return;
  }
  if (_swipeArmed) {
    // Towards the start edge: left in a left-to-right view, right in a right-to-left one.
    const double dx = (_rtl() ? 1 : -1) * (pos.x() / _zoom - _pressX);
    if (!_swipeRow.isEmpty() || dx > 12) {
      _pressMoved = true;
      _swipeRow = _press.rowKey;
      _swipeDx = std::max(0.0, dx);
      viewport()->update();
      return;
    }
  }
  const Hit h = _hit(pos);
  if (h.zone != _press.zone || h.rowKey != _press.rowKey || h.column != _press.column) _pressMoved = true;
  if (_colDragArmed) {
    if (_pressMoved && Clock::instance().monotonic() - _pressAt >= std::chrono::milliseconds(kHoldMs))
      _colDragging = true;
    if (_colDragging) {
      _colDropTarget =
          (h.zone == Zone::header && _colIndex(h.column) >= 0 && h.column != _press.column) ? h.column : QString();
      viewport()->update();
    }
    return;
  }
  if (_rowDragging) {
    _rowDropAt = h.zone == Zone::cell || h.zone == Zone::gutter ? h.row : -1;
    return;
  }
  if (h.zone == Zone::cell && h.column != kNumberCol) _s.dragCellTo(h.rowKey, h.column);
}

void SheetGrid::mouseReleaseEvent(QMouseEvent* e) {
  const Hit h = _hit(e->position().toPoint());
  _s.endCellDrag();
  if (!_swipeRow.isEmpty()) {
    // A swipe past a third of the view (at least 120 pixels) takes the row away.
    const QString row = _swipeRow;
    const bool away = _swipeDx >= std::max(120.0, _viewW() / 3);
    _swipeRow.clear();
    _swipeDx = 0;
    _swipeArmed = false;
    viewport()->update();
    if (away && _decor.onSwiped) _decor.onSwiped(row);
    return;
  }
  _swipeArmed = false;
  if (_resizing) {
    _resizing = false;
    _s.setColumnWidth(_resizeColumn, std::max(24.0, _resizeStartW + (h.lx - _resizeStartX)), true);
    return;
  }
  if (_colDragging) {
    _colDragging = false;
    const QString target = _colDropTarget;
    _colDropTarget.clear();
    viewport()->update();
    if (!target.isEmpty()) _s.moveColumnTo(_press.column, target);
    return;
  }
  if (_rowDragging && _pressMoved) {
    _rowDragging = false;
    if (_rowDropAt >= 0 && _press.row >= 0 && _rowDropAt != _press.row) {
      const int n = static_cast<int>(_rows.size());
      auto toSource = [&](int p) { return _s.topFirst() ? n - 1 - p : p; };
      _s.moveRow(toSource(_press.row), toSource(std::clamp(_rowDropAt, 0, n - 1)));
    }
    return;
  }
  _rowDragging = false;
  if (_pressMoved || e->button() != Qt::LeftButton) return;
  const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers() | e->modifiers();
  switch (_press.zone) {
    case Zone::header: _tapHead(_press.column); break;
    case Zone::gutter:
      if (!_s.isRowSelected(_press.rowKey) && _s.selected().size() < 2) _s.selectOnly(_press.rowKey);
      else _s.toggleSelected(_press.rowKey);
      break;
    case Zone::cell:
      if (_press.column == kNumberCol && _decor.numberTap) {
        if (_decor.numberTap(_press.rowKey, _press.lx - kGutter, kNumber)) break;
      }
      _tapCell(_press.rowKey, _press.column, mods, false);
      break;
    case Zone::newRow:
      if (_press.column != kNumberCol && !_press.column.isEmpty()) _tapCell(_press.rowKey, _press.column, mods, true);
      break;
    case Zone::totals:
      if (_s.sheetMode() && _totalsEditable() && _press.column != kNumberCol && !_press.column.isEmpty())
        _tapCell(_press.rowKey, _press.column, mods, true);
      break;
    case Zone::none: break;
  }
}

void SheetGrid::_tapHead(const QString& column) {
  if (column.isEmpty() || column == kNumberCol) return;
  if (_s.sheetMode() && (column == kNewColId || _s.columnChosen(column))) {
    _s.editTitle(column);
    return;
  }
  if (column == kNewColId) return;
  _s.selectColumn(column);
}

void SheetGrid::_tapCell(const QString& row, const QString& column, Qt::KeyboardModifiers mods, bool plainLine) {
  const bool ctrl = mods & (Qt::ControlModifier | Qt::MetaModifier);
  const bool shift = mods & Qt::ShiftModifier;
  const QString key = cellKey(row, column);
  if (column == kNumberCol) {
    if (_s.isRowSelected(row) && !(mods & Qt::ControlModifier)) _s.clearSelection();
    else _s.selectRowCells(row, mods & Qt::ControlModifier);
    return;
  }
  if (shift) return _s.selectCell(row, column, true);
  if (ctrl) return _s.selectCell(row, column, false, true);
  const bool sole = _s.activeCell() == key && _s.chosenCount() == 1 && !_s.painter();
  if (plainLine) {
    if (sole) _s.editCell(row, column);
    else _s.selectCell(row, column);
    return;
  }
  if (_s.sheetMode() && sole) {
    if (_decor.opensList && _decor.opensList(column)) {
      if (onOpen) onOpen(row, column);
    } else {
      _s.editCell(row, column);
    }
    return;
  }
  if (!_s.sheetMode() && _s.isRowSelected(row) && !_s.painter()) {
    if (_s.typesInPlace(column)) _s.editCell(row, column);
    else if (onOpen) onOpen(row, column);
    return;
  }
  _s.selectCell(row, column);
}

// ---------------------------------------------------------------- fill handle

FillHandle::FillHandle(SheetGridSource& source, SheetGrid& grid) : QWidget(grid.viewport()), _s(source), _grid(grid) {
  setObjectName(QStringLiteral("fill-handle"));
  setCursor(Qt::CrossCursor);
  resize(23, 23);
}

void FillHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ColorScheme& cs = schemeInForce();
  const QRectF sq(6, 6, 11, 11);
  p.fillRect(sq, cs.surface);
  p.fillRect(sq.adjusted(1.5, 1.5, -1.5, -1.5), cs.primary);
}

void FillHandle::start() {
  QStringList cells = _s.cells();
  if (cells.isEmpty() && _s.activeCell()) cells << *_s.activeCell();
  _rows.clear();
  _target.reset();
  if (cells.isEmpty()) return;
  const QStringList rowKeys = _s.rowKeys();
  const QStringList cols = _s.layoutColumns();
  QHash<QString, int> at;
  for (int i = 0; i < rowKeys.size(); ++i) at.insert(rowKeys[i], i);
  int cFirst = -1, cLast = -1;
  for (const QString& k : cells) {
    const auto [row, col] = splitCellKey(k);
    const int r = at.value(row, -1);
    if (r >= 0 && !_rows.contains(r)) _rows << r;
    const int c = static_cast<int>(cols.indexOf(col));
    if (c >= 0) {
      if (cFirst < 0 || c < cFirst) cFirst = c;
      if (cLast < 0 || c > cLast) cLast = c;
    }
  }
  std::sort(_rows.begin(), _rows.end());
  if (cFirst < 0) _rows.clear();
  if (_rows.isEmpty()) return;
  _first = cols[cFirst];
  _last = cols[cLast];
}

void FillHandle::update(const QPoint& viewportPos) {
  if (_rows.isEmpty()) return;
  const auto cell = _grid.cellAt(viewportPos);
  if (!cell) return;
  const QStringList rowKeys = _s.rowKeys();
  const int r = static_cast<int>(rowKeys.indexOf(cell->rowKey));
  if (r < 0 || r == _target) return;
  _target = r;
  const int anchor = r < _rows.first() ? _rows.last() : _rows.first();
  _s.selectCell(rowKeys[anchor], _first);
  _s.selectCell(rowKeys[r], _last, true);
}

void FillHandle::end() {
  const auto target = _target;
  const QList<int> rows = _rows;
  _rows.clear();
  _target.reset();
  if (rows.isEmpty() || !target) return;
  SheetGridSource& s = _s;
  const TextOf shown = [&s](const QString& row, const QString& column) { return s.shownText(row, column); };
  try {
    if (*target > rows.last()) SheetCellOps::fillDown(s, shown);
    else if (*target < rows.first()) SheetCellOps::fillUp(s, shown);
  } catch (const std::exception& e) {
    // A source that refuses the whole write leaves the sheet as it was.
    qWarning("Grid fill failed: %s", e.what());
  }
}

void FillHandle::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  start();
}

void FillHandle::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  update(mapTo(_grid.viewport(), e->position().toPoint()));
}

void FillHandle::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  end();
}
