// Text mode: the text step that gathers running text, math islands, \verb, the shared body
// of the text-mode commands and the composition of text accents.
#include "tesk_latex/parser/parser.h"
#include "tesk_latex/parser/parser_scopes.h"

#include "tesk_latex/lexer/lexer.h"
#include "tesk_latex/source/unicode.h"

namespace tesk::latex {

namespace {

// Text accent commands and the combining mark each adds.
const QHash<QString, QChar> &textAccentMarks()
{
    static const QHash<QString, QChar> t = [] {
        QHash<QString, QChar> m;
        const std::pair<const char *, char16_t> rows[] = {{"\\'", 0x0301}, {"\\`", 0x0300}, {"\\^", 0x0302},
            {"\\~", 0x0303}, {"\\=", 0x0304}, {"\\u", 0x0306}, {"\\.", 0x0307}, {"\\\"", 0x0308}, {"\\r", 0x030A},
            {"\\H", 0x030B}, {"\\v", 0x030C}, {"\\c", 0x0327}, {"\\k", 0x0328}, {"\\d", 0x0323}, {"\\t", 0x0361},
            {"\\newtie", 0x0361}, {"\\capitalacute", 0x0301}, {"\\capitalgrave", 0x0300},
            {"\\capitalcircumflex", 0x0302}, {"\\capitaltilde", 0x0303}, {"\\capitalmacron", 0x0304},
            {"\\capitalbreve", 0x0306}, {"\\capitaldotaccent", 0x0307}, {"\\capitaldieresis", 0x0308},
            {"\\capitalring", 0x030A}, {"\\capitalhungarumlaut", 0x030B}, {"\\capitalcaron", 0x030C},
            {"\\capitalcedilla", 0x0327}, {"\\capitalogonek", 0x0328}, {"\\capitaltie", 0x0361},
            {"\\capitalnewtie", 0x0361}, {"\\b", 0x0331}};
        for (const auto &[n, c] : rows) m.insert(QString::fromLatin1(n), QChar(c));
        return m;
    }();
    return t;
}

} // namespace

bool LatexParser::textModeStep(const Token &t, TextBuffer &buffer)
{
    switch (t.kind) {
    case TokenKind::space:
        pop();
        buffer.add(QStringLiteral(" "), t.span);
        return true;
    case TokenKind::character: {
        if (t.noexpand) {
            // A character made plain by the macro engine is text like any other.
            pop();
            buffer.add(t.text, t.span);
            return true;
        }
        if (t.text.size() == 1) {
            const char16_t c = t.text[0].unicode();
            if (c == u'{' || c == u'}' || c == u'&' || c == u'$' || c == u'#') return false;
            if (c == u'^' || c == u'_') {
                pop();
                nonstrict(QStringLiteral("scriptInText"), t.text + QStringLiteral(" is only meaningful in math mode"),
                    t.span);
                buffer.add(t.text, t.span);
                return true;
            }
        }
        pop();
        buffer.add(t.text, t.span);
        return true;
    }
    case TokenKind::controlWord:
    case TokenKind::controlSymbol: {
        const QString &n = t.text;
        const auto &ts = textSymbols();
        if (auto it = ts.constFind(n); it != ts.cend()) {
            pop();
            buffer.add(protect(*it), t.span);
            return true;
        }
        if (n == QLatin1String("\\th")) {
            pop();
            buffer.add(QStringLiteral("\u00FE"), t.span);
            return true;
        }
        if (n == QLatin1String("\\ ") || n == QLatin1String("\\space") || n == QStringLiteral("\\\u00A0")) {
            pop();
            buffer.add(QStringLiteral(" "), t.span);
            return true;
        }
        if (n == QLatin1String("\\nobreakspace")) {
            pop();
            buffer.add(QStringLiteral("\u00A0"), t.span);
            return true;
        }
        if (n == QLatin1String("\\/") || n == QLatin1String("\\@") || n == QLatin1String("\\relax") ||
            n == QLatin1String("\\-")) {
            pop();
            return true;
        }
        if (n == QLatin1String("\\par") && boxDepth == 0) {
            pop();
            buffer.add(QStringLiteral(" "), t.span);
            return true;
        }
        return false;
    }
    default: return false;
    }
}

NodePtr LatexParser::mathIsland(const Token &opener)
{
    return nested(opener, [&]() -> NodePtr {
        Stops st;
        st.closer = opener.isChar(u'$') ? QStringLiteral("$") : QStringLiteral("\\)");
        RowResult r;
        {
            const ModeScope scope(*this, Mode::math);
            r = parseRow(st);
        }
        if (r.end.isEof()) {
            incomplete(st.closer, r.end.span);
            return makeNode<RowNode>(SourceSpan(opener.span.start, sourceLength()), r.row->nodes, false, true);
        }
        const Token closer = pop();
        return makeNode<RowNode>(
            SourceSpan(opener.span.start, std::max(opener.span.end, closer.span.end)), r.row->nodes);
    });
}

NodePtr LatexParser::verb(const Token &t)
{
    if (t.unterminated) incomplete(QStringLiteral("the closing delimiter of \\verb"), {t.span.end, t.span.end});
    const bool starred = t.text.startsWith(QLatin1String("\\verb*"));
    const QString rest = t.text.mid(starred ? 6 : 5);
    if (rest.isEmpty()) return makeNode<VerbNode>(t.span, QString(), starred);
    const int d = Lexer::graphemeEnd(rest, 0);
    const int len = int(rest.size()) - d - (t.unterminated ? 0 : d);
    return makeNode<VerbNode>(t.span, len > 0 ? rest.mid(d, len) : QString(), starred);
}

NodePtr LatexParser::textBody(const Token &command, std::optional<QString> recorded)
{
    NodePtr arg = textArgument(command);
    if (mode == Mode::text) return arg;
    return makeNode<TextGroupNode>(arg->span, asRow(arg), std::move(recorded));
}

NodePtr composeTextAccent(const Token &command, const NodePtr &argument)
{
    const auto &marks = textAccentMarks();
    const auto mark = marks.constFind(command.text);
    if (mark == marks.cend() || !argument) return nullptr;
    QString text;
    if (const auto *t = nodeAs<TextNode>(argument)) {
        text = t->text;
    } else if (const auto *r = nodeAs<RowNode>(argument)) {
        if (r->nodes.size() == 1 && r->nodes.front()->type == NodeType::Text)
            text = nodeAs<TextNode>(r->nodes.front())->text;
        else if (!r->nodes.empty()) return nullptr;
    } else {
        return nullptr;
    }
    const SourceSpan span = command.span.cover(argument->span);
    if (text.isEmpty()) return makeNode<TextNode>(span, accents().value(command.text).accent);
    const int first = Lexer::graphemeEnd(text, 0);
    const QString composed = toNfc(text.left(first) + *mark).text;
    return makeNode<TextNode>(span, composed + text.mid(first));
}

} // namespace tesk::latex
