#pragma once
// Shared helpers of the built-in command files (not part of the library's interface).
#include "tesk_latex/macros/builtins.h"
#include "tesk_latex/macros/registers.h"
#include "tesk_latex/macros/scanner.h"

namespace tesk::latex::detail {

// Adds an entry, keeping the order of first insertion.
struct LayerBuilder {
    MacroHash map;
    QStringList order;
    void add(const QString &name, MacroPtr def)
    {
        if (!map.contains(name)) order << name;
        map.insert(name, std::move(def));
    }
    void fn(const QString &name, MacroCallback cb) { add(name, std::make_shared<FunctionMacro>(std::move(cb))); }
    void tm(const QString &name, const QString &body, std::optional<int> args = std::nullopt)
    {
        add(name, TokenMacro::parse(body, args));
    }
};

// The text of an argument: token texts joined (a space as one blank), trimmed.
QString argText(const TokenList &tokens);
// An optional sign and decimal digits, or 0x and hexadecimal digits.
std::optional<qint64> parseIntText(const QString &text);
// Known to the table, to the parser, or as a register.
bool definedName(MacroExpander &x, const QString &name);
// One argument's text (counter names).
QString textArgument(MacroExpander &x);
// The span from the command's start to the later of its end and an offset.
inline SourceSpan useSpan(const Token &t, int end) { return {t.span.start, std::max(t.span.end, end)}; }
inline Token controlWord(const QString &text, SourceSpan span) { return Token(TokenKind::controlWord, text, span); }
// The \csname name (from "\"), or none when the input ends inside it.
std::optional<QString> csnameText(MacroExpander &x);
TokenList theTokens(MacroExpander &x, const Token &command);

void addPrimitives(LayerBuilder &b);
void addConditionals(LayerBuilder &b);
void addCounters(LayerBuilder &b);
void addXparse(LayerBuilder &b);
void addMathChar(LayerBuilder &b);
void addDefinitions(LayerBuilder &b);
void addPairedDelimiters(LayerBuilder &b);
void addFontCommands(LayerBuilder &b);
// The "\fi" definition (\repeat is bound to the same object).
MacroPtr fiDefinition();

} // namespace tesk::latex::detail
