#pragma once
// The derivative and interval commands' reading toolkit (internal to the package layers):
// a recording reader over the expander's raw input, which can give everything it took
// back when another definition must handle the call, and the small functions that read
// option texts (comma lists, key=value lists, switches, glue shorthand, delimiter pairs)
// and cut a variables argument at its commas. None of them reports anything: odd input
// gives empty, unchanged or absent results.
#include "tesk_latex/macros/expander.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tesk::latex::pkg {

// Reads raw tokens and keeps every token it removed (spaces included, the end token never),
// so that unread() leaves the input exactly as it found it.
class Reader {
public:
    explicit Reader(MacroExpander &x) : x_(x) { }

    void skipSpaces();
    Token pop();
    // Takes the next non-space token when it is this character.
    bool ch(char16_t c);
    // The next non-space token is this character (it stays in the input).
    bool nextIs(char16_t c);
    // "[...]" up to the "]" outside braces, or none when no "[" follows.
    std::optional<MacroArgument> optional();
    // One mandatory argument: a braced group, one token, or empty (missing at the end of
    // the input; not missing before a "}", which stays in the input).
    MacroArgument argument();
    // Tokens up to the delimiter ("}" closes a braced group; any other closes at depth 0).
    MacroArgument until(char16_t delimiter);
    // Gives every consumed token back; the reader is not used afterwards.
    void unread();

    MacroExpander &expander() { return x_; }
    TokenList &consumed() { return consumed_; }

private:
    MacroExpander &x_;
    TokenList consumed_;
};

using KeyValue = std::pair<QString, std::optional<QString>>;

// The text cut at commas outside braces, items trimmed and unbraced, empty ones dropped.
QStringList clist(const QString &text);
// The inside of one pair of braces around the whole text, else the text.
QString unbrace(const QString &text);
// The first "=" outside braces, or -1.
int topLevelEquals(const QString &text);
// One pair per item: the value is none without "=" (or with "=" first) and empty after a
// trailing "=".
std::vector<KeyValue> keyvals(const QString &text);
// Each pair to the setter; the bare words it refuses go to the order setter, once, in order.
void applyKeys(const QString &text, const std::function<bool(const QString &, const std::optional<QString> &)> &setKey,
    const std::function<void(const QStringList &)> &setOrder);
// A key given alone is on; otherwise on exactly for "true".
bool boolValue(const std::optional<QString> &value);
// Glue shorthand ("3", "3,1", "3,1,2") as a \mskip; all zero gives no separator; anything
// else is TeX as written.
QString rubber(const QString &value);
// Exactly two tokens (spaces aside) as texts, else none.
std::optional<std::pair<QString, QString>> delimPair(const QString &text);
// One argument per top-level comma-separated variable (never none); the last one missing
// when the whole argument was cut off.
std::vector<MacroArgument> splitVariables(const MacroArgument &a);

} // namespace tesk::latex::pkg
