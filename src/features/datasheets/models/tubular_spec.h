#pragma once

#include "features/datasheets/models/tubular_data.h"

#include <QList>
#include <QString>
#include <optional>

// A picked catalogue row reduced to what the worksheets fill in, with its text forms (parts
// joined by " · ").
struct TubularSpec {
  QString type;
  QString size;  // the size label: 5 1/2"
  std::optional<double> odInches;
  std::optional<double> idInches;
  std::optional<double> weightLbFt;  // the adjusted weight when there is one, else the nominal
  std::optional<QString> grade;
  std::optional<QString> thread;  // the thread, else the connection name
  std::optional<double> capacityBblFt;
  std::optional<double> displacementBblFt;

  static TubularSpec from(const TubularData& row);
  // Inch words and marks out, "5-1/2" as "5 1/2", the inch mark at the very end; empty stays empty.
  static QString sizeLabel(const QString& size);
  // Six decimals without trailing zeros ("19.5", "20", "0.0031"); empty for none, NaN or an infinity.
  static QString number(std::optional<double> x);
  // A grade as a crew reads it. The catalogue writes a grade's type after a point: "L-80.1"
  // is L-80 Type 1 and "L-80.13CR" L-80 13Cr (read as "L-80.1", a grade that does not
  // exist). Every other grade, and the stored text, stay as they are.
  static QString gradeName(const QString& stored);

  std::optional<QString> weightText() const;  // "27.17 lb/ft"
  QString oneLine() const;                    // size, weight, grade, thread
  QString details() const;                    // weight, grade, thread
  QString remarks() const;                    // grade, weight, thread
  QString sizeText() const;                   // the size label without its inch mark

  static inline const QString kSeparator = QStringLiteral(" \u00B7 ");
};

// The rows whose score for the text is not none, best first; equal scores keep the rows'
// order. A middle dot in the text counts as a blank, so a one-line text finds its parts. With
// a type, only rows of that type.
QList<TubularData> pickerSearch(const QList<TubularData>& rows, const QString& text,
                                const std::optional<QString>& type);

// The catalogue type of a worksheet's component word: "Casing/Tubing" for casing, liner, riser
// and tubing words, "HWDP" for heavy-weight words, else the word itself.
QString datasheetTypeFor(const QString& word);
