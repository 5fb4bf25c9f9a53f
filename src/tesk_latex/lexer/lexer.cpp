#include "tesk_latex/lexer/lexer.h"

#include <QTextBoundaryFinder>

#include <array>

namespace tesk::latex {

QString tokenKindName(TokenKind k)
{
    switch (k) {
    case TokenKind::controlWord: return QStringLiteral("controlWord");
    case TokenKind::controlSymbol: return QStringLiteral("controlSymbol");
    case TokenKind::character: return QStringLiteral("character");
    case TokenKind::space: return QStringLiteral("space");
    case TokenKind::verb: return QStringLiteral("verb");
    case TokenKind::eof: return QStringLiteral("eof");
    }
    return {};
}

QString joinTexts(const TokenList &tokens)
{
    QString s;
    for (const Token &t : tokens) s += t.text;
    return s;
}

namespace {

inline bool isSpecial(char16_t c)
{
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u' ':
    case u'#':
    case u'$':
    case u'%':
    case u'&':
    case u'\\':
    case u'^':
    case u'_':
    case u'{':
    case u'}':
    case u'~': return true;
    default: return false;
    }
}

QString withBackslash(QStringView rest)
{
    QString s;
    s.reserve(rest.size() + 1);
    s += QLatin1Char('\\');
    s += rest;
    return s;
}

inline bool isWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The text of a one-character ASCII token: a string over static storage, so that the most
// common tokens (digits, letters, braces, operators) cost no allocation and copies of them
// no reference counting.
const QString *asciiTexts();

const QString &asciiText(char16_t c) { return asciiTexts()[c]; }

const QString *asciiTexts()
{
    struct Chars {
        char16_t c[128][2] = {};
        Chars()
        {
            for (int i = 0; i < 128; ++i) c[i][0] = char16_t(i);
        }
    };
    static const Chars chars;
    static const std::array<QString, 128> texts = [] {
        std::array<QString, 128> t;
        for (int i = 0; i < 128; ++i)
            t[size_t(i)] = QString::fromRawData(reinterpret_cast<const QChar *>(chars.c[i]), 1);
        return t;
    }();
    return texts.data();
}
inline bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'@'; }

} // namespace

const QString &asciiTokenText(char16_t c) { return asciiText(c); }
const QString *asciiTokenTexts() { return asciiTexts(); }

Lexer::Lexer(const QString &text, bool blankLinesAsPar, bool undoubleBackslashes)
    : m_text(text), m_blankLinesAsPar(blankLinesAsPar), m_undouble(undoubleBackslashes)
{ }

int Lexer::graphemeEnd(const QString &text, int p)
{
    const int n = int(text.size());
    const char16_t c = text[p].unicode();
    if (isSpecial(c)) return p + 1;
    if (c < 0x80 && (p + 1 >= n || text[p + 1].unicode() < 0x300)) return p + 1;
    const int window = std::min(64, n - p);
    int len = 1;
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + p, window);
        const qsizetype b = finder.toNextBoundary();
        if (b > 0) len = int(b);
    }
    for (int i = p + 1; i < p + len; ++i)
        if (isSpecial(text[i].unicode())) return i;
    return p + len;
}

void Lexer::skipComments()
{
    const int n = int(m_text.size());
    while (m_pos < n && m_text[m_pos] == QLatin1Char('%')) {
        const qsizetype lf = m_text.indexOf(QLatin1Char('\n'), m_pos);
        if (lf < 0) {
            m_pos = n;
            return;
        }
        m_pos = int(lf) + 1;
        while (m_pos < n && (m_text[m_pos] == QLatin1Char(' ') || m_text[m_pos] == QLatin1Char('\t'))) ++m_pos;
    }
}

void Lexer::skipBlanks()
{
    const int n = int(m_text.size());
    while (m_pos < n) {
        const char16_t c = m_text[m_pos].unicode();
        if (c != u' ' && c != u'\t' && c != u'\r') break;
        ++m_pos;
    }
}

void Lexer::skipSpaceAndComments()
{
    const int n = int(m_text.size());
    while (m_pos < n) {
        const char16_t c = m_text[m_pos].unicode();
        if (isWhite(c)) ++m_pos;
        else if (c == u'%') skipComments();
        else break;
    }
}

Token Lexer::next()
{
    const int n = int(m_text.size());
    if (m_pos < n && m_text[m_pos] == QLatin1Char('%')) skipComments();
    if (m_pos >= n) return Token(TokenKind::eof, QString(), {n, n});
    const int s = m_pos;
    const char16_t c = m_text[s].unicode();
    if (isWhite(c)) {
        int lines = 0;
        while (m_pos < n) {
            const char16_t d = m_text[m_pos].unicode();
            if (isWhite(d)) {
                if (d == u'\n') ++lines;
                ++m_pos;
            } else if (d == u'%') {
                skipComments();
                lines = 0;
            } else {
                break;
            }
        }
        if (m_blankLinesAsPar && lines >= 2) return Token(TokenKind::controlWord, QStringLiteral("\\par"), {s, m_pos});
        return Token(TokenKind::space, QStringLiteral(" "), {s, m_pos});
    }
    if (c == u'\\') {
        ++m_pos;
        if (m_undouble && m_pos < n && m_text[m_pos] == QLatin1Char('\\')) ++m_pos;
        if (m_pos >= n) return Token(TokenKind::controlWord, QStringLiteral("\\"), {s, m_pos});
        const char16_t nc = m_text[m_pos].unicode();
        // A single letter carrying combining marks is one character cluster: a control
        // symbol ("\\" + "e" + U+0301), not a control word followed by a stray mark.
        if (isLetter(nc) && nc != u'@' && m_pos + 1 < n && m_text[m_pos + 1].unicode() >= 0x300 &&
            !isLetter(m_text[m_pos + 1].unicode())) {
            const int e = graphemeEnd(m_text, m_pos);
            if (e > m_pos + 1) {
                QString text = withBackslash(QStringView(m_text).mid(m_pos, e - m_pos));
                m_pos = e;
                return Token(TokenKind::controlSymbol, std::move(text), {s, m_pos});
            }
        }
        if (isLetter(nc)) {
            const int nameStart = m_pos;
            while (m_pos < n && isLetter(m_text[m_pos].unicode())) ++m_pos;
            const QStringView letters = QStringView(m_text).mid(nameStart, m_pos - nameStart);
            if (letters == QLatin1String("verb")) return verb(s);
            auto known = m_names.constFind(letters);
            if (known == m_names.cend()) known = m_names.insert(letters, withBackslash(letters));
            QString name = *known;
            const int end = m_pos;
            skipSpaceAndComments();
            return Token(TokenKind::controlWord, std::move(name), {s, end});
        }
        if (m_undouble && nc == u'\\' && m_pos + 1 < n && m_text[m_pos + 1] == QLatin1Char('\\')) {
            m_pos += 2;
            return Token(TokenKind::controlSymbol, QStringLiteral("\\\\"), {s, m_pos});
        }
        if (isWhite(nc)) {
            skipBlanks();
            if (m_pos < n && m_text[m_pos] == QLatin1Char('\n')) ++m_pos;
            skipBlanks();
            return Token(TokenKind::controlSymbol, QStringLiteral("\\ "), {s, m_pos});
        }
        const int e = graphemeEnd(m_text, m_pos);
        QString text = withBackslash(QStringView(m_text).mid(m_pos, e - m_pos));
        m_pos = e;
        return Token(TokenKind::controlSymbol, std::move(text), {s, m_pos});
    }
    // Plain ASCII not followed by a combining mark is a cluster of its own: most tokens
    // are, and they need no look at the cluster rules.
    if (c < 0x80 && (s + 1 >= n || m_text[s + 1].unicode() < 0x300)) {
        m_pos = s + 1;
        return Token(TokenKind::character, asciiText(c), {s, s + 1});
    }
    const int e = graphemeEnd(m_text, s);
    m_pos = e;
    if (e == s + 1 && c < 128) return Token(TokenKind::character, asciiText(c), {s, e});
    return Token(TokenKind::character, m_text.mid(s, e - s), {s, e});
}

Token Lexer::verb(int s)
{
    const int n = int(m_text.size());
    if (m_pos < n && m_text[m_pos] == QLatin1Char('*')) ++m_pos;
    if (m_pos < n) {
        const int de = graphemeEnd(m_text, m_pos);
        const QStringView delim = QStringView(m_text).mid(m_pos, de - m_pos);
        const qsizetype close = QStringView(m_text).indexOf(delim, de);
        if (close >= 0) {
            m_pos = int(close + delim.size());
            return Token(TokenKind::verb, m_text.mid(s, m_pos - s), {s, m_pos});
        }
    }
    m_pos = n;
    return Token(TokenKind::verb, m_text.mid(s), {s, n}, false, true);
}

TokenList Lexer::tokenize()
{
    TokenList out;
    for (;;) {
        Token t = next();
        if (t.isEof()) break;
        out.push_back(std::move(t));
    }
    return out;
}

TokenList tokenize(const QString &text)
{
    Lexer lx(text);
    return lx.tokenize();
}

} // namespace tesk::latex
