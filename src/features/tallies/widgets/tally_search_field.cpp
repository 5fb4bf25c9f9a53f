/*
 * Builds a line edit with a clear button and a leading search action; `parent` owns the field, and
 * the pointer returned is for the caller's wiring.
 */
#include "features/tallies/widgets/tally_search_field.h"

#include "features/tallies/widgets/tally_icons.h"

#include <QLineEdit>

QLineEdit* tallySearchField(QWidget* parent, const QString& name, const QColor& glyph, int glyphSize,
                            const QString& placeholder) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  if (!placeholder.isEmpty()) field->setPlaceholderText(placeholder);
  field->setClearButtonEnabled(true);
  field->addAction(tallyIcon(TallyGlyph::search, glyph, glyphSize), QLineEdit::LeadingPosition);
  return field;
}
