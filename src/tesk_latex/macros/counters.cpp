// LaTeX counters: a counter x is the count register "\c@" + x, so \value, \the, register
// arithmetic and the equation numbering all see one value. Assignments are global.
#include "tesk_latex/macros/commands.h"

#include "tesk_latex/lexer/lexer.h"

#include <QSet>

namespace tesk::latex {

// Greedy conversion: the table runs from large to small and includes the subtractive pairs, so
// taking the largest value that still fits gives the usual form. For 1994 it takes "m" (994 left),
// "cm" (94), "xc" (4) and "iv" (0), which joins to "mcmxciv". The order of the pairs must be kept.
QString romanNumeral(qint64 n)
{
    // Roman numerals have no zero or negative form, so such a value prints as nothing.
    if (n < 1) return {};
    // The cap bounds the output: thousands are written as repeated "m", so 100000 already takes
    // 100 letters, while a 64-bit counter could ask for vastly more.
    if (n > 100000) n = 100000;
    static const std::pair<int, const char *> pairs[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
        {90, "xc"}, {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    QString s;
    for (const auto &[v, t] : pairs)
        while (n >= v) {
            s += QLatin1String(t);
            n -= v;
        }
    return s;
}

// A style that matches none of the names tested falls through to decimal digits, which is how
// "arabic" is served. Only "fnsymbol" depends on the math flag.
TokenList formatCounter(qint64 value, const QString &style, SourceSpan span, bool math)
{
    QString text;
    if (style == QLatin1String("roman")) text = romanNumeral(value);
    else if (style == QLatin1String("Roman")) text = romanNumeral(value).toUpper();
    else if (style == QLatin1String("alph") || style == QLatin1String("Alph")) {
        // Outside 1 to 26 the text stays empty. Inside, the letter is an offset from the first
        // one: 3 with "alph" is 'a' + 3 - 1, that is "c".
        if (value >= 1 && value <= 26)
            text = QChar(char16_t((style == QLatin1String("alph") ? u'a' : u'A') + value - 1));
    } else if (style == QLatin1String("fnsymbol")) {
        // Each entry holds the characters used in text and the commands used in math. Value 2
        // gives a dagger character in text and the token \dagger in math.
        static const std::pair<const char16_t *, const char *> symbols[] = {{u"*", "\\ast"}, {u"\u2020", "\\dagger"},
            {u"\u2021", "\\ddagger"}, {u"\u00A7", "\\S"}, {u"\u00B6", "\\P"}, {u"\u2016", "\\|"}, {u"**", "\\ast\\ast"},
            {u"\u2020\u2020", "\\dagger\\dagger"}, {u"\u2021\u2021", "\\ddagger\\ddagger"}};
        // This check also keeps the index value - 1 within the nine entries.
        if (value < 1 || value > 9) return {};
        const auto &e = symbols[value - 1];
        return math ? lexAt(QString::fromLatin1(e.second), span) : stringTokens(QString::fromUtf16(e.first), span);
    } else {
        text = QString::number(value);
    }
    return stringTokens(text, span);
}

namespace detail {
namespace {

// The built-in nesting, one step per entry: stepping a section reaches paragraphs only because
// resetWithin follows the chain through subsection and subsubsection.
const QHash<QString, QStringList> &standardResets()
{
    static const QHash<QString, QStringList> t = {
        {QStringLiteral("section"), {QStringLiteral("subsection")}},
        {QStringLiteral("subsection"), {QStringLiteral("subsubsection")}},
        {QStringLiteral("subsubsection"), {QStringLiteral("paragraph")}},
        {QStringLiteral("paragraph"), {QStringLiteral("subparagraph")}},
        {QStringLiteral("enumi"), {QStringLiteral("enumii")}},
        {QStringLiteral("enumii"), {QStringLiteral("enumiii")}},
        {QStringLiteral("enumiii"), {QStringLiteral("enumiv")}},
    };
    return t;
}

// A list stored in the table's state replaces the built-in one for that counter; the two are not
// merged here. That works because addReset starts from this function's result, so a stored list
// already contains the built-in names.
QStringList resetList(const MacroTable &table, const QString &name)
{
    if (table.hasState())
        if (const QStringList *l = table.stateAs<QStringList>(QStringLiteral("cl:") + name)) return *l;
    return standardResets().value(name);
}

// Resets the counters numbered within a counter, down to 17 levels below it. Breadth-first
// with a visited set: each reachable counter is reset once, so counters numbered within
// each other cost linear work instead of an exponential walk; the counters reset are the
// same as a depth-limited walk reaches.
void resetWithin(MacroTable &table, const QString &name)
{
    QSet<QString> visited;
    QStringList frontier{name};
    for (int depth = 0; depth <= 16 && !frontier.isEmpty(); ++depth) {
        QStringList next;
        for (const QString &n : frontier) {
            for (const QString &c : resetList(table, n)) {
                if (visited.contains(c)) continue;
                const auto ref = registerOf(table, QStringLiteral("\\c@") + c);
                // An undefined counter is skipped and not put on the frontier, so the counters
                // numbered within it are not reached through it either.
                if (!ref) continue;
                visited.insert(c);
                // The value is written straight to the state entry of the register, for example
                // "vc@subsection", with the global flag set.
                table.setState(QStringLiteral("v") + ref->name, RegisterValue(qint64(0)), true);
                if (ref->name == QLatin1String("c@equation")) table.setState(QStringLiteral("eqUser"), true, true);
                next << c;
            }
        }
        frontier = next;
    }
}

// Adds to the list in force and stores the whole of it. Numbering equation within section stores
// {subsection, equation} under "cl:section". A repeated call leaves the list unchanged, and no
// call removes the counter from the list of another parent.
void addReset(MacroTable &table, const QString &within, const QString &counter)
{
    QStringList l = resetList(table, within);
    if (!l.contains(counter)) l << counter;
    table.setState(QStringLiteral("cl:") + within, l, true);
}

void noCounter(MacroExpander &x, const Token &cmd, const QString &name)
{
    x.report(QStringLiteral("undefinedCounter"), QStringLiteral("No counter '%1' defined").arg(name), cmd.span);
}

enum class Op { set, add, step };

// Shared body of \setcounter, \addtocounter and the two step commands. The arguments are read
// before the counter is looked up, so they are consumed even if it does not exist.
TokenList counter(MacroExpander &x, const Token &cmd, Op op)
{
    const QString name = textArgument(x);
    MacroArgument valueArg;
    if (op != Op::step) valueArg = x.readArgument();
    // An argument cut off by the end of the input leaves the counter as it was.
    if (x.atEnd()) return {};
    const auto ref = registerOf(x.table(), QStringLiteral("\\c@") + name);
    if (!ref) {
        if (!name.isEmpty()) noCounter(x, cmd, name);
        return {};
    }
    const qint64 a = asInt(registerValue(x.table(), *ref));
    qint64 b = a + 1;
    if (op != Op::step) {
        // Text that yields no number counts as 0: \setcounter then stores 0 and \addtocounter
        // keeps the old value.
        b = TexScanner::scanTokens<std::optional<qint64>>(x, valueArg.tokens, cmd.span, [](TexScanner &s) {
            return s.scanInt();
        }).value_or(0);
        if (op == Op::add) b = a + b;
    }
    setRegister(x.table(), *ref, RegisterValue(b), true);
    // Only a step resets the counters below; setting or adding does not. With section at 2 and
    // subsection at 3, a step of section gives 3 and 0.
    if (op == Op::step) resetWithin(x.table(), name);
    return {};
}

} // namespace

void addCounters(LayerBuilder &b)
{
    b.fn(QStringLiteral("\\newcounter"), [](MacroExpander &x, const Token &cmd) -> TokenList {
        const QString name = textArgument(x);
        const auto within = x.readOptionalArgument();
        if (name.isEmpty()) return {};
        // A second \newcounter only warns; the binding and the \the macro below are still made
        // anew.
        if (registerOf(x.table(), QStringLiteral("\\c@") + name))
            x.report(QStringLiteral("redefinition"), QStringLiteral("Counter '%1' already defined").arg(name), cmd.span,
                Severity::warning);
        bindRegister(x.table(), QStringLiteral("\\c@") + name,
            RegisterRef{RegisterKind::count, QStringLiteral("c@") + name, std::nullopt});
        // The body is kept unexpanded, so \theex for a counter ex holds \arabic{ex} and reads the
        // value each time it is used.
        x.table().set(QStringLiteral("\\the") + name,
            std::make_shared<TokenMacro>(lexAt(QStringLiteral("\\arabic{") + name + QLatin1Char('}'), cmd.span)), true);
        if (within) addReset(x.table(), argText(within->tokens), name);
        return {};
    });
    b.fn(QStringLiteral("\\setcounter"), [](MacroExpander &x, const Token &t) { return counter(x, t, Op::set); });
    b.fn(QStringLiteral("\\addtocounter"), [](MacroExpander &x, const Token &t) { return counter(x, t, Op::add); });
    b.fn(QStringLiteral("\\stepcounter"), [](MacroExpander &x, const Token &t) { return counter(x, t, Op::step); });
    b.fn(QStringLiteral("\\refstepcounter"), [](MacroExpander &x, const Token &t) { return counter(x, t, Op::step); });
    // Yields the register's control word rather than digits, so the counter can stand wherever a
    // register is read as a number.
    b.fn(QStringLiteral("\\value"), [](MacroExpander &x, const Token &cmd) -> TokenList {
        const QString name = textArgument(x);
        if (x.atEnd()) return {};
        if (!registerOf(x.table(), QStringLiteral("\\c@") + name)) {
            noCounter(x, cmd, name);
            // After the report a "0" takes the place of the register, so that code expecting a
            // number still finds one.
            return stringTokens(QStringLiteral("0"), cmd.span);
        }
        return {controlWord(QStringLiteral("\\c@") + name, cmd.span)};
    });
    for (const char *style : {"arabic", "roman", "Roman", "alph", "Alph", "fnsymbol"}) {
        // The closure outlives this loop pass, so it captures its own copy of the style name.
        const QString st = QString::fromLatin1(style);
        b.fn(QStringLiteral("\\") + st, [st](MacroExpander &x, const Token &cmd) -> TokenList {
            const QString name = textArgument(x);
            if (x.atEnd()) return {};
            const auto ref = registerOf(x.table(), QStringLiteral("\\c@") + name);
            if (!ref) {
                noCounter(x, cmd, name);
                return {};
            }
            return formatCounter(asInt(registerValue(x.table(), *ref)), st, cmd.span, x.mode() == Mode::math);
        });
    }
    b.fn(QStringLiteral("\\numberwithin"), [](MacroExpander &x, const Token &cmd) -> TokenList {
        const auto fmt = x.readOptionalArgument();
        const QString ctr = textArgument(x);
        const QString within = textArgument(x);
        if (x.atEnd()) return {};
        const QString format = fmt ? argText(fmt->tokens) : QStringLiteral("\\arabic");
        addReset(x.table(), within, ctr);
        // The pieces are joined as text and lexed once: equation within section becomes
        // \thesection.\arabic{equation}, and with [\roman] it becomes
        // \thesection.\roman{equation}. As \thesection is expanded at use, a later redefinition of
        // it shows up in the equation number.
        x.table().set(QStringLiteral("\\the") + ctr,
            std::make_shared<TokenMacro>(lexAt(QStringLiteral("\\the") + within + QLatin1Char('.') + format +
                                                   QLatin1Char('{') + ctr + QLatin1Char('}'),
                cmd.span)),
            true);
        // The same flag is raised in resetWithin when the equation counter is reset.
        if (ctr == QLatin1String("equation")) x.table().setState(QStringLiteral("eqUser"), true, true);
        return {};
    });
    // The default representations. The nested ones refer to their parent's macro instead of its
    // counter, so redefining \thesection changes \thesubsection too. With section 2 and subsection
    // 3 the latter prints "2.3".
    const std::pair<const char *, const char *> reps[] = {{"\\theequation", "\\arabic{equation}"},
        {"\\thepage", "\\arabic{page}"}, {"\\thepart", "\\Roman{part}"}, {"\\thechapter", "\\arabic{chapter}"},
        {"\\thesection", "\\arabic{section}"}, {"\\thesubsection", "\\thesection.\\arabic{subsection}"},
        {"\\thesubsubsection", "\\thesubsection.\\arabic{subsubsection}"},
        {"\\theparagraph", "\\thesubsubsection.\\arabic{paragraph}"},
        {"\\thesubparagraph", "\\theparagraph.\\arabic{subparagraph}"}, {"\\thefigure", "\\arabic{figure}"},
        {"\\thetable", "\\arabic{table}"}, {"\\thefootnote", "\\arabic{footnote}"},
        {"\\thempfootnote", "\\alph{mpfootnote}"}, {"\\theenumi", "\\arabic{enumi}"}, {"\\theenumii", "\\alph{enumii}"},
        {"\\theenumiii", "\\roman{enumiii}"}, {"\\theenumiv", "\\Alph{enumiv}"}};
    for (const auto &[n, body] : reps) b.tm(QString::fromLatin1(n), QString::fromLatin1(body), 0);
}

} // namespace detail
} // namespace tesk::latex
