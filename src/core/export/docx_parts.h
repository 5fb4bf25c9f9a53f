#pragma once

// What Word shows beside a document's body text, for the readers of Word files (the layout
// reader and the outline): the labels of list paragraphs, the runs it hides, the footnotes
// and the headers and footers of its sections. Elements are matched by their local names.

#include <QHash>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <array>
#include <memory>
#include <vector>

class OfficePackage;

namespace docx_parts {

// One part of the package, parsed; empty when it is missing or does not parse.
struct Part {
  QString name;
  std::unique_ptr<pugi::xml_document> xml = std::make_unique<pugi::xml_document>();
  pugi::xml_node root() const { return xml->document_element(); }
};

// The parts around "word/document.xml", read once per document.
struct WordParts {
  Part styles;
  Part numbering;
  Part footnotes;
  // The headers and footers the sections show on their first page, in section order, each
  // part once.
  std::vector<Part> headers;
  std::vector<Part> footers;

  // `body` is the main part's body, whose section properties name the headers and footers.
  // Missing or broken parts are left out; parts past the package bounds throw as
  // OfficePackage does.
  static WordParts read(OfficePackage& zip, const pugi::xml_node& body);
};

// Styles by id, for the properties a paragraph or run takes from its style and the styles
// that style is based on.
class Styles {
 public:
  explicit Styles(const pugi::xml_node& stylesRoot);
  // The style and its bases, nearest first (a bounded chain).
  std::vector<pugi::xml_node> chain(const QString& id) const;

 private:
  QHash<QString, pugi::xml_node> byId_;
};

// The labels Word puts before list paragraphs ("1.", "a)", "ii.", "•"), counted through the
// document in order: call next() once for each paragraph, in document order.
class ListLabels {
 public:
  ListLabels(const pugi::xml_node& numberingRoot, const Styles& styles);
  // The paragraph's label, empty for a paragraph that is no list item.
  QString next(const pugi::xml_node& paragraph);

 private:
  struct Level {
    int start = 1;
    QString format = QStringLiteral("decimal");
    QString text;
    QString style;  // the paragraph style the level belongs to, if any
  };
  struct Abstract {
    std::array<Level, 9> levels;
  };
  struct Num {
    QString abstract;
    QHash<int, int> startOverride;
  };
  struct Counters {
    std::array<int, 9> value{};
    std::array<bool, 9> set{};
  };
  const Styles& styles_;
  QHash<QString, Abstract> abstracts_;
  QHash<QString, Num> nums_;
  QHash<QString, Counters> counters_;
};

// Whether Word hides the run's text (w:vanish given to the run, its character style or the
// paragraph's style).
bool hiddenRun(const pugi::xml_node& run, const pugi::xml_node& paragraph, const Styles& styles);

// The footnotes by their id, numbered in the order the body refers to them.
class Footnotes {
 public:
  explicit Footnotes(const pugi::xml_node& footnotesRoot);
  // The number of the footnote a reference names (1, 2, ... by first reference); 0 for none.
  int number(const QString& id);
  // The footnotes referred to, in their numbers' order.
  std::vector<std::pair<int, pugi::xml_node>> referred() const;

 private:
  QHash<QString, pugi::xml_node> byId_;
  QHash<QString, int> numbers_;
  std::vector<QString> order_;
};

// "1" as a superscript mark: "¹", "²³".
QString superscript(int number);

// The text-box contents (w:txbxContent) anchored in a paragraph, once each: of markup and
// its fallback (mc:AlternateContent) only the choice is read, and text boxes inside them are
// their own.
std::vector<pugi::xml_node> textBoxesIn(const pugi::xml_node& paragraph);

}  // namespace docx_parts
