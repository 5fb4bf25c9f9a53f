#pragma once

// Cell values, blocks, stored references and the interface through which the
// formula engine reads a sheet. Nothing here throws except FormulaError, which
// only parsing and cell sources raise on purpose.

#include <QString>
#include <exception>
#include <optional>
#include <string>
#include <vector>

enum class CellKind { CellEmpty, CellNumber, CellText, CellBool, CellError };

class CellValue {
 public:
  CellValue() = default;  // CellEmpty

  static CellValue empty() { return {}; }
  // A number kept as given (literals may hold an infinity until evaluation ends).
  static CellValue rawNumber(double v);
  // A finite number, or the error "#NUM!".
  static CellValue number(double v);
  static CellValue text(const QString& t);
  static CellValue boolean(bool b);
  static CellValue error(const QString& code);

  // Text as typed into a cell.
  static CellValue fromTyped(const QString& typed);
  static std::optional<double> parseNumber(const QString& text);
  static QString formatGeneral(double v);
  static QString showNumber(double v);

  CellKind kind() const { return kind_; }
  bool isEmpty() const { return kind_ == CellKind::CellEmpty; }
  bool isNumber() const { return kind_ == CellKind::CellNumber; }
  bool isText() const { return kind_ == CellKind::CellText; }
  bool isBool() const { return kind_ == CellKind::CellBool; }
  bool isError() const { return kind_ == CellKind::CellError; }

  double numberValue() const { return _number; }
  bool boolValue() const { return bool_; }
  const QString& textValue() const { return _text; }  // text of a text, code of an error

  std::optional<double> asNumber() const;
  QString asText() const;
  std::optional<bool> asBool() const;
  QString shown() const;
  // "CellNumber(1.0)", "CellText(a)", "TRUE", "CellEmpty", "CellError(#REF!)".
  QString debugText() const;

  bool operator==(const CellValue& o) const;
  bool operator!=(const CellValue& o) const { return !(*this == o); }

 private:
  CellKind kind_ = CellKind::CellEmpty;
  double _number = 0;
  bool bool_ = false;
  QString _text;
};

size_t qHash(const CellValue& v, size_t seed = 0);

// Rectangular block of values, row by row.
struct CellRange {
  int rows = 0;
  int columns = 0;
  std::vector<CellValue> values;

  CellValue at(int row, int column) const;
  static CellRange single(const CellValue& v) { return {1, 1, {v}}; }
  // The value a block stands for where one value is needed.
  CellValue first() const { return values.empty() ? CellValue() : values.front(); }
};

// A reference in stored formula text: column key and one way of naming the row.
struct CellRef {
  QString column;
  std::optional<QString> rowKey;
  std::optional<int> rowOffset{};
  bool wholeColumn = false;
  bool wholeRow = false;
  bool operator==(const CellRef&) const = default;
};

// Raised by parsing and by cell sources; the engine turns it into a CellError.
class FormulaError : public std::exception {
 public:
  explicit FormulaError(QString code) : code_(std::move(code)), what_(code_.toStdString()) {}
  const QString& code() const { return code_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  QString code_;
  std::string what_;
};

// What the formula engine reads cells through. `row` is the zero-based position of
// the row being computed; the source adds a rowOffset to it.
class CellSource {
 public:
  virtual ~CellSource() = default;
  virtual CellValue cell(const CellRef& ref, int row) = 0;
  virtual CellRange block(const CellRef& from, const CellRef& to, int row) = 0;
};
