// The commands by which a formula defines its own macros and steers expansion: \def and kin,
// \let, \futurelet, \global, \newcommand and kin, \newcolumntype, \expandafter, \noexpand,
// \@ifstar, \@ifnextchar, \show, \message, \errmessage.
#include "tesk_latex/macros/commands.h"

namespace tesk::latex::detail {
namespace {

// "~" counts as a name because it can carry a definition, although it is a character token.
bool isNameToken(const Token &t) { return t.isControl() || t.isChar(u'~'); }

void invalidName(MacroExpander &x, const Token &cmd, const Token &t)
{
    x.report(QStringLiteral("invalidDefinition"), QStringLiteral("Expected a control sequence after %1").arg(cmd.text),
        t.span);
}

// The control sequence (or active "~") that \def or \let defines; none at the end of the
// input, or after reporting a token that cannot be defined, which is put back.
std::optional<Token> nameToDefine(MacroExpander &x, const Token &cmd)
{
    const Token name = x.popRaw();
    if (name.isEof()) return std::nullopt;
    if (!isNameToken(name)) {
        invalidName(x, cmd, name);
        x.push(name);
        return std::nullopt;
    }
    return name;
}

// Reads the parameter text up to the opening brace, then the body. delims[0] holds the tokens that
// must follow the macro name and delims[i] those after parameter i: for \def\a#1.#2{...} the lists
// are empty, "." and empty, and count is 2. If the input ends before the body's brace, nothing is
// defined.
TokenList def(MacroExpander &x, const Token &cmd, bool global, bool expand)
{
    const std::optional<Token> read = nameToDefine(x, cmd);
    if (!read) return {};
    const Token &name = *read;
    std::vector<TokenList> delims(1);
    int count = 0;
    std::optional<Token> hashBrace;
    for (;;) {
        const Token t = x.popRaw();
        if (t.isEof()) return {};
        if (isOpenBrace(t)) {
            // The brace goes back so that readArgument below sees the body as a braced group and
            // takes all of it, not a single token.
            x.push(t);
            break;
        }
        if (t.isChar(u'#')) {
            const Token n = x.popRaw();
            if (n.isEof()) return {};
            if (isOpenBrace(n)) {
                // In a parameter text ending in "#{" the brace serves twice. It becomes the last
                // delimiter, which a use of the macro will consume, and it is pushed back here to
                // open the body.
                delims.back().push_back(n);
                hashBrace = n;
                x.push(n);
                break;
            }
            // Parameters must come in order: after #1 only #2 is accepted. Each one opens a new,
            // still empty delimiter list.
            if (n.kind == TokenKind::character && n.text == QString::number(count + 1)) {
                ++count;
                delims.emplace_back();
                continue;
            }
            x.report(QStringLiteral("invalidDefinition"),
                QStringLiteral("Parameters of %1 must be numbered 1, 2, \u2026").arg(name.text), n.span);
            return {};
        }
        delims.back().push_back(t);
    }
    // The body: the balanced group that follows (read as one argument).
    const MacroArgument body = x.readArgument();
    TokenList tokens = body.tokens;
    // Matching the delimiter at a use takes the brace out of the input, so the body ends with a
    // copy that puts it back.
    if (hashBrace) tokens.push_back(*hashBrace);
    if (expand) {
        const bool saved = x.inEdef;
        // Restores the flag on every way out, including the LimitExceeded exception that expansion
        // can throw. Saving the old value keeps nested \edef bodies correct.
        struct Restore {
            MacroExpander &x;
            bool v;
            ~Restore() { x.inEdef = v; }
        } restore{x, saved};
        x.inEdef = true;
        tokens = x.expandTokens(tokens);
        // The mark has done its work once the body is expanded. It is removed from names so that
        // they can expand when the new macro is used.
        for (Token &t : tokens)
            if (t.noexpand && isNameToken(t)) t.noexpand = false;
    }
    bool allEmpty = true;
    for (const auto &d : delims)
        if (!d.empty()) allEmpty = false;
    // With no delimiter tokens at all the macro is stored as a plain one, and its arguments are
    // then read by the undelimited path of expandTokenMacro.
    std::optional<std::vector<TokenList>> delimiters;
    if (!allEmpty) delimiters = delims;
    x.table().set(
        name.text, std::make_shared<TokenMacro>(std::move(tokens), count, std::nullopt, std::move(delimiters)), global);
    afterAssignment(x);
    return {};
}

// Gives the name the target's current meaning. The cases are tried in order: an existing macro,
// whose definition is shared; a register, which is bound under the new name; then the bare token
// itself, for a control sequence without a definition or a token marked noexpand; and last an
// ordinary character.
void letTo(MacroExpander &x, const Token &name, const Token &target, bool global)
{
    // Without a target the name keeps its old meaning.
    if (target.isEof()) return;
    MacroPtr d;
    if (isNameToken(target)) d = x.table()[target.text];
    if (!d && target.isControl()) {
        if (auto r = registerOf(x.table(), target.text)) {
            bindRegister(x.table(), name.text, *r);
            return;
        }
    }
    if (!d) {
        if (target.isControl() || target.noexpand) d = std::make_shared<LetMacro>(target);
        else d = letCharacter(target);
    }
    x.table().set(name.text, d, global);
    afterAssignment(x);
}

TokenList let(MacroExpander &x, const Token &cmd, bool global)
{
    const std::optional<Token> read = nameToDefine(x, cmd);
    if (!read) return {};
    const Token &name = *read;
    Token t = x.popRaw();
    // At most one space is dropped before the "=" and one after it; a further space becomes the
    // target itself, so \let can give a name the meaning of a space.
    if (t.isSpace()) t = x.popRaw();
    if (t.isChar(u'=')) {
        t = x.popRaw();
        if (t.isSpace()) t = x.popRaw();
    }
    letTo(x, name, t, global);
    return {};
}

// The third token is only looked at and stays in the input. Returning the second puts it back in
// front of the third, so \futurelet\a\b c gives \a the meaning of "c" and then continues with \b
// c.
TokenList futurelet(MacroExpander &x)
{
    const Token name = x.popRaw();
    const Token second = x.popRaw();
    if (second.isEof()) return {};
    const Token third = x.peekRaw();
    letTo(x, name, third, false);
    return {second};
}

// Skips further prefixes in a loop, so \global\long\def works like \global\def. The definition
// commands are called directly with the global flag set instead of being expanded.
TokenList global(MacroExpander &x, const Token &cmd)
{
    for (;;) {
        x.skipRawSpaces();
        const Token t = x.popRaw();
        if (t.isEof()) return {};
        // A control word that reaches the very end of the source is dropped without a report.
        if (t.kind == TokenKind::controlWord && t.span.end >= x.sourceLength()) return {};
        const QString &n = t.text;
        if (t.isControl()) {
            if (n == QLatin1String("\\def") || n == QLatin1String("\\gdef")) return def(x, t, true, false);
            if (n == QLatin1String("\\edef") || n == QLatin1String("\\xdef")) return def(x, t, true, true);
            if (n == QLatin1String("\\let")) return let(x, t, true);
            if (n == QLatin1String("\\global") || n == QLatin1String("\\long") || n == QLatin1String("\\outer") ||
                n == QLatin1String("\\protected"))
                continue;
            if (n == QLatin1String("\\futurelet")) return futurelet(x);
            if (isRegisterCommand(x.table(), n)) {
                globalRegisterCommand(x, t);
                return {};
            }
        }
        // A built-in function or a \let name is put back and runs normally without a complaint. A
        // user-defined macro, an undefined name or a plain character is reported first and put
        // back as well.
        const MacroPtr d = x.isExpandable(t) ? x.table()[t.text] : nullptr;
        if (!d || d->macroKind == MacroKind::token)
            x.report(QStringLiteral("invalidGlobal"),
                QStringLiteral("\\global must be followed by \\def, \\edef or \\let"), t.span);
        Q_UNUSED(cmd);
        x.push(t);
        return {};
    }
}

enum class Redefine { always, ifMissing, mustBeNew, mustExist };

// Reads the whole command before applying the policy, so a definition that is turned down leaves
// no stray arguments in the input.
TokenList newcommand(MacroExpander &x, const Token &cmd, Redefine policy)
{
    if (x.peekRaw().isChar(u'*')) x.popRaw();
    const auto name = x.readMacroName();
    if (!name) {
        // Stays silent where the end of the input cut the name off, as in "\newcommand{".
        if (!x.atEnd())
            x.report(QStringLiteral("invalidDefinition"),
                QStringLiteral("%1's first argument must be a macro name").arg(cmd.text), cmd.span);
        return {};
    }
    int count = 0;
    if (auto n = x.readOptionalArgument()) {
        if (!n->missing) {
            const QString text = argText(n->tokens);
            const auto v = parseIntText(text);
            // A count outside 0 to 9, or one that is not a number, is reported and the macro is
            // still defined, with no parameters.
            if (v && *v >= 0 && *v <= 9) count = int(*v);
            else
                x.report(QStringLiteral("invalidDefinition"),
                    QStringLiteral("Invalid number of arguments: %1").arg(text), name->span);
        }
    }
    const auto dflt = x.readOptionalArgument();
    const MacroArgument body = x.readArgument();
    const bool known = x.isDefined(name->text);
    // Both mismatches are warnings only and the definition goes ahead. Only \providecommand on a
    // known name stops here and keeps the old meaning.
    if (policy == Redefine::mustBeNew && known)
        x.report(QStringLiteral("redefinition"),
            QStringLiteral("%1{%2} redefines an existing command; use \\renewcommand").arg(cmd.text, name->text),
            name->span, Severity::warning);
    else if (policy == Redefine::mustExist && !known)
        x.report(QStringLiteral("redefinition"),
            QStringLiteral("%1{%2} defines a new command; use \\newcommand").arg(cmd.text, name->text), name->span,
            Severity::warning);
    else if (policy == Redefine::ifMissing && known) return {};
    std::optional<TokenList> optDefault;
    // A default stands in for the first argument, so it has no use when there are no parameters.
    if (dflt && count != 0) optDefault = dflt->tokens;
    x.table().set(name->text, std::make_shared<TokenMacro>(body.tokens, count, optDefault));
    return {};
}

TokenList newcolumntype(MacroExpander &x)
{
    const QString name = argText(x.readArgument().tokens);
    const auto n = x.readOptionalArgument();
    const MacroArgument body = x.readArgument();
    if (name.isEmpty() || body.missing) return {};
    int count = 0;
    // The count is clamped without a report, unlike in newcommand: [12] gives 9 parameters.
    if (n)
        if (auto v = parseIntText(argText(n->tokens))) count = int(std::clamp<qint64>(*v, 0, 9));
    // Kept in the table's state under a prefixed key and not as a macro, so a column type "x" does
    // not clash with any command name.
    x.table().setState(QStringLiteral("coltype:") + name,
        std::shared_ptr<const TokenMacro>(std::make_shared<TokenMacro>(body.tokens, count)));
    return {};
}

} // namespace

void addDefinitions(LayerBuilder &b)
{
    b.fn(QStringLiteral("\\def"), [](MacroExpander &x, const Token &t) { return def(x, t, false, false); });
    b.fn(QStringLiteral("\\gdef"), [](MacroExpander &x, const Token &t) { return def(x, t, true, false); });
    b.fn(QStringLiteral("\\edef"), [](MacroExpander &x, const Token &t) { return def(x, t, false, true); });
    b.fn(QStringLiteral("\\xdef"), [](MacroExpander &x, const Token &t) { return def(x, t, true, true); });
    b.fn(QStringLiteral("\\global"), [](MacroExpander &x, const Token &t) { return global(x, t); });
    b.fn(QStringLiteral("\\show"), [](MacroExpander &x, const Token &) -> TokenList {
        x.skipRawSpaces();
        x.popRaw();
        return {};
    });
    for (const char *n : {"\\message", "\\errmessage"})
        b.fn(QString::fromLatin1(n), [](MacroExpander &x, const Token &) -> TokenList {
            x.readArgument();
            return {};
        });
    b.fn(QStringLiteral("\\let"), [](MacroExpander &x, const Token &t) { return let(x, t, false); });
    b.fn(QStringLiteral("\\futurelet"), [](MacroExpander &x, const Token &) { return futurelet(x); });
    b.fn(QStringLiteral("\\newcommand"),
        [](MacroExpander &x, const Token &t) { return newcommand(x, t, Redefine::mustBeNew); });
    b.fn(QStringLiteral("\\renewcommand"),
        [](MacroExpander &x, const Token &t) { return newcommand(x, t, Redefine::mustExist); });
    b.fn(QStringLiteral("\\providecommand"),
        [](MacroExpander &x, const Token &t) { return newcommand(x, t, Redefine::ifMissing); });
    b.fn(QStringLiteral("\\DeclareRobustCommand"),
        [](MacroExpander &x, const Token &t) { return newcommand(x, t, Redefine::always); });
    b.fn(QStringLiteral("\\newcolumntype"), [](MacroExpander &x, const Token &) { return newcolumntype(x); });
    // Holds the first token aside, expands the one after it a single step, then puts the first
    // back on top. For \expandafter\a\b, \a meets the result of \b in the input.
    b.fn(QStringLiteral("\\expandafter"), [](MacroExpander &x, const Token &) -> TokenList {
        const Token t = x.popRaw();
        x.expandOnce();
        if (!t.isEof()) x.push(t);
        return {};
    });
    // Marks a token only if it would expand at this moment; others pass through unchanged.
    b.fn(QStringLiteral("\\noexpand"), [](MacroExpander &x, const Token &) -> TokenList {
        const Token t = x.popRaw();
        if (t.isEof()) return {};
        return {x.isExpandable(t) ? t.asNoexpand() : t};
    });
    // Both branches are read before looking for the star, because the star follows them in the
    // input. It is consumed only when found.
    b.fn(QStringLiteral("\\@ifstar"), [](MacroExpander &x, const Token &) -> TokenList {
        const TokenList yes = x.readArgument().tokens;
        const TokenList no = x.readArgument().tokens;
        x.skipRawSpaces();
        if (x.peekRaw().isChar(u'*')) {
            x.popRaw();
            return yes;
        }
        return no;
    });
    // The next token is compared but left in the input for the chosen branch to read. The spaces
    // before it are gone in either case. A test of more than one token, or the end of the input,
    // selects the second branch.
    b.fn(QStringLiteral("\\@ifnextchar"), [](MacroExpander &x, const Token &) -> TokenList {
        const TokenList test = x.readArgument().tokens;
        const TokenList yes = x.readArgument().tokens;
        const TokenList no = x.readArgument().tokens;
        x.skipRawSpaces();
        const Token t = x.peekRaw();
        return test.size() == 1 && test.front() == t && !t.isEof() ? yes : no;
    });
}

} // namespace tesk::latex::detail
