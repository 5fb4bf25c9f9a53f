#pragma once

#include <QString>
#include <optional>

// The built-in categories of the file store, stored by their keys.
enum class BrainCategory { tally, killSheet, report, photo, spreadsheet, document, vessio, other };

QString brainCategoryKey(BrainCategory c);  // "kill_sheet"
// The category whose key is exactly `key`, else none.
std::optional<BrainCategory> brainCategoryFromKey(const QString& key);

// A category of the user's own is kept under "my:" and its name.
QString myCategory(const QString& name);                    // "my:" + name trimmed
std::optional<QString> myCategoryName(const QString& key);  // the text after "my:", else none

enum class BrainFileType { pdf, spreadsheet, document, presentation, image, archive, other };

// The type from the name's extension and the MIME type (image MIME types first).
BrainFileType brainFileTypeOf(const QString& name, const QString& mimeType);
// The category a file gets when the user chose none.
BrainCategory autoCategoryOf(bool madeByVessio, const QString& mimeType, const QString& name, const QString& text);
