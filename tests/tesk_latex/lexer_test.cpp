/*
 * Checks the lexer by turning its tokens into one line of text and comparing that with a written
 * expectation. The table cases run through lex(), which builds a Lexer with the two mode flags and
 * passes the result of tokenize() to describe(). The remaining tests call the lexer or Token
 * directly for what that line cannot show: repeated reads at the end, equality, and sharing of the
 * source string.
 */
#include "tesk_latex/lexer/lexer.h"

#include <QStringList>
#include "tex_test_util.h"

#include <gtest/gtest.h>

using namespace tesk::latex;

namespace {

// A token is written as kind, colon, text and half-open span, with "!" if unterminated. Two blanks
// in "a  b" give "space: [1, 3)": the text is one blank while the span covers both.
QString describe(const TokenList &tokens)
{
    QStringList out;
    for (const Token &t : tokens)
        out << tokenKindName(t.kind) + QLatin1Char(':') + t.text + t.span.toString() +
                   (t.unterminated ? QStringLiteral("!") : QString());
    return out.join(QLatin1Char(' '));
}

QString lex(const QString &text, bool par = false, bool undouble = false)
{
    Lexer l(text, par, undouble);
    return describe(l.tokenize());
}

TEST(Lexer, EmptyTextGivesEofRepeatedly)
{
    // Reading past the end must be repeatable, so next() is called three times and has to give the
    // same empty span each time.
    Lexer l(QString{});
    for (int i = 0; i < 3; ++i) {
        const Token t = l.next();
        EXPECT_TRUE(t.isEof());
        EXPECT_EQ(t.span, SourceSpan(0, 0));
        EXPECT_EQ(t.toString(), QStringLiteral("<EOF>"));
    }
    // tokenize() leaves the end token out of its list.
    EXPECT_TRUE(Lexer(QString{}).tokenize().empty());
}

TEST(Lexer, TableOfCases)
{
    const QChar lf(u'\n');
    // Spans count UTF-16 units, so the emoji case takes [0, 2) and the x after it starts at 2.
    struct Case {
        QString text;
        // With par set, a blank line becomes \par, but not right after a control word, which
        // swallows the line feeds: in "\alpha\n\nx" the next token is x at 8. With undouble set,
        // two backslashes read as one, so the six units of "\\frac" give \frac[0, 6).
        bool par, undouble;
        QString want;
    } cases[] = {
        {QStringLiteral("a  b"), false, false, QStringLiteral("character:a[0, 1) space: [1, 3) character:b[3, 4)")},
        {QStringLiteral("x\n\ny"), true, false,
            QStringLiteral("character:x[0, 1) controlWord:\\par[1, 3) character:y[3, 4)")},
        {QStringLiteral("x\n\ny"), false, false, QStringLiteral("character:x[0, 1) space: [1, 3) character:y[3, 4)")},
        // The comment resets the count and removes its own line feed.
        {QStringLiteral("x\n%c\n\ny"), true, false,
            QStringLiteral("character:x[0, 1) space: [1, 6) character:y[6, 7)")},
        {QStringLiteral("\\alpha\n\nx"), true, false, QStringLiteral("controlWord:\\alpha[0, 6) character:x[8, 9)")},
        {QStringLiteral("\\alpha % note\nx"), false, false,
            QStringLiteral("controlWord:\\alpha[0, 6) character:x[14, 15)")},
        {QStringLiteral("x%c\ny"), false, false, QStringLiteral("character:x[0, 1) character:y[4, 5)")},
        {QStringLiteral("a\\"), false, false, QStringLiteral("character:a[0, 1) controlWord:\\[1, 2)")},
        {QStringLiteral("\\ x"), false, false, QStringLiteral("controlSymbol:\\ [0, 2) character:x[2, 3)")},
        {QStringLiteral("\\\n   x"), false, false, QStringLiteral("controlSymbol:\\ [0, 5) character:x[5, 6)")},
        {QStringLiteral("\\{\\%\\\\"), false, false,
            QStringLiteral("controlSymbol:\\{[0, 2) controlSymbol:\\%[2, 4) controlSymbol:\\\\[4, 6)")},
        {QStringLiteral("\\\\frac"), false, true, QStringLiteral("controlWord:\\frac[0, 6)")},
        {QStringLiteral("\\\\\\\\"), false, true, QStringLiteral("controlSymbol:\\\\[0, 4)")},
        {QStringLiteral("\\\\"), false, true, QStringLiteral("controlWord:\\[0, 2)")},
        {QStringLiteral("e\u0301"), false, false, QStringLiteral("character:e\u0301[0, 2)")},
        {QStringLiteral("\\e\u0301"), false, false, QStringLiteral("controlSymbol:\\e\u0301[0, 3)")},
        {QStringLiteral("\\verb|a b|x"), false, false, QStringLiteral("verb:\\verb|a b|[0, 10) character:x[10, 11)")},
        {QStringLiteral("\\verb*!x!"), false, false, QStringLiteral("verb:\\verb*!x![0, 9)")},
        {QStringLiteral("\\verb|abc"), false, false, QStringLiteral("verb:\\verb|abc[0, 9)!")},
        {QStringLiteral("\\verb"), false, false, QStringLiteral("verb:\\verb[0, 5)!")},
        {QStringLiteral("\\verbatim"), false, false, QStringLiteral("controlWord:\\verbatim[0, 9)")},
        {QStringLiteral("x\r\n\r\ny"), true, false,
            QStringLiteral("character:x[0, 1) controlWord:\\par[1, 5) character:y[5, 6)")},
        {QStringLiteral("x\r\ry"), true, false, QStringLiteral("character:x[0, 1) space: [1, 3) character:y[3, 4)")},
        // A combining mark never swallows a special character after it.
        {QStringLiteral("a\u0301{"), false, false, QStringLiteral("character:a\u0301[0, 2) character:{[2, 3)")},
        {QStringLiteral("\U0001F600x"), false, false, QStringLiteral("character:\U0001F600[0, 2) character:x[2, 3)")},
    };
    Q_UNUSED(lf);
    for (const auto &c : cases) EXPECT_EQ(lex(c.text, c.par, c.undouble), c.want) << c.text.toStdString();
}

TEST(Token, EqualityIgnoresSpanAndFlags)
{
    const Token a(TokenKind::character, QStringLiteral("x"), {0, 1});
    const Token b = a.withSpan({5, 6}).asNoexpand();
    EXPECT_EQ(a, b);
    // Equal tokens must hash alike, or a hash lookup could miss one that differs only in span or
    // flag.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_TRUE(b.noexpand);
    EXPECT_EQ(b.span, SourceSpan(5, 6));
    EXPECT_NE(a, Token(TokenKind::controlWord, QStringLiteral("x"), {0, 1}));
}

TEST(Lexer, LexingNeverCopiesTheCallersText)
{
    // QString shares its data implicitly. Lexing comes before the check, so a detach while tokens
    // are read would show up as well.
    const QString text = QString::fromLatin1("\\alpha+\\beta");
    Lexer l(text);
    l.tokenize();
    EXPECT_TRUE(text.isSharedWith(l.text()));
}

} // namespace
