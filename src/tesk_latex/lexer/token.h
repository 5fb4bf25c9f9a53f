#pragma once
// One lexical unit of TeX source. Tokens are small immutable values, freely copied.
#include "tesk_latex/source/span.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace tesk::latex {

enum class TokenKind { controlWord, controlSymbol, character, space, verb, eof };

QString tokenKindName(TokenKind k);

struct Token {
    TokenKind kind = TokenKind::eof;
    // A control sequence keeps its backslash ("\alpha", "\,"); a character token holds one
    // character cluster; a space token is always " "; a verb token holds the whole
    // construct; the end token has the empty text.
    QString text;
    SourceSpan span;
    // Passed through by the expander without expansion; a marked character is taken by
    // the parser as a plain math symbol.
    bool noexpand = false;
    // Only on a verb token whose closing delimiter never came.
    bool unterminated = false;

    Token() = default;
    Token(TokenKind k, QString t, SourceSpan s, bool noexp = false, bool unterm = false)
        : kind(k), text(std::move(t)), span(s), noexpand(noexp), unterminated(unterm)
    { }

    bool isControl() const { return kind == TokenKind::controlWord || kind == TokenKind::controlSymbol; }
    bool isEof() const { return kind == TokenKind::eof; }
    bool isSpace() const { return kind == TokenKind::space; }
    // A character token with exactly this text.
    bool isChar(QStringView t) const { return kind == TokenKind::character && text == t; }
    bool isChar(char16_t c) const
    {
        return kind == TokenKind::character && text.size() == 1 && text.front() == QChar(c);
    }
    // A control word or symbol with exactly this text ("\relax").
    bool isCommand(QStringView t) const { return isControl() && text == t; }

    Token withSpan(SourceSpan s) const
    {
        Token t = *this;
        t.span = s;
        return t;
    }
    Token asNoexpand() const
    {
        Token t = *this;
        t.noexpand = true;
        return t;
    }

    // Kind and text only; span and flags do not take part.
    bool operator==(const Token &o) const { return kind == o.kind && text == o.text; }
    bool operator!=(const Token &o) const { return !(*this == o); }
    // "<EOF>" for the end token, else the text.
    QString toString() const { return kind == TokenKind::eof ? QStringLiteral("<EOF>") : text; }
};

inline size_t qHash(const Token &t, size_t seed = 0) { return qHashMulti(seed, int(t.kind), t.text); }

using TokenList = std::vector<Token>;

// Texts of the tokens joined (the end token contributes nothing); for tests and messages.
QString joinTexts(const TokenList &tokens);

} // namespace tesk::latex
