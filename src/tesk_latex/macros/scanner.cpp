#include "tesk_latex/macros/scanner.h"

#include <cmath>

namespace tesk::latex {

namespace {

bool isPlainChar(const Token &t, char16_t c) { return t.kind == TokenKind::character && !t.noexpand && t.isChar(c); }
bool isDigitToken(const Token &t) { return t.kind == TokenKind::character && !t.noexpand && t.text.size() == 1; }
bool isNumberedCommand(const QString &n)
{
    return n == QLatin1String("\\count") || n == QLatin1String("\\dimen") || n == QLatin1String("\\skip") ||
           n == QLatin1String("\\muskip") || n == QLatin1String("\\toks");
}
constexpr qint64 kMaxInt = 2147483647;

} // namespace

Token scanEnd(SourceSpan span) { return Token(TokenKind::controlWord, QStringLiteral("\\@endscan"), span, true); }

QString tokensText(const TokenList &tokens)
{
    QString s;
    for (const Token &t : tokens) {
        if (t.isSpace()) s += QLatin1Char(' ');
        else {
            s += t.text;
            if (t.kind == TokenKind::controlWord) s += QLatin1Char(' ');
        }
    }
    return s;
}

void finishScanTokens(MacroExpander &x, const TokenList &tokens, SourceSpan span)
{
    bool leftover = false;
    for (;;) {
        const Token t = x.popRaw();
        if (t.isEof()) break;
        if (t.kind == TokenKind::controlWord && t.text == QLatin1String("\\@endscan")) break;
        if (!t.isSpace()) leftover = true;
    }
    if (leftover)
        x.report(QStringLiteral("invalidSize"), QStringLiteral("Invalid value '%1'").arg(tokensText(tokens).trimmed()),
            span);
}

TexScanner::TexScanner(MacroExpander &x, ErrorCallback onError, bool box)
    : x_(x), onError_(std::move(onError)), box_(box)
{ }

void TexScanner::reportError(const QString &code, const QString &message, SourceSpan span)
{
    const Token raw = x_.peekRaw();
    if (keywordAtEnd_ || raw.isEof() || (raw.isControl() && raw.span.end >= x_.sourceLength())) {
        incomplete_ = true;
        return;
    }
    if (onError_) onError_(code, message, span);
    else x_.report(code, message, span, Severity::error);
}

void TexScanner::skipSpaces() { x_.skipSpaces(); }

void TexScanner::optionalSpace()
{
    if (x_.peek().isSpace()) x_.pop();
}

int TexScanner::sign()
{
    int s = 1;
    for (;;) {
        skipSpaces();
        const Token t = x_.peek();
        if (isPlainChar(t, u'+')) x_.pop();
        else if (isPlainChar(t, u'-')) {
            x_.pop();
            s = -s;
        } else {
            return s;
        }
    }
}

std::optional<qint64> TexScanner::scanInt()
{
    const int sg = sign();
    const Token t = x_.peek();
    if (t.kind != TokenKind::character || t.noexpand) {
        if (auto v = internal(t)) return sg * asInt(*v); // asInt stays within ±(2^63 - 1)
        reportError(QStringLiteral("missingNumber"), QStringLiteral("Missing number, treated as zero"), t.span);
        return std::nullopt;
    }
    int radix = 10;
    if (t.isChar(u'\'')) {
        radix = 8;
        x_.pop();
    } else if (t.isChar(u'"')) {
        radix = 16;
        x_.pop();
    } else if (t.isChar(u'`')) {
        x_.pop();
        const Token c = x_.popRaw();
        if (c.isEof()) return std::nullopt;
        const QString text = c.isControl() ? c.text.mid(1) : c.text;
        optionalSpace();
        if (text.isEmpty()) return sg * 92;
        const char32_t cp = text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate()
                                ? QChar::surrogateToUcs4(text[0], text[1])
                                : text[0].unicode();
        return sg * qint64(cp);
    }
    QString digits;
    for (;;) {
        const Token d = x_.peek();
        if (!isDigitToken(d)) break;
        const char16_t c = d.text[0].unicode();
        const bool ok = radix == 8    ? (c >= u'0' && c <= u'7')
                        : radix == 10 ? (c >= u'0' && c <= u'9')
                                      : ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
        if (!ok) break;
        digits += QChar(c);
        x_.pop();
    }
    if (digits.isEmpty()) {
        reportError(QStringLiteral("missingNumber"), QStringLiteral("Missing number, treated as zero"), t.span);
        return std::nullopt;
    }
    optionalSpace();
    bool ok = false;
    qint64 v = digits.toLongLong(&ok, radix);
    if (!ok) v = 0; // beyond the signed 64-bit range
    if (v > kMaxInt) v = kMaxInt;
    return sg * v;
}

std::optional<QString> TexScanner::decimal()
{
    QString s;
    for (;;) {
        const Token t = x_.peek();
        if (!isDigitToken(t)) break;
        const QChar c = t.text[0];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) s += c;
        else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (s.contains(QLatin1Char('.'))) break;
            s += QLatin1Char('.');
        } else {
            break;
        }
        x_.pop();
    }
    if (s.isEmpty()) return std::nullopt;
    if (s == QLatin1String(".")) return QStringLiteral("0");
    if (s.endsWith(QLatin1Char('.'))) s += QLatin1Char('0');
    return s;
}

std::optional<TexLength> TexScanner::scanDimen()
{
    const int sg = sign();
    const Token t = x_.peek();
    const auto v = internal(t);
    double x = 0;
    if (!v) {
        if (t.isChar(u'\'') || t.isChar(u'"') || t.isChar(u'`')) {
            const auto n = scanInt();
            if (!n) return std::nullopt;
            x = sg * double(*n);
        } else {
            const auto d = decimal();
            if (!d) {
                reportError(QStringLiteral("missingNumber"), QStringLiteral("Missing number, treated as zero"), t.span);
                return std::nullopt;
            }
            x = sg * d->toDouble();
        }
    } else if (std::holds_alternative<TexLength>(*v) || std::holds_alternative<TexGlue>(*v)) {
        return asLength(*v).scale(sg);
    } else {
        x = sg * double(asInt(*v));
    }
    return unit(t, false, x);
}

TexLength TexScanner::unit(const Token &t, bool mu, double x)
{
    skipSpaces();
    const Token next = x_.peek();
    if (auto v = internal(next)) return asLength(*v).scale(x);
    if (!mu) {
        keyword(QStringLiteral("true"));
        static const char *units[] = {
            "pt", "pc", "in", "bp", "cm", "mm", "dd", "cc", "nd", "nc", "sp", "em", "ex", "px"};
        for (const char *u : units) {
            if (keyword(QString::fromLatin1(u))) {
                optionalSpace();
                return TexLength::of(*parseLengthUnit(QString::fromLatin1(u)), x);
            }
        }
    }
    if (keyword(QStringLiteral("mu"))) {
        optionalSpace();
        return TexLength::of(LengthUnit::mu, x);
    }
    const Token at = x_.peek();
    reportError(QStringLiteral("invalidSize"),
        QStringLiteral("Illegal unit of measure (%1 inserted)").arg(mu ? QStringLiteral("mu") : QStringLiteral("pt")),
        at.isEof() ? t.span : at.span);
    return TexLength::of(mu ? LengthUnit::mu : LengthUnit::pt, x);
}

bool TexScanner::keyword(const QString &word)
{
    skipSpaces();
    TokenList taken;
    for (QChar c : word) {
        const Token t = x_.peek();
        if (t.isEof() && !taken.empty()) keywordAtEnd_ = true;
        if (t.kind != TokenKind::character || t.noexpand || t.text.toLower() != QString(c)) {
            x_.pushAll(taken);
            return false;
        }
        taken.push_back(x_.pop());
    }
    return true;
}

std::optional<RegisterValue> TexScanner::internal(const Token &t)
{
    if (!t.isControl()) return std::nullopt;
    if (isNumberedCommand(t.text)) {
        MacroExpander::Nesting level(x_, t.span);
        x_.pop();
        const qint64 n = scanInt().value_or(0);
        return registerValue(x_.table(), numberedRegister(t.text, n));
    }
    ExprKind k;
    bool expr = true;
    if (t.text == QLatin1String("\\numexpr")) k = ExprKind::number;
    else if (t.text == QLatin1String("\\dimexpr")) k = ExprKind::dimen;
    else if (t.text == QLatin1String("\\glueexpr")) k = ExprKind::glue;
    else if (t.text == QLatin1String("\\muexpr")) k = ExprKind::mu;
    else expr = false;
    if (expr) {
        MacroExpander::Nesting level(x_, t.span);
        x_.pop();
        return expression(k);
    }
    if (box_) {
        TexLength l;
        if (t.text == QLatin1String("\\height")) l.height = 1;
        else if (t.text == QLatin1String("\\depth")) l.depth = 1;
        else if (t.text == QLatin1String("\\width")) l.width = 1;
        else if (t.text == QLatin1String("\\totalheight")) l.height = l.depth = 1;
        if (!l.isZero()) {
            x_.pop();
            return l;
        }
    }
    if (auto r = registerOf(x_.table(), t.text)) {
        x_.pop();
        return registerValue(x_.table(), *r);
    }
    return std::nullopt;
}

RegisterValue TexScanner::expression(ExprKind k)
{
    RegisterValue v = exprSum(k);
    skipSpaces();
    const Token t = x_.peek();
    if (t.isCommand(u"\\relax")) x_.pop();
    return v;
}

RegisterValue TexScanner::exprSum(ExprKind k)
{
    RegisterValue v = exprTerm(k);
    for (;;) {
        skipSpaces();
        const Token op = x_.peek();
        if (!isPlainChar(op, u'+') && !isPlainChar(op, u'-')) return v;
        x_.pop();
        const int sg = op.isChar(u'+') ? 1 : -1;
        const RegisterValue b = exprTerm(k);
        const RegisterValue r = add(v, b, sg);
        if (const qint64 *i = std::get_if<qint64>(&r); i && (*i > kMaxInt || *i < -kMaxInt)) {
            reportError(QStringLiteral("arithmeticOverflow"), QStringLiteral("Arithmetic overflow"), op.span);
            continue; // the left value stays
        }
        v = r;
    }
}

RegisterValue TexScanner::exprTerm(ExprKind k)
{
    RegisterValue v = exprFactor(k);
    for (;;) {
        skipSpaces();
        const Token op = x_.peek();
        const bool times = isPlainChar(op, u'*');
        if (!times && !isPlainChar(op, u'/')) return v;
        x_.pop();
        const qint64 f = asInt(exprFactor(ExprKind::number));
        if (times) {
            if (const qint64 *i = std::get_if<qint64>(&v)) {
                bool over = false;
                const qint64 p = checkedMul(*i, f, &over);
                if (over || p > kMaxInt || p < -kMaxInt)
                    reportError(QStringLiteral("arithmeticOverflow"), QStringLiteral("Arithmetic overflow"), op.span);
                else v = p;
            } else {
                v = mul(v, double(f));
            }
        } else if (f == 0) {
            reportError(QStringLiteral("arithmeticOverflow"), QStringLiteral("Arithmetic overflow"), op.span);
        } else if (const qint64 *i = std::get_if<qint64>(&v)) {
            qint64 q = *i / f;
            const qint64 r = *i % f;
            const qint64 ar = r < 0 ? -r : r, af = f < 0 ? -f : f;
            if (ar >= af - ar) q += ((*i < 0) != (f < 0)) ? -1 : 1; // halves away from zero
            v = q;
        } else {
            v = mul(v, 1.0 / double(f));
        }
    }
}

RegisterValue TexScanner::exprFactor(ExprKind k)
{
    // Unary minus signs are counted in a loop, so a long chain costs no stack.
    int negations = 0;
    for (;;) {
        skipSpaces();
        const Token t = x_.peek();
        if (!isPlainChar(t, u'-')) break;
        x_.pop();
        ++negations;
    }
    RegisterValue v;
    const Token t = x_.peek();
    if (isPlainChar(t, u'(')) {
        MacroExpander::Nesting level(x_, t.span);
        x_.pop();
        v = exprSum(k);
        skipSpaces();
        if (isPlainChar(x_.peek(), u')')) x_.pop();
    } else {
        switch (k) {
        case ExprKind::number: v = scanInt().value_or(0); break;
        case ExprKind::dimen: v = scanDimen().value_or(TexLength()); break;
        case ExprKind::glue: v = scanGlue().value_or(TexGlue()); break;
        case ExprKind::mu: v = scanGlue(true).value_or(TexGlue()); break;
        }
    }
    if (negations % 2) v = mul(v, -1);
    return v;
}

RegisterValue TexScanner::add(const RegisterValue &a, const RegisterValue &b, int sign)
{
    const qint64 *ia = std::get_if<qint64>(&a);
    const qint64 *ib = std::get_if<qint64>(&b);
    if (ia && ib) {
        bool over = false; // a saturated sum is past 2147483647, so callers report it
        return checkedAdd(*ia, sign > 0 ? *ib : -*ib, &over);
    }
    if (std::holds_alternative<TexGlue>(a)) return std::get<TexGlue>(a) + asGlue(b).scale(sign);
    if (std::holds_alternative<TexGlue>(b)) return asGlue(a) + std::get<TexGlue>(b).scale(sign);
    return asLength(a) + asLength(b).scale(sign);
}

RegisterValue TexScanner::mul(const RegisterValue &v, double factor)
{
    if (const qint64 *i = std::get_if<qint64>(&v)) return roundHalfAway(double(*i) * factor);
    if (const TexGlue *g = std::get_if<TexGlue>(&v)) return g->scale(factor);
    return asLength(v).scale(factor);
}

std::optional<TexGlue> TexScanner::scanGlue(bool mu)
{
    const int sg = sign();
    const Token t = x_.peek();
    const auto v = internal(t);
    TexGlue g;
    if (v && std::holds_alternative<TexGlue>(*v)) return std::get<TexGlue>(*v).scale(sg);
    if (!v) {
        double number = 0;
        if (t.isChar(u'\'') || t.isChar(u'"') || t.isChar(u'`')) {
            const auto n = scanInt();
            if (!n) return std::nullopt;
            number = double(*n);
        } else {
            const auto d = decimal();
            if (!d) {
                reportError(QStringLiteral("missingNumber"), QStringLiteral("Missing number, treated as zero"), t.span);
                return std::nullopt;
            }
            number = d->toDouble();
        }
        g.natural = unit(t, mu, sg * number);
    } else if (const qint64 *i = std::get_if<qint64>(&*v)) {
        g.natural = unit(t, mu, sg * double(*i));
    } else {
        g.natural = asLength(*v).scale(sg);
    }
    if (keyword(QStringLiteral("plus"))) std::tie(g.stretch, g.stretchOrder) = stretch(mu);
    if (keyword(QStringLiteral("minus"))) std::tie(g.shrink, g.shrinkOrder) = stretch(mu);
    return g;
}

std::pair<double, int> TexScanner::stretch(bool mu)
{
    const int sg = sign();
    const Token t = x_.peek();
    const auto v = internal(t);
    if (v && (std::holds_alternative<TexLength>(*v) || std::holds_alternative<TexGlue>(*v))) {
        const TexLength l = asLength(*v).scale(sg);
        return {mu ? l.mu : l.pointEquivalent(), 0};
    }
    double number = 1;
    if (v) number = double(asInt(*v));
    else if (auto d = decimal()) number = d->toDouble();
    if (keyword(QStringLiteral("fil"))) {
        int order = 1;
        for (int i = 0; i < 2 && keyword(QStringLiteral("l")); ++i) ++order;
        optionalSpace();
        return {sg * number, order};
    }
    const TexLength l = unit(t, mu, sg * number);
    return {mu ? l.mu : l.pointEquivalent(), 0};
}

std::optional<RegisterRef> TexScanner::reg(const Token &token)
{
    if (!token.isControl()) return std::nullopt;
    if (isNumberedCommand(token.text)) {
        MacroExpander::Nesting level(x_, token.span);
        x_.pop();
        return numberedRegister(token.text, scanInt().value_or(0));
    }
    if (auto r = registerOf(x_.table(), token.text)) {
        x_.pop();
        return r;
    }
    return std::nullopt;
}

std::optional<RegisterValue> TexScanner::value(const RegisterRef &ref)
{
    skipSpaces();
    if (isPlainChar(x_.peek(), u'=')) {
        x_.pop();
        skipSpaces();
    }
    switch (ref.kind) {
    case RegisterKind::dimen:
        if (auto d = scanDimen()) return RegisterValue(*d);
        return std::nullopt;
    case RegisterKind::skip:
        if (auto g = scanGlue()) return RegisterValue(*g);
        return std::nullopt;
    case RegisterKind::muskip:
        if (auto g = scanGlue(true)) return RegisterValue(*g);
        return std::nullopt;
    case RegisterKind::toks: {
        const Token t = x_.peek();
        if (t.isControl())
            if (auto r = reg(t)) return registerValue(x_.table(), *r);
        return RegisterValue(x_.readArgument().tokens);
    }
    default:
        if (auto i = scanInt()) return RegisterValue(*i);
        return std::nullopt;
    }
}

} // namespace tesk::latex
