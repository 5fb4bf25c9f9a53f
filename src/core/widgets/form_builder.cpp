#include "core/widgets/form_builder.h"

#include "core/theme/app_style_sheet.h"
#include "core/units/unit_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Keeps a line edit and a unit controller showing the same text.
void bind(QLineEdit* edit, UnitTextController* unit) {
  edit->setText(unit->text());
  QObject::connect(edit, &QLineEdit::textChanged, unit, [unit](const QString& t) {
    if (unit->text() != t) unit->setText(t);
  });
  QObject::connect(unit, &UnitTextController::textChanged, edit, [edit](const QString& t) {
    if (edit->text() != t) edit->setText(t);
  });
}

}  // namespace

FormBuilder::FormBuilder(QWidget* form, QVBoxLayout* column, QString prefix)
    : form_(form), column_(column), prefix_(std::move(prefix)) {}

QString FormBuilder::name(const char* part, const QString& key) const { return prefix_ + QLatin1String(part) + key; }

QLabel* FormBuilder::addSection(const QString& key) {
  auto* heading = new QLabel(form_);
  heading->setObjectName(name("section_", key));
  heading->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 800; letter-spacing: 1px;"));
  setStyleProperty(heading, "tone", "accent-blue");
  column_->addSpacing(4);
  column_->addWidget(heading);
  return heading;
}

QLabel* FormBuilder::fieldLabel(QWidget* box, const QString& key) const {
  auto* label = new QLabel(box);
  label->setObjectName(name("label_", key));
  label->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600;"));
  setStyleProperty(label, "tone", "muted");
  return label;
}

QLineEdit* FormBuilder::field(const QString& key, UnitTextController* unit) {
  auto* box = new QWidget(form_);
  box->setObjectName(name("box_", key));
  box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  QLabel* label = fieldLabel(box, key);
  auto* edit = new QLineEdit(box);
  edit->setObjectName(name("field_", key));
  label->setBuddy(edit);
  auto* error = new QLabel(box);
  error->setObjectName(name("field_", key) + QStringLiteral(".error"));
  error->setStyleSheet(QStringLiteral("font-size: 12px;"));
  setStyleProperty(error, "tone", "error");
  error->hide();
  col->addWidget(label);
  col->addWidget(edit);
  col->addWidget(error);
  if (unit) bind(edit, unit);
  return edit;
}

QLineEdit* FormBuilder::addField(const QString& key, UnitTextController* unit) {
  QLineEdit* edit = field(key, unit);
  addRow(edit->parentWidget());
  return edit;
}

void FormBuilder::addRow(QWidget* w) { column_->addWidget(w); }

void FormBuilder::addPair(QWidget* start, QWidget* end) {
  auto* w = new QWidget(form_);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  start->setParent(w);
  end->setParent(w);
  h->addWidget(start, 1);
  h->addWidget(end, 1);
  column_->addWidget(w);
}

QPlainTextEdit* FormBuilder::addNotes(const QString& key, int lines) {
  auto* box = new QWidget(form_);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(4);
  QLabel* label = fieldLabel(box, key);
  auto* notes = new QPlainTextEdit(box);
  notes->setObjectName(name("field_", key));
  notes->setFixedHeight(notes->fontMetrics().lineSpacing() * lines + 20);
  label->setBuddy(notes);
  col->addWidget(label);
  col->addWidget(notes);
  box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  column_->addWidget(box);
  return notes;
}

QLabel* FormBuilder::label(const QString& key) const {
  return form_ ? form_->findChild<QLabel*>(name("label_", key)) : nullptr;
}

QLabel* FormBuilder::error(const QString& key) const {
  return form_ ? form_->findChild<QLabel*>(name("field_", key) + QStringLiteral(".error")) : nullptr;
}

void FormBuilder::setHeading(const QString& key, const QString& text) const {
  if (!form_) return;
  if (auto* w = form_->findChild<QLabel*>(name("section_", key))) w->setText(text.toUpper());
}

void FormBuilder::setLabel(const QString& key, const QString& text) const {
  if (QLabel* w = label(key)) w->setText(text);
}

void FormBuilder::setLabel(const QString& key, const QString& text, UnitKind kind) const {
  setLabel(key, UnitText::relabel(text, kind));
}
