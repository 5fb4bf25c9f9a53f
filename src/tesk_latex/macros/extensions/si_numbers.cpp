// SI numbers: the number grammar, processing on digit strings (exponent modes, rounding,
// padding), the writing of digits with grouping, uncertainty, sign and exponent, and
// complex numbers.
#include "tesk_latex/macros/extensions/si_internal.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace tesk::latex::pkg {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool onlyZeros(QStringView s)
{
    for (QChar c : s)
        if (c != QLatin1Char('0')) return false;
    return true;
}

QString stripLeadingZeros(const QString &s)
{
    qsizetype i = 0;
    while (i + 1 < s.size() && s[i] == QLatin1Char('0')) ++i;
    return i ? s.mid(i) : s;
}

// Saturating arithmetic for widths and places that options may make huge.
constexpr qint64 kWide = qint64(1) << 40;
qint64 clampWide(qint64 v) { return std::clamp(v, -kWide, kWide); }

} // namespace

bool SiNumber::isZero() const { return integer && onlyZeros(*integer) && (!decimal || onlyZeros(*decimal)); }

QString normaliseNumber(const QString &text)
{
    // TeX spacing commands ("\,", "\;", "\:", "\!", "\ "), ties and white space go.
    QString s;
    s.reserve(text.size());
    bool symbols = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size() && QStringView(u",;:! ").contains(text[i + 1])) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('~') || c.isSpace()) continue;
        const char16_t u = c.unicode();
        symbols = symbols || u == u'-' || u == u'+' || u == u'<' || u == u'>' || u >= 0x00B1;
        s += c;
    }
    if (!symbols) return s;
    // Then the spellings of signs and relations, each replaced everywhere, in this order.
    static const std::pair<QString, QString> pairs[] = {
        {QStringLiteral("\u2212"), QStringLiteral("-")},
        {QStringLiteral("+-"), QStringLiteral("\\pm")},
        {QStringLiteral("\u00B1"), QStringLiteral("\\pm")},
        {QStringLiteral("-+"), QStringLiteral("\\mp")},
        {QStringLiteral("\u2213"), QStringLiteral("\\mp")},
        {QStringLiteral("<="), QStringLiteral("\\leq")},
        {QStringLiteral("\u2264"), QStringLiteral("\\leq")},
        {QStringLiteral(">="), QStringLiteral("\\geq")},
        {QStringLiteral("\u2265"), QStringLiteral("\\geq")},
        {QStringLiteral("<<"), QStringLiteral("\\ll")},
        {QStringLiteral(">>"), QStringLiteral("\\gg")},
        {QStringLiteral("\u2248"), QStringLiteral("\\approx")},
    };
    for (const auto &[from, to] : pairs)
        if (s.contains(from)) s.replace(from, to);
    return s;
}

namespace {

// A command-like word at the position that is not the start of a longer control word.
bool startsWithWord(const QString &s, qsizetype pos, QLatin1StringView w)
{
    if (QStringView(s).mid(pos).startsWith(w) == false) return false;
    const qsizetype end = pos + w.size();
    return !(w.startsWith(QLatin1Char('\\')) && end < s.size() && isAsciiLetter(s[end]));
}

struct Mantissa {
    bool exists = false;
    QString integer;
    std::optional<QString> decimal;
};

Mantissa readMantissa(const QString &s, qsizetype &pos, const QString &markers)
{
    const qsizetype start = pos;
    Mantissa m;
    qsizetype i = pos;
    while (i < s.size() && isDigit(s[i])) ++i;
    const QString intDigits = s.mid(pos, i - pos);
    std::optional<QString> dec;
    if (i < s.size() && s[i] != QLatin1Char(' ') && markers.contains(s[i])) {
        qsizetype j = i + 1;
        while (j < s.size() && isDigit(s[j])) ++j;
        dec = s.mid(i + 1, j - i - 1);
        i = j;
    }
    if (intDigits.isEmpty() && (!dec || dec->isEmpty())) {
        pos = start;
        return m;
    }
    m.exists = true;
    m.integer = intDigits.isEmpty() ? QStringLiteral("0") : intDigits;
    m.decimal = dec;
    pos = i;
    return m;
}

QString readSign(const QString &s, qsizetype &pos)
{
    for (const char *w : {"\\pm", "\\mp", "+", "-"}) {
        const QLatin1StringView v(w);
        if (startsWithWord(s, pos, v)) {
            pos += v.size();
            return QString(v);
        }
    }
    return {};
}

} // namespace

std::optional<SiNumber> parseNumber(const QString &text, const SiOptions &o)
{
    const QString s = normaliseNumber(text);
    if (s.isEmpty()) return std::nullopt;
    SiNumber n;
    qsizetype pos = 0;
    for (const char *w : {"\\approx", "\\geq", "\\ge", "\\gg", "\\leq", "\\le", "\\ll", "\\sim", "<", "=", ">"}) {
        const QLatin1StringView v(w);
        if (startsWithWord(s, 0, v)) {
            n.comparator = QString(v);
            pos = v.size();
            break;
        }
    }
    n.sign = readSign(s, pos);
    const QString markers = o[QStringLiteral("input-decimal-markers")];
    const Mantissa m = readMantissa(s, pos, markers);
    if (m.exists) {
        n.integer = m.integer;
        n.decimal = m.decimal;
        std::optional<Mantissa> unc;
        if (pos < s.size() && s[pos] == QLatin1Char('(')) {
            ++pos;
            Mantissa u = readMantissa(s, pos, markers);
            if (!u.exists || pos >= s.size() || s[pos] != QLatin1Char(')')) return std::nullopt;
            ++pos;
            if (!u.decimal) {
                // Digits of a bracketed uncertainty count from the value's last place.
                const qsizetype d = n.decimal ? n.decimal->size() : 0;
                const QString digits = u.integer;
                if (digits.size() > d) {
                    u.integer = digits.left(digits.size() - d);
                    if (d > 0) u.decimal = digits.right(d);
                } else {
                    u.integer = QStringLiteral("0");
                    u.decimal = QString(d - digits.size(), QLatin1Char('0')) + digits;
                }
            }
            unc = u;
        } else if (startsWithWord(s, pos, QLatin1StringView("\\pm"))) {
            pos += 3;
            Mantissa u = readMantissa(s, pos, markers);
            if (!u.exists) return std::nullopt;
            unc = u;
        }
        if (unc) {
            const qsizetype dv = n.decimal ? n.decimal->size() : 0;
            const qsizetype du = unc->decimal ? unc->decimal->size() : 0;
            const qsizetype d = std::max(dv, du);
            if (dv < d) n.decimal = n.decimal.value_or(QString()) + QString(d - dv, QLatin1Char('0'));
            QString digits = unc->integer + unc->decimal.value_or(QString()) + QString(d - du, QLatin1Char('0'));
            qsizetype z = 0;
            while (z < digits.size() && digits[z] == QLatin1Char('0')) ++z;
            digits = digits.mid(z);
            n.uncertainty = digits.isEmpty() ? QStringLiteral("0") : digits;
        }
    }
    bool hasExponent = false;
    if (pos < s.size() && QStringLiteral("dDeE").contains(s[pos])) {
        ++pos;
        if (startsWithWord(s, pos, QLatin1StringView("\\pm")) || startsWithWord(s, pos, QLatin1StringView("\\mp")))
            return std::nullopt;
        if (pos < s.size() && (s[pos] == QLatin1Char('+') || s[pos] == QLatin1Char('-'))) n.exponentSign = s[pos++];
        const qsizetype from = pos;
        while (pos < s.size() && isDigit(s[pos])) ++pos;
        if (pos == from) return std::nullopt;
        n.exponent = s.mid(from, pos - from);
        hasExponent = true;
    }
    if (pos != s.size() || (!m.exists && !hasExponent)) return std::nullopt;
    if (!o.flag(QStringLiteral("retain-explicit-plus"))) {
        if (n.sign == QLatin1String("+")) n.sign.clear();
        if (n.exponentSign == QLatin1String("+")) n.exponentSign.clear();
    }
    if (n.integer) n.integer = stripLeadingZeros(*n.integer);
    if (n.exponent) n.exponent = stripLeadingZeros(*n.exponent);
    if (n.uncertainty == QLatin1String("0") && !o.flag(QStringLiteral("retain-zero-uncertainty")))
        n.uncertainty.clear();
    if (n.decimal && n.decimal->isEmpty() && !o.flag(QStringLiteral("retain-explicit-decimal-marker")))
        n.decimal.reset();
    if (n.sign == QLatin1String("-") && n.isZero() && !o.flag(QStringLiteral("retain-negative-zero"))) n.sign.clear();
    return n;
}

// ---------------------------------------------------------------- processing

namespace {

class Processor {
public:
    explicit Processor(const SiOptions &o) : o(o) { }
    const SiOptions &o;
    // Padding would take a digit string past the bound, or an exponent left 64 bits: the
    // number is then written as it was given.
    bool failed = false;

    bool padRight(QString &s, qint64 n)
    {
        if (n <= 0) return true;
        if (s.size() + n > kSiMaxDigits) return fail();
        s += QString(qsizetype(n), QLatin1Char('0'));
        return true;
    }
    bool padLeft(QString &s, qint64 width)
    {
        if (s.size() >= width) return true;
        if (width > kSiMaxDigits) return fail();
        s = QString(qsizetype(width - s.size()), QLatin1Char('0')) + s;
        return true;
    }
    bool fail()
    {
        failed = true;
        return false;
    }

    std::optional<qint64> exponentOf(const SiNumber &n)
    {
        if (!n.exponent) return 0;
        bool ok = false;
        const qint64 v = n.exponent->toLongLong(&ok);
        if (!ok) return std::nullopt;
        return n.exponentSign == QLatin1String("-") ? -v : v;
    }

    static qsizetype firstNonZero(const SiNumber &n)
    {
        const QString all = n.integer.value_or(QString()) + n.decimal.value_or(QString());
        for (qsizetype i = 0; i < all.size(); ++i)
            if (all[i] != QLatin1Char('0')) return i;
        return all.size();
    }

    void shift(SiNumber &n, qint64 k)
    {
        QString integer = n.integer.value_or(QStringLiteral("0"));
        QString decimal = n.decimal.value_or(QString());
        if (k > 0) {
            const qint64 add = k - decimal.size();
            if (!padRight(decimal, add)) return;
            if (add > 0 && !n.uncertainty.isEmpty() && !padRight(n.uncertainty, add)) return;
            integer += decimal.left(qsizetype(k));
            decimal = decimal.mid(qsizetype(k));
        } else if (k < 0) {
            if (!padLeft(integer, 1 - k)) return;
            decimal = integer.right(qsizetype(-k)) + decimal;
            integer.chop(qsizetype(-k));
        }
        n.integer = stripLeadingZeros(integer.isEmpty() ? QStringLiteral("0") : integer);
        if (decimal.isEmpty()) n.decimal.reset();
        else n.decimal = decimal;
    }

    void setExponent(SiNumber &n, qint64 c)
    {
        n.exponentSign = c < 0 ? QStringLiteral("-") : QString();
        n.exponent = c < 0 ? QString::number(quint64(0) - quint64(c)) : QString::number(c);
    }

    void applyExponentMode(SiNumber &n)
    {
        const QString mode = o[QStringLiteral("exponent-mode")];
        if (mode == QLatin1String("input") || !n.integer || n.isZero()) return;
        const std::optional<qint64> e = exponentOf(n);
        if (!e) {
            fail();
            return;
        }
        const qint64 L = n.integer->size();
        const qint64 f = firstNonZero(n);
        qint64 sci = 0;
        if (__builtin_add_overflow(*e, L - f - 1, &sci)) {
            fail();
            return;
        }
        qint64 c;
        if (mode == QLatin1String("fixed")) {
            c = o.intValue(QStringLiteral("fixed-exponent"), 0);
        } else if (mode == QLatin1String("scientific")) {
            c = sci;
        } else if (mode == QLatin1String("engineering")) {
            c = sci >= 0 ? sci / 3 * 3 : -((-(sci + 1)) / 3 + 1) * 3;
        } else if (mode == QLatin1String("threshold")) {
            const QStringList t = o[QStringLiteral("exponent-thresholds")].split(QLatin1Char(':'));
            bool okA = false, okB = false;
            qint64 a = t.size() == 2 ? t[0].trimmed().toLongLong(&okA) : 0;
            qint64 b = t.size() == 2 ? t[1].trimmed().toLongLong(&okB) : 0;
            if (!okA) a = -3;
            if (!okB) b = 3;
            c = sci > a && sci < b ? 0 : sci;
        } else {
            return;
        }
        qint64 k = 0;
        if (__builtin_sub_overflow(*e, c, &k)) {
            fail();
            return;
        }
        if (k > kSiMaxDigits + qint64(n.decimal.value_or(QString()).size()) || -k > kSiMaxDigits + L) {
            fail();
            return;
        }
        shift(n, k);
        if (failed) return;
        setExponent(n, c);
        if (mode == QLatin1String("threshold") && c == 0) {
            n.exponent.reset();
            n.exponentSign.clear();
        }
    }

    // The first k digits of s rounded by the direction and tie rule.
    QString roundDigits(const QString &s, qint64 k) const
    {
        if (k >= s.size()) return s;
        if (k < 0) return {};
        QString head = s.left(qsizetype(k));
        const QStringView tail = QStringView(s).mid(qsizetype(k));
        const QString dir = o[QStringLiteral("round-direction")];
        bool up;
        if (dir == QLatin1String("down")) {
            up = false;
        } else if (dir == QLatin1String("up")) {
            up = !onlyZeros(tail);
        } else {
            const QChar first = tail.front();
            if (first < QLatin1Char('5')) up = false;
            else if (first > QLatin1Char('5')) up = true;
            else if (!onlyZeros(tail.mid(1))) up = true;
            else if (o[QStringLiteral("round-half")] == QLatin1String("even"))
                up = !head.isEmpty() && (head.back().unicode() - '0') % 2 == 1;
            else up = true;
        }
        if (!up) return head.isEmpty() ? QStringLiteral("0") : head;
        qsizetype i = head.size() - 1;
        for (; i >= 0; --i) {
            if (head[i] == QLatin1Char('9')) {
                head[i] = QLatin1Char('0');
                continue;
            }
            head[i] = QChar(head[i].unicode() + 1);
            break;
        }
        if (i < 0) head.prepend(QLatin1Char('1'));
        return head;
    }

    void roundToPlaces(SiNumber &n, qint64 places)
    {
        places = clampWide(places);
        const qint64 D = n.decimal ? n.decimal->size() : 0;
        if (places >= D) {
            if (o.flag(QStringLiteral("round-pad")) && places > D) {
                QString d = n.decimal.value_or(QString());
                if (!padRight(d, places - D)) return;
                n.decimal = d;
                if (!n.uncertainty.isEmpty() && !padRight(n.uncertainty, places - D)) return;
            }
            return;
        }
        const QString integer = n.integer.value_or(QStringLiteral("0"));
        const qint64 L = integer.size();
        const QString rounded = roundDigits(integer + n.decimal.value_or(QString()), L + places);
        if (places < 0) {
            QString i = rounded.isEmpty() ? QStringLiteral("0") : rounded;
            if (!padRight(i, -places)) return;
            n.integer = stripLeadingZeros(i);
            n.decimal.reset();
        } else {
            const qsizetype p = qsizetype(places);
            QString dec = rounded.right(p);
            QString i = rounded.left(rounded.size() - p);
            n.integer = stripLeadingZeros(i.isEmpty() ? QStringLiteral("0") : i);
            if (p == 0) n.decimal.reset();
            else n.decimal = dec;
        }
        if (!n.uncertainty.isEmpty()) {
            const qint64 u = n.uncertainty.size();
            const qint64 r = D - places;
            QString unc;
            if (u - r > 0) unc = roundDigits(n.uncertainty, u - r);
            else if (u == r) unc = roundDigits(n.uncertainty, 0);
            else unc = QStringLiteral("0");
            if (places < 0 && !padRight(unc, -places)) return;
            n.uncertainty = stripLeadingZeros(unc);
        }
    }

    void round(SiNumber &n)
    {
        const QString mode = o[QStringLiteral("round-mode")];
        if (mode == QLatin1String("none") || !n.integer) return;
        const qint64 p = clampWide(o.intValue(QStringLiteral("round-precision"), 2));
        const SiNumber before = n;
        if (mode == QLatin1String("places")) {
            roundToPlaces(n, p);
        } else if (mode == QLatin1String("figures")) {
            if (n.isZero()) {
                roundToPlaces(n, p - 1);
            } else {
                const qint64 f = firstNonZero(n), L = n.integer->size();
                const qint64 places = clampWide(f + p - L);
                roundToPlaces(n, places);
                if (failed) return;
                // A carry into a new leading digit makes one figure too many: 9.96 gives 10.
                const QString all = n.integer.value_or(QString()) + n.decimal.value_or(QString());
                qsizetype z = 0;
                while (z < all.size() && all[z] == QLatin1Char('0')) ++z;
                if (all.size() - z > std::max<qint64>(p, 1) && places > 0 && n.decimal && !n.decimal->isEmpty()) {
                    n.decimal->chop(1);
                    if (n.decimal->isEmpty()) n.decimal.reset();
                }
            }
        } else if (mode == QLatin1String("uncertainty")) {
            if (n.uncertainty.isEmpty() || onlyZeros(n.uncertainty)) return;
            const qint64 u = n.uncertainty.size();
            qint64 f = 0;
            while (f < u && n.uncertainty[qsizetype(f)] == QLatin1Char('0')) ++f;
            const qint64 d = n.decimal ? n.decimal->size() : 0;
            roundToPlaces(n, clampWide(d + f + p - u));
        } else {
            return;
        }
        if (failed) return;
        if (n.isZero() && !before.isZero()) {
            SiOptions plain;
            const std::optional<SiNumber> minimum = parseNumber(o[QStringLiteral("round-minimum")], plain);
            if (minimum && minimum->integer && !minimum->isZero()) {
                n.comparator = before.sign == QLatin1String("-") ? QStringLiteral(">") : QStringLiteral("<");
                n.integer = minimum->integer;
                n.decimal = minimum->decimal;
                n.uncertainty.clear();
                return;
            }
        }
        if (n.isZero() && n.sign == QLatin1String("-") && o.flag(QStringLiteral("round-zero-positive"))) n.sign.clear();
    }
};

} // namespace

std::optional<SiNumber> processNumber(const SiNumber &number, const SiOptions &o)
{
    Processor p(o);
    SiNumber n = number;
    if (o.flag(QStringLiteral("drop-uncertainty"))) n.uncertainty.clear();
    if (!n.isZero()) p.applyExponentMode(n);
    if (p.failed) return std::nullopt;
    p.round(n);
    if (p.failed) return std::nullopt;
    if (o.flag(QStringLiteral("drop-exponent"))) {
        n.exponent.reset();
        n.exponentSign.clear();
    }
    if (o.flag(QStringLiteral("drop-zero-decimal")) && n.decimal && onlyZeros(*n.decimal) && n.uncertainty.isEmpty())
        n.decimal.reset();
    if (!n.integer) return n;
    const qint64 minInt = clampWide(o.intValue(QStringLiteral("minimum-integer-digits"), 0));
    if (!p.padLeft(*n.integer, minInt)) return std::nullopt;
    const qint64 minDec = clampWide(o.intValue(QStringLiteral("minimum-decimal-digits"), 0));
    const qint64 have = n.decimal ? n.decimal->size() : 0;
    if (have < minDec) {
        QString d = n.decimal.value_or(QString());
        if (!p.padRight(d, minDec - have)) return std::nullopt;
        n.decimal = d;
        if (!n.uncertainty.isEmpty() && !p.padRight(n.uncertainty, minDec - have)) return std::nullopt;
    }
    return n;
}

// ---------------------------------------------------------------- writing

QString siCat(const QString &a, const QString &b)
{
    if (b.isEmpty() || a.isEmpty()) return a + b;
    const QChar first = b.front();
    if (!isAsciiLetter(first) && !isDigit(first)) return a + b;
    qsizetype i = a.size();
    while (i > 0 && isAsciiLetter(a[i - 1])) --i;
    if (i < a.size() && i > 0 && a[i - 1] == QLatin1Char('\\')) return a + QLatin1Char(' ') + b;
    return a + b;
}

QString ordComma(const QString &marker)
{
    return marker == QLatin1String(",") ? QStringLiteral("\\mathord{,}") : marker;
}

QString colored(const QString &colour, const QString &text)
{
    return colour.isEmpty() ? text
                            : QStringLiteral("\\textcolor{") + colour + QStringLiteral("}{") + text + QLatin1Char('}');
}

namespace {

qint64 groupSize(const SiOptions &o, const char *key, qint64 fallback)
{
    return std::max<qint64>(1, o.intValue(QString::fromLatin1(key), fallback));
}

QString joinGroups(const QStringList &groups, const QString &sep) { return groups.join(sep); }

} // namespace

QString groupInteger(const QString &digits, const SiOptions &o)
{
    const QString mode = o[QStringLiteral("group-digits")];
    if (mode != QLatin1String("all") && mode != QLatin1String("integer")) return digits;
    if (digits.size() < o.intValue(QStringLiteral("group-minimum-digits"), 5)) return digits;
    const qint64 size = groupSize(o, "digit-group-size", 3);
    const qint64 first = groupSize(o, "digit-group-first-size", size);
    const qint64 other = groupSize(o, "digit-group-other-size", size);
    // The last group holds `first` digits, those before it `other`, the leading one what is
    // left; written left to right in one pass (a 100,000-digit number makes 33,000 groups).
    const qsizetype n = digits.size();
    if (n <= first) return digits;
    const qsizetype rest = n - qsizetype(first); // the digits before the last group
    const QString sep = ordComma(o[QStringLiteral("group-separator")]);
    QString out;
    out.reserve(n + (rest / qsizetype(other) + 1) * sep.size());
    qsizetype pos = 0, len = rest % qsizetype(other);
    if (len == 0) len = qsizetype(other);
    while (pos < rest) {
        out += QStringView(digits).mid(pos, len);
        out += sep;
        pos += len;
        len = qsizetype(other);
    }
    out += QStringView(digits).mid(rest);
    return out;
}

QString groupDecimal(const QString &digits, const SiOptions &o)
{
    const QString mode = o[QStringLiteral("group-digits")];
    if (mode != QLatin1String("all") && mode != QLatin1String("decimal")) return digits;
    if (digits.size() < o.intValue(QStringLiteral("group-minimum-digits"), 5)) return digits;
    const qint64 size = groupSize(o, "digit-group-size", 3);
    QStringList groups;
    for (qsizetype i = 0; i < digits.size(); i += qsizetype(std::min<qint64>(size, digits.size())))
        groups << digits.mid(i, qsizetype(std::min<qint64>(size, digits.size())));
    return joinGroups(groups, ordComma(o[QStringLiteral("group-separator")]));
}

QString decimalPart(const QString &digits, const SiOptions &o)
{
    const QString marker = ordComma(o[QStringLiteral("output-decimal-marker")]);
    if (o.flag(QStringLiteral("zero-decimal-as-symbol")) && !digits.isEmpty() && onlyZeros(digits))
        return marker + o[QStringLiteral("zero-symbol")];
    return marker + groupDecimal(digits, o);
}

QString augment(const QString &digits, qint64 d, const SiOptions &o)
{
    if (d == 0) return groupInteger(digits, o);
    if (d >= digits.size())
        return QStringLiteral("0") + decimalPart(QString(qsizetype(d - digits.size()), QLatin1Char('0')) + digits, o);
    return groupInteger(digits.left(digits.size() - qsizetype(d)), o) + decimalPart(digits.right(qsizetype(d)), o);
}

SiParts formatParts(const SiNumber &n, const SiOptions &o, bool quantity)
{
    const bool tight = o.flag(QStringLiteral("tight-spacing"));
    QString buffer;
    if (!n.comparator.isEmpty()) buffer = QStringLiteral("\\mathord{") + n.comparator + QLatin1Char('}');
    QString sign = n.sign;
    if (sign.isEmpty() &&
        (o.flag(QStringLiteral("print-implicit-plus")) || o.flag(QStringLiteral("print-mantissa-implicit-plus"))))
        sign = QStringLiteral("+");
    const bool bracketNegative = n.sign == QLatin1String("-") && o.flag(QStringLiteral("bracket-negative-numbers"));
    const bool exponentShown =
        n.exponent && (*n.exponent != QLatin1String("0") || o.flag(QStringLiteral("print-zero-exponent")));
    const bool unity = n.integer && *n.integer == QLatin1String("1") && !n.decimal && n.uncertainty.isEmpty();
    const bool digitsShown = n.integer && !(exponentShown && unity && !o.flag(QStringLiteral("print-unity-mantissa")));
    const bool separate = o[QStringLiteral("uncertainty-mode")] == QLatin1String("separate");
    QString digits;
    if (digitsShown) {
        if (!(*n.integer == QLatin1String("0") && n.decimal && !o.flag(QStringLiteral("print-zero-integer"))))
            digits += groupInteger(*n.integer, o);
        if (n.decimal) digits += decimalPart(*n.decimal, o);
        if (!n.uncertainty.isEmpty()) {
            const qint64 d = n.decimal ? n.decimal->size() : 0;
            if (separate) {
                digits += (tight ? QStringLiteral("\\mathord{\\pm}") : QStringLiteral("\\pm")) + QLatin1Char(' ') +
                          augment(n.uncertainty, d, o);
            } else {
                const QString mode = o[QStringLiteral("uncertainty-mode")];
                const bool full = mode == QLatin1String("full") ||
                                  (mode == QLatin1String("compact-marker") && d > 0 && d < n.uncertainty.size());
                digits += o[QStringLiteral("uncertainty-separator")] + o[QStringLiteral("output-open-uncertainty")] +
                          (full ? augment(n.uncertainty, d, o) : n.uncertainty) +
                          o[QStringLiteral("output-close-uncertainty")];
            }
        }
        if (!bracketNegative && !sign.isEmpty())
            digits =
                siCat(n.comparator.isEmpty() ? sign : QStringLiteral("\\mathord{") + sign + QLatin1Char('}'), digits);
        if (!quantity && exponentShown && !n.uncertainty.isEmpty() && separate &&
            o.flag(QStringLiteral("bracket-ambiguous-numbers")))
            digits = QLatin1Char('(') + digits + QLatin1Char(')');
    }
    QString exponent;
    if (exponentShown) {
        QString es = n.exponentSign;
        if (es.isEmpty() && o.flag(QStringLiteral("print-exponent-implicit-plus"))) es = QStringLiteral("+");
        const QString expDigits = groupInteger(*n.exponent, o);
        const QString marker = o[QStringLiteral("output-exponent-marker")];
        if (!marker.isEmpty()) {
            exponent =
                marker + (es.isEmpty() ? QString() : QStringLiteral("\\mathord{") + es + QLatin1Char('}')) + expDigits;
        } else {
            QString product;
            if (digitsShown) {
                product = o[QStringLiteral("exponent-product")];
                if (tight) product = QStringLiteral("\\mathord{") + product + QLatin1Char('}');
            }
            exponent = siCat(
                product, o[QStringLiteral("exponent-base")] + QStringLiteral("^{") + es + expDigits + QLatin1Char('}'));
        }
    } else if (!n.integer) {
        exponent = QStringLiteral("1");
    }
    if (bracketNegative) return {buffer + QLatin1Char('(') + digits, exponent + QLatin1Char(')')};
    QString mantissa = buffer + digits;
    if (!digitsShown) mantissa += sign;
    qsizetype w = 0;
    while (w < exponent.size() && exponent[w].isSpace()) ++w;
    return {mantissa, exponent.mid(w)};
}

QString formatNumber(const SiNumber &n, const SiOptions &o, bool quantity)
{
    const SiParts p = formatParts(n, o, quantity);
    const QString text = siCat(p.mantissa, p.exponent);
    const QString negative = o[QStringLiteral("negative-color")];
    if (n.sign == QLatin1String("-") && !negative.isEmpty()) return colored(negative, text);
    const QString number = o[QStringLiteral("number-color")];
    if (!number.isEmpty()) return colored(number, text);
    return colored(o[QStringLiteral("color")], text);
}

QString numToTex(const QString &number, const SiOptions &o)
{
    if (number.trimmed().isEmpty()) return {};
    if (o[QStringLiteral("parse-numbers")] != QLatin1String("false"))
        if (const std::optional<SiNumber> n = parseNumber(number, o))
            if (const std::optional<SiNumber> p = processNumber(*n, o)) return formatNumber(*p, o);
    return number;
}

QString siDouble(double v)
{
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    if (v == 0) return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.11e", v);
    const QString sci = QString::fromLatin1(buf);
    const qsizetype e = sci.indexOf(QLatin1Char('e'));
    const int exponent = sci.mid(e + 1).toInt();
    if (exponent < -6 || exponent >= 12)
        return sci.left(e) + QLatin1Char('e') + (exponent < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
               QString::number(std::abs(exponent));
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 11 - exponent), v);
    QString s = QString::fromLatin1(buf);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
}

std::optional<double> readReal(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// ---------------------------------------------------------------- complex numbers

std::optional<SiComplex> parseComplex(const QString &text, const SiOptions &o)
{
    const QString s = normaliseNumber(text);
    if (s.isEmpty()) return std::nullopt;
    if (const qsizetype colon = s.indexOf(QLatin1Char(':')); colon >= 0)
        return SiComplex{s.left(colon), s.mid(colon + 1), true};
    QStringList terms;
    qsizetype from = 0;
    for (qsizetype i = 1; i < s.size(); ++i) {
        if ((s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')) && !QStringLiteral("dDeE").contains(s[i - 1])) {
            terms << s.mid(from, i - from);
            from = i;
        }
    }
    terms << s.mid(from);
    const QString roots = o[QStringLiteral("input-complex-root")];
    std::optional<QString> real, imaginary;
    for (QString t : terms) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < t.size() && at < 0; ++i)
            if (roots.contains(t[i])) at = i;
        if (at < 0) {
            if (real) return std::nullopt;
            real = t;
            continue;
        }
        if (imaginary) return std::nullopt;
        t.remove(at, 1);
        if (t.isEmpty() || t == QLatin1String("+") || t == QLatin1String("-")) t += QLatin1Char('1');
        imaginary = t;
    }
    if (!imaginary) return std::nullopt;
    return SiComplex{real, *imaginary, false};
}

std::pair<QString, bool> formatComplex(const SiComplex &c, const SiOptions &o)
{
    const bool degrees = o[QStringLiteral("complex-angle-unit")] != QLatin1String("radians");
    const QString mode = o[QStringLiteral("complex-mode")];
    const bool polar = mode == QLatin1String("polar") || (mode == QLatin1String("input") && c.polar);
    constexpr double pi = 3.141592653589793;
    // Values the conversion computes are written without digit groups: twelve computed
    // figures are not the reader's own digits.
    const SiOptions computed = SiOptions(o).apply(QStringLiteral("group-digits=none"));
    if (polar) {
        QString magnitude, angle;
        const SiOptions *how = &o;
        if (c.polar) {
            magnitude = c.real.value_or(QString());
            angle = c.imaginary;
        } else {
            const double re = c.real ? readReal(*c.real).value_or(0) : 0;
            const double im = readReal(c.imaginary).value_or(0);
            const double a = std::atan2(im, re);
            magnitude = siDouble(std::sqrt(re * re + im * im));
            angle = siDouble(degrees ? a * 180 / pi : a);
            how = &computed;
        }
        QString text = numToTex(magnitude, *how) + o[QStringLiteral("complex-symbol-angle")] + numToTex(angle, *how);
        if (degrees) text += QStringLiteral("\\text{\u00B0}");
        return {text, true};
    }
    std::optional<QString> real = c.real;
    QString imaginary = c.imaginary;
    const SiOptions *how = &o;
    if (c.polar) {
        const double m = c.real ? readReal(*c.real).value_or(0) : 0;
        double a = readReal(c.imaginary).value_or(0);
        if (degrees) a = a * pi / 180;
        real = siDouble(std::cos(a) * m);
        imaginary = siDouble(m * std::sin(a));
        how = &computed;
    }
    QString sign;
    if (imaginary.startsWith(QLatin1Char('+')) || imaginary.startsWith(QLatin1Char('-'))) {
        sign = imaginary.left(1);
        imaginary.remove(0, 1);
    }
    const std::optional<double> one = readReal(imaginary);
    const QString coefficient =
        one && *one == 1 && !o.flag(QStringLiteral("print-complex-unity")) ? QString() : numToTex(imaginary, *how);
    const QString root = o[QStringLiteral("output-complex-root")];
    const QString term = o[QStringLiteral("complex-root-position")] == QLatin1String("before-number")
                             ? siCat(root, coefficient)
                             : siCat(coefficient, root);
    if (real && !real->isEmpty()) {
        const std::optional<double> r = readReal(*real);
        if (!r || *r != 0) return {numToTex(*real, *how) + (sign.isEmpty() ? QStringLiteral("+") : sign) + term, true};
    }
    return {sign + term, false};
}

QString complexToTex(const QString &number, const SiOptions &o)
{
    if (const std::optional<SiComplex> c = parseComplex(number, o)) return formatComplex(*c, o).first;
    return numToTex(number, o);
}

} // namespace tesk::latex::pkg
