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

} // namespace

QString Lexer::controlWordText(QStringView letters)
{
    // The names every formula uses (\frac, \text, \left ...) are kept for the thread, so a
    // parse finds them without a table and a string of its own; past that many, a name is
    // kept for this text alone, and so is a long one. Keys are views of the kept strings' own
    // letters.
    constexpr qsizetype kKeptNames = 4096, kLongestKept = 32;
    thread_local QHash<QStringView, QString> kept;
    if (const auto it = kept.constFind(letters); it != kept.cend()) return *it;
    if (const auto it = names_.constFind(letters); it != names_.cend()) return *it;
    QString name = withBackslash(letters);
    if (kept.size() < kKeptNames && letters.size() <= kLongestKept) kept.insert(QStringView(name).mid(1), name);
    else names_.insert(letters, name);
    return name;
}

namespace {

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
    : text_(text), blankLinesAsPar_(blankLinesAsPar), undouble_(undoubleBackslashes)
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
    const int n = int(text_.size());
    while (pos_ < n && text_[pos_] == QLatin1Char('%')) {
        const qsizetype lf = text_.indexOf(QLatin1Char('\n'), pos_);
        if (lf < 0) {
            pos_ = n;
            return;
        }
        pos_ = int(lf) + 1;
        while (pos_ < n && (text_[pos_] == QLatin1Char(' ') || text_[pos_] == QLatin1Char('\t'))) ++pos_;
    }
}

void Lexer::skipBlanks()
{
    const int n = int(text_.size());
    while (pos_ < n) {
        const char16_t c = text_[pos_].unicode();
        if (c != u' ' && c != u'\t' && c != u'\r') break;
        ++pos_;
    }
}

void Lexer::skipSpaceAndComments()
{
    const int n = int(text_.size());
    while (pos_ < n) {
        const char16_t c = text_[pos_].unicode();
        if (isWhite(c)) ++pos_;
        else if (c == u'%') skipComments();
        else break;
    }
}

Token Lexer::next()
{
    const int n = int(text_.size());
    if (pos_ < n && text_[pos_] == QLatin1Char('%')) skipComments();
    if (pos_ >= n) return Token(TokenKind::eof, QString(), {n, n});
    const int s = pos_;
    const char16_t c = text_[s].unicode();
    if (isWhite(c)) {
        int lines = 0;
        while (pos_ < n) {
            const char16_t d = text_[pos_].unicode();
            if (isWhite(d)) {
                if (d == u'\n') ++lines;
                ++pos_;
            } else if (d == u'%') {
                skipComments();
                lines = 0;
            } else {
                break;
            }
        }
        if (blankLinesAsPar_ && lines >= 2) return Token(TokenKind::controlWord, QStringLiteral("\\par"), {s, pos_});
        return Token(TokenKind::space, QStringLiteral(" "), {s, pos_});
    }
    if (c == u'\\') {
        ++pos_;
        if (undouble_ && pos_ < n && text_[pos_] == QLatin1Char('\\')) ++pos_;
        if (pos_ >= n) return Token(TokenKind::controlWord, QStringLiteral("\\"), {s, pos_});
        const char16_t nc = text_[pos_].unicode();
        // A single letter carrying combining marks is one character cluster: a control
        // symbol ("\\" + "e" + U+0301), not a control word followed by a stray mark.
        if (isLetter(nc) && nc != u'@' && pos_ + 1 < n && text_[pos_ + 1].unicode() >= 0x300 &&
            !isLetter(text_[pos_ + 1].unicode())) {
            const int e = graphemeEnd(text_, pos_);
            if (e > pos_ + 1) {
                QString text = withBackslash(QStringView(text_).mid(pos_, e - pos_));
                pos_ = e;
                return Token(TokenKind::controlSymbol, std::move(text), {s, pos_});
            }
        }
        if (isLetter(nc)) {
            const int nameStart = pos_;
            while (pos_ < n && isLetter(text_[pos_].unicode())) ++pos_;
            const QStringView letters = QStringView(text_).mid(nameStart, pos_ - nameStart);
            if (letters == QLatin1String("verb")) return verb(s);
            QString name = controlWordText(letters);
            const int end = pos_;
            skipSpaceAndComments();
            return Token(TokenKind::controlWord, std::move(name), {s, end});
        }
        if (undouble_ && nc == u'\\' && pos_ + 1 < n && text_[pos_ + 1] == QLatin1Char('\\')) {
            pos_ += 2;
            return Token(TokenKind::controlSymbol, QStringLiteral("\\\\"), {s, pos_});
        }
        if (isWhite(nc)) {
            skipBlanks();
            if (pos_ < n && text_[pos_] == QLatin1Char('\n')) ++pos_;
            skipBlanks();
            return Token(TokenKind::controlSymbol, QStringLiteral("\\ "), {s, pos_});
        }
        const int e = graphemeEnd(text_, pos_);
        QString text = withBackslash(QStringView(text_).mid(pos_, e - pos_));
        pos_ = e;
        return Token(TokenKind::controlSymbol, std::move(text), {s, pos_});
    }
    // Plain ASCII not followed by a combining mark is a cluster of its own: most tokens
    // are, and they need no look at the cluster rules.
    if (c < 0x80 && (s + 1 >= n || text_[s + 1].unicode() < 0x300)) {
        pos_ = s + 1;
        return Token(TokenKind::character, asciiText(c), {s, s + 1});
    }
    const int e = graphemeEnd(text_, s);
    pos_ = e;
    if (e == s + 1 && c < 128) return Token(TokenKind::character, asciiText(c), {s, e});
    return Token(TokenKind::character, text_.mid(s, e - s), {s, e});
}

Token Lexer::verb(int s)
{
    const int n = int(text_.size());
    if (pos_ < n && text_[pos_] == QLatin1Char('*')) ++pos_;
    if (pos_ < n) {
        const int de = graphemeEnd(text_, pos_);
        const QStringView delim = QStringView(text_).mid(pos_, de - pos_);
        const qsizetype close = QStringView(text_).indexOf(delim, de);
        if (close >= 0) {
            pos_ = int(close + delim.size());
            return Token(TokenKind::verb, text_.mid(s, pos_ - s), {s, pos_});
        }
    }
    pos_ = n;
    return Token(TokenKind::verb, text_.mid(s), {s, n}, false, true);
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
