/*
 * Turns HTML character references into the text they stand for, over UTF-16 and UTF-8 views alike.
 * One template reads the reference at an index, working out numeric ones itself and finding named
 * ones by binary search in a sorted table. decodeEntities runs that reader at the "&" characters
 * of a string and joins the replacements with the text between them.
 */
#include "vellum/plusparse/entities.h"

#include "vellum/plusparse/chars.h"

#include <algorithm>
#include <cstring>

namespace vellum {

namespace {

struct Entry {
    const char *name;
    char16_t units[4];
};

// Must stay sorted by strcmp on the names, capitals before small letters, or the binary search in
// namedEntity misses entries. Units that a replacement doesn't need are zero and are skipped
// there.
const Entry kEntities[] = {
#include "vellum/plusparse/entity_table.inc"
};

bool isHex(int c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

} // namespace

int namedEntityCount() { return int(std::size(kEntities)); }

std::optional<QString> namedEntity(QStringView name)
{
    if (name.isEmpty() || name.size() > 32) return std::nullopt;
    char buf[40];
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c > 127) return std::nullopt;
        buf[i] = char(c);
    }
    buf[name.size()] = 0;
    const auto *end = std::end(kEntities);
    const auto *it = std::lower_bound(
        std::begin(kEntities), end, buf, [](const Entry &e, const char *k) { return std::strcmp(e.name, k) < 0; });
    if (it == end || std::strcmp(it->name, buf) != 0) return std::nullopt;
    QString r;
    for (char16_t u : it->units)
        if (u) r += QChar(u);
    return r;
}

namespace {
template <class V> std::optional<EntityMatch> entityT(V t, qsizetype i)
{
    const qsizetype n = t.size();
    if (i < 0 || i + 1 >= n || t[i] != u'&') return std::nullopt;
    if (t[i + 1] == u'#') {
        qsizetype j = i + 2;
        const bool hex = j < n && (t[j] == u'x' || t[j] == u'X');
        if (hex) ++j;
        const qsizetype ds = j;
        uint value = 0;
        // Stops after eight digits, which still fit 32 bits, so the value can't overflow; the
        // length check below then refuses more than six hexadecimal or seven decimal digits.
        while (j < n && (hex ? isHex(t[j].unicode()) : isAsciiDigit(t[j].unicode())) && j - ds < 8) {
            const int c = t[j].unicode();
            value = value * (hex ? 16 : 10) + uint(isAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
            ++j;
        }
        const qsizetype digits = j - ds;
        if (digits < 1 || digits > (hex ? 6 : 7) || j >= n || t[j] != u';') return std::nullopt;
        // Numbers that name no character become U+FFFD instead of failing: "&#xD800;" is a
        // surrogate, so it matches with end 8 and that replacement.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
        return EntityMatch{j + 1, QString::fromUcs4(reinterpret_cast<const char32_t *>(&value), 1)};
    }
    qsizetype j = i + 1;
    while (j < n && j - i - 1 <= 32 && isAsciiAlnum(t[j].unicode())) ++j;
    const qsizetype len = j - i - 1;
    if (len < 1 || len > 32 || j >= n || t[j] != u';') return std::nullopt;
    auto r = namedEntity(t.mid(i + 1, len).toString());
    if (!r) return std::nullopt;
    return EntityMatch{j + 1, *r};
}
} // namespace

std::optional<EntityMatch> entityAt(QStringView t, qsizetype i) { return entityT(t, i); }
std::optional<EntityMatch> entityAt(Utf8View t, qsizetype i) { return entityT(t, i); }

QString decodeEntities(const QString &text)
{
    qsizetype i = text.indexOf(QLatin1Char('&'));
    if (i < 0) return text;
    // The text between references is copied a stretch at a time (a URL's query holds many
    // "&" that start none); a text that holds none is given back as it is.
    QString out;
    qsizetype copied = 0;
    for (; i >= 0; i = text.indexOf(QLatin1Char('&'), i)) {
        if (auto e = entityAt(text, i)) {
            if (out.isNull()) out.reserve(text.size());
            out += QStringView(text).mid(copied, i - copied);
            // A replacement isn't read again: "&amp;lt;" gives "&lt;", since the search goes on
            // past the end of the first reference.
            out += e->text;
            i = copied = e->end;
            if (i >= text.size()) break;
        } else {
            ++i;
        }
    }
    if (out.isNull()) return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace vellum
