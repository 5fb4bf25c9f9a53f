#include "features/tallies/controllers/tally_column_edits.h"
#include "features/tallies/widgets/column_editor_sheet.h"

#include "core/diagnostics/detached_task.h"
#include "core/runtime/clock.h"
#include "core/sheet_grid/cell_value.h"
#include "core/sheet_grid/formula_text.h"
#include "core/sheet_grid/sheet_dialogs.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/flow_layout.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/services/tally_settings_store.h"
#include "features/tallies/widgets/saved_item_picker.h"
#include "features/tallies/widgets/tally_icons.h"
#include "features/tallies/widgets/tally_labels.h"
#include "features/tallies/widgets/tally_parts.h"
#include "features/tallies/widgets/tally_prompt_parts.h"
#include "l10n/grid_view_texts.h"
#include "l10n/tally_editor_texts.h"
#include "l10n/tally_rows_texts.h"
#include "core/l10n/localization_scope.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tallyprompt;

namespace {

const AppLocalizations& columnTexts(const QWidget* w) { return l10n::stringsFor(w); }

constexpr long long kSwatches[] = {0xFFFFF59D, 0xFFFFCC80, 0xFFEF9A9A, 0xFFF8BBD0, 0xFFCE93D8,
                                   0xFF90CAF9, 0xFF80DEEA, 0xFFA5D6A7, 0xFFE0E0E0};

QString columnStamp() { return QString::number(Clock::instance().now().toMSecsSinceEpoch() * 1000); }

// A list of columns to choose one from; the delete buttons answer -2 - index.
class ColumnList : public DialogBody {
 public:
  using Result = int;
  ColumnList(const QList<std::pair<QString, QString>>& items, bool deletable) {
    setObjectName(QStringLiteral("columnList"));
    setPresentation(Presentation::bottomSheet);
    const ColorScheme& cs = schemeInForce();
    auto* v = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
      auto* row = new QHBoxLayout();
      auto* b = new QPushButton(
          tallyIcon(TallyGlyph::columns, cs.primary),
          items[i].first + (items[i].second.isEmpty() ? QString() : QLatin1Char('\n') + items[i].second), this);
      b->setObjectName(QStringLiteral("column-%1").arg(i));
      b->setProperty("flat", true);
      b->setStyleSheet(QStringLiteral("text-align:left;padding:8px;"));
      connect(b, &QPushButton::clicked, this, [this, i] { finish(i); });
      row->addWidget(b, 1);
      if (deletable) {
        auto* del = tallyui::iconButton(this, QStringLiteral("column-delete-%1").arg(i), TallyGlyph::close,
                                        cs.onSurfaceVariant, gridViewTexts(columnTexts(this)).gridDelete());
        connect(del, &QToolButton::clicked, this, [this, i] { finish(-2 - i); });
        row->addWidget(del);
      }
      v->addLayout(row);
    }
  }
};

class ColumnEditor : public DialogBody {
 public:
  ColumnEditor(TallyEditorController& c, std::optional<CustomColumn> column) : _cp(&c), _editing(column.has_value()) {
    setObjectName(QStringLiteral("columnEditor"));
    setPresentation(Presentation::bottomSheet);
    setDismissible(false);
    _id = column ? column->id : c.columnEdits().newColumnId();
    _title = column ? column->title : QString();
    _unit = column ? column->unit : QString();
    _columns = c.layoutColumns();
    if (!_editing) _columns << QStringLiteral("c:") + _id;
    for (const StringItem& r : c.sheet().items) _rows << r.key;
    if (column && !column->formula.isEmpty())
      _formula = QStringLiteral("=") + _text().show(_bare(column->formula), 0, true);
    _color = c.sheet().layout.columnColors.contains(QStringLiteral("c:") + _id)
                 ? std::optional<long long>(c.sheet().layout.columnColors.value(QStringLiteral("c:") + _id))
                 : std::nullopt;
    _start = signature();
    _guard = new SaveGuard(
        this, [this] { return dirty(); }, [this] { return store(); });
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _build();
  }

  QString signature() const {
    return QStringList{_title, _unit, _formula, _color ? QString::number(*_color) : QStringLiteral("null")}.join(
        QLatin1Char('|'));
  }
  bool dirty() const { return signature() != _start; }

  // The formula as stored; none when it does not convert (the error is shown).
  std::optional<QString> stored() {
    const QString t = _formula.trimmed();
    if (t.isEmpty() || t == QLatin1String("=")) return QString();
    try {
      return QStringLiteral("=") + _text().store(t.startsWith(QLatin1Char('=')) ? t.mid(1) : t, true);
    } catch (const FormulaError& e) {
      _error = e.code();
      _showError();
      return std::nullopt;
    }
  }

  std::optional<CustomColumn> column() {
    const auto f = stored();
    if (!f || _title.trimmed().isEmpty()) return std::nullopt;
    CustomColumn c;
    c.id = _id;
    c.title = _title.trimmed();
    c.formula = *f;
    c.unit = _unit.trimmed();
    return c;
  }

  bool store() {
    if (!_cp) return false;
    const auto col = column();
    if (!col) return false;
    if (_editing) _cp->columnEdits().updateColumn(*col);
    else _cp->columnEdits().addColumn(*col);
    auto next = _cp->sheet().layout.clone();
    QMap<QString, long long> colors = next->columnColors;
    if (_color) colors.insert(QStringLiteral("c:") + _id, *_color);
    else colors.remove(QStringLiteral("c:") + _id);
    if (colors != next->columnColors) {
      next->columnColors = colors;
      _cp->setLayout(*next);
    }
    return true;
  }

  void keepAsTemplate() {
    const auto col = column();
    if (!col) return;
    TallySettings s = TallySettingsStore::instance().settings();
    QList<CustomColumn> list = s.columnTemplates;
    list.removeIf([&](const CustomColumn& t) { return t.title == col->title; });
    CustomColumn t = *col;
    t.id = QStringLiteral("t") + columnStamp();
    list << t;
    s.columnTemplates = list;
    // The template stays for the run either way; the message says whether it was kept.
    if (TallySettingsStore::instance().update(s))
      AppFeedback::showSuccess(this, tallyRowsTexts(columnTexts(this)).tlyTemplateKept(col->title));
    else AppFeedback::showError(this, tallyEditorTexts(columnTexts(this)).tlyTemplateNotKept(col->title));
  }

  void use(const CustomColumn& c) {
    _title = c.title;
    _unit = c.unit;
    _formula = c.formula.isEmpty() ? QString() : QStringLiteral("=") + _text().show(_bare(c.formula), 0, true);
    _error.clear();
    _build();
  }

  void setFormula(const QString& f) {
    _formula = f;
    _error.clear();
    _showError();
  }
  void setTitle(const QString& t) { _title = t; }
  void setColor(std::optional<long long> c) {
    _color = c;
    _build();
  }
  const QString& error() const { return _error; }
  QCoro::Task<void> requestClose() { co_await _guard->requestClose(); }

  QCoro::Task<void> fromTemplate() {
    QPointer<ColumnEditor> self(this);
    const QList<CustomColumn> list = TallySettingsStore::instance().settings().columnTemplates;
    if (list.isEmpty()) {
      AppFeedback::showInfo(this, tallyRowsTexts(columnTexts(this)).tlyNoTemplates());
      co_return;
    }
    QList<std::pair<QString, QString>> items;
    for (const CustomColumn& t : list)
      items.append(
          {t.title, t.formula.isEmpty() ? QString() : QStringLiteral("=") + _text().show(_bare(t.formula), 0, true)});
    const auto pick = co_await showDialog<ColumnList>(this, items, true);
    if (!self || !pick) co_return;
    if (*pick <= -2) {
      const int i = -2 - *pick;
      TallySettings s = TallySettingsStore::instance().settings();
      s.columnTemplates.removeIf([&](const CustomColumn& t) { return t.id == list.value(i).id; });
      TallySettingsStore::instance().update(s);
      co_return;
    }
    if (*pick >= 0 && *pick < list.size()) use(list[*pick]);
  }

  QCoro::Task<void> fromTally() {
    QPointer<ColumnEditor> self(this);
    const QList<TallyKind> kinds{TallyKind::drillPipe, TallyKind::casing, TallyKind::bha};
    const auto saved = co_await pickSavedTally(this, kinds, tallyRowsTexts(columnTexts(this)).tlyColumnFromTally());
    if (!self || isFinished() || !saved) co_return;
    const QList<CustomColumn> cols = savedColumns(*saved);
    if (cols.isEmpty()) {
      AppFeedback::showInfo(this, tallyRowsTexts(columnTexts(this)).tlyNoColumnsThere());
      co_return;
    }
    QList<std::pair<QString, QString>> items;
    for (const CustomColumn& c : cols) items.append({c.title, QString()});
    const auto pick = co_await showDialog<ColumnList>(this, items, false);
    if (!self || !pick || *pick < 0 || *pick >= cols.size()) co_return;
    use(cols[*pick]);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) {
      startDetached(requestClose(), QStringLiteral("Column editor"));
      e->accept();
      return;
    }
    DialogBody::keyPressEvent(e);
  }

 private:
  static QString _bare(const QString& f) { return f.startsWith(QLatin1Char('=')) ? f.mid(1) : f; }
  FormulaText _text() const { return FormulaText(_columns, _rows); }

  QString _nameOf(const QString& key) const {
    if (key == QLatin1String("number")) return QStringLiteral("#");
    if (key.startsWith(QLatin1String("c:"))) {
      if (_cp)
        for (const CustomColumn& c : _cp->sheet().customColumns)
          if (c.key() == key) return c.title;
      return key == QStringLiteral("c:") + _id ? _title : key;
    }
    if (const auto col = tallyColumnByName(key); col && _cp)
      return TallyColumnLabels::label(*col, columnTexts(this), _cp->kind());
    return key;
  }

  void _showError() {
    if (!_errorLabel) return;
    const ColorScheme& cs = schemeInForce();
    _errorLabel->setText(_error.isEmpty() ? tallyRowsTexts(columnTexts(this)).tlyColumnFormulaHint() : _error);
    _errorLabel->setStyleSheet(
        QStringLiteral("color:%1;font-size:12px;").arg((_error.isEmpty() ? cs.onSurfaceVariant : cs.error).name()));
  }

  void _build() {
    if (!_cp) return;
    const AppLocalizations& l = columnTexts(this);
    const ColorScheme& cs = schemeInForce();
    auto* v = tallyui::freshContent(this, _layout, _content);
    QList<QWidget*> acts;
    if (_editing) {
      auto* del = tallyui::iconButton(_content, QStringLiteral("column-remove"), TallyGlyph::trash, cs.error,
                                      tallyRowsTexts(l).tlyCustomRemove());
      connect(del, &QToolButton::clicked, this, [this] {
        if (_cp) _cp->columnEdits().removeCustomColumn(_id);
        dismiss();
      });
      acts << del;
    }
    auto* header = new TallySheetHeader(
        _editing ? tallyRowsTexts(l).tlyColumnEdit() : tallyRowsTexts(l).tlyCustomColumn(), {}, acts,
        [this] { return store(); }, _content);
    header->onClose = [this] { startDetached(requestClose(), QStringLiteral("Column editor")); };
    header->onSaved = [this] { dismiss(); };
    v->addWidget(header);
    QVBoxLayout* body = scrollBody(v, _content);
    if (!_editing) {
      auto* row = new QHBoxLayout();
      auto* tpl = new TallyChip(TallyChip::Kind::action, QStringLiteral("column-fromTemplate"), _content);
      tpl->setLook(TallyGlyph::flag, cs.primary, tallyRowsTexts(l).tlyFromTemplate());
      connect(tpl, &QToolButton::clicked, this, [this] { startDetached(fromTemplate(), QStringLiteral("Templates")); });
      auto* other = new TallyChip(TallyChip::Kind::action, QStringLiteral("column-fromTally"), _content);
      other->setLook(TallyGlyph::download, cs.primary, tallyRowsTexts(l).tlyColumnFromTally());
      connect(other, &QToolButton::clicked, this,
              [this] { startDetached(fromTally(), QStringLiteral("Other tally")); });
      row->addWidget(tpl);
      row->addWidget(other);
      row->addStretch(1);
      body->addLayout(row);
      body->addSpacing(8);
    }
    auto* title = new TallyTextField(
        tallyRowsTexts(l).tlyCustomColumnName(), _title, [this](const QString& t) { _title = t; },
        {.hint = tallyRowsTexts(l).tlyCustomColumnHint(), .autofocus = !_editing}, _content);
    title->entry()->setObjectName(QStringLiteral("column-title"));
    auto* unit = new TallyTextField(
        tallyRowsTexts(l).tlyColumnUnit(), _unit, [this](const QString& t) { _unit = t; },
        {.hint = QStringLiteral("ft, bbl, lb")}, _content);
    unit->entry()->setObjectName(QStringLiteral("column-unit"));
    body->addWidget(new TallyFieldRow({title, unit}, _content));
    auto* formula = new TallyTextField(
        tallyRowsTexts(l).tlyColumnFormula(), _formula, [this](const QString& t) { setFormula(t); },
        {.hint = QStringLiteral("=D1*0.0055"), .formulas = true}, _content);
    formula->entry()->setObjectName(QStringLiteral("column-formula"));
    body->addWidget(formula);
    _errorLabel = new QLabel(_content);
    _errorLabel->setObjectName(QStringLiteral("column-error"));
    _errorLabel->setWordWrap(true);
    body->addWidget(_errorLabel);
    _showError();
    auto* legend = new QWidget(_content);
    auto* flow = new FlowLayout(legend, 6);
    for (int i = 0; i < _columns.size(); ++i) {
      auto* chip = new QLabel(FormulaText::letterOf(i) + QStringLiteral("  ") + _nameOf(_columns[i]), legend);
      chip->setStyleSheet(QStringLiteral("QLabel { border-radius:8px; padding:2px 6px; font-size:11px; }"));
      setStyleColour(chip, "rim", ColorScheme::or_(cs.outlineVariant, cs.outline), 100);
      flow->addWidget(chip);
    }
    body->addWidget(legend);
    body->addWidget(
        new TallySectionTitle(tallyRowsTexts(l).tlyColumnColor(), QStringLiteral("\u25D0"), nullptr, _content));
    auto* swatches = new QWidget(_content);
    auto* sw = new FlowLayout(swatches, 8);
    auto swatch = [&](std::optional<long long> value, const QString& name) {
      auto* b = new QToolButton(swatches);
      b->setObjectName(name);
      b->setFixedSize(36, 36);
      const bool chosen = value == _color;
      const QColor fill = value ? QColor::fromRgba(static_cast<QRgb>(*value)) : cs.surface;
      if (!value) b->setIcon(tallyIcon(TallyGlyph::block, cs.onSurfaceVariant));
      b->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:%2px solid %3;border-radius:18px;}")
                           .arg(fill.name(), chosen ? QStringLiteral("3") : QStringLiteral("1"),
                                (chosen ? cs.primary : cs.outline).name()));
      connect(b, &QToolButton::clicked, this, [this, value] { setColor(value); });
      sw->addWidget(b);
    };
    swatch(std::nullopt, QStringLiteral("swatch-none"));
    for (int i = 0; i < 9; ++i) swatch(kSwatches[i], QStringLiteral("swatch-%1").arg(i));
    body->addWidget(swatches);
    auto* keep = flat(tallyRowsTexts(l).tlyKeepTemplate(), QStringLiteral("column-keep"), _content);
    keep->setIcon(tallyIcon(TallyGlyph::flag, cs.primary));
    connect(keep, &QPushButton::clicked, this, [this] { keepAsTemplate(); });
    body->addWidget(keep, 0, Qt::AlignLeft);
    body->addStretch(1);
    auto* done = new QPushButton(gridViewTexts(l).gridDone(), _content);
    done->setObjectName(QStringLiteral("column-done"));
    done->setMinimumHeight(48);
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, [this] {
      if (store()) dismiss();
    });
    auto* foot = new QVBoxLayout();
    foot->setContentsMargins(16, 8, 16, 12);
    foot->addWidget(done);
    v->addLayout(foot);
  }

  QPointer<TallyEditorController> _cp;
  bool _editing;
  QString _id, _title, _unit, _formula, _error, _start;
  std::optional<long long> _color;
  QStringList _columns, _rows;
  SaveGuard* _guard = nullptr;
  QVBoxLayout* _layout = nullptr;
  QWidget* _content = nullptr;
  QLabel* _errorLabel = nullptr;
};

}  // namespace

QCoro::Task<void> showColumnEditor(QWidget* context, TallyEditorController& c, std::optional<QString> columnId) {
  std::optional<CustomColumn> column;
  if (columnId)
    for (const CustomColumn& cc : c.sheet().customColumns)
      if (cc.id == *columnId) column = cc;
  co_await showTallySheet(context, new ColumnEditor(c, column), true);
}
