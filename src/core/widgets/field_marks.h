#pragma once

#include <QString>

class QWidget;

// Marks an entry field whose text is not a value the sheet can use: the field takes the
// application style's "invalid" look (property invalid="true") and says why in its tool
// tip and accessible description. Clearing gives back what the field showed before.
namespace field_marks {

void markInvalid(QWidget* field, const QString& why);
void clear(QWidget* field);
bool isMarkedInvalid(const QWidget* field);

}  // namespace field_marks
