#pragma once
// The token source of the TeX parser: pulls tokens from the lexer, keeps a push-back stack
// in front of it and expands macros of the parse's MacroTable until the next token is one
// the parser handles itself. Offers the raw reads that macro callbacks use for their
// arguments, parameter substitution, and full expansion of a token list in isolation.
//
// Limits: maxExpand expansions in a row with no token reaching the reader between them (a
// macro that only ever expands to macros: \def\a{\a}\a), maxTokens produced tokens per parse
// (the growth of every runaway definition, doubling ones first), and maxNesting levels of
// re-entry (a callback that expands, a scanner that scans inside a scan). A long formula of
// many macros is bounded by its tokens, not by how many macros it uses. Passing a limit
// throws LimitExceeded, the only exception the engine throws; the parser reports it.
#include "tesk_latex/ast/values.h"
#include "tesk_latex/lexer/lexer.h"
#include "tesk_latex/macros/macro.h"

#include <exception>
#include <functional>
#include <optional>

namespace tesk::latex {

struct MacroArgument {
    TokenList tokens;
    int end = 0;          // source offset just behind the argument
    bool missing = false; // the input ended before the argument was complete
};

class LimitExceeded : public std::exception {
public:
    LimitExceeded(QString code, QString message, SourceSpan span)
        : code(std::move(code)), message(std::move(message)), span(span), what_(this->message.toStdString())
    { }
    const char *what() const noexcept override { return what_.c_str(); }
    QString code; // "maxExpand", "maxTokens", "maxNesting", "maxNodes"
    QString message;
    SourceSpan span;

private:
    std::string what_;
};

struct ExpanderLimits {
    int maxExpand = 1000;
    int maxTokens = 500000;
    int maxNesting = 128;
};

class MacroExpander {
public:
    using IsDefined = std::function<bool(const QString &name)>;
    using Report = std::function<void(const Diagnostic &)>;

    MacroExpander(
        Lexer lexer, MacroTable &table, IsDefined isDefined = {}, Report report = {}, ExpanderLimits limits = {});

    MacroTable &table() { return table_; }
    const MacroTable &table() const { return table_; }
    Mode mode() const { return mode_; }
    void setMode(Mode m) { mode_ = m; }
    const ExpanderLimits &limits() const { return limits_; }
    // Set by every read that met the end of the input; never cleared except by
    // expandTokens, which puts back the value it found.
    bool atEnd() const { return atEnd_; }
    // Every expansion of the parse (the limit is on expansions in a row, run_).
    int expansionCount() const { return expansions_; }
    int producedCount() const { return produced_; }
    // Length of the source the lexer reads (a control word ending there may be unfinished).
    int sourceLength() const { return int(lexer_.text().size()); }
    int lexerOffset() const { return lexer_.position(); }

    // Raw reading: no expansion, no limit.
    Token peekRaw();
    Token popRaw();
    void skipRawSpaces();
    MacroArgument readArgument();
    // The text of the argument readArgument would read (its tokens' texts joined as
    // pkg::text joins them: a blank between a control word and a letter after it), with
    // its end and whether it is missing; the tokens themselves are not kept.
    QString readArgumentText(int &end, bool &missing);
    std::optional<MacroArgument> readOptionalArgument();
    std::optional<Token> readMacroName();
    // Pushes one token back (read next) / a list so that its first token is read next.
    void push(Token t)
    {
        ready_ = false;
        stack_.push_back(std::move(t));
    }
    void pushAll(const TokenList &tokens);
    void pushAll(TokenList &&tokens);
    // Counts n tokens that a reader produced outside a macro (repeated or inserted code)
    // against maxTokens, like the tokens of an expansion; throws past the limit.
    void chargeTokens(qint64 n, const Token &t) { charge(n, t); }

    // Expanded reading. peekExpanded answers the next token where it lies: valid until the
    // next read, push or expansion.
    Token peek();
    const Token &peekExpanded()
    {
        // The parser looks at the same token several times before it takes it.
        if (ready_ && readyGeneration_ == table_.generation()) return stack_.back();
        return peekExpandedSlow();
    }
    // The raw token k places behind the next one (0: the next) when it lies pushed back,
    // else null: a look ahead that reads nothing from the lexer and expands nothing.
    const Token *peekPushed(size_t k) const
    {
        const size_t floor = floor_.value_or(0);
        return stack_.size() > floor + k ? &stack_[stack_.size() - 1 - k] : nullptr;
    }
    // Takes the next raw token, which peekPushed(0) showed lying pushed back.
    Token takePushed()
    {
        ready_ = false;
        Token out = std::move(stack_.back());
        stack_.pop_back();
        return out;
    }
    // Levels of re-entry open now (see Nesting).
    int nestingLevel() const { return nesting_; }
    Token pop();
    void skipSpaces();
    bool expandOnce();
    // The full expansion of a list in isolation: macros that want more arguments than the
    // list holds meet the end of input there. State is restored also on failure.
    TokenList expandTokens(const TokenList &tokens);
    bool isExpandable(const Token &t) const;

    // A macro body with "#n" replaced by the arguments and every other token given the span;
    // the walk stops at argument cutOffArg (counted from 0).
    static TokenList substitute(const TokenList &body, const std::vector<TokenList> &args, SourceSpan span,
        std::optional<int> cutOffArg = std::nullopt);

    bool isDefined(const QString &name) const { return isDefined_ ? isDefined_(name) : false; }
    void report(const QString &code, const QString &message, SourceSpan span, Severity severity = Severity::error);
    void report(const Diagnostic &d);

    // One level of re-entry: throws "maxNesting" past the limit; leaves the level on
    // destruction.
    class Nesting {
    public:
        Nesting(MacroExpander &x, SourceSpan span);
        ~Nesting() { --x_.nesting_; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        MacroExpander &x_;
    };

    // Per-expander side data of the built-in commands (kept here, not in tables keyed by the
    // expander's address, so a later expander at the same address never sees it).
    std::optional<TokenList> pendingAfterAssignment; // \afterassignment
    int openConditionals = 0;                        // conditionals whose branch is open
    bool inEdef = false;                             // an \edef or \xdef body is being expanded

private:
    // The next raw token where it lies (the stack's top, or the end token below).
    const Token &peekRef();
    const Token &peekExpandedSlow();
    // Pops the token just peeked (the stack's top, or the end token, which stays).
    Token takeNext(const Token &next);
    void expandOnceImpl();
    void charge(qint64 n, const Token &t);
    void expandTokenMacro(const TokenMacro &m, const Token &t);
    bool matchDelimiter(const TokenList &delim);
    MacroArgument readDelimitedArgument(const TokenList &delim);
    MacroArgument readBalanced(const Token &open);

    Lexer lexer_;
    MacroTable &table_;
    IsDefined isDefined_;
    Report report_;
    ExpanderLimits limits_;
    Mode mode_ = Mode::math;
    bool atEnd_ = false;
    TokenList stack_; // the next token is the last
    Token end_;       // the end token last answered
    std::optional<size_t> floor_;
    // The top of the stack was found not expandable while the table had this generation;
    // cleared by every change of the stack.
    bool ready_ = false;
    quint64 readyGeneration_ = 0;
    int expansions_ = 0;
    // Expansions since a token last came out unexpanded (to the reader, or into the list of
    // expandTokens): the depth of an expansion that has not yet given anything.
    int run_ = 0;
    qint64 produced_ = 0;
    int nesting_ = 0;
};

// A character token that acts as c: the character c, not marked noexpand (a control word
// spelt c or an inert copy does not count).
inline bool isChar(const Token &t, char16_t c) { return t.kind == TokenKind::character && !t.noexpand && t.isChar(c); }
// Character tokens that act as braces: "{" and "}" not marked noexpand.
inline bool isOpenBrace(const Token &t) { return isChar(t, u'{'); }
inline bool isCloseBrace(const Token &t) { return isChar(t, u'}'); }

} // namespace tesk::latex
