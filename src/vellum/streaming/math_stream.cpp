#include "vellum/streaming/math_stream.h"

#include "vellum/plusparse/chars.h"
#include "vellum/plusparse/scanner.h"

#include <QRegularExpression>

namespace vellum {

QString withoutPartialTail(const QString &text)
{
    static const QRegularExpression env(QStringLiteral("\\\\(?:begin|end)\\{[^}]*$"));
    static const QRegularExpression cmd(QStringLiteral("\\\\[a-zA-Z]*$"));
    QString t = text;
    auto m = env.match(t);
    if (m.hasMatch()) t.remove(m.capturedStart(), m.capturedLength());
    m = cmd.match(t);
    if (m.hasMatch()) t.remove(m.capturedStart(), m.capturedLength());
    return t;
}

namespace {

std::optional<OpenMathCompletion> openAt(
    const QString &text, qsizetype start, qsizetype contentStart, const QString &opener, const QString &closer)
{
    const QString content = withoutPartialTail(text.mid(contentStart));
    if (isBlank(content)) return std::nullopt;
    return OpenMathCompletion{opener + content + QLatin1Char(' ') + closer, start};
}

// A search that moves forward through one text and answers again from its last result
// while that still holds: the first place at or after `from` where `find` succeeds.
class ForwardSearch {
public:
    template <class F> qsizetype at(qsizetype from, F &&find)
    {
        if (!(m_from >= 0 && m_from <= from && (m_hit < 0 || from < m_hit))) {
            m_from = from;
            m_hit = find(from);
        }
        return m_hit;
    }

private:
    qsizetype m_from = -1, m_hit = -1;
};

// Where the first blank line after `from` starts, counting only a line that a line feed has
// ended (a last line of spaces may still grow into text); -1 when there is none.
qsizetype endedBlankLine(const QString &text, qsizetype from)
{
    qsizetype nl = text.indexOf(QLatin1Char('\n'), from);
    while (nl >= 0) {
        const qsizetype next = text.indexOf(QLatin1Char('\n'), nl + 1);
        if (next < 0) return -1;
        if (isBlank(QStringView(text).mid(nl + 1, next - nl - 1))) return nl + 1;
        nl = next;
    }
    return -1;
}

} // namespace

std::optional<OpenMathCompletion> completeOpenMath(const QString &text, bool dollarMath)
{
    DollarMathCloser closer(text);
    CodeSpanFinder spans(text);
    const qsizetype n = text.size();
    ForwardSearch closeParen, closeBracket, blankLine;
    qsizetype pos = 0;
    while (pos < n) {
        const QChar c = text[pos];
        if (c == u'`') {
            auto s = spans.at(pos);
            if (!s) return std::nullopt;
            pos = s->closeAt + s->length;
            continue;
        }
        if (c == u'\\' && pos + 1 < n) {
            const QChar d = text[pos + 1];
            if (d == u'(' || d == u'[') {
                const QString close = d == u'(' ? QStringLiteral("\\)") : QStringLiteral("\\]");
                const qsizetype k = (d == u'(' ? closeParen : closeBracket).at(pos + 2, [&](qsizetype from) {
                    return text.indexOf(close, from);
                });
                // A formula never runs across a blank line: an opener with one after it (before
                // any closer) stays text, whatever comes later.
                const qsizetype blank =
                    blankLine.at(pos + 2, [&](qsizetype from) { return endedBlankLine(text, from); });
                if (blank >= 0 && (k < 0 || blank < k)) {
                    pos += 2;
                    continue;
                }
                if (k < 0) return openAt(text, pos, pos + 2, text.mid(pos, 2), close);
                pos = k + 2;
                continue;
            }
            pos += 2;
            continue;
        }
        if (c == u'$' && dollarMath) {
            if (pos + 1 < n && text[pos + 1] == u'$') {
                const qsizetype k = text.indexOf(QLatin1String("$$"), pos + 2);
                if (k < 0) return openAt(text, pos, pos + 2, QStringLiteral("\\["), QStringLiteral("\\]"));
                pos = k + 2;
                continue;
            }
            const qsizetype k = closer.find(pos);
            if (k >= 0) {
                pos = k + 1;
                continue;
            }
            if (text.indexOf(QLatin1Char('\n'), pos) < 0 && pos + 1 < n &&
                !isUnicodeWhitespace(text[pos + 1].unicode()) && text.indexOf(QLatin1Char('$'), pos + 1) < 0 &&
                !leadsPrice(text, pos) && !followsPrice(text, pos))
                return openAt(text, pos, pos + 1, QStringLiteral("\\("), QStringLiteral("\\)"));
            ++pos;
            continue;
        }
        ++pos;
    }
    return std::nullopt;
}

} // namespace vellum
