/*
 * Holds the less frequent parts of the byte reader, the conversions between tags and text, and the
 * number conversions shared by the font code. Failed reads all end in one exception type, which
 * lets a caller give up on a damaged table with a single catch.
 */
#include "tesk_latex/font/reader.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tesk::latex {

// what_ is built from message_, so message_ has to stay declared before it in the class.
FontFormatException::FontFormatException(QString message)
    : message_(std::move(message)), what_(toString().toStdString())
{ }

QString FontFormatException::toString() const { return QStringLiteral("FontFormatException: ") + message_; }

void FontReader::outside(FontOffset offset, FontOffset size) const
{
    throw FontFormatException(
        QStringLiteral("Read of %1 bytes at %2 is outside the font (%3 bytes)").arg(size).arg(offset).arg(length_));
}

std::uint32_t FontReader::uN(FontOffset o, int size) const
{
    switch (size) {
    case 1: return u8(o);
    case 2: return u16(o);
    case 3: return u24(o);
    case 4: return u32(o);
    default: throw FontFormatException(QStringLiteral("Invalid offset size %1").arg(size));
    }
}

QString FontReader::tag(FontOffset o) const { return tagText(u32(o)); }

QString tagText(std::uint32_t tag)
{
    QString s(4, QChar(0));
    for (int i = 0; i < 4; ++i) s[i] = QChar(char16_t((tag >> (24 - 8 * i)) & 0xFF));
    return s;
}

// Short tags are padded with spaces, so "CFF" and "CFF " give the same code; characters past the
// fourth are ignored.
std::uint32_t tagCode(const QString &tag)
{
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) code = code << 8 | (i < tag.size() ? (tag[i].unicode() & 0xFF) : 0x20);
    return code;
}

namespace font_detail {

double roundHalfAway(double v) { return std::round(v); }

std::optional<std::int64_t> wholeNumber(double v)
{
    if (std::isnan(v)) return std::nullopt;
    // Up to this size a double holds whole numbers exactly. The limits are tested before the cast,
    // since casting a value out of range is undefined; infinities end here too.
    constexpr double limit = 9007199254740992.0; // 2^53
    if (v >= limit) return std::int64_t(limit);
    if (v <= -limit) return -std::int64_t(limit);
    return std::int64_t(std::trunc(v));
}

int saturatedInt(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(v);
}

QString shortestText(double v)
{
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    // 500 comes out as "500" and becomes "500.0"; 100000 is shorter as "1e+05" and stays so.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
    return s;
}

} // namespace font_detail

} // namespace tesk::latex
