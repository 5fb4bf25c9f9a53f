#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct TubularData;

// The driller's search of the tubular catalogue: a size with a fraction or decimals, a weight
// with # or ppf, grades, threads and pressures. parse() reads the text once; score() rates one
// row: none when the row does not match, a higher figure ranking it higher.
class DatasheetQuery {
 public:
  std::optional<double> sizeInches;
  std::optional<int> wholeInches;
  std::optional<double> weightLbFt;
  QStringList words;  // lower case, trimmed, never empty

  bool isEmpty() const { return !sizeInches && !wholeInches && !weightLbFt && words.isEmpty(); }

  // Lower case, inch quotes and commas out, blanks collapsed and trimmed.
  static QString normalize(const QString& text);
  // Never fails: text that holds nothing gives an empty query.
  static DatasheetQuery parse(const QString& text);
  // 0 for every row when the query is empty.
  std::optional<int> score(const TubularData& row) const;
};
