/*
 * Expands macros over a stream made of a pushback stack on top of the lexer: tokens come from the
 * back of the stack first and from the source when it runs out. Raw reads hand tokens over as they
 * are, while expanded reads replace the token on top by its expansion until one is found that does
 * not expand. An expansion reads its arguments from the same stream and pushes its result back, so
 * results are scanned again. While a token list is expanded on its own, a floor in the stack hides
 * everything beneath it. Limits on nesting, consecutive expansions and produced tokens end runaway
 * input by an exception.
 */
#include "tesk_latex/macros/expander.h"

#include <algorithm>

namespace tesk::latex {

MacroExpander::MacroExpander(Lexer lexer, MacroTable &table, IsDefined isDefined, Report report, ExpanderLimits limits)
    : lexer_(std::move(lexer)), table_(table), isDefined_(std::move(isDefined)), report_(std::move(report)),
      limits_(limits)
{ }

MacroExpander::Nesting::Nesting(MacroExpander &x, SourceSpan span) : x_(x)
{
    // The destructor does not run for an object whose constructor throws, so the count is taken
    // back by hand before the throw.
    if (++x_.nesting_ > x_.limits_.maxNesting) {
        --x_.nesting_;
        throw LimitExceeded(QStringLiteral("maxNesting"),
            QStringLiteral("Nesting deeper than %1 levels").arg(x_.limits_.maxNesting), span);
    }
}

void MacroExpander::report(const QString &code, const QString &message, SourceSpan span, Severity severity)
{
    report(Diagnostic{code, message, span, severity});
}

void MacroExpander::report(const Diagnostic &d)
{
    // Without a report callback, diagnostics are dropped.
    if (report_) report_(d);
}

// Returns a reference into the stack, or to end_ at the end of the input. It holds only until the
// stack or end_ changes next. The end token is not pushed, so an empty stack stays empty there.
const Token &MacroExpander::peekRef()
{
    if (!stack_.empty() && (!floor_ || stack_.size() > *floor_)) return stack_.back();
    // With a floor set the lexer is not touched: reaching the floor looks like the end of the
    // input, so a macro cannot take its arguments from beyond the list being expanded.
    if (!floor_) {
        Token t = lexer_.next();
        if (!t.isEof()) {
            stack_.push_back(std::move(t));
            return stack_.back();
        }
        end_ = std::move(t);
        return end_;
    }
    const int p = lexer_.position();
    end_ = Token(TokenKind::eof, QString(), {p, p});
    return end_;
}

Token MacroExpander::peekRaw() { return peekRef(); }

// The argument must be the reference just returned by a peek, since the token is taken from the
// back of the stack. The end flag is raised here, when the end is consumed, and not by looking at
// it.
Token MacroExpander::takeNext(const Token &next)
{
    if (next.isEof()) {
        atEnd_ = true;
        return next;
    }
    ready_ = false;
    Token out = std::move(stack_.back());
    stack_.pop_back();
    return out;
}

Token MacroExpander::popRaw() { return takeNext(peekRef()); }

void MacroExpander::skipRawSpaces()
{
    while (peekRef().isSpace()) {
        ready_ = false;
        stack_.pop_back();
    }
}

// Inserted in reverse, because the back of the stack is read first: for "a b" the "a" ends up on
// top.
void MacroExpander::pushAll(const TokenList &tokens)
{
    ready_ = false;
    stack_.insert(stack_.end(), tokens.rbegin(), tokens.rend());
}

void MacroExpander::pushAll(TokenList &&tokens)
{
    ready_ = false;
    stack_.insert(stack_.end(), std::make_move_iterator(tokens.rbegin()), std::make_move_iterator(tokens.rend()));
}

// The noexpand mark wins over any definition. Without it, a control sequence or "~" expands if the
// table defines it.
bool MacroExpander::isExpandable(const Token &t) const
{
    if (t.noexpand) return false;
    if (!t.isControl() && !t.isChar(u'~')) return false;
    return table_.defines(t.text);
}

const Token &MacroExpander::peekExpandedSlow()
{
    for (;;) {
        const Token &t = peekRef();
        if (!isExpandable(t)) {
            // The run counts expansions made without reaching an unexpandable token. \def\a{\a}
            // keeps raising it until maxExpand, while \def\a{x\a} resets it at each "x" and is
            // stopped by the token total in charge().
            run_ = 0;
            ready_ = &t != &end_;
            // The verdict is stored with the table's generation, because a later definition can
            // make the very same token expandable.
            readyGeneration_ = table_.generation();
            return t;
        }
        expandOnceImpl();
    }
}

Token MacroExpander::peek() { return peekExpanded(); }

Token MacroExpander::pop() { return takeNext(peekExpanded()); }

void MacroExpander::skipSpaces()
{
    while (peekExpanded().isSpace()) {
        ready_ = false;
        stack_.pop_back();
    }
}

// Expands at most one step and consumes nothing if the next token does not expand.
bool MacroExpander::expandOnce()
{
    if (!isExpandable(peekRef())) return false;
    expandOnceImpl();
    return true;
}

void MacroExpander::charge(qint64 n, const Token &t)
{
    produced_ += n;
    if (produced_ > limits_.maxTokens)
        throw LimitExceeded(QStringLiteral("maxTokens"),
            QStringLiteral("Macro expansion produced more than %1 tokens; the input may contain a runaway definition")
                .arg(limits_.maxTokens),
            t.span);
}

void MacroExpander::expandOnceImpl()
{
    const Token t = popRaw();
    // Holding the pointer by value keeps the definition alive while it runs, even if the macro
    // redefines its own name.
    const MacroPtr def = table_[t.text];
    ++expansions_;
    if (++run_ > limits_.maxExpand)
        throw LimitExceeded(QStringLiteral("maxExpand"),
            QStringLiteral("Too many macro expansions (limit %1); the input may contain an infinite loop")
                .arg(limits_.maxExpand),
            t.span);
    if (!def) return;
    switch (def->macroKind) {
    case MacroKind::let: {
        charge(1, t);
        // The mark stops the token from being expanded again. After \let\a\a with \a undefined, \a
        // stands for itself and would otherwise loop until the limit.
        push(static_cast<const LetMacro &>(*def).token.withSpan(t.span).asNoexpand());
        break;
    }
    case MacroKind::function: {
        TokenList out;
        {
            // Function macros can call back into the expander, so the depth of the C++ call stack
            // is bounded here. The level ends before the result is pushed.
            Nesting level(*this, t.span);
            out = static_cast<const FunctionMacro &>(*def).call(*this, t);
        }
        charge(qint64(out.size()), t);
        pushAll(std::move(out));
        break;
    }
    case MacroKind::token: expandTokenMacro(static_cast<const TokenMacro &>(*def), t); break;
    }
}

namespace {

// Sizes a result before it is built, so that charge() can refuse a huge one without allocating it.
// For the body "#1+#1" and an argument of 4 tokens the count is 4 + 1 + 4 = 9.
qint64 substitutedLength(const TokenList &body, const std::vector<TokenList> &args)
{
    qint64 n = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i].isChar(u'#') && i + 1 < body.size()) {
            const Token &d = body[i + 1];
            bool ok = false;
            const int k = d.text.toInt(&ok);
            if (ok && k > 0 && size_t(k) <= args.size()) {
                n += qint64(args[size_t(k - 1)].size());
                ++i;
                continue;
            }
        }
        ++n;
    }
    return n;
}

} // namespace

void MacroExpander::expandTokenMacro(const TokenMacro &m, const Token &t)
{
    std::vector<TokenList> args;
    int end = t.span.end;
    std::optional<int> cutOff;
    // Remembers the first argument that the end of the input cut off and extends the end position
    // over what was read.
    auto take = [&](MacroArgument a) {
        if (a.missing && !cutOff) cutOff = int(args.size());
        end = std::max(end, a.end);
        args.push_back(std::move(a.tokens));
    };
    if (!m.delimiters) {
        int remaining = m.numArgs;
        if (m.optionalDefault && m.numArgs > 0) {
            auto o = readOptionalArgument();
            if (o) {
                if (o->missing) cutOff = 0;
                end = std::max(end, o->end);
                args.push_back(std::move(o->tokens));
            } else {
                // With no "[" in the input the stored default becomes argument 1, and the
                // remaining arguments are read as usual.
                args.push_back(*m.optionalDefault);
            }
            --remaining;
        }
        for (int i = 0; i < remaining; ++i) take(readArgument());
    } else {
        const auto &d = *m.delimiters;
        // The tokens before #1 must follow the name exactly. On a mismatch they are back in the
        // input and only the macro name is lost.
        if (!d.empty() && !matchDelimiter(d[0])) {
            report(QStringLiteral("macroDelimiterMismatch"),
                QStringLiteral("Use of %1 doesn't match its definition").arg(t.text), t.span);
            return;
        }
        // Entry i of the delimiters belongs to parameter i. An empty entry means the parameter is
        // undelimited and takes one token or group.
        for (int i = 1; i <= m.numArgs; ++i) {
            if (size_t(i) < d.size() && !d[size_t(i)].empty()) take(readDelimitedArgument(d[size_t(i)]));
            else take(readArgument());
        }
    }
    // Tokens from the body get the span of the whole use, name and arguments together; argument
    // tokens keep the spans they had.
    const SourceSpan use(t.span.start, end);
    charge(substitutedLength(m.body(), args), t);
    pushAll(substitute(m.body(), args, use, cutOff));
}

TokenList MacroExpander::substitute(
    const TokenList &body, const std::vector<TokenList> &args, SourceSpan span, std::optional<int> cutOffArg)
{
    TokenList out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        const Token &b = body[i];
        if (b.isChar(u'#') && i + 1 < body.size()) {
            const Token &n = body[i + 1];
            // "##" stands for one literal "#", which lets a macro body contain a definition with
            // parameters of its own.
            if (n.isChar(u'#')) {
                out.push_back(n.withSpan(span));
                ++i;
                continue;
            }
            if (n.kind == TokenKind::character && n.text.size() == 1 && n.text[0] >= QLatin1Char('1') &&
                n.text[0] <= QLatin1Char('9')) {
                const int k = n.text[0].unicode() - '0';
                if (size_t(k) <= args.size())
                    out.insert(out.end(), args[size_t(k - 1)].begin(), args[size_t(k - 1)].end());
                // Nothing of the body after a cut-off argument is produced. With the body
                // "(#1,#2)" and the input "a{b", the result is "(a,b" without the closing
                // parenthesis.
                if (cutOffArg && k - 1 == *cutOffArg) return out;
                ++i;
                continue;
            }
        }
        out.push_back(b.withSpan(span));
    }
    return out;
}

// Consumes the delimiter only if all of it matches; otherwise the tokens already taken are put
// back in their order.
bool MacroExpander::matchDelimiter(const TokenList &delim)
{
    if (delim.empty()) return true;
    TokenList taken;
    for (const Token &d : delim) {
        const Token t = peekRaw();
        if (t.isEof() || t != d) {
            pushAll(taken);
            return false;
        }
        taken.push_back(popRaw());
    }
    return true;
}

namespace {

// Expects a list that starts with an opening and ends with a closing brace, and tells whether
// those two belong together. "{a}{b}" fails because its first group closes before the end.
bool isOneGroup(const TokenList &tokens)
{
    int depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (isOpenBrace(tokens[i])) ++depth;
        else if (isCloseBrace(tokens[i])) {
            if (depth == 1 && i + 1 != tokens.size()) return false;
            --depth;
        }
    }
    return true;
}

} // namespace

MacroArgument MacroExpander::readDelimitedArgument(const TokenList &delim)
{
    // The argument ends before the first occurrence of the delimiter that starts at brace
    // depth 0. Occurrences are found by Knuth-Morris-Pratt over the raw stream, so no token
    // is read twice however the delimiter and the input overlap.
    const size_t m = delim.size();
    // fail[i] is the length of the longest proper prefix of the delimiter that also ends at i. For
    // "aab" it is 0, 1, 0; on the input "aaab" the third "a" falls back from 2 matched tokens to 1
    // and matches again, so the argument is "a". The delimiter must not be empty, which the caller
    // checks.
    std::vector<size_t> fail(m, 0);
    for (size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && delim[i] != delim[k]) k = fail[k - 1];
        if (delim[i] == delim[k]) ++k;
        fail[i] = k;
    }
    TokenList got;
    std::vector<int> depthBefore;
    int depth = 0;
    size_t q = 0;
    for (;;) {
        const Token t = peekRaw();
        if (t.isEof()) {
            popRaw();
            return {std::move(got), t.span.end, true};
        }
        popRaw();
        while (q > 0 && t != delim[q]) q = fail[q - 1];
        if (t == delim[q]) ++q;
        // Recorded before the brace itself is counted, so a delimiter that begins with "{" can
        // still match at depth 0.
        depthBefore.push_back(depth);
        got.push_back(t);
        if (isOpenBrace(t)) ++depth;
        else if (isCloseBrace(t)) --depth;
        if (q == m) {
            const size_t start = got.size() - m;
            // A match inside braces does not count: with the delimiter ".", the input "{x.y}z."
            // gives the argument "{x.y}z".
            if (depthBefore[start] == 0) {
                got.resize(start);
                // One pair of braces is stripped if it encloses the entire argument: "{ab}" gives
                // "ab", while "{a}{b}" stays as it is.
                if (got.size() >= 2 && isOpenBrace(got.front()) && isCloseBrace(got.back()) && isOneGroup(got)) {
                    const int end = got.back().span.end;
                    return {TokenList(got.begin() + 1, got.end() - 1), end, false};
                }
                const int end = got.empty() ? lexer_.position() : got.back().span.end;
                return {std::move(got), end, false};
            }
            // Drops back to the longest partial match, which keeps q below m for the next
            // comparison and lets an overlapping match be found.
            q = fail[q - 1];
        }
    }
}

// Called after the opening brace has been taken, hence the starting depth of 1. Inner braces are
// kept in the result and the final one is consumed but left out.
MacroArgument MacroExpander::readBalanced(const Token &)
{
    TokenList got;
    int depth = 1;
    for (;;) {
        Token t;
        // The floor must be unset, or tokens from the source would be mixed into a list that is
        // being expanded on its own. This path also does the end-of-input bookkeeping that popRaw
        // would do.
        if (!floor_ && stack_.empty()) {
            // Nothing pushed back: the group is read straight from the source, without
            // passing every token through the stack.
            t = lexer_.next();
            if (t.isEof()) {
                end_ = t;
                atEnd_ = true;
            }
        } else {
            t = popRaw();
        }
        if (t.isEof()) return {std::move(got), t.span.end, true};
        if (isOpenBrace(t)) ++depth;
        else if (isCloseBrace(t) && --depth == 0) return {std::move(got), t.span.end, false};
        got.push_back(std::move(t));
    }
}

namespace {

bool startsLikeLetter(const Token &t)
{
    if (t.kind != TokenKind::character || t.text.isEmpty()) return false;
    const QChar c = t.text[0];
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           c == QLatin1Char('@');
}

// Appends a token's text at `out`, with the blank that keeps a letter from running on
// into the control word before it.
QChar *appendText(QChar *out, const Token &t, bool afterWord)
{
    // Without the blank, \alpha followed by "b" would read as \alphab. "@" is treated like a
    // letter here; a digit needs no blank.
    if (afterWord && startsLikeLetter(t)) *out++ = QLatin1Char(' ');
    const qsizetype len = t.text.size();
    if (len == 1) *out++ = t.text.front();
    else if (len > 0) out = std::copy_n(t.text.constData(), len, out);
    return out;
}

} // namespace

QString MacroExpander::readArgumentText(int &end, bool &missing)
{
    skipRawSpaces();
    // With nothing pushed back behind its brace the group comes straight from the source,
    // and its text is at most 2.5 times as long as the source it comes from (a blank
    // stands where the source had white space or a comment; two line feeds read "\\par").
    const bool direct = !floor_ && isOpenBrace(peekRaw()) && stack_.size() == 1;
    if (!direct) {
        const MacroArgument a = readArgument();
        end = a.end;
        missing = a.missing;
        // Each token adds at most its own length and one blank, so this size cannot be exceeded by
        // the loop below.
        qsizetype n = 0;
        for (const Token &t : a.tokens) n += t.text.size() + 1;
        QString s(n, Qt::Uninitialized);
        QChar *const begin = s.data();
        QChar *out = begin;
        bool word = false;
        for (const Token &t : a.tokens) {
            out = appendText(out, t, word);
            word = t.kind == TokenKind::controlWord;
        }
        s.truncate(out - begin);
        if (s.isEmpty()) s.reserve(0); // empty, not null
        return s;
    }
    popRaw();
    // The loop writes through a raw pointer without checking for room, so this estimate has to
    // cover the longest possible text. The string is cut to its real length afterwards.
    QString s(qsizetype(lexer_.text().size() - lexer_.position()) * 5 / 2 + 2, Qt::Uninitialized);
    QChar *const begin = s.data();
    QChar *out = begin;
    int depth = 1;
    bool word = false;
    for (;;) {
        Token t = lexer_.next();
        if (t.isEof()) {
            end_ = t;
            atEnd_ = true;
            end = t.span.end;
            missing = true;
            break;
        }
        if (isOpenBrace(t)) ++depth;
        else if (isCloseBrace(t) && --depth == 0) {
            end = t.span.end;
            missing = false;
            break;
        }
        out = appendText(out, t, word);
        word = t.kind == TokenKind::controlWord;
    }
    s.truncate(out - begin);
    if (s.isEmpty()) s.reserve(0);
    return s;
}

MacroArgument MacroExpander::readArgument()
{
    skipRawSpaces();
    const Token t = peekRaw();
    if (t.isEof()) {
        popRaw();
        return {{}, t.span.end, true};
    }
    if (isOpenBrace(t)) {
        popRaw();
        return readBalanced(t);
    }
    // A closing brace belongs to the enclosing group: it stays in the input, and the argument is
    // empty but not marked as missing.
    if (isCloseBrace(t)) return {{}, t.span.start, false};
    popRaw();
    return {{t}, t.span.end, false};
}

// An empty optional means there was no "[", although the spaces before that place are already
// skipped. A "]" inside braces does not end the argument, so "[{]}]" yields "{]}".
std::optional<MacroArgument> MacroExpander::readOptionalArgument()
{
    skipRawSpaces();
    if (!peekRef().isChar(u'[')) return std::nullopt;
    popRaw();
    TokenList got;
    int depth = 0;
    for (;;) {
        const Token t = popRaw();
        if (t.isEof()) return MacroArgument{std::move(got), t.span.end, true};
        if (isOpenBrace(t)) ++depth;
        else if (isCloseBrace(t)) --depth;
        else if (depth == 0 && t.isChar(u']')) return MacroArgument{std::move(got), t.span.end, false};
        got.push_back(t);
    }
}

// Accepts \name, "~" or {\name}. In the braced form the brace and the token after it are consumed
// even if that token is not a control sequence.
std::optional<Token> MacroExpander::readMacroName()
{
    skipRawSpaces();
    const Token t = peekRaw();
    if (t.isControl() || t.isChar(u'~')) return popRaw();
    if (!isOpenBrace(t)) return std::nullopt;
    popRaw();
    skipRawSpaces();
    const Token name = popRaw();
    skipRawSpaces();
    if (isCloseBrace(peekRef())) popRaw();
    if (name.isControl()) return name;
    return std::nullopt;
}

// Expands a list completely, apart from the rest of the input. The old floor is saved and
// restored, so calls can nest.
TokenList MacroExpander::expandTokens(const TokenList &tokens)
{
    const std::optional<size_t> savedFloor = floor_;
    const bool savedEnd = atEnd_;
    struct Restore {
        MacroExpander &x;
        std::optional<size_t> floor;
        bool end;
        ~Restore()
        {
            // A failure may leave tokens of the list above the floor: drop them.
            if (x.floor_ && x.stack_.size() > *x.floor_) x.stack_.resize(*x.floor_);
            x.floor_ = floor;
            x.ready_ = false;
            // Macros in the list may have run into its end, which says nothing about the end of
            // the real input.
            x.atEnd_ = end;
        }
    } restore{*this, savedFloor, savedEnd};
    floor_ = stack_.size();
    ready_ = false;
    pushAll(tokens);
    TokenList out;
    while (stack_.size() > *floor_) {
        if (isExpandable(stack_.back())) {
            expandOnceImpl();
        } else {
            ready_ = false;
            // A finished token ends the run of expansions, as in peekExpandedSlow.
            run_ = 0;
            out.push_back(std::move(stack_.back()));
            stack_.pop_back();
        }
    }
    return out;
}

} // namespace tesk::latex
