#pragma once

// The Word document under edit, shared by the patch and the outline so that both number
// paragraphs and tables by the same walk. Internal to core/export.

#include "core/export/office_tools.h"

#include <QHash>
#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <vector>

class OfficePackage;

namespace docx_doc {

// Whether the element's local name is `local` and it lies in WordprocessingML: its prefix is
// "w", or the namespace bound to its prefix is the main one.
bool isW(const pugi::xml_node& node, const char* local);
// The name without its prefix.
const char* localName(const pugi::xml_node& node);
// Every element below `element` in document order, except paragraphs below it, which are
// neither returned nor entered (text boxes).
std::vector<pugi::xml_node> inside(const pugi::xml_node& element);
// The concatenated character data of an element's own text children.
QString innerText(const pugi::xml_node& element);
// Visible texts: w:t, tabs (not tab stops) and breaks.
QString paragraphText(const pugi::xml_node& paragraph);
QString cellText(const pugi::xml_node& cell);
// The direct children of a W local name.
std::vector<pugi::xml_node> childrenW(const pugi::xml_node& node, const char* local);

// The package's main part, "word/document.xml", within the bounds of a part read whole; the
// package it was read from is handed to `keep` for reading further parts. Throws
// DocxFormatError.
QByteArray mainPart(const QByteArray& bytes, std::unique_ptr<OfficePackage>* keep = nullptr);

class Doc {
 public:
  // Parses the main part; throws DocxFormatError.
  explicit Doc(const QByteArray& main);

  pugi::xml_document xml;
  pugi::xml_node body;
  std::vector<pugi::xml_node> paragraphs;
  std::vector<pugi::xml_node> tables;
  std::vector<std::vector<pugi::xml_node>> rows;  // direct w:tr children of each table

  // The paragraphs of the tree as it is now.
  std::vector<pugi::xml_node> currentParagraphs() const;
  // The number of the innermost table around the paragraph, or -1.
  int tableOf(const pugi::xml_node& paragraph) const;

 private:
  void walk(std::vector<pugi::xml_node>& paragraphs, std::vector<pugi::xml_node>* tables) const;
  QHash<const void*, int> tableIndex_;
};

}  // namespace docx_doc
