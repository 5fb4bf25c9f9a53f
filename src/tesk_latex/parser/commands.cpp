// The command table and the dispatch of a control sequence that reaches the parser:
// declared registers, the table, symbols, named operators, accents, brace commands,
// extensible arrows, built-in registers, a name still being typed, and last the undefined
// command with its suggestion. Also the small handlers of arrays met outside them, the
// overprints and the numbered registers.
#include "tesk_latex/parser/parser.h"
#include "tesk_latex/parser/named_table.h"

#include "tesk_latex/macros/builtins.h"
#include "tesk_latex/macros/scanner.h"

namespace tesk::latex {

namespace {

const char *const kFixedSpaces[] = {"\\,", "\\:", "\\>", "\\;", "\\!", "\\negmedspace", "\\negthickspace", "\\quad",
    "\\qquad", "\\enspace", "\\enskip"};
const char *const kAlphabets[] = {"mathrm", "mathit", "mathbf", "mathsf", "mathtt", "mathcal", "mathscr", "mathfrak",
    "mathbb", "mathnormal", "boldsymbol", "pmb", "mathsfit", "mathbfit", "mathup", "mathbfup", "mathsfup", "mathbfsf",
    "mathbfsfup", "mathbfsfit", "mathbfcal", "mathbfscr", "mathbffrak", "mathbbit", "symup", "symrm", "symit", "symbf",
    "symbfup", "symbfit", "symsf", "symsfup", "symsfit", "symbfsf", "symbfsfup", "symbfsfit", "symtt", "symbb",
    "symbbit", "symcal", "symbfcal", "symscr", "symbfscr", "symfrak", "symbffrak", "symnormal", "symliteral"};

// The order of entry of the table (the order command suggestions see).
QStringList entryOrder()
{
    // A name listed here without an entry in the map is dropped by table(). An entry missing here
    // still runs when command() finds it, but commandOrder() does not show it, so a new command
    // needs both.
    QStringList o;
    auto add = [&](std::initializer_list<const char *> names) {
        for (const char *n : names) o << QString::fromLatin1(n);
    };
    add({"\\frac", "\\dfrac", "\\tfrac", "\\cfrac", "\\binom", "\\dbinom", "\\tbinom", "\\genfrac", "\\sqrt", "\\root",
        "\\operatorname", "\\operatornamewithlimits", "\\mathop", "\\mathord", "\\mathbin", "\\mathrel", "\\mathopen",
        "\\mathclose", "\\mathpunct", "\\mathinner", "\\limits", "\\nolimits", "\\displaylimits", "\\not", "\\left"});
    for (const char *size : {"big", "Big", "bigg", "Bigg"})
        for (const char *end : {"", "l", "r", "m"})
            o << QStringLiteral("\\") + QString::fromLatin1(size) + QString::fromLatin1(end);
    add({"\\overline", "\\underline", "\\overset", "\\underset", "\\stackrel", "\\substack", "\\sideset", "\\prescript",
        "\\boxed", "\\fbox", "\\colorbox", "\\fcolorbox", "\\cancel", "\\bcancel", "\\xcancel", "\\sout", "\\cancelto",
        "\\skew", "\\multirow", "\\cramped", "\\smashoperator", "\\leftroot", "\\uproot", "\\slashed", "\\centernot",
        "\\notaccent", "\\angl", "\\phase", "\\longdiv", "\\textcircled", "\\enclose", "\\bbox", "\\centerOver",
        "\\phantom", "\\hphantom", "\\vphantom", "\\smash", "\\llap", "\\rlap", "\\clap", "\\mathllap", "\\mathrlap",
        "\\mathclap", "\\reflectbox", "\\mathreflectbox", "\\raisebox", "\\raise", "\\lower", "\\vcenter", "\\rule",
        "\\text", "\\textrm", "\\textsf", "\\texttt", "\\textnormal", "\\textbf", "\\textmd", "\\textit", "\\textsl",
        "\\textup", "\\textsc", "\\emph", "\\mbox", "\\intertext", "\\shortintertext", "\\hbox", "\\(", "\\[", "\\vbox",
        "\\vtop", "\\moveleft", "\\moveright"});
    for (const char *a : kAlphabets) o << QStringLiteral("\\") + QString::fromLatin1(a);
    add({"\\Bbb", "\\bold", "\\frak", "\\bm", "\\textcolor", "\\color", "\\mathchoice"});
    for (const char *s : kFixedSpaces) o << QString::fromLatin1(s);
    add({"\\ ", "\\space", "\\nobreakspace", "\\hspace", "\\vspace", "\\hfill", "\\hfil", "\\dotfill", "\\hrulefill",
        "\\downbracefill", "\\upbracefill", "\\hskip", "\\kern", "\\mkern", "\\mskip", "\\hss", "\\hfilll", "\\hfilneg",
        "\\rightarrowfill", "\\leftarrowfill", "\\vskip", "\\vrule", "\\hrule", "\\vline", "\\*", "\\-", "\\par"});
    // Added apart from the lists because fromLatin1 reads byte by byte: in a UTF-8 literal the
    // no-break space is two bytes and would become two characters.
    o << QStringLiteral("\\\u00A0");
    add({"\\allowbreak", "\\nobreak", "\\penalty", "\\linebreak", "\\nolinebreak", "\\relax", "\\nonscript", "\\/",
        "\\@", "\\begingroup", "\\tag", "\\eqno", "\\leqno", "\\newtagform", "\\renewtagform", "\\usetagform",
        "\\label", "\\ref", "\\eqref", "\\notag", "\\nonumber", "\\href", "\\url", "\\htmlClass", "\\htmlId",
        "\\htmlStyle", "\\htmlData", "\\class", "\\cssId", "\\style", "\\includegraphics", "\\begin", "\\noalign",
        "\\count", "\\dimen", "\\skip", "\\muskip", "\\toks", "\\matrix", "\\pmatrix", "\\bordermatrix", "\\cases",
        "\\displaylines", "\\eqalignno", "\\leqalignno", "\\oalign", "\\ooalign", "\\hline", "\\hdashline", "\\cline",
        "\\multicolumn", "\\APLnot", "\\APLcirc", "\\APLvert", "\\hdotsfor", "\\cellcolor", "\\rowcolor"});
    return o;
}

// Builds the map and its order on the first call and hands out the same object afterwards.
// command() keeps pointers to its entries in commandEntries, so the map must not change once
// built: an insertion can move entries and leave those pointers dangling.
const NamedTable<CommandSpec> &table()
{
    static const NamedTable<CommandSpec> t = [] {
        NamedTable<CommandSpec> r;
        addSpacingCommands(r.map);
        addBoxCommands(r.map);
        addFractionCommands(r.map);
        addDelimiterCommands(r.map);
        addStyleCommands(r.map);
        addReferenceCommands(r.map);
        addSmallCommands(r.map);
        addEnvironmentCommands(r.map);
        for (const QString &n : entryOrder())
            if (r.map.contains(n)) r.order << n;
        return r;
    }();
    return t;
}

// ---- small handlers

NodePtr hdotsfor(LatexParser &p, const Token &t)
{
    // The optional spacing comes before the count: \hdotsfor[2]{3} gives a 2em space in a centred
    // cell over three columns. An empty or unreadable spacing counts as 1.
    const QString spacing = p.rawStringArg(true).trimmed();
    const QString countText = p.rawStringArg().trimmed();
    const bool cut = p.argumentCut;
    const double f = spacing.isEmpty() ? 1 : p.factor(spacing, t).value_or(1);
    const auto count = saturatedInt(countText);
    // A count that does not read or is below 1 is reported unless the argument was cut off. Either
    // way the node then spans one column, never zero.
    if (!cut && (!count || *count < 1))
        p.error(QStringLiteral("invalidMulticolumn"), QStringLiteral("\\hdotsfor needs a column count"), t.span);
    const int n = count && *count >= 1 ? *count : 1;
    // The arguments come back as strings without positions, so the end is taken from the start of
    // the next raw token. The max keeps the span from ending before the command does.
    const SourceSpan span(t.span.start, std::max(t.span.end, p.peekRaw().span.start));
    auto dots = makeNode<SpaceNode>(span, Dimension(f, LengthUnit::em), SpaceKind::fixed, QStringLiteral("\\hdotsfor"));
    return makeNode<MultiColumnNode>(span, n, ColumnSpecs{std::make_shared<AlignColumn>(QStringLiteral("c"))}, dots);
}

// Serves \cellcolor and \rowcolor, which differ only in the flag for the whole row. Without a
// readable colour the result is an ErrorNode at the command.
NodePtr cellcolor(LatexParser &p, const Token &t)
{
    const auto colour = p.colorArg(t);
    if (!colour) return makeNode<ErrorNode>(t.span, QStringLiteral("invalidColor"), t.text);
    return makeNode<CellColorNode>(t.span, *colour, t.text == QLatin1String("\\rowcolor"));
}

// Lays a fixed symbol over the argument through an EncloseNode whose only notation is overprint.
// The command picks the symbol and its atom type: relation for \APLnot, binary for \APLcirc,
// ordinary for the bar.
NodePtr overprint(LatexParser &p, const Token &t)
{
    NodePtr body = p.mathArgument(t);
    QString text;
    AtomType atom = AtomType::Ord;
    if (t.text == QLatin1String("\\APLnot")) text = QStringLiteral("\u223C"), atom = AtomType::Rel;
    else if (t.text == QLatin1String("\\APLcirc")) text = QStringLiteral("\u2218"), atom = AtomType::Bin;
    else text = QStringLiteral("|");
    auto symbol = makeNode<SymbolNode>(t.span, text, atom);
    return makeNode<EncloseNode>(through(t, body), body, std::nullopt, std::nullopt,
        std::vector<QString>{QStringLiteral("overprint")}, std::nullopt, std::nullopt, symbol, t.text);
}

// Reached when a rule command is dispatched like an ordinary command. The column range of \cline
// is read and thrown away first, or a text such as 2-3 would be set as content behind the error
// node.
NodePtr misplacedRule(LatexParser &p, const Token &t)
{
    if (t.text == QLatin1String("\\cline")) p.rawStringArg();
    return p.errorNode(
        QStringLiteral("misplacedRule"), t.text + QStringLiteral(" is only allowed at the start of an array row"), t);
}

// Takes the whole group out of the input before reporting, so that material meant to go between
// rows is not parsed as part of a cell.
NodePtr misplacedNoalign(LatexParser &p, const Token &t)
{
    p.rawGroupTokens();
    return p.errorNode(QStringLiteral("misplacedNoalign"),
        QStringLiteral("\\noalign is only allowed between the rows of an alignment"), t);
}

// The number is scanned first because it picks the register: in \count12=5 the scan takes 12 and
// the assignment goes on from there. A missing number means register 0. The result is null because
// an assignment leaves no node.
NodePtr numberedRegisterCommand(LatexParser &p, const Token &t)
{
    p.guarded([&] {
        TexScanner s(*p.x_);
        const qint64 n = s.scanInt().value_or(0);
        assignRegister(*p.x_, numberedRegister(t.text, n));
    });
    return nullptr;
}

} // namespace

const QHash<QString, CommandSpec> &commandTable() { return table().map; }
const QStringList &commandOrder() { return table().order; }

// The second field is the inText flag. Where it is false, command() reports a use in text mode but
// still runs the handler.
void addSmallCommands(QHash<QString, CommandSpec> &t)
{
    t.insert(QStringLiteral("\\hdotsfor"), {hdotsfor, false});
    t.insert(QStringLiteral("\\cellcolor"), {cellcolor, true});
    t.insert(QStringLiteral("\\rowcolor"), {cellcolor, true});
    for (const char *n : {"\\APLnot", "\\APLcirc", "\\APLvert"}) t.insert(QString::fromLatin1(n), {overprint, false});
    for (const char *n : {"\\hline", "\\hdashline", "\\cline"}) t.insert(QString::fromLatin1(n), {misplacedRule, true});
    t.insert(QStringLiteral("\\noalign"), {misplacedNoalign, true});
    for (const char *n : {"\\count", "\\dimen", "\\skip", "\\muskip", "\\toks"})
        t.insert(QString::fromLatin1(n), {numberedRegisterCommand, true});
}

// In text mode a text accent is first offered to composeTextAccent, and if that gives nothing it
// becomes an AccentNode that does not stretch. Every other case reads a math argument, even in
// text mode; an accent that does not suit the mode is reported and then built all the same.
NodePtr accentCommand(LatexParser &p, const Token &t, const AccentInfo &info)
{
    if (p.mode == Mode::text && info.textMode) {
        NodePtr arg = p.textArgument(t);
        if (NodePtr composed = composeTextAccent(t, arg)) return composed;
        return makeNode<AccentNode>(through(t, arg), arg, info.accent, false, info.under, t.text);
    }
    if (p.mode == Mode::text)
        p.nonstrict(
            QStringLiteral("mathAccentInText"), t.text + QStringLiteral(" is a math accent used in text mode"), t.span);
    else if (!info.mathMode)
        p.nonstrict(
            QStringLiteral("textAccentInMath"), t.text + QStringLiteral(" is a text accent used in math mode"), t.span);
    NodePtr arg = p.mathArgument(t);
    return makeNode<AccentNode>(through(t, arg), arg, info.accent, info.stretchy, info.under, t.text);
}

NodePtr braceCommand(LatexParser &p, const Token &t, const BraceInfo &info)
{
    // Up to two optional arguments of the bracket commands are read and dropped, as otherwise the
    // first square bracket would be taken for the body.
    if (t.text == QLatin1String("\\overbracket") || t.text == QLatin1String("\\underbracket")) {
        p.rawStringArg(true);
        p.rawStringArg(true);
    }
    NodePtr body = p.mathArgument(t);
    return makeNode<BraceNode>(through(t, body), body, info.brace, info.over);
}

// In \xrightarrow[b]{a} the optional b goes below the arrow and a goes above it, so the labels are
// read in the reverse of the order the node takes them.
NodePtr extensibleArrow(LatexParser &p, const Token &t)
{
    RowPtr below = p.optionalArgument();
    NodePtr above = p.mathArgument(t);
    // Taken before above may be reset, since the span reaches to the end of that argument even
    // when it is empty.
    const SourceSpan span = through(t, above);
    // An empty label becomes null, so \xrightarrow[]{} and \xrightarrow{} both give an arrow
    // without labels.
    if (below && below->nodes.empty()) below.reset();
    if (isEmptyRow(above)) above.reset();
    return makeNode<ExtArrowNode>(span, t.text, above, below);
}

// Expects t still at the head of the input: each path pops it once, before anything reads
// arguments. The first match wins, so the order of the look-ups decides what a name found in two
// tables means.
NodePtr LatexParser::command(const Token &t)
{
    const QString &name = t.text;
    // A register stored in the macro table's state under b plus the name is tried ahead of the
    // command table, so it hides a built-in command of that name. The hasState test saves building
    // the key when nothing is stored.
    if (table.hasState())
        if (const RegisterRef *r = table.stateAs<RegisterRef>(QStringLiteral("b") + name)) {
            const RegisterRef ref = *r;
            pop();
            return registerRule(t, ref);
        }
    const CommandSpec *it = nullptr;
    // Misses are remembered as well: a null entry means that the name was looked up before and is
    // no table command, so the search goes straight on to the symbols.
    if (const CommandSpec *const *known = commandEntries.find(name)) {
        it = *known;
    } else {
        const auto &commands = commandTable();
        const auto found = commands.constFind(name);
        it = found != commands.cend() ? &*found : nullptr;
        commandEntries.put(name, it);
    }
    if (it) {
        if (mode == Mode::text && !it->inText)
            nonstrict(QStringLiteral("mathCommandInText"),
                name + QStringLiteral(" is a math command used in text mode"), t.span);
        pop();
        const CommandHandler handler = it->handler;
        return nested(t, [&] { return handler(*this, t); });
    }
    const auto &ms = mathSymbols();
    const auto &ts = textSymbols();
    const auto math = ms.constFind(name);
    // A math symbol in math mode, the common case, needs no other look-up.
    if (mode == Mode::math && math != ms.cend()) {
        pop();
        return symbolNode(t, *math);
    }
    const auto text = ts.constFind(name);
    const auto &ops = namedOperators();
    const auto op = ops.constFind(name);
    // Both modes search the same three tables, in different orders: math symbol, operator, text
    // symbol in math, and text symbol, math symbol, operator in text. A name in both symbol tables
    // thus takes the form of the current mode without a report.
    if (mode == Mode::math) {
        if (op != ops.cend()) {
            pop();
            return namedOperator(t, name.mid(1), *op);
        }
        if (text != ts.cend()) {
            pop();
            nonstrict(QStringLiteral("textSymbolInMath"), name + QStringLiteral(" is a text symbol used in math mode"),
                t.span);
            return makeNode<SymbolNode>(t.span, *text, AtomType::Ord, name);
        }
    } else {
        if (text != ts.cend()) {
            pop();
            return makeNode<TextNode>(t.span, protect(*text));
        }
        if (math != ms.cend()) {
            pop();
            nonstrict(QStringLiteral("mathSymbolInText"), name + QStringLiteral(" is a math symbol used in text mode"),
                t.span);
            return makeNode<TextNode>(t.span, math->text);
        }
        if (op != ops.cend()) {
            // A known operator, not an undefined command: reported like a math command.
            pop();
            nonstrict(QStringLiteral("mathCommandInText"),
                name + QStringLiteral(" is a math command used in text mode"), t.span);
            return namedOperator(t, name.mid(1), *op);
        }
    }
    const auto &acc = accents();
    if (auto a = acc.constFind(name); a != acc.cend()) {
        pop();
        const AccentInfo info = *a;
        return nested(t, [&] { return accentCommand(*this, t, info); });
    }
    const auto &br = braceCommands();
    if (auto b = br.constFind(name); b != br.cend()) {
        pop();
        const BraceInfo info = *b;
        return nested(t, [&] { return braceCommand(*this, t, info); });
    }
    // mhchem's arrows are the extensible arrows behind its prefix ("\mhchem@xrightarrow"):
    // the layout draws them with the package's longer least length.
    if (extensibleArrows().contains(name) ||
        (name.startsWith(QLatin1String("\\mhchem@")) && extensibleArrows().contains(QLatin1Char('\\') + name.mid(8)))) {
        // The prefix is eight characters long, so mid(8) leaves xrightarrow and the test puts the
        // backslash back. Only the test strips it: t.text reaches the node with the prefix.
        pop();
        return nested(t, [&] { return extensibleArrow(*this, t); });
    }
    // Comes after all the tables above, so unlike a register stored in the table's state, one
    // found here does not hide a command, symbol or accent of the same name.
    if (auto r = registerOf(table, name)) {
        pop();
        return registerRule(t, *r);
    }
    pop();
    // A name cut off by the end of the input may still grow into a known one, so it is not
    // reported as undefined.
    if (isPartialAtEnd(t)) return makeNode<IncompleteNode>(t.span, name);
    const auto suggested = suggestion(name);
    QString message = QStringLiteral("Undefined control sequence: ") + name;
    if (suggested) message += QStringLiteral(" (did you mean %1?)").arg(*suggested);
    return errorNode(QStringLiteral("undefinedControlSequence"), message, t);
}

// A null result means that the command itself gives no node: a character code outside Unicode is
// dropped, a math character goes back into the input as tokens to be parsed next, and the other
// kinds carry out an assignment.
NodePtr LatexParser::registerRule(const Token &t, const RegisterRef &ref)
{
    switch (ref.kind) {
    case RegisterKind::chardef: {
        // A missing value counts as 0. The value 65 gives the letter A, as text in text mode and
        // otherwise as a symbol whose atom type comes from the character.
        const qint64 v = ref.defaultValue ? asInt(*ref.defaultValue) : 0;
        if (v < 0 || v > 0x10FFFF) return nullptr;
        const char32_t cp = char32_t(v);
        const QString s = QString::fromUcs4(&cp, 1);
        if (mode == Mode::text) return makeNode<TextNode>(t.span, s);
        return makeNode<SymbolNode>(t.span, s, atomForCharacter(s));
    }
    case RegisterKind::mathchardef:
        pushBackAll(mathCharTokens(ref.defaultValue ? asInt(*ref.defaultValue) : 0, t.span));
        return nullptr;
    default: guarded([&] { assignRegister(*x_, ref); }); return nullptr;
    }
}

} // namespace tesk::latex
