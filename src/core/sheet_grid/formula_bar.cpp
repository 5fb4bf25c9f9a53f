#include "core/sheet_grid/formula_bar.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

#include "core/l10n/app_strings.h"
#include "core/sheet_grid/cell_value.h"
#include "core/sheet_grid/formula_text.h"
#include "core/theme/app_theme.h"
#include "l10n/grid_tools_texts.h"
#include "l10n/grid_view_texts.h"
#include "l10n/settings_shared_texts.h"
#include "core/l10n/localization_scope.h"

std::optional<QString> cellName(const SheetGridSource& s, const QString& key) {
  const auto [row, column] = splitCellKey(key);
  const FormulaText ft = s.formulaText();
  const qsizetype c = ft.columns().indexOf(column), r = ft.rows().indexOf(row);
  if (c < 0 || r < 0) return std::nullopt;
  return FormulaText::letterOf(static_cast<int>(c)) + QString::number(r + 1);
}

std::optional<QString> cellNamed(const SheetGridSource& s, const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^\\s*\\$?([A-Za-z]{1,3})\\$?(\\d+)\\s*$"));
  const auto m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const FormulaText ft = s.formulaText();
  const int c = FormulaText::indexOfLetters(m.captured(1));
  bool ok = false;
  const qlonglong n = m.captured(2).toLongLong(&ok);
  if (!ok || c < 0 || c >= ft.columns().size() || n < 1 || n > ft.rows().size()) return std::nullopt;
  const QString row = ft.rows()[static_cast<int>(n - 1)];
  if (row == QLatin1String("#total") && !s.sheetMode()) return std::nullopt;
  return cellKey(row, ft.columns()[c]);
}

FormulaBar::FormulaBar(SheetGridSource& source, RibbonHooks hooks, QWidget* parent)
    : QWidget(parent), _s(source), _hooks(std::move(hooks)) {
  setObjectName(QStringLiteral("formulaBarStrip"));
  setFixedHeight(34);
  setAutoFillBackground(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(6);
  _name = new QLineEdit(this);
  _name->setObjectName(QStringLiteral("nameBox"));
  _name->setFixedWidth(88);
  _name->setPlaceholderText(QStringLiteral("A1"));
  _name->setAlignment(Qt::AlignCenter);
  _name->setLayoutDirection(Qt::LeftToRight);
  _name->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
  _name->setFrame(false);
  QFont nf = _name->font();
  nf.setWeight(QFont::DemiBold);
  _name->setFont(nf);
  row->addWidget(_name);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::VLine);
  row->addWidget(divider);
  _fx = new QLabel(QStringLiteral("fx"), this);
  _fx->setObjectName(QStringLiteral("formulaMark"));
  QFont ff = _fx->font();
  ff.setItalic(true);
  ff.setPixelSize(16);
  ff.setWeight(QFont::Bold);
  _fx->setFont(ff);
  row->addWidget(_fx);
  _field = new QLineEdit(this);
  _field->setObjectName(QStringLiteral("formulaBar"));
  _field->setFrame(false);
  _field->setProperty("takesOverEdits", true);  // the cell editor hands its edit to this field
  row->addWidget(_field, 1);
  _cancelButton = new QToolButton(this);
  _cancelButton->setObjectName(QStringLiteral("formulaCancel"));
  _cancelButton->setText(QStringLiteral("\u2715"));
  _cancelButton->setFocusPolicy(Qt::NoFocus);
  _enterButton = new QToolButton(this);
  _enterButton->setObjectName(QStringLiteral("formulaEnter"));
  _enterButton->setText(QStringLiteral("\u2713"));
  _enterButton->setFocusPolicy(Qt::NoFocus);
  row->addWidget(_cancelButton);
  row->addWidget(_enterButton);

  _field->installEventFilter(this);
  _cancelButton->installEventFilter(this);
  connect(_name, &QLineEdit::returnPressed, this, &FormulaBar::_goTo);
  connect(_field, &QLineEdit::returnPressed, this, &FormulaBar::_enter);
  connect(_cancelButton, &QToolButton::clicked, this, &FormulaBar::_cancel);
  connect(_enterButton, &QToolButton::clicked, this, &FormulaBar::_enter);
  connect(&_s, &ChangeNotifier::changed, this, &FormulaBar::_sync);
  connect(&_s.draft(), &ChangeNotifier::changed, this, &FormulaBar::_mirror);
  _retranslate();
  _sync();
}

void FormulaBar::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange) _retranslate();
}

void FormulaBar::_retranslate() {
  const AppLocalizations& l10n = l10n::stringsFor(this);
  _name->setToolTip(gridToolsTexts(l10n).fmtNameBox());
  _cancelButton->setToolTip(settingsSharedTexts(l10n).cancel());
  _enterButton->setToolTip(gridViewTexts(l10n).gridDone());
  _looks();
}

bool FormulaBar::_canType() const { return _shown && _s.canType(splitCellKey(*_shown).second); }

QString FormulaBar::_contentOf(const QString& key) const {
  const auto [row, column] = splitCellKey(key);
  return _s.formulaBarText(row, column);
}

void FormulaBar::_looks() {
  const AppLocalizations& l10n = l10n::stringsFor(this);
  const ColorScheme& cs = schemeInForce();
  QPalette pal = palette();
  pal.setColor(QPalette::Window, cs.surface);
  setPalette(pal);
  const bool canType = _canType();
  _field->setEnabled(_shown.has_value());
  _field->setReadOnly(!canType);
  _field->setPlaceholderText(!_shown || canType ? gridToolsTexts(l10n).fmtFormulaBar()
                                                : gridToolsTexts(l10n).fmtWorkedOut());
  _fx->setStyleSheet(QStringLiteral("color:%1;").arg((canType ? cs.primary : cs.onSurfaceVariant).name()));
  _field->setStyleSheet(
      _error.isEmpty() ? QString() : QStringLiteral("QLineEdit{border-bottom:2px solid %1;}").arg(cs.error.name()));
  _field->setToolTip(_error);
  const bool editing = _field->hasFocus() && canType;
  _cancelButton->setVisible(editing);
  _enterButton->setVisible(editing);
}

void FormulaBar::_sync() {
  const auto active = _s.activeCell();
  if (!_name->hasFocus()) _name->setText(active ? cellName(_s, *active).value_or(QString()) : QString());
  if (_field->hasFocus() && active == _shown) return;
  _shown = active;
  _field->setText(active ? _contentOf(*active) : QString());
  _error.clear();
  _looks();
}

void FormulaBar::_mirror() {
  const auto draft = _s.draft().value();
  if (!draft || _field->hasFocus() || !_s.editing() || _field->text() == *draft) return;
  _field->setText(*draft);
}

bool FormulaBar::eventFilter(QObject* watched, QEvent* e) {
  if (watched == _field) {
    if (e->type() == QEvent::MouseButtonPress && !_field->hasFocus() && _s.editing()) {
      // The cell's editor loses the focus next: it must close without writing.
      _s.setHandOff(true);
    } else if (e->type() == QEvent::FocusIn) {
      _focusChanged(true);
    } else if (e->type() == QEvent::FocusOut) {
      if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) _focusChanged(false);
    } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
      _cancel();
      return true;
    }
  } else if (watched == _cancelButton && e->type() == QEvent::MouseButtonPress) {
    _cancelled = true;
  }
  return QWidget::eventFilter(watched, e);
}

void FormulaBar::_focusChanged(bool focused) {
  if (focused) {
    if (_s.editing()) {
      const auto kept = _s.draft().value();
      _s.setHandOff(true);
      _s.stopEditing();
      _s.setHandOff(false);
      if (kept) {
        _shown = _s.activeCell();
        _field->setText(*kept);
      }
    }
    _s.setHandOff(false);
  } else {
    if (_cancelled || !_shown || !_canType()) {
      _cancelled = false;
      _shown.reset();
      _sync();
    } else if (_field->text() != _contentOf(*_shown)) {
      _enter();
    }
  }
  _looks();
}

void FormulaBar::_enter() {
  if (!_shown || !_canType()) return;
  if (_field->text() == _contentOf(*_shown)) {
    _field->clearFocus();
    return;
  }
  const auto [row, column] = splitCellKey(*_shown);
  try {
    _s.setCell(row, column, _field->text());
  } catch (const FormulaError& e) {
    _error = e.code();
    _looks();
    _field->setFocus();
    return;
  } catch (const std::exception& e) {
    qWarning("Formula bar edit failed: %s", e.what());
    _error = gridViewTexts(l10n::stringsFor(this)).fmtEditFailed(QString::fromUtf8(e.what()));
    _looks();
    _field->setFocus();
    return;
  }
  _error.clear();
  _field->clearFocus();
  _sync();
}

void FormulaBar::_cancel() {
  _cancelled = true;
  _error.clear();
  if (_field->hasFocus()) _field->clearFocus();
  else _focusChanged(false);
}

void FormulaBar::_goTo() {
  const QString text = _name->text();
  const auto key = cellNamed(_s, text);
  _name->clearFocus();
  if (!key) {
    if (_hooks.say) _hooks.say(gridToolsTexts(l10n::stringsFor(this)).fmtNoSuchCell(text.trimmed()));
    _sync();
    return;
  }
  if (_hooks.revealCell) _hooks.revealCell(*key);
}
