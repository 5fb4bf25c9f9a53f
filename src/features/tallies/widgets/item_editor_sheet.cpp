#include "features/tallies/controllers/tally_detail_edits.h"
#include "features/tallies/controllers/tally_row_edits.h"
#include "features/tallies/widgets/item_editor_sheet.h"

#include "core/diagnostics/detached_task.h"
#include "core/sheet_grid/cell_value.h"
#include "core/sheet_grid/formula_text.h"
#include "core/sheet_grid/sheet_dialogs.h"
#include "core/theme/app_theme.h"
#include "core/utils/json.h"
#include "features/datasheets/models/tubular_spec.h"
#include "features/tallies/calc/string_weights.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/models/entry_fields.h"
#include "features/tallies/services/tally_settings_store.h"
#include "features/tallies/widgets/catalogue_picker.h"
#include "features/tallies/widgets/entry_fields_sheet.h"
#include "features/tallies/widgets/files_panel.h"
#include "features/tallies/widgets/tally_icons.h"
#include "features/tallies/widgets/tally_labels.h"
#include "features/tallies/widgets/tally_parts.h"
#include "features/tallies/widgets/tally_prompt_parts.h"
#include "features/tallies/widgets/tool_type_picker.h"
#include "l10n/grid_view_texts.h"
#include "l10n/tallies_home_texts.h"
#include "l10n/tally_details_texts.h"
#include "l10n/tally_editor_texts.h"
#include "l10n/tally_rows_texts.h"
#include "l10n/tally_strings_texts.h"
#include "core/l10n/localization_scope.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const AppLocalizations& itemEditorTexts(const QWidget* w) { return l10n::stringsFor(w); }

QString jsonText(const StringItem& r) { return QString::fromStdString(r.toJson().dump()); }

QString fieldKeyOf(EntryField f) { return nameOf(f); }

// A strip that names the pipe of the sheet, or asks for one.
QWidget* pipeBar(const std::optional<PipeSpec>& spec, const AppLocalizations& l, std::function<void()> tap,
                 QWidget* parent) {
  const ColorScheme& cs = schemeInForce();
  auto* b = new QPushButton(parent);
  b->setObjectName(QStringLiteral("pipeBar"));
  b->setAutoDefault(false);
  const bool has = spec && !spec->label.trimmed().isEmpty();
  QColor bg, fg;
  if (has) {
    bg = tallyui::withAlpha(ColorScheme::or_(cs.primaryContainer, cs.primary), 0.5);
    fg = ColorScheme::or_(cs.onPrimaryContainer, cs.onSurface);
  } else {
    bg = cs.dark ? QColor(0xFF5A4B00) : QColor(0xFFFFF176);
    fg = cs.dark ? QColor(0xFFFFF6C7) : QColor(0xFF1F1A00);
  }
  auto* h = new QHBoxLayout(b);
  h->setContentsMargins(12, 6, 12, 6);
  auto* icon = new QLabel(b);
  icon->setPixmap(tallyPixmap(TallyGlyph::library, fg, 20, b->devicePixelRatioF()));
  h->addWidget(icon);
  auto* text = new TallyElidedLabel(QStringLiteral("pipeBarText"), b);
  text->setFullText(has ? tallyDetailsTexts(l).tlySpec() + QStringLiteral(": ") + spec->label
                        : tallyDetailsTexts(l).tlyPipeNone());
  h->addWidget(text, 1);
  auto* action = new QLabel(has ? tallyDetailsTexts(l).tlyChange() : tallyDetailsTexts(l).tlyPickPipe(), b);
  h->addWidget(action);
  b->setMinimumHeight(40);
  b->setStyleSheet(QStringLiteral("QPushButton#pipeBar{background:%1;border:none;border-radius:10px;}"
                                  "QLabel{color:%2;font-weight:700;background:transparent;}")
                       .arg(tallyui::css(bg), fg.name()));
  QObject::connect(b, &QPushButton::clicked, b, [tap] { tap(); });
  return b;
}

}  // namespace

ItemForm::ItemForm(TallyEditorController& c, int index, std::function<QList<int>()> rows)
    : cp_(&c), _c(c), adding_(false), index_(index), rows_(std::move(rows)) {
  draft_ = index >= 0 && index < c.sheet().items.size() ? c.sheet().items[index] : StringItem{};
  _init();
}

ItemForm::ItemForm(TallyEditorController& c, ItemType type, ItemAdderOptions options)
    : cp_(&c), _c(c), adding_(true), type_(type), opts_(std::move(options)) {
  draft_ = StringItem::make(type);
  draft_.status = opts_.status;
  draft_.name = opts_.name;
  draft_.serial = c.rowEdits().nextSerial();
  _init();
}

ItemForm::~ItemForm() = default;

void ItemForm::_init() {
  setObjectName(QStringLiteral("itemForm"));
  setPresentation(Presentation::bottomSheet);
  // Closing goes through the save guard, never straight through a tap outside.
  setDismissible(false);
  guard_ = new SaveGuard(
      this, [this] { return dirty(); }, [this] { return saveAndClose(); });
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  connect(&TallySettingsStore::instance(), &ChangeNotifier::changed, this, [this] { _build(); });
  _build();
  if (adding_) _focusFirst();
}

QCoro::Task<void> ItemForm::requestClose() { co_await guard_->requestClose(); }

void ItemForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    startDetached(requestClose(), QStringLiteral("Row form"));
    e->accept();
    return;
  }
  DialogBody::keyPressEvent(e);
}

// ---------------------------------------------------------------- numbers and titles

std::optional<int> ItemForm::insertIndex() const {
  const bool topFirst = _c.topFirst();
  if (opts_.insertAt) return topFirst ? *opts_.insertAt : *opts_.insertAt + added_;
  if (atTop_) return topFirst ? std::nullopt : std::optional<int>(topCount_);
  return topFirst ? std::optional<int>(0) : std::nullopt;
}

QString ItemForm::_shownNumber() const {
  if (!draft_.number.trimmed().isEmpty()) return draft_.number;
  if (adding_) return _c.rowEdits().numberAt(insertIndex(), draft_.status);
  return _c.numbers().value(index_);
}

QString ItemForm::title() const {
  const AppLocalizations& l = itemEditorTexts(this);
  if (adding_)
    return _c.kind() == TallyKind::bha ? tallyStringsTexts(l).tlyAddingTool(_shownNumber())
                                       : tallyStringsTexts(l).tlyAddingPipe(_shownNumber());
  if (rows_) {
    const QList<int> list = rows_();
    const int at = static_cast<int>(list.indexOf(index_));
    return tallyRowsTexts(l).tlyEditRow(at < 0 ? 1 : at + 1, static_cast<int>(list.size()));
  }
  const int d = _c.displayOf(index_);
  return tallyRowsTexts(l).tlyEditRow(d < 0 ? index_ + 1 : d + 1, static_cast<int>(_c.visible().size()));
}

QString ItemForm::subtitle() const {
  const AppLocalizations& l = itemEditorTexts(this);
  if (adding_) return added_ > 0 ? tallyRowsTexts(l).tlyAddedCount(added_) : QString();
  return itemName(l, draft_);
}

bool ItemForm::dirty() const {
  if (!cp_) return false;
  if (adding_) return draft_.length.has_value() || draft_.formulas.contains(QStringLiteral("length"));
  if (index_ < 0 || index_ >= _c.sheet().items.size()) return false;
  const StringItem& now = _c.sheet().items[index_];
  return now.key == draft_.key && jsonText(now) != jsonText(draft_);
}

QString ItemForm::_shownOr(const QString& valueKey, const QString& formatted) const {
  if (const auto f = draft_.formulas.value(valueKey)) return QStringLiteral("=") + _c.formulaText().show(*f);
  return formatted;
}

QList<QString> ItemForm::_fieldList() const {
  const TallySettings& s = TallySettingsStore::instance().settings();
  const QList<EntryField> fields = showAll_ ? TallySettings::offeredFields(_c.kind()) : s.entryFieldsFor(_c.kind());
  QList<QString> out;
  for (EntryField f : fields) out << fieldKeyOf(f);
  return out;
}

QStringList ItemForm::chain() const {
  QStringList out;
  for (const QString& k : _fieldList()) {
    if (k == QLatin1String("type") || k == QLatin1String("status") || k == QLatin1String("number")) continue;
    if (k == QLatin1String("custom")) {
      for (const CustomColumn& cc : _c.sheet().customColumns) out << QStringLiteral("custom:") + cc.id;
      continue;
    }
    if (k == QLatin1String("bottomConnection") || k == QLatin1String("topConnection")) {
      out << k;
      continue;
    }
    out << k;
  }
  return out;
}

// ---------------------------------------------------------------- changes

void ItemForm::_set(const StringItem& row) {
  draft_ = row;
  // Only the header follows each keystroke; the fields keep their own text.
  if (auto* t = findChild<QLabel*>(QStringLiteral("sheetTitle"))) t->setText(title());
}

void ItemForm::_numberOrFormula(const QString& valueKey, const QString& text,
                                const std::function<void(StringItem&)>& set) {
  StringItem r = draft_;
  if (FormulaText::isFormula(text)) {
    try {
      const QString stored = _c.formulaText().store(text.trimmed());
      errors_.remove(valueKey);
      r.formulas.set(valueKey, stored);
    } catch (const FormulaError& e) {
      errors_.insert(valueKey, e.code());
    }
  } else {
    errors_.remove(valueKey);
    set(r);
    r.formulas.remove(valueKey);
  }
  if (auto* err = findChild<QLabel*>(QStringLiteral("error-") + valueKey)) {
    err->setText(errors_.value(valueKey));
    err->setVisible(errors_.contains(valueKey));
  }
  _set(r);
}

void ItemForm::_apply() {
  if (adding_ || !cp_) return;
  if (index_ < 0 || index_ >= _c.sheet().items.size()) return;
  const StringItem& now = _c.sheet().items[index_];
  if (now.key != draft_.key || jsonText(now) == jsonText(draft_)) return;
  _c.rowEdits().updateItem(draft_);
}

bool ItemForm::commit() {
  if (!adding_ || !cp_) return false;
  if (!draft_.length && !draft_.formulas.contains(QStringLiteral("length"))) {
    lengthMissing_ = true;
    _build();
    if (auto* f = field(QStringLiteral("length"))) f->entry()->setFocus();
    return false;
  }
  const std::optional<int> at = insertIndex();
  if (!opts_.insertAt && atTop_ && !_c.topFirst()) ++topCount_;
  const StringItem row = draft_;
  _c.rowEdits().addItem(row, at);
  if (opts_.onAdded) opts_.onAdded(row.key);
  ++added_;
  lengthMissing_ = false;
  StringItem next = row.withNewKey();
  next.number.clear();
  next.length.reset();
  next.serial = _c.rowEdits().nextSerial();
  next.remarks.clear();
  next.files.clear();
  draft_ = next;
  _build();
  _focusFirst();
  return true;
}

bool ItemForm::saveAndClose() {
  if (adding_) {
    if (!draft_.length && !draft_.formulas.contains(QStringLiteral("length"))) {
      commit();
      return false;
    }
    commit();
    return true;
  }
  _apply();
  return true;
}

std::optional<int> ItemForm::neighbour(int direction) const {
  QList<int> candidates = rows_ ? rows_() : _c.visible();
  if (_c.topFirst()) direction = -direction;
  if (direction > 0) {
    for (int i : candidates)
      if (i > index_) return i;
  } else {
    for (auto it = candidates.crbegin(); it != candidates.crend(); ++it)
      if (*it < index_) return *it;
  }
  return std::nullopt;
}

void ItemForm::go(int index) {
  _apply();
  if (index < 0 || index >= _c.sheet().items.size()) return;
  index_ = index;
  draft_ = _c.sheet().items[index];
  errors_.clear();
  _build();
  _focusFirst();
}

void ItemForm::remove() {
  if (adding_ || !cp_) return;
  _c.rowEdits().removeItems({draft_.key});
  dismiss();
}

void ItemForm::next(const QString& key) {
  const QStringList ch = chain();
  const qsizetype at = ch.indexOf(key);
  if (at >= 0 && at + 1 < ch.size()) {
    if (auto* f = field(ch[at + 1])) f->entry()->setFocus();
    return;
  }
  if (adding_) {
    commit();
    return;
  }
  if (const auto n = neighbour(1)) go(*n);
  else startDetached(requestClose(), QStringLiteral("Row form"));
}

void ItemForm::setAtTop(bool top) {
  atTop_ = top;
  topCount_ = 0;
  _build();
}

void ItemForm::setShowAll(bool on) {
  showAll_ = on;
  _build();
}

void ItemForm::_focusFirst() {
  QPointer<ItemForm> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    const QStringList ch = self->chain();
    for (const QString& k : ch)
      if (auto* f = self->field(k)) {
        f->entry()->setFocus();
        return;
      }
  });
}

QCoro::Task<void> ItemForm::_pickPipe() {
  QPointer<ItemForm> self(this);
  const auto t = co_await pickFromCatalogue(this, _c.kind());
  if (!self || !cp_ || isFinished() || !t) co_return;
  _c.detailEdits().setSpec(specFromTubular(*t, true));
  _build();
}

QCoro::Task<void> ItemForm::_pickType() {
  QPointer<ItemForm> self(this);
  const auto pick = co_await pickToolType(this, _c.kind(), draft_.type);
  if (!self || !cp_ || isFinished() || !pick) co_return;
  StringItem r = draft_;
  r.type = pick->type;
  if (!pick->name.isEmpty()) r.name = pick->name;
  draft_ = r;
  _build();
}

// ---------------------------------------------------------------- the sheet

// What the fields of the form are made with: the column they go in, the texts, the format
// of the numbers and the pipe the row falls back on.
struct ItemForm::Fields {
  ItemForm* form;
  QVBoxLayout* body;
  const AppLocalizations& l;
  const ColorScheme& cs;
  const TallyFormat format;
  const std::optional<PipeSpec>& spec;
  bool compact;

  // A text field under its label (with its error line when it names a value), Enter going on
  // to the next field.
  TallyTextField* text(const QString& key, const QString& label, const QString& value, TallyFieldOptions o,
                       std::function<void(const QString&)> change, const QString& valueKey = {}) const {
    auto* f = new TallyTextField(label, value, std::move(change), o, form->content_);
    f->entry()->setObjectName(QStringLiteral("field-") + key);
    ItemForm* self = form;
    f->onSubmit = [self, key](const QString&) { self->next(key); };
    body->addWidget(f);
    if (!valueKey.isEmpty()) {
      auto* err = tallyui::label(form->content_, QStringLiteral("error-") + valueKey, 12, 500, cs.error);
      err->setText(form->errors_.value(valueKey));
      err->setVisible(form->errors_.contains(valueKey));
      body->addWidget(err);
    }
    body->addSpacing(8);
    form->fields_.insert(key, f);
    return f;
  }
};

void ItemForm::_build() {
  if (!cp_) return;
  const AppLocalizations& l = itemEditorTexts(this);
  const ColorScheme& cs = schemeInForce();
  const TallySettings& settings = TallySettingsStore::instance().settings();
  // Focus survives a rebuild on the same key.
  QString focused;
  for (auto it = fields_.cbegin(); it != fields_.cend(); ++it)
    if (it.value()->entry()->hasFocus()) focused = it.key();
  fields_.clear();
  auto* v = tallyui::freshContent(this, layout_, content_);
  v->setSpacing(0);
  _buildHeader(v, l, cs);
  QVBoxLayout* body = tallyprompt::scrollBody(v, content_);
  _buildPlacement(body, l);
  const Fields f{this, body, l, cs, _c.format(), _c.sheet().spec, settings.compactEntry};
  for (const QString& key : _fieldList()) {
    if (!_addTextField(f, key) && !_addSizeField(f, key) && !_addChoiceField(f, key)) _addCustomFields(f, key);
  }
  _buildMore(body, l);
  _buildFoot(v, l, cs);
  if (!focused.isEmpty())
    if (auto* field = this->field(focused)) field->entry()->setFocus();
}

// The entry fields and the row's neighbours and deletion, over the title.
void ItemForm::_buildHeader(QVBoxLayout* v, const AppLocalizations& l, const ColorScheme& cs) {
  QList<QWidget*> headerActions;
  auto* fieldsButton = tallyui::iconButton(content_, QStringLiteral("form-entryFields"), TallyGlyph::checkBox,
                                           cs.onSurfaceVariant, tallyRowsTexts(l).tlyEntryFields());
  connect(fieldsButton, &QToolButton::clicked, this,
          [this] { startDetached(showEntryFieldsSheet(this, _c.kind()), QStringLiteral("Entry fields")); });
  headerActions << fieldsButton;
  if (!adding_) {
    auto* prev = tallyui::iconButton(content_, QStringLiteral("form-previous"), TallyGlyph::moveUp, cs.onSurfaceVariant,
                                     tallyEditorTexts(l).tlyPrevious());
    prev->setEnabled(neighbour(-1).has_value());
    connect(prev, &QToolButton::clicked, this, [this] {
      if (const auto n = neighbour(-1)) go(*n);
    });
    auto* nextB = tallyui::iconButton(content_, QStringLiteral("form-next"), TallyGlyph::moveDown, cs.onSurfaceVariant,
                                      tallyRowsTexts(l).tlyNext());
    nextB->setEnabled(neighbour(1).has_value());
    connect(nextB, &QToolButton::clicked, this, [this] {
      if (const auto n = neighbour(1)) go(*n);
    });
    auto* del = tallyui::iconButton(content_, QStringLiteral("form-delete"), TallyGlyph::trash, cs.error,
                                    gridViewTexts(l).gridDelete());
    connect(del, &QToolButton::clicked, this, [this] { remove(); });
    headerActions << prev << nextB << del;
  }
  auto* header = new TallySheetHeader(
      title(), subtitle(), headerActions, [this] { return saveAndClose(); }, content_);
  header->onClose = [this] { startDetached(requestClose(), QStringLiteral("Row form")); };
  header->onSaved = [this] { dismiss(); };
  v->addWidget(header);
}

// The pipe of the tally, and for a new row, whether it goes on top or at the bottom.
void ItemForm::_buildPlacement(QVBoxLayout* body, const AppLocalizations& l) {
  if (_c.kind() != TallyKind::bha) {
    body->addWidget(pipeBar(
        _c.sheet().spec, l, [this] { startDetached(_pickPipe(), QStringLiteral("Pick pipe")); }, content_));
    body->addSpacing(8);
  }
  if (adding_ && !opts_.insertAt) {
    auto* row = new QHBoxLayout();
    auto* group = new QButtonGroup(content_);
    auto seg = [&](const QString& text, bool top, const QString& name) {
      auto* b = new QPushButton(text, content_);
      b->setObjectName(name);
      tallyprompt::segment(b);
      b->setChecked(atTop_ == top);
      group->addButton(b);
      connect(b, &QPushButton::clicked, this, [this, top] { setAtTop(top); });
      row->addWidget(b, 1);
    };
    seg(talliesHomeTexts(l).tlyAtTop(), true, QStringLiteral("form-atTop"));
    seg(talliesHomeTexts(l).tlyAtBottom(), false, QStringLiteral("form-atBottom"));
    body->addLayout(row);
    body->addSpacing(8);
  }
}

// The fields of plain text: the number, the name, the serial, the grade, the vendor and the remarks.
bool ItemForm::_addTextField(const Fields& f, const QString& key) {
  const AppLocalizations& l = f.l;
  const std::optional<PipeSpec>& spec = f.spec;
  if (key == QLatin1String("number")) {
    const QString shown = _shownNumber();
    f.text(key,
           draft_.number.trimmed().isEmpty() ? tallyRowsTexts(l).tlyFieldNumberAuto(shown)
                                             : tallyRowsTexts(l).tlyFieldNumber(),
           draft_.number, {.hint = shown}, [this](const QString& t) {
             StringItem r = draft_;
             r.number = t.trimmed();
             _set(r);
           });
    return true;
  }
  if (key == QLatin1String("name")) {
    f.text(key, tallyEditorTexts(l).tlyFieldName(), draft_.name, {.hint = ItemTypeLabels::label(draft_.type, l)},
           [this](const QString& t) {
             StringItem r = draft_;
             r.name = t;
             _set(r);
           });
    return true;
  }
  if (key == QLatin1String("serial")) {
    f.text(key, TallyColumnLabels::label(TallyColumn::serial, l, _c.kind()), draft_.serial, {},
           [this](const QString& t) {
             StringItem r = draft_;
             r.serial = t.trimmed();
             _set(r);
           });
    return true;
  }
  if (key == QLatin1String("grade")) {
    f.text(key, tallyRowsTexts(l).tlyColGrade(), draft_.grade,
           {.hint = spec ? TubularSpec::gradeName(spec->grade) : QString()}, [this](const QString& t) {
             StringItem r = draft_;
             r.grade = t.trimmed();
             _set(r);
           });
    return true;
  }
  if (key == QLatin1String("vendor")) {
    f.text(key, tallyRowsTexts(l).tlyColVendor(), draft_.vendor, {}, [this](const QString& t) {
      StringItem r = draft_;
      r.vendor = t.trimmed();
      _set(r);
    });
    return true;
  }
  if (key == QLatin1String("remarks")) {
    f.text(key, TallyColumnLabels::label(TallyColumn::remarks, l, _c.kind()), draft_.remarks, {},
           [this](const QString& t) {
             StringItem r = draft_;
             r.remarks = t;
             _set(r);
           });
    return true;
  }
  return false;
}

// The figures: the length, the sizes, the weight, the make-up loss and the centralizers.
bool ItemForm::_addSizeField(const Fields& f, const QString& key) {
  const AppLocalizations& l = f.l;
  const TallyFormat& format = f.format;
  const std::optional<PipeSpec>& spec = f.spec;
  const bool compact = f.compact;
  if (key == QLatin1String("length")) {
    const QString lengthLabel = TallyColumnLabels::label(TallyColumn::length, l, _c.kind());
    f.text(
        key, lengthLabel, _shownOr(QStringLiteral("length"), format.length(draft_.length)),
        {.unit = format.lengthUnit(),
         .numeric = true,
         .hint = lengthMissing_ ? tallyStringsTexts(l).tlyLengthRequired() : QString(),
         .formulas = true},
        [this, format, compact](const QString& t) {
          _numberOrFormula(QStringLiteral("length"), t,
                           [&](StringItem& r) { r.length = format.parseLength(t, compact); });
          if (!t.trimmed().isEmpty()) lengthMissing_ = false;
        },
        QStringLiteral("length"));
    return true;
  }
  if (key == QLatin1String("od") || key == QLatin1String("id")) {
    const bool od = key == QLatin1String("od");
    const auto fallback = od ? StringWeights::odOf(draft_, spec) : StringWeights::idOf(draft_, spec);
    const auto own = od ? draft_.od : draft_.id;
    f.text(
        key, TallyColumnLabels::label(od ? TallyColumn::od : TallyColumn::id, l, _c.kind()),
        _shownOr(key, format.size(own)),
        {.unit = format.sizeUnit(), .numeric = true, .hint = own ? QString() : format.size(fallback), .formulas = true},
        [this, format, key, od](const QString& t) {
          _numberOrFormula(key, t, [&](StringItem& r) { (od ? r.od : r.id) = format.parseSize(t); });
        },
        key);
    return true;
  }
  if (key == QLatin1String("weight")) {
    f.text(
        key, tallyRowsTexts(l).tlyColWeight(), _shownOr(key, format.weightPerFt(draft_.weight)),
        {.unit = format.weightPerFtUnit(),
         .numeric = true,
         .hint = draft_.weight ? QString() : format.weightPerFt(StringWeights::weightPerFt(draft_, spec)),
         .formulas = true},
        [this, format](const QString& t) {
          _numberOrFormula(QStringLiteral("weight"), t, [&](StringItem& r) { r.weight = format.parseWeightPerFt(t); });
        },
        key);
    return true;
  }
  if (key == QLatin1String("fishNeckOd") || key == QLatin1String("gaugeOd")) {
    const bool fish = key == QLatin1String("fishNeckOd");
    f.text(key, fish ? tallyRowsTexts(l).tlyColFishNeckOd() : tallyRowsTexts(l).tlyColGauge(),
           format.size(fish ? draft_.fishNeckOd : draft_.gaugeOd), {.unit = format.sizeUnit(), .numeric = true},
           [this, format, fish](const QString& t) {
             StringItem r = draft_;
             (fish ? r.fishNeckOd : r.gaugeOd) = format.parseSize(t);
             _set(r);
           });
    return true;
  }
  if (key == QLatin1String("fishNeckLength") || key == QLatin1String("sensorOffset")) {
    const bool fish = key == QLatin1String("fishNeckLength");
    f.text(key, fish ? tallyRowsTexts(l).tlyColFishNeckLength() : tallyRowsTexts(l).tlySensorOffset(),
           format.length(fish ? draft_.fishNeckLength : draft_.sensorOffset),
           {.unit = format.lengthUnit(), .numeric = true}, [this, format, fish](const QString& t) {
             StringItem r = draft_;
             (fish ? r.fishNeckLength : r.sensorOffset) = format.parseLength(t);
             _set(r);
           });
    return true;
  }
  if (key == QLatin1String("centralizers")) {
    f.text(key, tallyRowsTexts(l).tlyColCentralizers(),
           draft_.centralizers ? QString::number(*draft_.centralizers) : QString(), {.numeric = true},
           [this](const QString& t) {
             StringItem r = draft_;
             bool ok = false;
             const int n = t.trimmed().toInt(&ok);
             r.centralizers = ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
             _set(r);
           });
    return true;
  }
  if (key == QLatin1String("makeUpLoss")) {
    f.text(key, tallyDetailsTexts(l).tlyMakeUpRow(), format.length(draft_.makeUpLoss, 3),
           {.unit = format.lengthUnit(),
            .numeric = true,
            .hint = spec && spec->makeUpLoss ? format.length(spec->makeUpLoss, 3) : QString()},
           [this, format](const QString& t) {
             StringItem r = draft_;
             r.makeUpLoss = format.parseLength(t);
             _set(r);
           });
    return true;
  }
  return false;
}

// The fields chosen from a few: the tool type, the status and the connections.
bool ItemForm::_addChoiceField(const Fields& f, const QString& key) {
  const AppLocalizations& l = f.l;
  const ColorScheme& cs = f.cs;
  QVBoxLayout* body = f.body;
  if (key == QLatin1String("type")) {
    auto* b = new QPushButton(
        tallyIcon(ItemTypeLabels::icon(draft_.type), cs.primary),
        tallyEditorTexts(l).tlyFieldType() + QStringLiteral(": ") + ItemTypeLabels::label(draft_.type, l), content_);
    b->setObjectName(QStringLiteral("field-type"));
    b->setAutoDefault(false);
    b->setStyleSheet(QStringLiteral("text-align:left;padding:8px;"));
    connect(b, &QPushButton::clicked, this, [this] { startDetached(_pickType(), QStringLiteral("Tool type")); });
    body->addWidget(b);
    body->addSpacing(8);
    return true;
  }
  if (key == QLatin1String("status")) {
    auto* row = new QHBoxLayout();
    for (ItemStatus st : kItemStatuses) {
      auto* chip = new TallyChip(TallyChip::Kind::choice, QStringLiteral("status-") + ::nameOf(st), content_);
      chip->setLook(ItemStatusLabels::icon(st), ItemStatusLabels::color(st, cs), ItemStatusLabels::label(st, l));
      chip->setSelected(draft_.status == st);
      connect(chip, &QToolButton::clicked, this, [this, st] {
        StringItem r = draft_;
        r.status = st;
        draft_ = r;
        _build();
      });
      row->addWidget(chip);
    }
    row->addStretch(1);
    body->addLayout(row);
    body->addSpacing(8);
    return true;
  }
  if (key == QLatin1String("bottomConnection") || key == QLatin1String("topConnection")) {
    const bool bottom = key == QLatin1String("bottomConnection");
    const std::optional<Connection> conn = bottom ? draft_.bottom : draft_.top;
    const ThreadEnd end = conn && conn->end ? *conn->end : (bottom ? ThreadEnd::pin : ThreadEnd::box);
    f.text(key, bottom ? tallyRowsTexts(l).tlyColBottom() : tallyRowsTexts(l).tlyColTop(),
           conn ? conn->thread : QString(), {.hint = QStringLiteral("NC50, 4 1/2 IF")},
           [this, bottom, end](const QString& t) {
             StringItem r = draft_;
             std::optional<Connection> c;
             if (!t.trimmed().isEmpty()) c = Connection{t.trimmed(), end};
             (bottom ? r.bottom : r.top) = c;
             _set(r);
           });
    auto* row = new QHBoxLayout();
    for (ThreadEnd e : {ThreadEnd::pin, ThreadEnd::box}) {
      auto* b =
          new QPushButton(e == ThreadEnd::pin ? tallyRowsTexts(l).tlyPin() : tallyRowsTexts(l).tlyBox(), content_);
      b->setObjectName(key + (e == ThreadEnd::pin ? QStringLiteral("-pin") : QStringLiteral("-box")));
      tallyprompt::segment(b);
      b->setChecked(e == end);
      connect(b, &QPushButton::clicked, this, [this, bottom, e] {
        StringItem r = draft_;
        const std::optional<Connection> now = bottom ? r.bottom : r.top;
        (bottom ? r.bottom : r.top) = Connection{now ? now->thread.trimmed() : QString(), e};
        draft_ = r;
        _build();
      });
      row->addWidget(b, 1);
    }
    body->addLayout(row);
    body->addSpacing(8);
    return true;
  }
  return false;
}

// The sheet's own columns.
void ItemForm::_addCustomFields(const Fields& f, const QString& key) {
  if (key != QLatin1String("custom")) return;
  for (const CustomColumn& cc : _c.sheet().customColumns) {
    const QString valueKey = cc.key();
    const QString fieldKey = QStringLiteral("custom:") + cc.id;
    QString shown = _shownOr(valueKey, draft_.custom.value(cc.id).value_or(QString()));
    const QString hint = cc.formula.isEmpty() ? QString() : _c.shownText(draft_.key, valueKey);
    const QString id = cc.id;
    f.text(
        fieldKey, cc.title, shown, {.hint = hint, .formulas = true},
        [this, valueKey, id](const QString& t) {
          _numberOrFormula(valueKey, t, [&](StringItem& r) {
            if (t.isEmpty()) r.custom.remove(id);
            else r.custom.set(id, t);
          });
        },
        valueKey);
  }
}

// More or fewer fields, and the row's files.
void ItemForm::_buildMore(QVBoxLayout* body, const AppLocalizations& l) {
  auto* toggle = tallyprompt::flat(showAll_ ? tallyRowsTexts(l).tlyFewerFields() : tallyRowsTexts(l).tlyMoreFields(),
                                   QStringLiteral("form-allFields"), content_);
  connect(toggle, &QPushButton::clicked, this, [this] { setShowAll(!showAll_); });
  body->addWidget(toggle, 0, Qt::AlignLeft);
  // The row's own files; the list lives in the working row until it is written.
  body->addWidget(new RowFilesSection(
      draft_.files, TallyFiles(_c.kind()),
      [this](QList<TallyFile> files) {
        StringItem r = draft_;
        r.files = std::move(files);
        draft_ = r;
      },
      content_));
  body->addStretch(1);
}

void ItemForm::_buildFoot(QVBoxLayout* v, const AppLocalizations& l, const ColorScheme& cs) {
  auto* foot = new QWidget(content_);
  auto* fv = new QVBoxLayout(foot);
  fv->setContentsMargins(16, 8, 16, 12);
  auto* main = new QPushButton(adding_ ? tallyRowsTexts(l).tlyAddAndNext() : gridViewTexts(l).gridDone(), foot);
  main->setObjectName(adding_ ? QStringLiteral("form-addNext") : QStringLiteral("form-done"));
  main->setMinimumHeight(48);
  main->setAutoDefault(false);
  if (adding_) main->setIcon(tallyIcon(TallyGlyph::enter, cs.onPrimary));
  connect(main, &QPushButton::clicked, this, [this] {
    if (adding_) commit();
    else startDetached(requestClose(), QStringLiteral("Row form"));
  });
  fv->addWidget(main);
  v->addWidget(foot);
}

// ---------------------------------------------------------------- opening

QCoro::Task<void> showItemEditor(QWidget* context, TallyEditorController& c, int index,
                                 std::function<QList<int>()> rows) {
  if (index < 0 || index >= c.sheet().items.size()) co_return;
  co_await showTallySheet(context, new ItemForm(c, index, std::move(rows)), true);
}

QCoro::Task<void> showItemAdder(QWidget* context, TallyEditorController& c, ItemType type, ItemAdderOptions options) {
  co_await showTallySheet(context, new ItemForm(c, type, std::move(options)), true);
}
