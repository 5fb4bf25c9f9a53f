#include "tesk_latex/layout/hyphenation.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tesk::latex {

namespace {

const char kPatternText[] =
#include "tesk_latex/layout/hyphenation_patterns.inc"
    ;

const char kExceptionText[] =
    "as-so-ciate as-so-ciates dec-li-na-tion oblig-a-tory phil-an-thropic present presents project projects "
    "reci-procity re-cog-ni-zance ref-or-ma-tion ret-ri-bu-tion ta-ble ";

// A letter of a padded word as five bits: "." is 1, a to z are 2 to 27, so a key of up to
// twelve letters packs into one integer and no two keys share a code.
inline std::uint64_t letterCode(char16_t c) { return c == u'.' ? 1 : std::uint64_t(c - u'a') + 2; }

// The patterns as an open-addressing table from a key's code to its inter-letter values
// (three bits a gap, the gap before the first letter lowest).
class Patterns {
public:
    Patterns()
    {
        const QString text = QString::fromLatin1(kPatternText);
        for (const QString &p : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            std::uint64_t code = 0;
            std::uint32_t values = 0;
            int letters = 0;
            for (const QChar ch : p) {
                const char16_t c = ch.unicode();
                if (c >= u'0' && c <= u'9') {
                    values |= std::uint32_t(c - u'0') << (3 * letters);
                } else {
                    code = code * 32 + letterCode(c);
                    ++letters;
                }
            }
            longest_ = std::max(longest_, letters);
            insert(code, values);
        }
    }
    int longest() const { return longest_; }
    // The values of a key, or -1 when it is no key.
    std::int64_t find(std::uint64_t code) const
    {
        for (std::size_t i = slot(code);; i = (i + 1) & (kSize - 1)) {
            if (keys_[i] == code) return values_[i];
            if (keys_[i] == 0) return -1;
        }
    }

private:
    static constexpr std::size_t kSize = 1 << 14; // more than twice the 4,938 patterns
    static std::size_t slot(std::uint64_t code) { return std::size_t((code * 0x9E3779B97F4A7C15ull) >> (64 - 14)); }
    void insert(std::uint64_t code, std::uint32_t values)
    {
        std::size_t i = slot(code);
        while (keys_[i] != 0 && keys_[i] != code) i = (i + 1) & (kSize - 1);
        keys_[i] = code;
        values_[i] = values;
    }
    std::vector<std::uint64_t> keys_ = std::vector<std::uint64_t>(kSize, 0);
    std::vector<std::uint32_t> values_ = std::vector<std::uint32_t>(kSize, 0);
    int longest_ = 0;
};

const Patterns &patterns()
{
    static const Patterns p;
    return p;
}

// The points that the hyphens of a word written with them mark ("ta-ble" → 2).
QList<int> hyphensOf(QStringView written)
{
    QList<int> points;
    int letters = 0;
    for (const QChar c : written) {
        if (c == QLatin1Char('-')) points.push_back(letters);
        else ++letters;
    }
    return points;
}

const QHash<QString, QList<int>> &exceptions()
{
    static const QHash<QString, QList<int>> table = [] {
        QHash<QString, QList<int>> t;
        for (const QString &w : QString::fromLatin1(kExceptionText).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            t.insert(QString(w).remove(QLatin1Char('-')), hyphensOf(w));
        return t;
    }();
    return table;
}

} // namespace

QList<int> hyphenationPoints(QStringView word)
{
    // ASCII lowers letter by letter to the same length, so a short ASCII word, or one with
    // anything but letters, is settled before any string is made; other text goes through
    // the full lower-casing (a Kelvin sign lowers to k, a dotted I to two code units).
    bool ascii = true;
    bool lettersOnly = true;
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))) lettersOnly = false;
    }
    if (ascii && (word.size() <= 4 || !lettersOnly)) return {};
    const QString lower = word.toString().toLower();
    const qsizetype length = lower.size();
    if (length <= 4) return {};
    for (const QChar c : lower)
        if (c < QLatin1Char('a') || c > QLatin1Char('z')) return {};
    const auto &ex = exceptions();
    if (const auto it = ex.constFind(lower); it != ex.cend()) return *it;

    const Patterns &table = patterns();
    const qsizetype n = length + 2; // the word between two edge marks
    std::vector<std::uint64_t> letters(static_cast<std::size_t>(n));
    letters.front() = letters.back() = letterCode(u'.');
    for (qsizetype i = 0; i < length; ++i) letters[std::size_t(i + 1)] = letterCode(lower[i].unicode());
    std::vector<std::uint8_t> value(std::size_t(n + 1), 0);
    for (qsizetype i = 0; i < n; ++i) {
        std::uint64_t code = 0;
        const qsizetype last = std::min(n, i + table.longest());
        for (qsizetype j = i + 1; j <= last; ++j) {
            code = code * 32 + letters[std::size_t(j - 1)];
            const std::int64_t found = table.find(code);
            if (found < 0) continue;
            for (qsizetype k = 0; k <= j - i; ++k) {
                const std::uint8_t v = std::uint8_t((std::uint64_t(found) >> (3 * k)) & 7);
                std::uint8_t &at = value[std::size_t(i + k)];
                at = std::max(at, v);
            }
        }
    }
    QList<int> points;
    for (qsizetype p = 2; p <= length - 3; ++p)
        if (value[std::size_t(p + 1)] % 2 == 1) points.push_back(int(p));
    return points;
}

} // namespace tesk::latex
