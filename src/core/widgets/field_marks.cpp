#include "core/widgets/field_marks.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace {
const char* const kInvalid = "invalid";
const char* const kSavedTip = "_fieldMarkSavedTip";

void repolish(QWidget* w) {
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}
}  // namespace

namespace field_marks {

void markInvalid(QWidget* field, const QString& why) {
  if (!field) return;
  if (!isMarkedInvalid(field)) field->setProperty(kSavedTip, field->toolTip());
  field->setToolTip(why);
  field->setAccessibleDescription(why);
  if (field->property(kInvalid).toBool()) return;
  field->setProperty(kInvalid, true);
  repolish(field);
}

void clear(QWidget* field) {
  if (!field || !isMarkedInvalid(field)) return;
  field->setToolTip(field->property(kSavedTip).toString());
  field->setProperty(kSavedTip, QVariant());
  field->setAccessibleDescription(QString());
  field->setProperty(kInvalid, false);
  repolish(field);
}

bool isMarkedInvalid(const QWidget* field) { return field && field->property(kInvalid).toBool(); }

}  // namespace field_marks
