#pragma once

#include "core/units/unit_table.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class UnitTextController;

// Builds a form's column: section headings, and fields each under its label with a message
// line below it (hidden until there is something to say), one to a row or two side by side.
// A field given a unit controller shows the figure in the user's unit: the field's text and
// the controller's stay the same whichever of the two changes. The parts are named after
// the form's `prefix` and the field's key: "<prefix>section_<key>", "<prefix>label_<key>",
// "<prefix>field_<key>" and the message "<prefix>field_<key>.error". The texts come later
// (setLabel, setHeading), so a change of language sets them again on the same parts.
class FormBuilder {
 public:
  FormBuilder(QWidget* form, QVBoxLayout* column, QString prefix);

  // A section heading, a little apart from what stands above it.
  QLabel* addSection(const QString& key);
  // A labelled field in a box of its own, not yet placed: add it alone (addRow) or beside
  // another (addPair). The field is the box's child; its parentWidget() is the box.
  QLineEdit* field(const QString& key, UnitTextController* unit = nullptr);
  // A labelled field on a row of its own.
  QLineEdit* addField(const QString& key, UnitTextController* unit = nullptr);
  void addRow(QWidget* w);
  // Two boxes side by side, sharing the row's width equally.
  void addPair(QWidget* start, QWidget* end);
  // A labelled text of several lines, `lines` high.
  QPlainTextEdit* addNotes(const QString& key, int lines);

  // The texts of the parts made above (nothing for a key the form does not have).
  void setHeading(const QString& key, const QString& text) const;  // shown in capitals
  void setLabel(const QString& key, const QString& text) const;
  // The label with the unit of `kind` in force: "Stroke length (in)".
  void setLabel(const QString& key, const QString& text, UnitKind kind) const;
  QLabel* label(const QString& key) const;
  QLabel* error(const QString& key) const;

 private:
  QString name(const char* part, const QString& key) const;
  QLabel* fieldLabel(QWidget* box, const QString& key) const;

  QPointer<QWidget> form_;
  QVBoxLayout* column_;
  QString prefix_;
};
