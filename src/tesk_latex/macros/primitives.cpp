// TeX and LaTeX primitives that the engine implements itself: name construction, string
// conversion, \the, case changing, register declaration and assignment, glue helpers, \loop.
#include "tesk_latex/macros/commands.h"

#include "tesk_latex/lexer/lexer.h"
#include "tesk_latex/symbols/symbols.h"

namespace tesk::latex {

// Gives the lexed tokens the caller's span in place of their offsets within `text`, which would
// not point into the formula.
TokenList lexAt(const QString &text, SourceSpan span)
{
    TokenList t = tokenize(text);
    for (Token &k : t) k.span = span;
    return t;
}

Token charToken(const QString &text, SourceSpan span) { return Token(TokenKind::character, text, span); }

// Turns text into plain characters without reading it as TeX: "\relax" becomes six character
// tokens, the first a backslash, and no command. A U+0020 becomes a space token, and characters
// with a syntactic role, such as braces, are flagged through the last constructor argument.
TokenList stringTokens(const QString &text, SourceSpan span)
{
    TokenList out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString c(text[i]);
        // A surrogate pair stays together in one token; the increment inside the condition's body
        // skips its second half. An unpaired surrogate gets a token of its own.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) c += text[++i];
        if (c == QLatin1String(" ")) {
            out.emplace_back(TokenKind::space, QStringLiteral(" "), span);
            continue;
        }
        static const QString marked = QStringLiteral("{}$&#^_~%\\");
        const bool special = c.size() == 1 && marked.contains(c[0]);
        out.emplace_back(TokenKind::character, c, span, special);
    }
    return out;
}

// letChar must be set while the object is still mutable, since callers receive it as const. The
// body makes the macro expand to the character, and letChar lets \ifx see which character it
// stands for.
std::shared_ptr<const TokenMacro> letCharacter(const Token &token)
{
    auto m = std::make_shared<TokenMacro>(TokenList{token}, 0);
    m->letChar = token;
    return m;
}

namespace detail {

// Joins the token texts without expanding anything, so a command contributes its name. A space
// token counts as one blank, and blanks at both ends are dropped.
QString argText(const TokenList &tokens)
{
    QString s;
    for (const Token &t : tokens) s += t.isSpace() ? QStringLiteral(" ") : t.text;
    return s.trimmed();
}

// Accepts one sign, then decimal digits or 0x with hex digits: "-0x1F" gives -31, while "", "12pt"
// and "- 5" give nullopt. The magnitude is parsed before the sign is applied, so values that don't
// fit a qint64 are refused, including the lowest one, whose magnitude is one too large.
std::optional<qint64> parseIntText(const QString &raw)
{
    QString t = raw.trimmed();
    bool neg = false;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        neg = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) {
        v = t.mid(2).toLongLong(&ok, 16);
    } else {
        // QChar::isDigit() also accepts digits of other scripts, hence the additional ASCII limit.
        for (QChar c : t)
            if (!c.isDigit() || c.unicode() > 127) return std::nullopt;
        v = t.toLongLong(&ok, 10);
    }
    if (!ok) return std::nullopt;
    return neg ? -v : v;
}

// A name may have a meaning without an entry in the macro table, so the expander and the register
// bindings are asked too. \csname depends on this: a name missed here would be overwritten with
// \relax.
bool definedName(MacroExpander &x, const QString &name)
{
    return x.table()[name] != nullptr || x.isDefined(name) || registerOf(x.table(), name).has_value();
}

QString textArgument(MacroExpander &x) { return argText(x.readArgument().tokens); }

// Collects the text up to \endcsname, expanding macros on the way, and returns it with a leading
// backslash. An empty pair therefore yields "\". nullopt means that the input ended first, and
// \csname then outputs nothing.
std::optional<QString> csnameText(MacroExpander &x)
{
    QString name = QStringLiteral("\\");
    for (;;) {
        const Token t = x.peekRaw();
        if (t.isEof()) return std::nullopt;
        // Tested before expandability, because \endcsname is itself a function macro; expanding it
        // here would report an extra \endcsname.
        if (t.isCommand(u"\\endcsname")) {
            x.popRaw();
            return name;
        }
        // After one expansion step the loop looks at the input afresh, so the result may be
        // expanded further, add characters or supply the \endcsname.
        if (x.isExpandable(t)) {
            x.expandOnce();
            continue;
        }
        x.popRaw();
        // A control word that reaches the end of the source has been consumed at this point and
        // ends the attempt without a report.
        if (t.kind == TokenKind::controlWord && t.span.end >= x.sourceLength()) return std::nullopt;
        if (t.isControl()) {
            x.report(QStringLiteral("missingEndcsname"), QStringLiteral("Missing \\endcsname inserted"), t.span);
            // A command that can't be expanded can't be part of a name. It goes back to the input,
            // so it is read after the name collected so far.
            x.push(t);
            return name;
        }
        name += t.isSpace() ? QStringLiteral(" ") : t.text;
    }
}

// Looks for a register first and for another internal quantity second. Token lists are returned as
// they are and can still expand, whereas numbers and lengths become plain characters with the span
// of \the.
TokenList theTokens(MacroExpander &x, const Token &command)
{
    if (cutOff(x)) return {};
    const Token t = x.peek();
    TexScanner s(x);
    std::optional<RegisterValue> value;
    // count doubles as the default for internal quantities that are neither a length, glue nor
    // tokens; the switch below prints those as integers, as it does for \chardef constants.
    RegisterKind kind = RegisterKind::count;
    if (auto r = s.reg(t)) {
        value = registerValue(x.table(), *r);
        kind = r->kind;
    } else if ((value = s.internal(t))) {
        if (std::holds_alternative<TexLength>(*value)) kind = RegisterKind::dimen;
        else if (std::holds_alternative<TexGlue>(*value)) kind = RegisterKind::skip;
        else if (std::holds_alternative<TokenList>(*value)) kind = RegisterKind::toks;
    }
    if (!value) {
        x.report(QStringLiteral("invalidThe"),
            QStringLiteral("You can't use %1 after \\the").arg(t.isEof() ? QStringLiteral("the end") : t.text), t.span);
        return {};
    }
    if (const TokenList *tl = std::get_if<TokenList>(&*value)) return *tl;
    QString text;
    switch (kind) {
    case RegisterKind::dimen: text = asLength(*value).toTex(); break;
    case RegisterKind::skip: text = asGlue(*value).toTex(); break;
    case RegisterKind::muskip: text = asGlue(*value).toTex(true); break;
    default: text = QString::number(asInt(*value)); break;
    }
    return stringTokens(text, command.span);
}

namespace {

// Works on the argument as read, without expanding it first. Commands keep their names, and
// characters marked noexpand keep their case, so text that a macro in the argument produces later
// is not converted.
TokenList changeCase(const TokenList &tokens, bool upper)
{
    TokenList out = tokens;
    for (Token &t : out) {
        if (t.kind != TokenKind::character || t.noexpand) continue;
        t.text = upper ? t.text.toUpper() : t.text.toLower();
        t.noexpand = false;
        t.unterminated = false;
    }
    return out;
}

// Nothing is laid out at this stage, so sizes are rough em values. The width is half an em per
// character or space: "ab c" counts 4 and gives 2em. Commands, braces, ^, _ and $ count as
// nothing. The last value, 0.9em, is the sum of the fixed height and depth.
TexLength estimate(const TokenList &tokens, const QString &command)
{
    if (command == QLatin1String("\\settowidth")) {
        int n = 0;
        for (const Token &t : tokens) {
            if (t.isSpace()) ++n;
            else if (t.kind == TokenKind::character &&
                     !(t.isChar(u'{') || t.isChar(u'}') || t.isChar(u'^') || t.isChar(u'_') || t.isChar(u'$')))
                ++n;
        }
        return TexLength::of(LengthUnit::em, n * 0.5);
    }
    if (command == QLatin1String("\\settoheight")) return TexLength::of(LengthUnit::em, 0.7);
    if (command == QLatin1String("\\settodepth")) return TexLength::of(LengthUnit::em, 0.2);
    return TexLength::of(LengthUnit::em, 0.9);
}

// Shared by \setlength and \addtolength. Name and value are both read before the first check, so a
// refused call leaves no stray argument in the formula.
TokenList setLength(MacroExpander &x, const Token &cmd, bool add)
{
    const auto name = x.readMacroName();
    const MacroArgument arg = x.readArgument();
    if (!name || x.atEnd()) return {};
    const auto ref = registerOf(x.table(), name->text);
    if (!ref) {
        x.report(QStringLiteral("undefinedLength"),
            QStringLiteral("%1 is not a length; define it with \\newlength").arg(name->text), name->span);
        return {};
    }
    const SourceSpan span = useSpan(cmd, arg.end);
    const RegisterKind kind = ref->kind;
    // The register's kind decides how the value is scanned, so the result has the type that
    // setRegister() stores for it. A failed scan leaves the register unchanged and skips the
    // after-assignment step.
    auto v = TexScanner::scanTokens<std::optional<RegisterValue>>(
        x, arg.tokens, span, [kind](TexScanner &s) -> std::optional<RegisterValue> {
            switch (kind) {
            case RegisterKind::skip:
                if (auto g = s.scanGlue()) return RegisterValue(*g);
                return std::nullopt;
            case RegisterKind::muskip:
                if (auto g = s.scanGlue(true)) return RegisterValue(*g);
                return std::nullopt;
            case RegisterKind::dimen:
                if (auto d = s.scanDimen()) return RegisterValue(*d);
                return std::nullopt;
            default:
                if (auto i = s.scanInt()) return RegisterValue(*i);
                return std::nullopt;
            }
        });
    if (!v) return {};
    if (add) v = TexScanner::add(registerValue(x.table(), *ref), *v, 1);
    setRegister(x.table(), *ref, *v);
    // Has to follow the store, because a token saved by \afterassignment should see the new value.
    afterAssignment(x);
    return {};
}

void declare(LayerBuilder &b, const char *name, RegisterKind kind)
{
    const QString cmd = QString::fromLatin1(name);
    b.fn(cmd, [kind, cmd](MacroExpander &x, const Token &) -> TokenList {
        const auto n = x.readMacroName();
        if (!n) return {};
        // A name already in use brings a warning for \newlength alone, and the binding below
        // replaces the old one in either case. The register is identified by its own name and
        // kind, without a number.
        if (cmd == QLatin1String("\\newlength") && registerOf(x.table(), n->text))
            x.report(QStringLiteral("redefinition"), QStringLiteral("%1 is already defined").arg(n->text), n->span,
                Severity::warning);
        bindRegister(x.table(), n->text, RegisterRef{kind, n->text, std::nullopt});
        return {};
    });
}

// Two outcomes: \countdef\x=5 makes \x another name for register \count5, while \chardef\x=65
// binds \x to the constant 65 held in the reference itself. The "=" is optional, and a missing
// number counts as 0.
void bindNumbered(LayerBuilder &b, const char *name, RegisterKind kind)
{
    b.fn(QString::fromLatin1(name), [kind](MacroExpander &x, const Token &) -> TokenList {
        // Taken unexpanded, since the name being bound may already be a macro. A token that is not
        // a command is consumed and nothing is bound.
        const Token n = x.popRaw();
        if (!n.isControl()) return {};
        x.skipSpaces();
        if (x.peek().isChar(u'=')) x.pop();
        TexScanner s(x);
        const qint64 v = s.scanInt().value_or(0);
        RegisterRef ref;
        if (kind == RegisterKind::chardef || kind == RegisterKind::mathchardef) {
            ref = RegisterRef{kind, QStringLiteral("const") + n.text, RegisterValue(v)};
        } else {
            // Indexed by the enumerator value, so RegisterKind must begin with count, dimen, skip,
            // muskip and toks in this order. The two constant kinds lie outside the array and are
            // handled above.
            static const char *cmds[] = {"\\count", "\\dimen", "\\skip", "\\muskip", "\\toks"};
            ref = numberedRegister(QString::fromLatin1(cmds[int(kind)]), v);
        }
        bindRegister(x.table(), n.text, ref);
        afterAssignment(x);
        return {};
    });
}

} // namespace

void addPrimitives(LayerBuilder &b)
{
    addConditionals(b);
    b.fn(QStringLiteral("\\csname"), [](MacroExpander &x, const Token &t) -> TokenList {
        const auto name = csnameText(x);
        if (!name) return {};
        // As in TeX, an unknown name becomes \relax instead of an undefined command. The
        // definition is local, so it ends with the current group.
        if (!definedName(x, *name))
            x.table().set(*name, std::make_shared<LetMacro>(controlWord(QStringLiteral("\\relax"), t.span)));
        // Chooses the token kind the name should have: "\ab", "\a", "\@" and the empty name "\"
        // become control words, while a single other character, as in "\;", gives a control
        // symbol.
        const bool word = name->size() > 2 ||
                          (name->size() == 2 && (name->at(1).isLetter() || name->at(1) == QLatin1Char('@'))) ||
                          name->size() == 1;
        return {Token(word ? TokenKind::controlWord : TokenKind::controlSymbol, *name, t.span)};
    });
    b.fn(QStringLiteral("\\endcsname"), [](MacroExpander &x, const Token &t) -> TokenList {
        x.report(QStringLiteral("extraEndcsname"), QStringLiteral("Extra \\endcsname"), t.span);
        return {};
    });
    b.fn(QStringLiteral("\\string"), [](MacroExpander &x, const Token &) -> TokenList {
        // Reads the next token without expanding it, so a macro shows its name and not its
        // replacement. The characters keep that token's span instead of the span of \string.
        const Token n = x.popRaw();
        if (n.isEof()) return {};
        return stringTokens(n.isSpace() ? QStringLiteral(" ") : n.text, n.span);
    });
    b.fn(QStringLiteral("\\detokenize"), [](MacroExpander &x, const Token &t) -> TokenList {
        return stringTokens(tokensText(x.readArgument().tokens), t.span);
    });
    b.fn(QStringLiteral("\\unexpanded"), [](MacroExpander &x, const Token &) -> TokenList {
        TokenList a = x.readArgument().tokens;
        // Outside \edef the argument is returned as read. Inside it the expandable tokens are
        // marked noexpand, because the returned tokens are read again and would otherwise be
        // expanded after all.
        if (!x.inEdef) return a;
        for (Token &k : a)
            if (x.isExpandable(k)) k = k.asNoexpand();
        return a;
    });
    b.fn(QStringLiteral("\\number"), [](MacroExpander &x, const Token &t) -> TokenList {
        TexScanner s(x);
        // A missing number prints as 0.
        return stringTokens(QString::number(s.scanInt().value_or(0)), t.span);
    });
    b.fn(QStringLiteral("\\romannumeral"), [](MacroExpander &x, const Token &t) -> TokenList {
        TexScanner s(x);
        return stringTokens(romanNumeral(s.scanInt().value_or(0)), t.span);
    });
    b.fn(QStringLiteral("\\the"), [](MacroExpander &x, const Token &t) { return theTokens(x, t); });
    b.fn(QStringLiteral("\\showthe"), [](MacroExpander &x, const Token &t) -> TokenList {
        // Evaluated for its side effects, which are consuming the quantity and reporting an
        // invalid one; the text itself is dropped.
        theTokens(x, t);
        return {};
    });
    for (const char *n : {"\\uppercase", "\\MakeUppercase"})
        b.fn(QString::fromLatin1(n),
            [](MacroExpander &x, const Token &) { return changeCase(x.readArgument().tokens, true); });
    for (const char *n : {"\\lowercase", "\\MakeLowercase"})
        b.fn(QString::fromLatin1(n),
            [](MacroExpander &x, const Token &) { return changeCase(x.readArgument().tokens, false); });
    // These prefixes expand to nothing, so the definition command after them runs as if they were
    // absent.
    for (const char *n : {"\\long", "\\outer", "\\protected"}) b.tm(QString::fromLatin1(n), QString(), 0);
    b.fn(QStringLiteral("\\afterassignment"), [](MacroExpander &x, const Token &) -> TokenList {
        const Token n = x.popRaw();
        // One slot is kept: a second \afterassignment before the next assignment replaces the
        // first token. At the end of the input the slot is left as it was.
        if (!n.isEof()) x.pendingAfterAssignment = TokenList{n};
        return {};
    });
    b.fn(QStringLiteral("\\aftergroup"), [](MacroExpander &x, const Token &) -> TokenList {
        x.popRaw();
        return {};
    });
    b.fn(QStringLiteral("\\ignorespaces"), [](MacroExpander &x, const Token &) -> TokenList {
        x.skipSpaces();
        return {};
    });
    for (const char *n : {"\\catcode", "\\mathcode", "\\lccode", "\\uccode", "\\sfcode", "\\delcode"})
        b.fn(QString::fromLatin1(n), [](MacroExpander &x, const Token &) -> TokenList {
            // Reads the character number and then a value as for a count register, and stores
            // neither. Without these reads the digits would remain in the formula.
            TexScanner s(x);
            s.scanInt();
            s.value(RegisterRef{RegisterKind::count, QString(), std::nullopt});
            return {};
        });
    declare(b, "\\newcount", RegisterKind::count);
    declare(b, "\\newdimen", RegisterKind::dimen);
    declare(b, "\\newskip", RegisterKind::skip);
    declare(b, "\\newmuskip", RegisterKind::muskip);
    declare(b, "\\newtoks", RegisterKind::toks);
    declare(b, "\\newlength", RegisterKind::skip);
    bindNumbered(b, "\\countdef", RegisterKind::count);
    bindNumbered(b, "\\dimendef", RegisterKind::dimen);
    bindNumbered(b, "\\skipdef", RegisterKind::skip);
    bindNumbered(b, "\\muskipdef", RegisterKind::muskip);
    bindNumbered(b, "\\toksdef", RegisterKind::toks);
    bindNumbered(b, "\\chardef", RegisterKind::chardef);
    bindNumbered(b, "\\mathchardef", RegisterKind::mathchardef);
    for (const char *n : {"\\advance", "\\multiply", "\\divide"})
        b.fn(QString::fromLatin1(n), [](MacroExpander &x, const Token &t) -> TokenList {
            registerArithmetic(x, t, false);
            return {};
        });
    b.fn(QStringLiteral("\\setlength"), [](MacroExpander &x, const Token &t) { return setLength(x, t, false); });
    b.fn(QStringLiteral("\\addtolength"), [](MacroExpander &x, const Token &t) { return setLength(x, t, true); });
    for (const char *n : {"\\settowidth", "\\settoheight", "\\settodepth", "\\settototalheight"})
        b.fn(QString::fromLatin1(n), [](MacroExpander &x, const Token &t) -> TokenList {
            const auto name = x.readMacroName();
            const MacroArgument arg = x.readArgument();
            if (!name || x.atEnd()) return {};
            const auto ref = registerOf(x.table(), name->text);
            if (!ref) return {};
            const TexLength l = estimate(arg.tokens, t.text);
            // The estimate is a bare length, so a skip register, which is what \newlength creates,
            // needs it wrapped as glue with only the natural part set.
            if (ref->kind == RegisterKind::skip) {
                TexGlue g;
                g.natural = l;
                setRegister(x.table(), *ref, g);
            } else {
                setRegister(x.table(), *ref, l);
            }
            return {};
        });
    // \stretch{2} expands to "0pt plus 2fill", which the glue scanner can read as part of a
    // length.
    b.tm(QStringLiteral("\\stretch"), QStringLiteral("0pt plus #1fill"), 1);
    b.tm(QStringLiteral("\\@plus"), QStringLiteral("plus"), 0);
    b.tm(QStringLiteral("\\@minus"), QStringLiteral("minus"), 0);
    addCounters(b);
    // The empty first delimiter lets the body start right after \loop, and the second ends
    // parameter 1 at \repeat. The text between them becomes \body, and \iterate runs it for the
    // first time.
    b.add(QStringLiteral("\\loop"),
        TokenMacro::parse(QStringLiteral("\\def\\body{#1}\\iterate"), 1, std::nullopt,
            std::vector<TokenList>{TokenList{}, TokenList{controlWord(QStringLiteral("\\repeat"), {})}}));
    // \body ends inside an open conditional, which the \else and \fi here complete. A true test
    // sets \next to \iterate, a false one to \relax. \next stands behind \fi so that the
    // conditional is closed before the next round; otherwise they would nest deeper with each one.
    b.tm(QStringLiteral("\\iterate"), QStringLiteral("\\body \\let\\next\\iterate \\else\\let\\next\\relax\\fi \\next"),
        0);
    // \loop consumes its own \repeat as a delimiter. Defined like \fi, it also balances the open
    // conditional of a loop that lies in a skipped branch.
    b.add(QStringLiteral("\\repeat"), fiDefinition());
    // \mathpalette\foo{x} offers \foo\displaystyle{x} and its counterparts for the three smaller
    // styles, so the first argument has to accept a style command followed by a group.
    b.tm(QStringLiteral("\\mathpalette"),
        QStringLiteral(
            "\\mathchoice{#1\\displaystyle{#2}}{#1\\textstyle{#2}}{#1\\scriptstyle{#2}}{#1\\scriptscriptstyle{#2}}"),
        2);
}

} // namespace detail
} // namespace tesk::latex
