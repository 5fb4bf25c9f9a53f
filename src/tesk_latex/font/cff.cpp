#include "tesk_latex/font/cff.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tesk::latex {

using font_detail::wholeNumber;

namespace {

// A DICT operand that names an offset or a size: a whole number, never cast from NaN.
FontOffset dictOffset(double v)
{
    const auto n = wholeNumber(v);
    if (!n) throw FontFormatException(QStringLiteral("Invalid CFF DICT offset"));
    return *n;
}

const std::vector<double> *entry(const CffDict &dict, int key)
{
    const auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

// A CFF entry present without any operand is a broken table.
std::optional<FontOffset> firstOperand(const CffDict &dict, int key, const char *name)
{
    const auto *e = entry(dict, key);
    if (!e) return std::nullopt;
    if (e->empty())
        throw FontFormatException(QStringLiteral("CFF %1 entry without an operand").arg(QLatin1String(name)));
    return dictOffset(e->front());
}

// A CFF2 entry without operands counts as missing.
std::optional<FontOffset> firstOperand2(const CffDict &dict, int key)
{
    const auto *e = entry(dict, key);
    if (!e || e->empty()) return std::nullopt;
    return dictOffset(e->front());
}

std::optional<FontMatrix> matrixOf(const CffDict &dict)
{
    const auto *e = entry(dict, 1207);
    if (!e || e->size() < 6) return std::nullopt;
    FontMatrix m;
    for (int i = 0; i < 6; ++i) m[i] = (*e)[i];
    return m;
}

} // namespace

// ---- INDEX ----

CffIndex::CffIndex(const FontReader &reader, FontOffset p, bool cff2) : reader_(reader)
{
    count_ = cff2 ? reader.u32(p) : reader.u16(p);
    const FontOffset header = cff2 ? 4 : 2;
    if (count_ == 0) {
        end_ = p + header;
        return;
    }
    offSize_ = int(reader.u8(p + header));
    if (offSize_ < 1 || offSize_ > 4) throw FontFormatException(QStringLiteral("Invalid offset size %1").arg(offSize_));
    offsets_ = p + header + 1;
    // The offset array must exist before the count is believed (it sizes lists later).
    reader.check(offsets_, FontOffset(offSize_) * (count_ + 1));
    dataBase_ = offsets_ + FontOffset(offSize_) * (count_ + 1) - 1;
    end_ = dataBase_ + reader.uN(offsets_ + FontOffset(offSize_) * count_, offSize_);
}

std::pair<FontOffset, FontOffset> CffIndex::item(std::int64_t i) const
{
    if (i < 0 || i >= count_)
        throw FontFormatException(QStringLiteral("CFF INDEX item %1 out of range (%2)").arg(i).arg(count_));
    return {dataBase_ + reader_.uN(offsets_ + FontOffset(offSize_) * i, offSize_),
        dataBase_ + reader_.uN(offsets_ + FontOffset(offSize_) * (i + 1), offSize_)};
}

// ---- DICT ----

std::pair<double, FontOffset> parseCffReal(const FontReader &reader, FontOffset p)
{
    std::string text;
    for (;;) {
        const std::uint32_t b = reader.u8(p++);
        bool done = false;
        for (const std::uint32_t nibble : {b >> 4, b & 0x0F}) {
            if (nibble <= 9) text += char('0' + nibble);
            else if (nibble == 10) text += '.';
            else if (nibble == 11) text += 'E';
            else if (nibble == 12) text += "E-";
            else if (nibble == 14) text += '-';
            else if (nibble == 15) {
                done = true;
                break;
            }
        }
        if (done) break;
    }
    double value = 0;
    const char *first = text.data(), *last = text.data() + text.size();
    const auto r = std::from_chars(first, last, value);
    if (r.ptr != last || text.empty()) return {0.0, p};
    if (r.ec == std::errc::result_out_of_range) {
        const bool negative = text[0] == '-';
        const bool tiny = text.find("E-") != std::string::npos;
        value = tiny ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
    } else if (r.ec != std::errc()) {
        return {0.0, p};
    }
    return {value, p};
}

CffDict parseCffDict(
    const FontReader &reader, FontOffset start, FontOffset end, const std::function<int(int)> &regionCount)
{
    CffDict dict;
    std::vector<double> operands;
    int vsindex = 0;
    FontOffset p = start;
    while (p < end) {
        const std::uint32_t b = reader.u8(p);
        if (b <= 21 || b == 22 || b == 23 || b == 24) {
            if (b == 12) {
                dict[int(1200 + reader.u8(p + 1))] = operands;
                operands.clear();
                p += 2;
                continue;
            }
            if (b == 23 && regionCount) {
                // blend: the n default values stay, their k x n deltas go.
                if (!operands.empty()) {
                    const auto n = wholeNumber(operands.back());
                    operands.pop_back();
                    const std::int64_t L = std::int64_t(operands.size());
                    const std::int64_t k = regionCount(vsindex);
                    if (n && *n >= 0 && *n <= L && L - k * *n >= *n) operands.resize(size_t(L - k * *n));
                }
                ++p;
                continue;
            }
            if (b == 22 && !operands.empty()) {
                if (const auto v = wholeNumber(operands.back())) vsindex = int(std::clamp<std::int64_t>(*v, 0, 65535));
            }
            dict[int(b)] = operands;
            operands.clear();
            ++p;
            continue;
        }
        if (b == 28) {
            operands.push_back(reader.i16(p + 1));
            p += 3;
        } else if (b == 29) {
            operands.push_back(reader.i32(p + 1));
            p += 5;
        } else if (b == 30) {
            const auto [v, next] = parseCffReal(reader, p + 1);
            operands.push_back(v);
            p = next;
        } else if (b >= 32 && b <= 246) {
            operands.push_back(int(b) - 139);
            ++p;
        } else if (b >= 247 && b <= 250) {
            operands.push_back((int(b) - 247) * 256 + int(reader.u8(p + 1)) + 108);
            p += 2;
        } else if (b >= 251 && b <= 254) {
            operands.push_back(-(int(b) - 251) * 256 - int(reader.u8(p + 1)) - 108);
            p += 2;
        } else {
            throw FontFormatException(QStringLiteral("Invalid CFF DICT byte %1").arg(b));
        }
    }
    return dict;
}

// ---- font matrix ----

namespace font_detail {

FontMatrix multiplyFontMatrix(const FontMatrix &f, const FontMatrix &t)
{
    return {f[0] * t[0] + f[1] * t[2], f[0] * t[1] + f[1] * t[3], f[2] * t[0] + f[3] * t[2], f[2] * t[1] + f[3] * t[3],
        f[4] * t[0] + f[5] * t[2] + t[4], f[4] * t[1] + f[5] * t[3] + t[5]};
}

std::vector<int> parseFdSelect(const FontReader &reader, FontOffset s, std::int64_t glyphCount, bool cff2)
{
    std::vector<int> fds(size_t(glyphCount), 0);
    const std::uint32_t format = reader.u8(s);
    if (format == 0) {
        reader.check(s + 1, glyphCount);
        for (std::int64_t i = 0; i < glyphCount; ++i) fds[size_t(i)] = int(reader.u8(s + 1 + i));
        return fds;
    }
    if (format != 3 && !(format == 4 && cff2)) return fds;
    const bool wide = format == 4;
    const std::int64_t ranges = wide ? reader.u32(s + 1) : reader.u16(s + 1);
    const FontOffset first = s + (wide ? 5 : 3);
    const int recordSize = wide ? 6 : 3;
    reader.check(first, recordSize * ranges + (wide ? 4 : 2));
    // Overlapping ranges could assign the same glyphs again and again.
    std::int64_t budget = 4 * glyphCount + 65536;
    for (std::int64_t r = 0; r < ranges; ++r) {
        const FontOffset rec = first + recordSize * r;
        const std::int64_t from = wide ? reader.u32(rec) : reader.u16(rec);
        const int fd = int(wide ? reader.u16(rec + 4) : reader.u8(rec + 2));
        const std::int64_t to = std::min<std::int64_t>(wide ? reader.u32(rec + 6) : reader.u16(rec + 3), glyphCount);
        if (to > from) {
            budget -= to - from;
            if (budget < 0) throw FontFormatException(QStringLiteral("CFF FDSelect ranges overlap"));
        }
        for (std::int64_t g = from; g < to; ++g) fds[size_t(g)] = fd;
    }
    return fds;
}

} // namespace font_detail

GlyphPath applyFontMatrix(GlyphPath path, const std::optional<FontMatrix> &matrix, int unitsPerEm)
{
    if (!matrix) return path;
    FontMatrix s;
    for (int i = 0; i < 6; ++i) s[i] = (*matrix)[i] * unitsPerEm;
    if (std::fabs(s[0] - 1) < 1e-9 && std::fabs(s[3] - 1) < 1e-9 && std::fabs(s[1]) < 1e-9 && std::fabs(s[2]) < 1e-9 &&
        std::fabs(s[4]) < 1e-9 && std::fabs(s[5]) < 1e-9)
        return path;
    std::vector<PathCommand> out;
    out.reserve(path.commands().size());
    const auto map = [&](double &x, double &y) {
        const double nx = s[0] * x + s[2] * y + s[4];
        y = s[1] * x + s[3] * y + s[5];
        x = nx;
    };
    for (PathCommand c : path.commands()) {
        switch (c.verb) {
        case PathVerb::closePath: out.push_back(ClosePath); continue;
        case PathVerb::cubicTo: map(c.x2, c.y2); [[fallthrough]];
        case PathVerb::quadTo: map(c.x1, c.y1); [[fallthrough]];
        default: map(c.x, c.y);
        }
        out.push_back(c);
    }
    return GlyphPath(std::move(out));
}

// ---- Type 2 charstrings ----

namespace {
constexpr std::int64_t tokenLimit = 65536;
constexpr int depthLimit = 10;
} // namespace

double Type2Charstring::pop()
{
    if (stack_.empty()) return 0;
    const double v = stack_.back();
    stack_.pop_back();
    return v;
}

void Type2Charstring::moveTo(double x, double y)
{
    if (contourOpen_) out_.push_back(ClosePath);
    x_ = x;
    y_ = y;
    out_.push_back(MoveTo{x, y});
    contourOpen_ = true;
}

void Type2Charstring::curveTo(double x1, double y1, double x2, double y2, double x, double y)
{
    out_.push_back(CubicTo{x1, y1, x2, y2, x, y});
    x_ = x;
    y_ = y;
}

void Type2Charstring::finish()
{
    if (contourOpen_) {
        out_.push_back(ClosePath);
        contourOpen_ = false;
    }
}

void Type2Charstring::takeWidth(bool odd)
{
    if (widthSeen_) return;
    widthSeen_ = true;
    if (odd && !stack_.empty()) stack_.erase(stack_.begin());
}

bool Type2Charstring::call(const CffIndex *index, int depth)
{
    const double top = pop();
    if (!index) return true;
    const auto n = wholeNumber(top);
    const std::int64_t count = index->count();
    const std::int64_t bias = count < 1240 ? 107 : count < 33900 ? 1131 : 32768;
    if (!n || *n + bias < 0 || *n + bias >= count) return true;
    const auto [start, end] = index->item(*n + bias);
    run(start, end, depth + 1);
    return !ended_;
}

void Type2Charstring::blend()
{
    if (stack_.empty()) return;
    const auto n = wholeNumber(pop());
    const std::int64_t k = variations_ ? variations_->regionCount(vsindex_) : 0;
    const std::int64_t L = std::int64_t(stack_.size());
    if (!n || *n < 0 || *n > L || L - (k + 1) * *n < 0) {
        stack_.clear();
        return;
    }
    const std::int64_t base = L - (k + 1) * *n;
    if (k > 0) {
        const std::vector<double> &scalars = variations_->regionScalars(vsindex_);
        for (std::int64_t i = 0; i < *n; ++i) {
            double value = stack_[size_t(base + i)];
            for (std::int64_t j = 0; j < k && j < std::int64_t(scalars.size()); ++j)
                if (scalars[size_t(j)] != 0) value += scalars[size_t(j)] * stack_[size_t(base + *n + k * i + j)];
            stack_[size_t(base + i)] = value;
        }
    }
    stack_.resize(size_t(base + *n));
}

void Type2Charstring::escape(int op)
{
    switch (op) {
    case 3: {
        const double b = pop(), a = pop();
        push(a != 0 && b != 0 ? 1 : 0);
        return;
    }
    case 4: {
        const double b = pop(), a = pop();
        push(a != 0 || b != 0 ? 1 : 0);
        return;
    }
    case 5: push(pop() == 0 ? 1 : 0); return;
    case 9: push(std::fabs(pop())); return;
    case 10: {
        const double b = pop(), a = pop();
        push(a + b);
        return;
    }
    case 11: {
        const double b = pop(), a = pop();
        push(a - b);
        return;
    }
    case 12: {
        const double b = pop(), a = pop();
        push(b == 0 ? 0 : a / b);
        return;
    }
    case 14: push(-pop()); return;
    case 15: {
        const double b = pop(), a = pop();
        push(a == b ? 1 : 0);
        return;
    }
    case 18:
        if (!stack_.empty()) stack_.pop_back();
        return;
    case 20: {
        const auto i = wholeNumber(pop());
        const double v = pop();
        if (i && *i >= 0 && *i < 32) transient_[size_t(*i)] = v;
        return;
    }
    case 21: {
        const auto i = wholeNumber(pop());
        push(i && *i >= 0 && *i < 32 ? transient_[size_t(*i)] : 0);
        return;
    }
    case 22: {
        const double w2 = pop(), w1 = pop(), r2 = pop(), r1 = pop();
        push(w1 <= w2 ? r1 : r2);
        return;
    }
    case 23: push(0.5); return;
    case 24: {
        const double b = pop(), a = pop();
        push(a * b);
        return;
    }
    case 26: {
        const double a = pop();
        double r = a;
        if (a > 0)
            for (int i = 0; i < 30; ++i) r = (r + a / r) / 2;
        push(a > 0 ? r : 0);
        return;
    }
    case 27: {
        const double a = pop();
        push(a);
        push(a);
        return;
    }
    case 28: {
        const double b = pop(), a = pop();
        push(b);
        push(a);
        return;
    }
    case 29: {
        const auto i = wholeNumber(pop());
        const std::int64_t at = i ? std::max<std::int64_t>(*i, 0) : 0;
        push(at < std::int64_t(stack_.size()) ? stack_[stack_.size() - 1 - size_t(at)] : 0);
        return;
    }
    case 30: {
        const auto j = wholeNumber(pop());
        const auto n = wholeNumber(pop());
        if (!j || !n || *n < 1 || *n > std::int64_t(stack_.size())) return;
        const std::int64_t size = *n;
        const size_t first = stack_.size() - size_t(size);
        std::vector<double> rolled(static_cast<size_t>(size));
        for (std::int64_t k = 0; k < size; ++k)
            rolled[size_t((((k + *j) % size) + size) % size)] = stack_[first + size_t(k)];
        std::copy(rolled.begin(), rolled.end(), stack_.begin() + std::ptrdiff_t(first));
        return;
    }
    default: break;
    }
    const std::vector<double> &s = stack_;
    const double x0 = x_, y0 = y_;
    switch (op) {
    case 34:
        if (s.size() >= 7) {
            const double c1x = x0 + s[0], c2x = c1x + s[1], c2y = y0 + s[2], ex = c2x + s[3];
            curveTo(c1x, y0, c2x, c2y, ex, c2y);
            const double c3x = ex + s[4], c4x = c3x + s[5], e2x = c4x + s[6];
            curveTo(c3x, c2y, c4x, y0, e2x, y0);
        }
        break;
    case 35:
        if (s.size() >= 12) {
            for (int g = 0; g < 2; ++g) {
                const int o = 6 * g;
                const double c1x = x_ + s[o], c1y = y_ + s[o + 1], c2x = c1x + s[o + 2], c2y = c1y + s[o + 3];
                curveTo(c1x, c1y, c2x, c2y, c2x + s[o + 4], c2y + s[o + 5]);
            }
        }
        break;
    case 36:
        if (s.size() >= 9) {
            const double c1x = x0 + s[0], c1y = y0 + s[1], c2x = c1x + s[2], c2y = c1y + s[3], ex = c2x + s[4];
            curveTo(c1x, c1y, c2x, c2y, ex, c2y);
            const double c3x = ex + s[5], c4x = c3x + s[6], c4y = c2y + s[7];
            curveTo(c3x, c2y, c4x, c4y, c4x + s[8], y0);
        }
        break;
    case 37:
        if (s.size() >= 11) {
            const double c1x = x0 + s[0], c1y = y0 + s[1], c2x = c1x + s[2], c2y = c1y + s[3], ex = c2x + s[4],
                         ey = c2y + s[5];
            curveTo(c1x, c1y, c2x, c2y, ex, ey);
            const double c3x = ex + s[6], c3y = ey + s[7], c4x = c3x + s[8], c4y = c3y + s[9];
            const double dx = c4x - x0, dy = c4y - y0;
            if (std::fabs(dx) > std::fabs(dy)) curveTo(c3x, c3y, c4x, c4y, c4x + s[10], y0);
            else curveTo(c3x, c3y, c4x, c4y, x0, c4y + s[10]);
        }
        break;
    default: break;
    }
    stack_.clear();
}

// The steps of the loop below, one per operator or mirrored pair. They are marked inline, and
// a mirrored pair shares one call, so that the compiler folds them back into the loop: called,
// they cost the pass over a font's outlines two per cent more instructions.

// ---- hints: the stems are only counted, for the length of the masks that follow

inline void Type2Charstring::stems()
{
    takeWidth(stack_.size() % 2 == 1);
    stemHints_ += std::int64_t(stack_.size()) / 2;
    stack_.clear();
}

// ---- path operators

inline void Type2Charstring::rmoveto()
{
    std::vector<double> &s = stack_;
    if (!widthSeen_) {
        widthSeen_ = true;
        if (s.size() > 2) s.erase(s.begin());
    }
    if (s.size() < 2) throw FontFormatException(QStringLiteral("CFF rmoveto without its two operands"));
    moveTo(x_ + s[0], y_ + s[1]);
    s.clear();
}

inline void Type2Charstring::axisMove(bool horizontal)
{
    std::vector<double> &s = stack_;
    if (!widthSeen_) {
        widthSeen_ = true;
        if (s.size() > 1) s.erase(s.begin());
    }
    if (s.empty())
        throw FontFormatException(QStringLiteral("CFF %1 without its operand").arg(horizontal ? "hmoveto" : "vmoveto"));
    if (horizontal) moveTo(x_ + s[0], y_);
    else moveTo(x_, y_ + s[0]);
    s.clear();
}

inline void Type2Charstring::rlineto()
{
    const std::vector<double> &s = stack_;
    for (size_t i = 0; i + 1 < s.size(); i += 2) lineTo(x_ + s[i], y_ + s[i + 1]);
    stack_.clear();
}

inline void Type2Charstring::alternatingLines(bool horizontal)
{
    for (double d : stack_) {
        if (horizontal) lineTo(x_ + d, y_);
        else lineTo(x_, y_ + d);
        horizontal = !horizontal;
    }
    stack_.clear();
}

// The curve of six operands from `i`, each point relative to the one before.
inline void Type2Charstring::relativeCurve(size_t i)
{
    const std::vector<double> &s = stack_;
    const double c1x = x_ + s[i], c1y = y_ + s[i + 1], c2x = c1x + s[i + 2], c2y = c1y + s[i + 3];
    curveTo(c1x, c1y, c2x, c2y, c2x + s[i + 4], c2y + s[i + 5]);
}

inline void Type2Charstring::rrcurveto()
{
    for (size_t i = 0; i + 6 <= stack_.size(); i += 6) relativeCurve(i);
    stack_.clear();
}

inline void Type2Charstring::rcurveline()
{
    const std::vector<double> &s = stack_;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 6) relativeCurve(i);
    if (i + 2 <= s.size()) lineTo(x_ + s[i], y_ + s[i + 1]);
    stack_.clear();
}

inline void Type2Charstring::rlinecurve()
{
    const std::vector<double> &s = stack_;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 2) lineTo(x_ + s[i], y_ + s[i + 1]);
    if (i + 6 <= s.size()) relativeCurve(i);
    stack_.clear();
}

// vvcurveto (vertical) and hhcurveto: curves that start and end along one axis, the first
// of them perhaps leaving it by an odd leading operand.
inline void Type2Charstring::flatCurves(bool vertical)
{
    const std::vector<double> &s = stack_;
    size_t i = 0;
    double first = 0;
    if (s.size() % 2 == 1) first = s[i++];
    for (; i + 4 <= s.size(); i += 4) {
        if (vertical) {
            const double c1x = x_ + first, c1y = y_ + s[i], c2x = c1x + s[i + 1], c2y = c1y + s[i + 2];
            curveTo(c1x, c1y, c2x, c2y, c2x, c2y + s[i + 3]);
        } else {
            const double c1x = x_ + s[i], c1y = y_ + first, c2x = c1x + s[i + 1], c2y = c1y + s[i + 2];
            curveTo(c1x, c1y, c2x, c2y, c2x + s[i + 3], c2y);
        }
        first = 0;
    }
    stack_.clear();
}

// hvcurveto (horizontal first) and vhcurveto: curves turning between the axes, the last
// perhaps ending off its axis by a fifth operand.
inline void Type2Charstring::alternatingCurves(bool horizontal)
{
    const std::vector<double> &s = stack_;
    for (size_t i = 0; i + 4 <= s.size(); i += 4) {
        const double f = s.size() - i == 5 ? s[i + 4] : 0;
        if (horizontal) {
            const double c1x = x_ + s[i], c1y = y_, c2x = c1x + s[i + 1], c2y = c1y + s[i + 2];
            curveTo(c1x, c1y, c2x, c2y, c2x + f, c2y + s[i + 3]);
        } else {
            const double c1x = x_, c1y = y_ + s[i], c2x = c1x + s[i + 1], c2y = c1y + s[i + 2];
            curveTo(c1x, c1y, c2x, c2y, c2x + s[i + 3], c2y + f);
        }
        horizontal = !horizontal;
    }
    stack_.clear();
}

inline void Type2Charstring::endChar()
{
    takeWidth(stack_.size() % 2 == 1);
    stack_.clear();
    ended_ = true;
}

// ---- CFF2's variation operators

inline void Type2Charstring::vsindex()
{
    if (cff2_ && !stack_.empty()) {
        if (const auto v = wholeNumber(pop())) vsindex_ = int(std::clamp<std::int64_t>(*v, 0, 65535));
    }
    stack_.clear();
}

// The interpreter's loop: operands onto the stack, each operator to the step of its family.
void Type2Charstring::run(FontOffset p, FontOffset end, int depth)
{
    if (depth > depthLimit) throw FontFormatException(QStringLiteral("CFF subroutines too deep"));
    while (p < end && !ended_) {
        if (++tokens_ > tokenLimit) throw FontFormatException(QStringLiteral("CFF charstring too long"));
        const std::uint32_t b = reader_.u8(p);
        if (b >= 32) {
            if (b <= 246) {
                push(int(b) - 139);
                p += 1;
            } else if (b <= 250) {
                push((int(b) - 247) * 256 + int(reader_.u8(p + 1)) + 108);
                p += 2;
            } else if (b <= 254) {
                push(-(int(b) - 251) * 256 - int(reader_.u8(p + 1)) - 108);
                p += 2;
            } else {
                push(reader_.i32(p + 1) / 65536.0);
                p += 5;
            }
            continue;
        }
        if (b == 28) {
            push(reader_.i16(p + 1));
            p += 3;
            continue;
        }
        p += 1;
        switch (b) {
        case 1:  // hstem
        case 3:  // vstem
        case 18: // hstemhm
        case 23: // vstemhm
            stems();
            break;
        case 19: // hintmask
        case 20: // cntrmask
            stems();
            p += (stemHints_ + 7) / 8;
            break;
        case 21: rmoveto(); break;
        case 22:
        case 4: axisMove(b == 22); break;
        case 5: rlineto(); break;
        case 6:
        case 7: alternatingLines(b == 6); break;
        case 8: rrcurveto(); break;
        case 24: rcurveline(); break;
        case 25: rlinecurve(); break;
        case 26:
        case 27: flatCurves(b == 26); break;
        case 30:
        case 31: alternatingCurves(b == 31); break;
        case 10: // callsubr
        case 29: // callgsubr
            if (stack_.empty() || !call(b == 10 ? local_ : global_, depth)) return;
            break;
        case 11: return; // return
        case 14: endChar(); return;
        case 15: vsindex(); break;
        case 16:
            if (cff2_) blend();
            else stack_.clear();
            break;
        case 12:
            escape(int(reader_.u8(p)));
            p += 1;
            break;
        default: stack_.clear(); break;
        }
    }
}

// ---- CFF ----

CffFont::CffFont(const FontReader &reader, FontOffset t) : reader_(reader), table_(t)
{
    const CffIndex names(reader, t + reader.u8(t + 2));
    const CffIndex topDicts(reader, names.end());
    const CffIndex strings(reader, topDicts.end());
    globalSubrs_ = std::make_unique<CffIndex>(reader, strings.end());
    const auto [topStart, topEnd] = topDicts.item(0);
    const CffDict top = parseCffDict(reader, topStart, topEnd);
    topMatrix_ = matrixOf(top);
    const auto charStrings = firstOperand(top, 17, "CharStrings");
    if (!charStrings) throw FontFormatException(QStringLiteral("CFF has no CharStrings"));
    charStrings_ = std::make_unique<CffIndex>(reader, t + *charStrings);

    const auto privateFrom = [&](const CffDict &dict) -> std::unique_ptr<CffIndex> {
        const auto *priv = entry(dict, 18);
        if (!priv || priv->size() < 2) return nullptr;
        const FontOffset size = dictOffset((*priv)[0]), offset = dictOffset((*priv)[1]);
        const CffDict p = parseCffDict(reader, t + offset, t + offset + size);
        const auto subrs = firstOperand(p, 19, "Subrs");
        if (!subrs) return nullptr;
        return std::make_unique<CffIndex>(reader, t + offset + *subrs);
    };
    if (const auto fdArray = firstOperand(top, 1236, "FDArray")) {
        const CffIndex fonts(reader, t + *fdArray);
        for (std::int64_t i = 0; i < fonts.count(); ++i) {
            const auto [s, e] = fonts.item(i);
            const CffDict fd = parseCffDict(reader, s, e);
            localSubrs_.push_back(privateFrom(fd));
            fdMatrices_.push_back(matrixOf(fd));
        }
    } else {
        localSubrs_.push_back(privateFrom(top));
    }
    if (const auto fdSelect = firstOperand(top, 1237, "FDSelect"))
        selector_ = font_detail::parseFdSelect(reader, t + *fdSelect, charStrings_->count(), false);
}

GlyphPath CffFont::outline(int glyph) const
{
    if (glyph < 0 || glyph >= charStrings_->count()) return {};
    const int fd = selector_ ? (*selector_)[size_t(glyph)] : 0;
    const CffIndex *local = fd < int(localSubrs_.size()) ? localSubrs_[size_t(fd)].get() : nullptr;
    Type2Charstring t2(reader_, globalSubrs_.get(), local);
    const auto [start, end] = charStrings_->item(glyph);
    t2.run(start, end, 0);
    t2.finish();
    return GlyphPath(t2.takeCommands());
}

std::optional<FontMatrix> CffFont::fontMatrix(int glyph) const
{
    int fd = 0;
    if (selector_ && glyph >= 0 && glyph < int(selector_->size())) fd = (*selector_)[size_t(glyph)];
    const std::optional<FontMatrix> fdMatrix = fd < int(fdMatrices_.size()) ? fdMatrices_[size_t(fd)] : std::nullopt;
    if (!fdMatrix) return topMatrix_;
    if (!topMatrix_) return fdMatrix;
    return font_detail::multiplyFontMatrix(*fdMatrix, *topMatrix_);
}

// ---- CFF2 ----

Cff2Font::Cff2Font(const FontReader &reader, FontOffset t) : reader_(reader), table_(t)
{
    const FontOffset hdrSize = reader.u8(t + 2);
    const FontOffset topLength = reader.u16(t + 3);
    const CffDict top = parseCffDict(reader, t + hdrSize, t + hdrSize + topLength);
    topMatrix_ = matrixOf(top);
    globalSubrs_ = std::make_unique<CffIndex>(reader, t + hdrSize + topLength, true);
    const auto charStrings = firstOperand2(top, 17);
    if (!charStrings) throw FontFormatException(QStringLiteral("CFF2 has no CharStrings"));
    charStrings_ = std::make_unique<CffIndex>(reader, t + *charStrings, true);
    if (const auto vstore = firstOperand2(top, 24); vstore && *vstore != 0) {
        storeOffset_ = t + *vstore + 2;
        defaultStore_ = std::make_unique<ItemVariationStore>(reader, *storeOffset_, std::vector<double>{});
    }
    const auto regionCount = [this](int vsindex) { return defaultStore_ ? defaultStore_->regionCount(vsindex) : 0; };
    if (const auto fdArray = firstOperand2(top, 1236)) {
        const CffIndex fonts(reader, t + *fdArray, true);
        for (std::int64_t i = 0; i < fonts.count(); ++i) {
            const auto [s, e] = fonts.item(i);
            const CffDict fd = parseCffDict(reader, s, e);
            FontDict rec;
            const auto *priv = entry(fd, 18);
            if (priv && priv->size() >= 2) {
                const FontOffset size = dictOffset((*priv)[0]), offset = dictOffset((*priv)[1]);
                const CffDict p = parseCffDict(reader, t + offset, t + offset + size, regionCount);
                if (const auto subrs = firstOperand2(p, 19))
                    rec.subrs = std::make_unique<CffIndex>(reader, t + offset + *subrs, true);
                if (const auto vs = firstOperand2(p, 22)) rec.vsindex = int(std::clamp<std::int64_t>(*vs, 0, 65535));
            }
            fontDicts_.push_back(std::move(rec));
        }
    }
    if (const auto fdSelect = firstOperand2(top, 1237); fdSelect && fontDicts_.size() > 1)
        selector_ = font_detail::parseFdSelect(reader, t + *fdSelect, charStrings_->count(), true);
}

std::unique_ptr<ItemVariationStore> Cff2Font::variationStore(const std::vector<double> &coordinates) const
{
    if (!storeOffset_) return nullptr;
    return std::make_unique<ItemVariationStore>(reader_, *storeOffset_, coordinates);
}

GlyphPath Cff2Font::outline(int glyph, const ItemVariationStore *store) const
{
    if (glyph < 0 || glyph >= charStrings_->count()) return {};
    const int fd = selector_ ? (*selector_)[size_t(glyph)] : 0;
    const CffIndex *local = nullptr;
    int vsindex = 0;
    if (fd < int(fontDicts_.size())) {
        local = fontDicts_[size_t(fd)].subrs.get();
        vsindex = fontDicts_[size_t(fd)].vsindex;
    }
    Type2Charstring t2(reader_, globalSubrs_.get(), local, true, store ? store : defaultStore_.get(), vsindex);
    const auto [start, end] = charStrings_->item(glyph);
    t2.run(start, end, 0);
    t2.finish();
    return GlyphPath(t2.takeCommands());
}

} // namespace tesk::latex
