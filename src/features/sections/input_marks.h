#pragma once

#include <QHash>
#include <QString>

class QWidget;

// Marks the entries of a sheet page that are no usable value. A kill-sheet entry field
// (FractionalAwareTextField) and a card's value box carry style sheets of their own, which
// the application style's invalid look cannot reach, so they are given the error border
// here before field_marks marks them.
namespace inputmarks {

// Marks a widget as holding no usable value, saying why in its tool tip: the edit of an
// entry field, or a value box of a card.
void mark(QWidget* field, const QString& why);
void clear(QWidget* field);

// Marks the entry fields and value boxes under `root` whose object names are keys of
// `marks` (object name of the field, or of a card followed by "/" and its box's name),
// and clears the marks of the others.
void apply(QWidget* root, const QHash<QString, QString>& marks);

}  // namespace inputmarks
