#pragma once
// The big-endian byte reader every font table reader goes through, and the one failure type
// of the font readers. Offsets are absolute positions in the font file, held in 64 bits so
// that a table offset plus a 32-bit field never wraps before the bounds test sees it.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace tesk::latex {

using FontOffset = std::int64_t;

class FontFormatException : public std::exception {
public:
    explicit FontFormatException(QString message);
    const QString &message() const { return message_; }
    // "FontFormatException: " followed by the message.
    QString toString() const;
    const char *what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    std::string what_;
};

// A view over the bytes of one font file; never a copy, never written. Every read tests
// its bounds first and fails with a FontFormatException outside the bytes.
class FontReader {
public:
    FontReader() = default;
    // The caller keeps `bytes` alive (and unchanged) for as long as the reader is used.
    explicit FontReader(const QByteArray &bytes)
        : view_(reinterpret_cast<const unsigned char *>(bytes.constData())), length_(bytes.size())
    { }
    FontReader(const unsigned char *data, FontOffset length) : view_(data), length_(length) { }

    const unsigned char *view() const { return view_; }
    FontOffset length() const { return length_; }

    // Passes only when 0 <= offset and offset + size <= length.
    bool has(FontOffset offset, FontOffset size) const { return offset >= 0 && size >= 0 && offset <= length_ - size; }
    void check(FontOffset offset, FontOffset size) const
    {
        if (!has(offset, size)) outside(offset, size);
    }

    std::uint32_t u8(FontOffset o) const
    {
        check(o, 1);
        return view_[o];
    }
    std::uint32_t u16(FontOffset o) const
    {
        check(o, 2);
        return std::uint32_t(view_[o]) << 8 | view_[o + 1];
    }
    std::uint32_t u24(FontOffset o) const
    {
        check(o, 3);
        return std::uint32_t(view_[o]) << 16 | std::uint32_t(view_[o + 1]) << 8 | view_[o + 2];
    }
    std::uint32_t u32(FontOffset o) const
    {
        check(o, 4);
        return std::uint32_t(view_[o]) << 24 | std::uint32_t(view_[o + 1]) << 16 | std::uint32_t(view_[o + 2]) << 8 |
               view_[o + 3];
    }
    std::int32_t i8(FontOffset o) const { return std::int8_t(u8(o)); }
    std::int32_t i16(FontOffset o) const { return std::int16_t(u16(o)); }
    std::int32_t i32(FontOffset o) const { return std::int32_t(u32(o)); }
    // An unsigned value of 1 to 4 bytes; any other size fails.
    std::uint32_t uN(FontOffset o, int size) const;
    // 16.16 fixed point.
    double fixed(FontOffset o) const { return i32(o) / 65536.0; }
    // Four bytes, each taken as one character code 0..255.
    QString tag(FontOffset o) const;
    std::uint32_t tagCode(FontOffset o) const { return u32(o); }

private:
    [[noreturn]] void outside(FontOffset offset, FontOffset size) const;

    const unsigned char *view_ = nullptr;
    FontOffset length_ = 0;
};

// A four-character tag as the 32-bit number it is stored as.
constexpr std::uint32_t fontTag(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint8_t(s[3]);
}
QString tagText(std::uint32_t tag);
std::uint32_t tagCode(const QString &tag);

namespace font_detail {

// Rounds to the nearest whole number, halves away from zero.
double roundHalfAway(double v);
// A number from a font program turned into a whole number for an index, a count or an
// offset: truncated toward zero and saturated at +-2^53; NaN has no whole number.
std::optional<std::int64_t> wholeNumber(double v);
// The int of a rounded delta or coordinate, saturated at the int range (NaN gives 0).
int saturatedInt(double v);
// The shortest decimal text that reads back to the same double; whole values get ".0".
QString shortestText(double v);

} // namespace font_detail

} // namespace tesk::latex
