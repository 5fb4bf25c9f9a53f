#include "core/sheet_grid/sheet_keys.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "l10n/grid_view_texts.h"
#include "core/sheet_grid/cell_value.h"
#include "core/sheet_grid/sheet_cell_ops.h"
#include "core/widgets/grid_clipboard.h"
#include "core/sheet_grid/sheet_dialogs.h"
#include "core/sheet_grid/sheet_grid_view.h"
#include "core/l10n/localization_scope.h"

namespace {
const QString kNumberCol = QStringLiteral("number");

bool startsTyping(const QString& text) {
  if (text.isEmpty()) return false;
  const char16_t u = text.at(0).unicode();
  return u >= 32 && u != 127;
}
}  // namespace

SheetKeys::SheetKeys(SheetGridSource& source, RibbonHooks hooks, QWidget* child, QWidget* parent)
    : QWidget(parent), _s(source), _hooks(std::move(hooks)), _child(child) {
  setObjectName(QStringLiteral("sheetKeys"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  if (child) {
    box->addWidget(child);
    child->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(child)) area->viewport()->installEventFilter(this);
    for (auto* area : child->findChildren<QAbstractScrollArea*>()) area->viewport()->installEventFilter(this);
  }
  if (!_hooks.shownText) {
    SheetGridSource* s = &_s;
    _hooks.shownText = [s](const QString& r, const QString& c) { return s->shownText(r, c); };
  }
  connect(&_s, &ChangeNotifier::changed, this, &SheetKeys::_onChange);
  onFind = [this](bool replace) {
    _tasks.push_back(showFindReplace(this, _s, _hooks.revealCell, _hooks.shownText, replace));
    if (_tasks.size() > 8) _tasks.erase(_tasks.begin());
  };
}

SheetKeys::~SheetKeys() = default;

bool SheetKeys::typing() {
  QWidget* f = QApplication::focusWidget();
  if (!f) return false;
  if (auto* le = qobject_cast<QLineEdit*>(f)) return !le->isReadOnly() || le->hasFocus();
  return qobject_cast<QTextEdit*>(f) || qobject_cast<QPlainTextEdit*>(f);
}

bool SheetKeys::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
      if (!typing() && !hasFocus()) setFocus(Qt::MouseFocusReason);
      break;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: _s.endCellDrag(); break;
    default: break;
  }
  return QWidget::eventFilter(watched, e);
}

void SheetKeys::_onChange() {
  const bool now = _s.editing().has_value() || _s.editingTitle().has_value();
  if (_wasEditing && !now && _s.activeCell()) {
    QPointer<SheetKeys> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self && !typing() && !self->hasFocus() && self->isVisible()) self->setFocus(Qt::OtherFocusReason);
    });
  }
  _wasEditing = now;
}

void SheetKeys::keyPressEvent(QKeyEvent* e) {
  if (handleKey(e)) e->accept();
  else QWidget::keyPressEvent(e);
}

void SheetKeys::inputMethodEvent(QInputMethodEvent* e) {
  const QString text = e->commitString();
  if (!typing() && startsTyping(text) && _s.activeCell() && _s.canType(splitCellKey(*_s.activeCell()).second)) {
    _s.typeIntoActive(text);
    e->accept();
    return;
  }
  QWidget::inputMethodEvent(e);
}

QVariant SheetKeys::inputMethodQuery(Qt::InputMethodQuery q) const {
  if (q == Qt::ImEnabled) return true;
  return QWidget::inputMethodQuery(q);
}

void SheetKeys::_guarded(const std::function<void()>& step) {
  // A failure of one command leaves the grid as it was and says so; it never leaves
  // the event loop.
  try {
    step();
  } catch (const FormulaError& e) {
    if (_hooks.say) _hooks.say(e.code());
  } catch (const std::exception& e) {
    qWarning("Grid command failed: %s", e.what());
    if (_hooks.say) _hooks.say(gridViewTexts(l10n::stringsFor(this)).fmtEditFailed(QString::fromUtf8(e.what())));
  }
}

bool SheetKeys::handleKey(QKeyEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  if (typing()) return false;
  const Qt::KeyboardModifiers mods = e->modifiers();
  const bool command = mods & (Qt::ControlModifier | Qt::MetaModifier);
  const bool shift = mods & Qt::ShiftModifier;
  const bool hasTargets = _s.hasTargets();
  const AppLocalizations& l10n = l10n::stringsFor(this);
  const TextOf shown = _hooks.shownText;
  if (command) {
    switch (e->key()) {
      case Qt::Key_C:
        if (!hasTargets) return false;
        _guarded([&] { copyToClipboard(_s, _hooks, l10n); });
        return true;
      case Qt::Key_X:
        if (!hasTargets) return false;
        _guarded([&] { copyToClipboard(_s, _hooks, l10n, true); });
        return true;
      case Qt::Key_V: _guarded([&] { pasteFromClipboard(_s, _hooks, l10n); }); return true;
      case Qt::Key_Z: _guarded([&] { shift ? _s.redo() : _s.undo(); }); return true;
      case Qt::Key_Y: _guarded([&] { _s.redo(); }); return true;
      case Qt::Key_A: _s.selectAll(); return true;
      case Qt::Key_B:
      case Qt::Key_I:
      case Qt::Key_U:
      case Qt::Key_D:
      case Qt::Key_R: {
        if (!hasTargets) return false;
        const int k = e->key();
        _guarded([&] {
          if (k == Qt::Key_B) SheetCellOps::toggleBold(_s);
          else if (k == Qt::Key_I) SheetCellOps::toggleItalic(_s);
          else if (k == Qt::Key_U) SheetCellOps::toggleUnderline(_s);
          else if (k == Qt::Key_D) SheetCellOps::fillDown(_s, shown);
          else SheetCellOps::fillRight(_s, shown);
        });
        return true;
      }
      case Qt::Key_F:
      case Qt::Key_H:
        if (onFind) onFind(e->key() == Qt::Key_H);
        return true;
      case Qt::Key_G:
        if (_hooks.goTo) _hooks.goTo();
        return true;
      case Qt::Key_Space: SheetCellOps::selectActiveColumn(_s); return true;
      default: return false;
    }
  }
  const bool ltr = layoutDirection() == Qt::LeftToRight;
  switch (e->key()) {
    case Qt::Key_Down: _move(1, 0, shift); return true;
    case Qt::Key_Up: _move(-1, 0, shift); return true;
    case Qt::Key_Right: _move(0, ltr ? 1 : -1, shift); return true;
    case Qt::Key_Left: _move(0, ltr ? -1 : 1, shift); return true;
    case Qt::Key_Tab: _move(0, shift ? -1 : 1); return true;
    case Qt::Key_Backtab: _move(0, -1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: _move(shift ? -1 : 1, 0); return true;
    case Qt::Key_F2: _editActive(); return true;
    case Qt::Key_Space:
      if (shift) {
        SheetCellOps::selectActiveRow(_s);
        return true;
      }
      break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      if (hasTargets) {
        _guarded([&] { SheetCellOps::clearContents(_s); });
        return true;
      }
      break;
    case Qt::Key_Escape:
      if (_s.selecting() || hasTargets) {
        _s.clearSelection();
        return true;
      }
      break;
    default: break;
  }
  const QString text = e->text();
  if (startsTyping(text) && _s.activeCell() && _s.canType(splitCellKey(*_s.activeCell()).second)) {
    _s.typeIntoActive(text);
    return true;
  }
  return false;
}

void SheetKeys::_move(int rows, int columns, bool extend) {
  const auto before = _s.activeCell();
  _s.moveActive(rows, columns, extend);
  SheetGrid::pendingReveal() = _s.activeCell();
  if (rows != 0 && !extend && before && _s.activeCell() == before && onEdge) onEdge(rows);
}

void SheetKeys::_editActive() {
  const auto active = _s.activeCell();
  if (!active) return;
  const auto [row, column] = splitCellKey(*active);
  if (_s.sheetMode()) {
    if (_s.rowChosen(row)) _s.editCell(row, kNumberCol);
    else if (_s.columnChosen(column)) _s.editTitle(column);
    else _s.editCell(row, column);
    return;
  }
  if (_s.typesInPlace(column)) _s.editCell(row, column);
}
