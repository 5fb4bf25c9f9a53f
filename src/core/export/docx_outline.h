#pragma once

// What the assistant reads of a Word document before it edits it: every paragraph with its
// number, the table it stands in and its visible text, then every table with its size and
// first row. The numbers are those DocxPatch's operations take.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class DocxOutline {
 public:
  struct Paragraph {
    int index = 0;
    std::optional<int> table;  // the innermost table holding it
    // Visible text: tabs as tabs, breaks as line feeds, a footnote reference as
    // "[footnote N]", hidden text as "[hidden text: …]".
    QString text;
    QString label;          // the list's own number or bullet ("1.", "a)", "•"), empty when none
    QStringList textBoxes;  // the text of each text box anchored in it, its paragraphs joined by " / "
    bool operator==(const Paragraph&) const = default;
  };
  struct Table {
    int cols = 0;      // the most cells of one of its rows
    QString firstRow;  // the cell texts of its first row joined by " | "
    int index = 0;
    int rows = 0;
    bool operator==(const Table&) const = default;
  };

  // Bounds of the text: the paragraph lines and, separately, the table lines; a first row
  // longer than kFirstRowMax is cut.
  static constexpr int kParagraphTextMax = 20000;
  static constexpr int kTableTextMax = 20000;
  static constexpr int kFirstRowMax = 1000;

  QList<Paragraph> paragraphs;
  QList<Table> tables;
  // What the pages show around the body, which the edits do not reach: the headers and
  // footers (each part's paragraphs joined by " / ") and the footnotes by number.
  QStringList headers;
  QStringList footers;
  QList<std::pair<int, QString>> footnotes;
  int pictures = 0;  // pictures in the body, which the outline does not read

  // "Paragraphs (index: text):" and a line per paragraph with text (a list item's label in
  // brackets after its index, its text boxes on lines of their own below it), then the
  // headers, footers and footnotes, then "Tables:" and a line per table; each list ends with a
  // "left out" line once it reaches its bound.
  QString toText() const;
};
