#pragma once

// A1 formula text for one sheet: showing stored formulas, storing typed ones, and
// rewriting references when a formula is filled into other cells.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct A1Ref {
  int start = 0;
  int end = 0;
  std::optional<int> column;
  std::optional<long long> row;
  bool columnFixed = false;
  bool rowFixed = false;
  std::optional<int> column2;
  std::optional<long long> row2;
  bool column2Fixed = false;
  bool row2Fixed = false;
  bool operator==(const A1Ref&) const = default;
};

class FormulaText {
 public:
  FormulaText(QStringList columns, QStringList rows) : columns_(std::move(columns)), rows_(std::move(rows)) {}

  static bool isFormula(const QString& text);
  static QString letterOf(int index);
  static int indexOfLetters(const QString& letters);
  static std::vector<A1Ref> scan(const QString& text);
  static QString rewrite(const QString& text, const std::function<QString(const A1Ref&)>& callback);
  static QString rewriteStored(const QString& text,
                               const std::function<QString(const QString&, const QString&)>& callback);
  static QString a1(const A1Ref& ref);

  // Stored text as A1 text; `here` is the row the formula is shown for.
  QString show(const QString& stored, int here = 0, bool relative = false) const;
  // A1 text as stored text; throws FormulaError ("#REF!" or "#ERR!").
  QString store(const QString& a1Text, bool relative = false) const;

  const QStringList& columns() const { return columns_; }
  const QStringList& rows() const { return rows_; }

 private:
  QStringList columns_;
  QStringList rows_;
};

// Callbacks for FormulaText::rewrite that move references by a distance.
std::function<QString(const A1Ref&)> shiftColumns(int by);
std::function<QString(const A1Ref&)> shiftRows(long long by);
