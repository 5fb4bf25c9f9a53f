#include "features/tallies/controllers/tally_detail_edits.h"
#include "features/tallies/controllers/tally_row_edits.h"
#include "features/tallies/widgets/tally_dialogs.h"

#include "core/sheet_grid/sheet_dialogs.h"
#include "core/theme/app_theme.h"
#include "core/utils/digit_text.h"
#include "core/widgets/app_feedback.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/widgets/tally_labels.h"
#include "features/tallies/widgets/tally_prompt_parts.h"
#include "l10n/grid_view_texts.h"
#include "l10n/tallies_home_texts.h"
#include "l10n/tally_editor_texts.h"
#include "l10n/tally_rows_texts.h"
#include "core/l10n/localization_scope.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

using namespace tallyprompt;

namespace {

const AppLocalizations& textsOf(const QWidget* w) { return l10n::stringsFor(w); }

// A whole number typed, read leniently (other scripts' digits, spaces); none otherwise.
std::optional<long long> wholeNumber(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t.size() > 40) return std::nullopt;
  const auto n = TallyFormat::parseNumber(t);
  if (!n || !std::isfinite(*n) || std::floor(*n) != *n || std::fabs(*n) > 1e15) return std::nullopt;
  return static_cast<long long>(*n);
}

class FieldsDialog : public DialogBody {
 public:
  using Result = bool;
  explicit FieldsDialog(const QString& heading) {
    setMaxBodyWidth(420);
    column = new QVBoxLayout(this);
    column->addWidget(title(heading, this));
  }
  TallyTextField* add(const QString& name, const QString& label, const QString& value, TallyFieldOptions o) {
    auto* f = new TallyTextField(label, value, {}, o, this);
    f->entry()->setObjectName(name);
    column->addWidget(f);
    f->onSubmit = [this](const QString&) { finish(true); };
    return f;
  }
  void buttons(const QString& verb) {
    const auto [cancel, ok] = answerRow(column, this, verb, QStringLiteral("confirm"));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    connect(ok, &QPushButton::clicked, this, [this] { finish(true); });
  }
  QVBoxLayout* column = nullptr;
};

QList<StringItem> jointsOf(int count, std::optional<double> lengthFt, QString serial) {
  QList<StringItem> rows;
  rows.reserve(count);
  for (int i = 0; i < count; ++i) {
    StringItem r = StringItem::make(ItemType::joint);
    r.length = lengthFt;
    r.serial = serial;
    rows << r;
    serial = TallyDialogs::nextSerial(serial);
  }
  return rows;
}

}  // namespace

namespace TallyDialogs {

std::optional<int> jointCount(const QString& text) {
  const auto n = wholeNumber(text);
  if (!n || *n < 1 || *n > kMostJoints) return std::nullopt;
  return static_cast<int>(*n);
}

QString nextSerial(const QString& serial) {
  static const QRegularExpression trailing(QStringLiteral("^(.*?)([0-9]+)$"));
  const auto m = trailing.match(serial);
  if (!m.hasMatch()) return serial;
  return m.captured(1) + digitsPlusOne(m.captured(2));
}

std::optional<int> findRow(const TallyEditorController& c, const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  const auto n = wholeNumber(t);
  if (n && *n >= 1 && *n <= c.sheet().items.size()) return static_cast<int>(*n - 1);
  const QString lower = t.toLower();
  for (int i = 0; i < c.sheet().items.size(); ++i)
    if (c.sheet().items[i].serial.toLower() == lower) return i;
  return std::nullopt;
}

QCoro::Task<void> addSeveral(QWidget* context, TallyEditorController& c, std::optional<int> afterJoint) {
  QPointer<QWidget> ctx(context);
  QPointer<TallyEditorController> cp(&c);
  const AppLocalizations& l = textsOf(context);
  const TallyFormat format = c.format();
  auto* d = new FieldsDialog(afterJoint ? talliesHomeTexts(l).tlyInsertAfter() : talliesHomeTexts(l).tlyAddMany());
  d->setObjectName(QStringLiteral("addSeveralDialog"));
  TallyTextField* after = nullptr;
  if (afterJoint) {
    after = d->add(QStringLiteral("many-after"), talliesHomeTexts(l).tlyInsertAfterJoint(),
                   QString::number(*afterJoint), {.numeric = true});
    d->column->addWidget(hint(talliesHomeTexts(l).tlyInsertHint(), d));
  }
  auto* count = d->add(QStringLiteral("many-count"), talliesHomeTexts(l).tlyAddManyCount(), {},
                       {.numeric = true, .autofocus = true});
  auto* length = d->add(QStringLiteral("many-length"), talliesHomeTexts(l).tlyAddManyLength(), {},
                        {.unit = format.lengthUnit(), .numeric = true});
  auto* serial =
      d->add(QStringLiteral("many-serial"), talliesHomeTexts(l).tlyAddManySerial(), c.rowEdits().nextSerial(), {});
  d->buttons(gridViewTexts(l).gridAdd());
  // The texts are read as the dialog ends, before it goes.
  auto texts = std::make_shared<QStringList>();
  QObject::connect(d, &DialogBody::finished, d, [=](const QVariant&) {
    *texts = {count->text(), length->text(), serial->text(), after ? after->text() : QString()};
  });
  const QVariant ok = co_await presentDialog(context, d);
  if (!ctx || !cp || !ok.toBool() || texts->size() != 4) co_return;
  const auto n = jointCount(texts->at(0));
  if (!n) co_return;
  const auto ft = format.parseLength(texts->at(1), cp->settings().compactEntry);
  const QList<StringItem> rows = jointsOf(*n, ft, texts->at(2).trimmed());
  if (afterJoint) cp->rowEdits().insertAfterJoint(static_cast<int>(wholeNumber(texts->at(3)).value_or(0)), rows);
  else cp->rowEdits().insertItems(rows);
  AppFeedback::showSuccess(ctx, talliesHomeTexts(textsOf(ctx)).tlyRowsAdded(*n));
}

QCoro::Task<void> depthNote(QWidget* context, TallyEditorController& c) {
  QPointer<QWidget> ctx(context);
  QPointer<TallyEditorController> cp(&c);
  const AppLocalizations& l = textsOf(context);
  const TallyFormat format = c.format();
  auto* d = new FieldsDialog(talliesHomeTexts(l).tlyDepthNoteAdd());
  d->setObjectName(QStringLiteral("depthNoteDialog"));
  auto* depth = d->add(QStringLiteral("note-depth"), tallyRowsTexts(l).tlyColDepth(), {},
                       {.unit = format.lengthUnit(), .numeric = true, .autofocus = true});
  auto* note = d->add(QStringLiteral("note-text"), tallyEditorTexts(l).tlyFieldNote(), {},
                      {.hint = QStringLiteral("TOL 7\" liner")});
  d->buttons(gridViewTexts(l).gridAdd());
  auto texts = std::make_shared<QStringList>();
  QObject::connect(d, &DialogBody::finished, d, [=](const QVariant&) { *texts = {depth->text(), note->text()}; });
  const QVariant ok = co_await presentDialog(context, d);
  if (!ctx || !cp || !ok.toBool() || texts->size() != 2) co_return;
  const auto ft = format.parseLength(texts->at(0));
  const QString text = texts->at(1).trimmed();
  if (!ft || text.isEmpty()) co_return;
  cp->detailEdits().addNote(DepthNote{*ft, text});
}

QCoro::Task<std::optional<int>> goTo(QWidget* context, TallyEditorController& c) {
  QPointer<QWidget> ctx(context);
  QPointer<TallyEditorController> cp(&c);
  const AppLocalizations& l = textsOf(context);
  const TallyFormat format = c.format();
  auto* d = new FieldsDialog(talliesHomeTexts(l).tlyGoTo());
  d->setObjectName(QStringLiteral("goToDialog"));
  auto depthMode = std::make_shared<bool>(false);
  auto* modes = new QHBoxLayout();
  auto* group = new QButtonGroup(d);
  auto* byRow = new QPushButton(talliesHomeTexts(l).tlyGoToRow(), d);
  auto* byDepth = new QPushButton(tallyRowsTexts(l).tlyColDepth(), d);
  byRow->setObjectName(QStringLiteral("goTo-row"));
  byDepth->setObjectName(QStringLiteral("goTo-depth"));
  for (QPushButton* b : {byRow, byDepth}) {
    segment(b);
    group->addButton(b);
    modes->addWidget(b, 1);
  }
  byRow->setChecked(true);
  d->column->addLayout(modes);
  auto* field = d->add(QStringLiteral("goTo-text"), talliesHomeTexts(l).tlyGoToHint(), {}, {.autofocus = true});
  auto* unit = new QLabel(format.lengthUnit(), d);
  unit->setVisible(false);
  d->column->addWidget(unit, 0, Qt::AlignRight);
  QObject::connect(byRow, &QPushButton::clicked, d, [=] {
    *depthMode = false;
    unit->setVisible(false);
  });
  QObject::connect(byDepth, &QPushButton::clicked, d, [=] {
    *depthMode = true;
    unit->setVisible(true);
  });
  d->buttons(talliesHomeTexts(l).tlyGoTo());
  auto text = std::make_shared<QString>();
  QObject::connect(d, &DialogBody::finished, d, [=](const QVariant&) { *text = field->text().trimmed(); });
  const QVariant ok = co_await presentDialog(context, d);
  if (!ctx || !cp || !ok.toBool() || text->isEmpty()) co_return std::nullopt;
  std::optional<int> found;
  if (*depthMode) {
    if (const auto ft = format.parseLength(*text)) {
      const QList<RowCalc>& rows = cp->calc().rows;
      for (int i = 0; i < rows.size(); ++i)
        if (rows[i].top && rows[i].bottom && *rows[i].top - 1e-9 <= *ft && *ft <= *rows[i].bottom + 1e-9) {
          found = i;
          break;
        }
    }
  } else {
    found = findRow(*cp, *text);
  }
  if (!found) AppFeedback::showError(ctx, talliesHomeTexts(textsOf(ctx)).tlyNotFound());
  co_return found;
}

QCoro::Task<void> paste(QWidget* context, TallyEditorController& c) {
  QPointer<QWidget> ctx(context);
  QPointer<TallyEditorController> cp(&c);
  const AppLocalizations& l = textsOf(context);
  const QString clip = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->text() : QString();
  // Too much to be a tally: refused before it is parsed.
  if (clip.size() > kMostPasteBytes || clip.toUtf8().size() > kMostPasteBytes) {
    AppFeedback::showError(ctx, tallyEditorTexts(l).tlyPasteTooMuch(kMostPastedRows));
    co_return;
  }
  const TallyFormat format = c.format();
  const QList<PastedRow> rows = TallyPasteParser(format, c.settings().compactEntry).parse(clip);
  if (rows.isEmpty()) {
    AppFeedback::showError(ctx, talliesHomeTexts(l).tlyPasteNone());
    co_return;
  }
  if (rows.size() > kMostPastedRows) {
    AppFeedback::showError(ctx, tallyEditorTexts(l).tlyPasteTooMuch(kMostPastedRows));
    co_return;
  }
  auto* d = new FieldsDialog(talliesHomeTexts(l).tlyPasteConfirm(static_cast<int>(rows.size())));
  d->setObjectName(QStringLiteral("pasteDialog"));
  QStringList preview;
  for (int i = 0; i < std::min<qsizetype>(6, rows.size()); ++i) {
    QString line = format.length(rows[i].length);
    if (!rows[i].serial.isEmpty()) line += QStringLiteral("  ") + rows[i].serial;
    preview << line;
  }
  if (rows.size() > 6) preview << QStringLiteral("\u2026");
  auto* lines = new QLabel(preview.join(QLatin1Char('\n')), d);
  lines->setObjectName(QStringLiteral("paste-preview"));
  QFont f = lines->font();
  f.setFamily(QStringLiteral("monospace"));
  f.setStyleHint(QFont::TypeWriter);
  lines->setFont(f);
  d->column->addWidget(lines);
  auto* after =
      d->add(QStringLiteral("paste-after"), talliesHomeTexts(l).tlyInsertAfterJointOptional(), {}, {.numeric = true});
  d->buttons(gridViewTexts(l).gridAdd());
  auto text = std::make_shared<QString>();
  QObject::connect(d, &DialogBody::finished, d, [=](const QVariant&) { *text = after->text(); });
  const QVariant ok = co_await presentDialog(context, d);
  if (!ctx || !cp || !ok.toBool()) co_return;
  QList<StringItem> items;
  items.reserve(rows.size());
  for (const PastedRow& p : rows) {
    StringItem r = StringItem::make(ItemType::joint);
    r.length = p.length;
    r.serial = p.serial;
    r.remarks = p.remarks;
    items << r;
  }
  if (const auto n = wholeNumber(*text))
    cp->rowEdits().insertAfterJoint(static_cast<int>(std::clamp<long long>(*n, -1, INT_MAX)), items);
  else cp->rowEdits().insertItems(items);
  AppFeedback::showSuccess(ctx, talliesHomeTexts(textsOf(ctx)).tlyRowsAdded(static_cast<int>(items.size())));
}

}  // namespace TallyDialogs
