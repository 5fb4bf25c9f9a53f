#pragma once
// HTML character references: named (the full HTML table), decimal and hexadecimal.
#include <QString>
#include <QStringView>

#include "vellum/plusparse/utf8_view.h"
#include <optional>

namespace vellum {

struct EntityMatch {
    qsizetype end;
    QString text;
};

// The reference starting with the "&" at index, or none.
std::optional<EntityMatch> entityAt(QStringView text, qsizetype index);
inline std::optional<EntityMatch> entityAt(const QString &text, qsizetype index)
{
    return entityAt(QStringView(text), index);
}
// The same in UTF-8 (the end is a byte index; the text is decoded).
std::optional<EntityMatch> entityAt(Utf8View text, qsizetype index);
// The text with every character reference replaced.
QString decodeEntities(const QString &text);
// The named table's replacement for a name (without "&" and ";"), or none.
std::optional<QString> namedEntity(QStringView name);
int namedEntityCount();

} // namespace vellum
