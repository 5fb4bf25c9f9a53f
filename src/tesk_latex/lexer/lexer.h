#pragma once
// Cuts TeX source into tokens. Knows no category codes: it separates comments, white space,
// control sequences, \verb text and character clusters; the meaning of { } $ & # ^ _ ~ is
// decided later by the expander and the parser. Never fails: every text ends in eof.
#include "tesk_latex/lexer/token.h"

#include <QHash>
#include <QStringView>

namespace tesk::latex {

class Lexer {
public:
    // blankLinesAsPar: a white-space run holding two or more line feeds becomes "\par".
    // undoubleBackslashes: a backslash directly followed by another reads as one.
    explicit Lexer(const QString &text, bool blankLinesAsPar = false, bool undoubleBackslashes = false);

    // The next token; at the end an eof token with the empty text and span [length, length),
    // again on every later call.
    Token next();
    // Every token before the eof token.
    TokenList tokenize();

    int position() const { return m_pos; }
    const QString &text() const { return m_text; }
    bool blankLinesAsPar() const { return m_blankLinesAsPar; }
    bool undoubleBackslashes() const { return m_undouble; }

    // End offset of the character cluster that begins at p (at most 64 code units looked
    // at, never past a special character after the first).
    static int graphemeEnd(const QString &text, int p);

private:
    void skipComments();
    void skipBlanks();
    void skipSpaceAndComments();
    Token verb(int start);

    const QString m_text; // const: reading must never detach the caller's string
    bool m_blankLinesAsPar;
    bool m_undouble;
    int m_pos = 0;
    // Control words met so far, by their letters in m_text: a name that comes again shares
    // the first one's text instead of allocating its own.
    QHash<QStringView, QString> m_names;
};

// Every token of a text lexed with both options off.
TokenList tokenize(const QString &text);

// The text a one-character ASCII token carries (c below 128): shared static storage, the
// same string the lexer gives such tokens.
const QString &asciiTokenText(char16_t c);
// The same texts for all of ASCII at once, indexed by the character.
const QString *asciiTokenTexts();

} // namespace tesk::latex
