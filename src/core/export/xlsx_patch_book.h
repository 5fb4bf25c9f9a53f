#pragma once

// The workbook patch's inside: the package under edit and the view of one worksheet.
// Shared by the patch's source files only.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/export/xlsx_reach.h"
#include "core/export/xlsx_refs.h"
#include "core/files/zip_reading.h"
#include "core/utils/json_fwd.h"

class OfficePackage;

namespace xlsx {

// Local name of an element (without its prefix); its prefix with ":".
const char* localName(pugi::xml_node n);
std::string prefixOf(pugi::xml_node n);
bool isNamed(pugi::xml_node n, const char* local);
pugi::xml_node child(pugi::xml_node n, const char* local);
std::vector<pugi::xml_node> kids(pugi::xml_node n, const char* local);
bool hasElementChild(pugi::xml_node n);
// Replaces the element's text children by one text.
void setText(pugi::xml_node n, const std::string& text);
void setText(pugi::xml_node n, const QString& text);
// All the text below an element.
std::string innerText(pugi::xml_node n);
// The same text as a QString, read without a std::string between.
QString innerQText(pugi::xml_node n);
// The element's text, trimmed, read as a number (xlsxNumber).
double storedNumber(pugi::xml_node n, bool* ok);
// Removes the characters XML 1.0 forbids.
QString clean(const QString& text);
QString q(const char* s);
std::string s(const QString& t);
// Every element below (and with) the root, in document order.
void eachElement(pugi::xml_node root, const std::function<void(pugi::xml_node)>& f);

// The plain text form of a JSON value (12, 2.5, true; null and none give "").
QString jsonText(const Json* v);
const Json* key(const Json& op, const char* name);
// A whole number of 1 or more (a number cut, or a decimal text); refuses with
// "<name> must be 1 or more".
int positive(const Json* v, const char* name);

// The rows of one worksheet document by number, kept in step with the changes made through
// its views; the book keeps it across operations for documents that live on.
struct RowIndex {
  std::map<int, pugi::xml_node> exact;    // canonical "r" -> first row
  std::map<int, pugi::xml_node> byValue;  // "r" read as an integer -> first row (ordered sheets)
  bool ordered = true;
  bool built = false;
  int lastCol = 1;  // the greatest column of any cell (1 without cells)
  // The row found last in `exact`: rows are mostly asked for in turn, the next one is
  // beside it. Entries of `exact` are only added until it is built again.
  std::map<int, pugi::xml_node>::const_iterator last{};
  bool lastValid = false;
};

class XlsxBook {
 public:
  explicit XlsxBook(const QByteArray& bytes);
  ~XlsxBook();

  struct Entry {
    QString name;
    bool folder = false;
    zip_uint64_t index = 0;  // in the archive: the first entry of the name
  };
  std::vector<Entry> entries;                           // stored order
  std::vector<std::pair<QString, QString>> sheetPaths;  // name -> part, workbook order
  std::map<QString, std::unique_ptr<pugi::xml_document>> committedDocs, pendingDocs;
  std::map<QString, QByteArray> committedBytes, pendingBytes;
  std::map<int, int> committedRed, pendingRed;
  QSet<QString> keepAsText;
  // What the cells of each worksheet held before the operations, by part: taken when an
  // operation first opens the part to change it (a look over the tree just read, where
  // reading the sheet again for it later would hold two of its trees at once).
  std::map<QString, XlsxCellPrints> firstPrints;

  QString sheetName(const Json* value) const;
  // The part of a sheet by the name it had before the operations (any case).
  std::optional<QString> originalPart(const QString& sheet) const;
  QString pathOf(const QString& sheet) const;
  bool exists(const QString& path) const;
  bool parsed(const QString& path) const;
  QByteArray bytes(const QString& path);
  QString text(const QString& path);
  // For reading: the pending, else the committed document, else a fresh parse held until
  // the next operation begins.
  pugi::xml_document& read(const QString& path);
  pugi::xml_document& edit(const QString& path);
  // For an operation that refuses before it changes anything: the committed document
  // itself, lent without a copy and handed back untouched when the operation fails.
  pugi::xml_document& editInPlace(const QString& path);
  bool maybeEdit(const QString& path, const std::function<bool(pugi::xml_document&)>& change);
  void begin();
  void commit();
  // The new package: the parts the operations changed (and the three the patch always
  // settles) written anew, every other part copied through as it is stored.
  QByteArray rebuild();
  // What a part's bytes held, kept in place of them: their size and two hashes.
  struct Print {
    qsizetype size = 0;
    size_t hash = 0, check = 0;
    bool operator==(const Print&) const = default;
  };
  std::optional<int> redStyle(int style);
  std::shared_ptr<RowIndex> rowIndex(const pugi::xml_document& doc);
  QStringList sharedStrings();

 private:
  QByteArray stored(const QString& path);
  std::unique_ptr<pugi::xml_document> parse(const QString& path);
  // A copy of the committed document to change, else a fresh parse.
  std::unique_ptr<pugi::xml_document> workingCopy(const QString& path);
  // What rebuild() writes of an entry: its new bytes, or none when it is copied through.
  std::optional<QByteArray> newContent(const Entry& e);
  QByteArray package_;
  std::unique_ptr<OfficePackage> archive_;
  ZipReading zip_;  // the same archive, for copying stored entries through
  QSet<QString> names_;
  std::map<QString, QString> originalParts_;  // sheet name (trimmed, lower case) -> part
  std::map<QString, QByteArray> storedCache_;
  // Parsed worksheets whose stored bytes were let go, by what they held.
  std::map<QString, Print> storedPrints_;
  std::map<QString, std::unique_ptr<pugi::xml_document>> scratch_;
  QSet<QString> lent_;
  std::map<const pugi::xml_document*, std::shared_ptr<RowIndex>> indexes_;  // read-only parses, until begin()
};

// One worksheet part under edit, with its rows indexed by number.
class XlsxSheet {
 public:
  explicit XlsxSheet(pugi::xml_document& doc, std::shared_ptr<RowIndex> index = nullptr);

  pugi::xml_document& doc;
  pugi::xml_node data;  // sheetData

  pugi::xml_node row(int r) const;
  pugi::xml_node rowOrNew(int r);
  void insertRow(pugi::xml_node row, int r);
  pugi::xml_node cell(int col, int r) const;
  pugi::xml_node cellOrNew(int col, int r);
  static int colOf(pugi::xml_node cell);
  static int rowNumber(pugi::xml_node row);  // 0 when unreadable
  // Writes one value; `asText` keeps a text beginning "=" as text.
  void write(int col, int r, const QString& value, bool asText = false);
  // Refuses as write would, changing nothing.
  void checkWrite(int col, int r, const QString& value, bool asText = false) const;
  static bool isNumber(const QString& text);
  static QString numberText(const QString& text);
  static bool isFormula(pugi::xml_node cell);
  static bool isSharedMaster(pugi::xml_node cell);
  std::optional<QString> formulaOf(pugi::xml_node cell);
  void fixDimension();
  int lastUsedRow() const;
  std::optional<QString> labelAt(int col, int r, const QStringList& shared) const;
  bool isInsideMerge(int col, int r) const;
  void shiftDown(int col, int firstRow, int count);
  QStringList refillPatterns(int start, int offset, int until = 0);
  void unshareColumn(int col);
  // Formulas come from `formulaFrom` (column -> the row whose formula the column continues);
  // a column not in it gets the model's style and no formula.
  void addRowsLike(int start, int count, std::optional<int> model, const std::map<int, int>& formulaFrom);
  // After rows were renumbered or removed outside this view.
  void reindex();
  std::string name(const char* local) const { return prefix_ + local; }

 private:
  pugi::xml_node newCell(pugi::xml_node row, int col, int r);
  RowIndex& index() const;
  std::shared_ptr<RowIndex> idx_;
  std::string prefix_;
  std::optional<std::map<std::string, pugi::xml_node>> masters_;
};

std::optional<std::pair<int, int>> patternOf(const QStringList& formulas);

// Row moves (insert_rows, delete_rows) and the shifters of each part.
void insertRows(XlsxBook& book, const QString& sheet, const QString& path, const Json& op, QStringList& lines,
                QStringList& warnings, bool check);
void deleteRows(XlsxBook& book, const QString& sheet, const QString& path, const Json& op, QStringList& lines);
void fillDown(XlsxBook& book, const QString& sheet, const QString& path, const Json& op, QStringList& lines);
void insertValues(XlsxBook& book, const QString& sheet, const QString& path, const Json& op, QStringList& lines,
                  QStringList& warnings, bool check);
QString renameSheet(XlsxBook& book, const QString& oldName, const Json& op, QStringList& lines);

// Before-and-after checks of an insert.
struct ColumnStats {
  int numbers = 0;
  int texts = 0;
  double lo = 0, hi = 0;
  static ColumnStats of(const XlsxSheet& sheet, int col);
  std::optional<QString> flag(const QString& value, const QString& place) const;
};
std::optional<QString> checkValue(XlsxBook& book, XlsxSheet& sheet, const QString& sheetName, const ColumnStats& stats,
                                  int col, int r, const QString& value);
QString shortNumber(double v);

struct Tally;
std::shared_ptr<Tally> tallyBefore(XlsxBook& book, const QString& path);
void tallyAfter(const std::shared_ptr<Tally>& t, XlsxSheet& sheet, int row, int count, QStringList& lines,
                bool rowsMoved);

}  // namespace xlsx
