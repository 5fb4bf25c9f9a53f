#pragma once

// Changes an existing Word document by a list of edit operations: replace a text, set the
// text of a numbered paragraph, set a table cell, add rows to a table. Only the main part
// ("word/document.xml") is edited, in its parsed tree; every other entry of the package is
// copied unchanged, so styles, numbering, headers, pictures and the formatting of the edited
// runs survive. Paragraphs and tables are numbered as the outline shows them.

#include "core/utils/json_fwd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class DocxOutline;
struct OfficePastBounds;

// The package cannot be opened or edited at all (not a ZIP, no main part, broken XML, no
// body); also the type of one operation's refusal inside `apply`.
struct DocxFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
  // The package bound the main part met, when that is the reason.
  std::shared_ptr<const OfficePastBounds> pastBounds;
};

struct DocxPatchResult {
  QByteArray output;   // the new package, or the given bytes when nothing was done
  QStringList failed;  // "op: message", in the order of the operations
  QStringList done;
};

class DocxPatch {
 public:
  // The most rows one add_table_rows may add.
  static constexpr int kMaxNewRows = 10000;

  // The list is not empty and every "op" is replace_text, set_paragraph, set_table_cell or
  // add_table_rows.
  static bool canApply(const Json& operations);
  // Applies the operations (a JSON list of maps) one by one, each all or nothing. Throws
  // DocxFormatError when the package cannot be opened.
  static DocxPatchResult apply(const QByteArray& bytes, const Json& operations);
  // The document's paragraphs and tables with the numbers the operations take. Throws
  // DocxFormatError like `apply`.
  static DocxOutline outline(const QByteArray& bytes);
};
