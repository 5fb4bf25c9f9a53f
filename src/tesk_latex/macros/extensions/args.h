#pragma once
// What every package command shares (internal to the package layers): the reader of a
// compact argument signature in the manner of LaTeX's document-command specifiers, the
// assembly of a replacement from TeX texts and read arguments, the per-thread cache of
// lexed texts, and small helpers that turn arguments back into TeX text and build arrays.
//
// A package command never builds nodes: it reads its arguments from the expander's raw
// input (no macro is expanded while it reads) and rewrites itself into plain TeX, which
// the parser then reads like the user's own input.
#include "tesk_latex/macros/expander.h"

#include <QStringList>
#include <memory>
#include <variant>
#include <vector>

namespace tesk::latex::pkg {

// One value read for a signature item: absent, a flag (star, token test) or an argument.
using ArgValue = std::variant<std::monostate, bool, MacroArgument>;

// The values read for one use of a command, one per signature item, in signature order.
class Args {
public:
    explicit Args(std::vector<ArgValue> values) : values_(std::move(values)) { }
    // The argument at a position that holds one.
    const MacroArgument &operator[](size_t i) const { return std::get<MacroArgument>(values_[i]); }
    // The value at the position is the flag true.
    bool flag(size_t i) const
    {
        return i < values_.size() && std::holds_alternative<bool>(values_[i]) && std::get<bool>(values_[i]);
    }
    // The position holds an argument (a present optional one, or any mandatory one).
    bool has(size_t i) const { return i < values_.size() && std::holds_alternative<MacroArgument>(values_[i]); }
    const MacroArgument *get(size_t i) const { return has(i) ? &std::get<MacroArgument>(values_[i]) : nullptr; }
    size_t size() const { return values_.size(); }

private:
    std::vector<ArgValue> values_;
};

// The pieces of a replacement, in order: TeX texts (lexed, given the command's span), read
// arguments (their own tokens and spans; the assembly stops after one that ran out of
// input) and token lists (appended unchanged).
class Parts {
public:
    using Piece = std::variant<QString, MacroArgument, TokenList>;
    Parts() = default;
    Parts(const QString &text) { pieces_.emplace_back(text); }
    Parts(const char *text) { pieces_.emplace_back(QString::fromUtf8(text)); }
    Parts(const MacroArgument &a) { pieces_.emplace_back(a); }

    Parts &operator<<(const QString &text)
    {
        pieces_.emplace_back(text);
        return *this;
    }
    Parts &operator<<(const char *text) { return *this << QString::fromUtf8(text); }
    Parts &operator<<(const MacroArgument &a)
    {
        pieces_.emplace_back(a);
        return *this;
    }
    Parts &operator<<(const TokenList &tokens)
    {
        pieces_.emplace_back(tokens);
        return *this;
    }
    Parts &operator<<(const Parts &more)
    {
        pieces_.insert(pieces_.end(), more.pieces_.begin(), more.pieces_.end());
        return *this;
    }
    const std::vector<Piece> &pieces() const { return pieces_; }
    bool empty() const { return pieces_.empty(); }

private:
    std::vector<Piece> pieces_;
};

using Handler = std::function<Parts(const Args &)>;
// A handler that also sees the expander and the command token (to charge the token budget
// before it builds a large output).
using FullHandler = std::function<Parts(MacroExpander &, const Token &, const Args &)>;

// One parsed signature item ("s", "t\big", "m", "g", "o", "O{...}", "d()").
struct Spec {
    QChar kind;
    QString word;        // t: the control word
    TokenList defaults;  // O: the default text, lexed once
    QString open, close; // d: the delimiters
};

// The items of a signature text; spaces between items are ignored.
QStringList signature(const QString &text);
std::vector<Spec> parseSignature(const QString &text);

// Reads the arguments a signature names, from the end of the command token on.
struct ReadArgs {
    Args args;
    int end;
};
ReadArgs readSignature(MacroExpander &x, const Token &command, const std::vector<Spec> &specs);

// A function macro that reads the signature's arguments and outputs the handler's parts.
MacroPtr xparse(const QString &signature, Handler handler);
MacroPtr xparseFull(const QString &signature, FullHandler handler);
// The same as a callback, for commands that run another command's reading on the spot.
MacroCallback xparseCallback(const QString &signature, Handler handler);

// Before a command builds an output of at least this many tokens: when it would pass the
// expander's token limit, charges it, which ends the parse in "maxTokens" before the text
// is built. Below the limit nothing is charged (the expander counts the output itself).
void ensureTokenBudget(MacroExpander &x, qint64 tokens, const Token &command);

// The replacement: text pieces lexed and given the span from the command's start to the
// later of the end offset and the command's end; arguments with their own tokens; nothing
// after an argument that ran out of input.
TokenList out(const Token &command, int end, const Parts &parts);

// The tokens of a TeX text (both lexer options off) from this thread's cache, which is
// emptied whole when it holds 2048 texts and a new one comes. Long texts (generated
// arrays, long numbers) are lexed every time instead of being kept.
std::shared_ptr<const TokenList> lexed(const QString &text);
int lexCacheSize();
constexpr int kLexCacheLimit = 2048;
constexpr int kLexCacheLongestText = 1024;

// Tokens back to TeX text: their texts in order, a blank after a control word that a
// letter follows, so that lexing the text again gives the same tokens.
QString text(const TokenList &tokens);
// The argument text, trimmed.
QString trimmedText(const MacroArgument &a);

// Reads a delimited argument whose opening delimiter was consumed (nested pairs counted
// when the two differ, none when they are equal).
MacroArgument until(MacroExpander &x, const QString &open, const QString &close);
// Cuts at the commas outside braces; each piece trimmed; an empty text is one empty piece.
QStringList splitCommas(const QString &text);
// An array body: cells joined by "&", rows by "\\"; the cell callback gets 1-based indices.
QString grid(int rows, int columns, const std::function<QString(int, int)> &cell);
// Nothing for an absent argument, else open text, the argument and close text.
Parts grp(const MacroArgument *a, const QString &open, const QString &close);
// Consumes a "*" that is the very next raw token.
bool star(MacroExpander &x);
// Skips raw spaces and tells whether a character token with this text follows.
bool nextIs(MacroExpander &x, const QString &character);
// An argument read as a count (an optional sign and digits, or 0x and hexadecimal digits,
// saturated; anything else is 1), and that count clamped to 1..256.
qint64 count(const MacroArgument &a);
int dim(const MacroArgument &a);

} // namespace tesk::latex::pkg
