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

    int position() const { return pos_; }
    const QString &text() const { return text_; }
    bool blankLinesAsPar() const { return blankLinesAsPar_; }
    bool undoubleBackslashes() const { return undouble_; }

    // End offset of the character cluster that begins at p (at most 64 code units looked
    // at, never past a special character after the first).
    static int graphemeEnd(const QString &text, int p);

private:
    void skipComments();
    void skipBlanks();
    void skipSpaceAndComments();
    Token verb(int start);
    // The text of a control word ("\\" and its letters), shared with earlier ones of the name.
    QString controlWordText(QStringView letters);

    const QString text_; // const: reading must never detach the caller's string
    bool blankLinesAsPar_;
    bool undouble_;
    int pos_ = 0;
    // Control words met so far, by their letters in text_: a name that comes again shares
    // the first one's text instead of allocating its own.
    QHash<QStringView, QString> names_;
};

// Every token of a text lexed with both options off.
TokenList tokenize(const QString &text);

// The text a one-character ASCII token carries (c below 128): shared static storage, the
// same string the lexer gives such tokens.
const QString &asciiTokenText(char16_t c);
// The same texts for all of ASCII at once, indexed by the character.
const QString *asciiTokenTexts();

} // namespace tesk::latex
