#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

// A row of inch-fraction chips (1/8 ... 7/8) under an inch field: a chip puts its fraction
// after the whole number typed ("12" -> "12 3/8", "12 1/4" -> "12 3/8"). The fraction counts
// in whatever unit the field shows. Object names "fraction_<field>_<n>_8".
class FractionalBar : public QWidget {
  Q_OBJECT
 public:
  explicit FractionalBar(QLineEdit* field, QWidget* parent = nullptr);
  // The field's new text for a tap on fraction `f`.
  static QString apply(const QString& text, const QString& f);
  static const QStringList& fractions();
};
