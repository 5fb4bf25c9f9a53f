// Composition of the built-in macro layer, its token macros and the small function macros
// that need no file of their own.
#include "tesk_latex/macros/commands.h"

namespace tesk::latex {
namespace detail {
namespace {

void append(TokenList &out, const TokenList &t) { out.insert(out.end(), t.begin(), t.end()); }

// \Braket, \set, \Set: brackets around the argument, bars at brace depth 0 replaced.
MacroCallback braketSet(QString open, QString separator, QString close, bool allBars)
{
    return [=](MacroExpander &x, const Token &cmd) -> TokenList {
        const MacroArgument arg = x.readArgument();
        const SourceSpan use = useSpan(cmd, arg.end);
        TokenList out = lexAt(open, use);
        int depth = 0;
        bool replaced = false;
        for (const Token &t : arg.tokens) {
            if (isOpenBrace(t)) ++depth;
            else if (isCloseBrace(t)) --depth;
            if (depth == 0 && t.isChar(u'|') && (allBars || !replaced)) {
                append(out, lexAt(separator, t.span));
                replaced = true;
                continue;
            }
            out.push_back(t);
        }
        if (!arg.missing) append(out, lexAt(close, use));
        return out;
    };
}

void addBodies(LayerBuilder &b)
{
    b.fn(QStringLiteral("\\TextOrMath"), [](MacroExpander &x, const Token &) {
        const TokenList text = x.readArgument().tokens;
        const TokenList math = x.readArgument().tokens;
        return x.mode() == Mode::text ? text : math;
    });
    b.tm(QStringLiteral("~"), QStringLiteral("\\nobreakspace"), 0);
    const std::pair<const char *, const char *> plain[] = {{"\\iff", "\\;\\Longleftrightarrow\\;"},
        {"\\caption", nullptr}, {"\\centering", ""}, {"\\raggedright", ""}, {"\\raggedleft", ""},
        {"\\arraybackslash", ""}, {"\\textsuperscript", "\\TextOrMath{$^{\\text{#1}}$}{{}^{\\text{#1}}}"},
        {"\\textsubscript", "\\TextOrMath{$_{\\text{#1}}$}{{}_{\\text{#1}}}"}, {"\\vfill", ""},
        {"\\implies", "\\;\\Longrightarrow\\;"}, {"\\impliedby", "\\;\\Longleftarrow\\;"}, {"\\thinspace", "\\,"},
        {"\\medspace", "\\:"}, {"\\thickspace", "\\;"}, {"\\negthinspace", "\\!"}, {"\\mathstrut", "\\vphantom{(}"},
        {"\\strut", "\\vphantom{(}"}, {"\\hdots", "\\ldots"}, {"\\dotsb", "\\cdots"}, {"\\dotsm", "\\cdots"},
        {"\\dotsi", "\\!\\cdots"}, {"\\dotsc", "\\ldots"}, {"\\dotso", "\\ldots"}, {"\\dotsx", "\\ldots"},
        {"\\DOTSB", ""}, {"\\DOTSI", ""}, {"\\DOTSX", ""},
        {"\\bmod", "\\mathchoice{\\mskip1mu}{\\mskip1mu}{\\mskip5mu}{\\mskip5mu}\\mathbin{\\mathrm{mod}}"
                   "\\penalty900\\mathchoice{\\mskip1mu}{\\mskip1mu}{\\mskip5mu}{\\mskip5mu}"},
        {"\\pod", "\\allowbreak\\mathchoice{\\mkern18mu}{\\mkern8mu}{\\mkern8mu}{\\mkern8mu}(#1)"},
        {"\\pmod", "\\pod{\\mathrm{mod}\\mkern6mu#1}"},
        {"\\mod",
            "\\allowbreak\\mathchoice{\\mkern18mu}{\\mkern12mu}{\\mkern12mu}{\\mkern12mu}\\operatorname{mod}\\,\\,#1"},
        {"\\argmax", "\\operatorname*{arg\\,max}"}, {"\\argmin", "\\operatorname*{arg\\,min}"},
        {"\\plim", "\\mathop{\\operatorname{plim}}\\limits"}, {"\\injlim", "\\operatorname*{inj\\,lim}"},
        {"\\projlim", "\\operatorname*{proj\\,lim}"}, {"\\varlimsup", "\\mathop{\\overline{\\mathrm{lim}}}\\limits"},
        {"\\varliminf", "\\mathop{\\underline{\\mathrm{lim}}}\\limits"},
        {"\\varinjlim", "\\mathop{\\underrightarrow{\\mathrm{lim}}}\\limits"},
        {"\\varprojlim", "\\mathop{\\underleftarrow{\\mathrm{lim}}}\\limits"},
        {"\\TeX", "\\textrm{T\\kern-.1667em\\raisebox{-.5ex}{E}\\kern-.125em X}"},
        {"\\LaTeX", "\\textrm{L\\kern-.36em\\raisebox{.21em}{\\scriptsize A}\\kern-.15em\\TeX}"},
        {"\\KaTeX", "\\textrm{K\\kern-.17em\\raisebox{.21em}{\\scriptsize A}\\kern-.15em\\TeX}"},
        {"\\bra", "\\mathinner{\\langle{#1}|}"}, {"\\ket", "\\mathinner{|{#1}\\rangle}"},
        {"\\Bra", "\\left\\langle#1\\right|"}, {"\\Ket", "\\left|#1\\right\\rangle"},
        {"\\ensuremath", "\\TextOrMath{$#1$}{#1}"}, {"\\protect", ""}, {"\\makeatletter", ""}, {"\\makeatother", ""},
        {"\\LaTeXe", "\\textrm{\\LaTeX\\kern.15em 2$_{\\textstyle\\varepsilon}$}"},
        {"\\BibTeX", "\\textrm{B\\kern-.05em\\textsc{i\\kern-.025em b}\\kern-.08em\\TeX}"},
        {"\\pageref", "\\textbf{??}"}, {"\\sp", "^"}, {"\\sb", "_"}, {"\\Tiny", "\\tiny"}, {"\\selectfont", ""},
        {"\\hidewidth", ""}, {"\\oldstyle", ""}, {"\\slash", "/"}, {"\\crcr", "\\cr"},
        {"\\textcopyright", "\\text{\u00A9}"}, {"\\registered", "\\text{\u00AE}"}, {"\\Rule", "\\rule{#1}{#2}"},
        {"\\angln", "\\angl{n}"}, {"\\tmspace", "\\TextOrMath{\\kern#1#3}{\\mskip#1#2}\\relax"},
        {"\\smallskip", "\\vspace{\\smallskipamount}"}, {"\\medskip", "\\vspace{\\medskipamount}"},
        {"\\bigskip", "\\vspace{\\bigskipamount}"}, {"\\@secondoftwo", "#2"}, {"\\delimsize", ""}};
    for (const auto &[n, body] : plain) {
        if (!body) continue;
        b.tm(QString::fromLatin1(n), QString::fromUtf8(body));
    }
    b.tm(QStringLiteral("\\@firstoftwo"), QStringLiteral("#1"), 2);
    b.add(QStringLiteral("\\caption"), TokenMacro::parse(QStringLiteral("\\\\\\text{#2}\\\\"), 2, TokenList{}));
    for (const char *n : {"\\fontencoding", "\\extracolsep"}) b.tm(QString::fromLatin1(n), QString(), 1);
    b.add(QStringLiteral("\\buildrel"),
        TokenMacro::parse(QStringLiteral("\\mathrel{\\mathop{\\kern0pt #2}\\limits^{#1}}"), 2, std::nullopt,
            std::vector<TokenList>{TokenList{}, TokenList{controlWord(QStringLiteral("\\over"), {})}, TokenList{}}));
    b.fn(
        QStringLiteral("\\Braket"), braketSet(QStringLiteral("\\left\\langle "), QStringLiteral("\\,\\middle\\vert\\,"),
                                        QStringLiteral("\\right\\rangle "), true));
    // \braket{\psi|\phi} as the braket package writes it, and \braket{\psi}{\phi} as physics
    // writes it: a second group after the first is the ket, not a formula of its own.
    b.fn(QStringLiteral("\\braket"), [](MacroExpander &x, const Token &cmd) -> TokenList {
        const MacroArgument bra = x.readArgument();
        TokenList out = lexAt(QStringLiteral("\\mathinner{\\langle{"), useSpan(cmd, bra.end));
        append(out, bra.tokens);
        if (bra.missing) return out;
        int end = bra.end;
        x.skipRawSpaces();
        if (isOpenBrace(x.peekRaw())) {
            const MacroArgument ket = x.readArgument();
            append(out, lexAt(QStringLiteral("}|{"), useSpan(cmd, ket.end)));
            append(out, ket.tokens);
            if (ket.missing) return out;
            end = ket.end;
        }
        append(out, lexAt(QStringLiteral("}\\rangle}"), useSpan(cmd, end)));
        return out;
    });
    b.fn(QStringLiteral("\\set"),
        braketSet(QStringLiteral("\\{\\,"), QStringLiteral("\\mid "), QStringLiteral("\\,\\}"), false));
    b.fn(QStringLiteral("\\Set"), braketSet(QStringLiteral("\\left\\{\\:"), QStringLiteral("\\;\\middle\\vert\\;"),
                                      QStringLiteral("\\:\\right\\}"), false));
    b.fn(QStringLiteral("\\openup"), [](MacroExpander &x, const Token &) -> TokenList {
        TexScanner s(x);
        if (auto l = s.scanDimen()) {
            const auto jot = registerOf(x.table(), QStringLiteral("\\jot"));
            if (jot) setRegister(x.table(), *jot, asLength(registerValue(x.table(), *jot)) + *l);
        }
        return {};
    });
    b.add(QStringLiteral("\\bgroup"), letCharacter(charToken(QStringLiteral("{"), {})));
    b.add(QStringLiteral("\\egroup"), letCharacter(charToken(QStringLiteral("}"), {})));
    // Colour shorthands.
    const std::pair<const char *, const char *> colours[] = {{"blue", "6495ED"}, {"orange", "FFA500"},
        {"pink", "FF00AF"}, {"red", "DF0030"}, {"green", "28AE7B"}, {"purple", "9D38BD"}, {"gray", nullptr},
        {"blueA", "CCFAFF"}, {"blueB", "80F6FF"}, {"blueC", "63D9EA"}, {"blueD", "11ACCD"}, {"blueE", "0C7F99"},
        {"tealA", "94FFF5"}, {"tealB", "26EDD5"}, {"tealC", "01D1C1"}, {"tealD", "01A995"}, {"tealE", "208170"},
        {"greenA", "B6FFB0"}, {"greenB", "8AF281"}, {"greenC", "74CF70"}, {"greenD", "1FAB54"}, {"greenE", "0D923F"},
        {"goldA", "FFD0A9"}, {"goldB", "FFBB71"}, {"goldC", "FF9C39"}, {"goldD", "E07D10"}, {"goldE", "A75A05"},
        {"redA", "FCA9A9"}, {"redB", "FF8482"}, {"redC", "F9685D"}, {"redD", "E84D39"}, {"redE", "BC2612"},
        {"maroonA", "FFBDE0"}, {"maroonB", "FF92C6"}, {"maroonC", "ED5FA6"}, {"maroonD", "CA337C"},
        {"maroonE", "9E034E"}, {"purpleA", "DDD7FF"}, {"purpleB", "C6B9FC"}, {"purpleC", "AA87FF"},
        {"purpleD", "7854AB"}, {"purpleE", "543B78"}, {"mintA", "F5F9E8"}, {"mintB", "EDF2DF"}, {"mintC", "E0E5CC"},
        {"grayA", "F6F7F7"}, {"grayB", "F0F1F2"}, {"grayC", "E3E5E6"}, {"grayD", "D6D8DA"}, {"grayE", "BABEC2"},
        {"grayF", "888D93"}, {"grayG", "626569"}, {"grayH", "3B3E40"}, {"grayI", "21242C"}, {"kaBlue", "314453"},
        {"kaGreen", "71B307"}};
    for (const auto &[n, hex] : colours) {
        const QString body = hex ? QStringLiteral("\\textcolor[HTML]{%1}{#1}").arg(QString::fromLatin1(hex))
                                 : QStringLiteral("\\textcolor{gray}{#1}");
        b.tm(QStringLiteral("\\") + QString::fromLatin1(n), body, 1);
    }
    b.fn(QStringLiteral("\\providecolor"), [](MacroExpander &x, const Token &) -> TokenList {
        for (int i = 0; i < 3; ++i) x.readArgument();
        return {};
    });
}

const char *const kLatexLevelOrder[] = {"\\def", "\\gdef", "\\edef", "\\xdef", "\\global", "\\show", "\\message",
    "\\errmessage", "\\let", "\\futurelet", "\\newcommand", "\\renewcommand", "\\providecommand",
    "\\DeclareRobustCommand", "\\DeclareMathOperator", "\\DeclarePairedDelimiter", "\\DeclarePairedDelimiterX",
    "\\DeclarePairedDelimiterXPP", "\\delimsize", "\\expandafter", "\\noexpand", "\\@ifstar", "\\@ifnextchar",
    "\\@firstoftwo", "\\@secondoftwo", "\\TextOrMath", "\\char", "~", "\\iff", "\\caption", "\\centering",
    "\\raggedright", "\\raggedleft", "\\arraybackslash", "\\textsuperscript", "\\textsubscript", "\\vfill", "\\implies",
    "\\impliedby", "\\thinspace", "\\medspace", "\\thickspace", "\\negthinspace", "\\mathstrut", "\\strut", "\\hdots",
    "\\dotsb", "\\dotsm", "\\dotsi", "\\dotsc", "\\dotso", "\\dotsx", "\\dots", "\\DOTSB", "\\DOTSI", "\\DOTSX",
    "\\bmod", "\\pod", "\\pmod", "\\mod", "\\argmax", "\\argmin", "\\plim", "\\injlim", "\\projlim", "\\varlimsup",
    "\\varliminf", "\\varinjlim", "\\varprojlim", "\\TeX", "\\LaTeX", "\\KaTeX", "\\bra", "\\ket", "\\braket", "\\Bra",
    "\\Ket", "\\Braket", "\\set", "\\Set", "\\ensuremath", "\\protect", "\\makeatletter", "\\makeatother", "\\LaTeXe",
    "\\BibTeX", "\\pageref", "\\xspace", "\\sp", "\\sb", "\\Tiny", "\\fontsize", "\\selectfont", "\\fontfamily",
    "\\fontseries", "\\fontshape", "\\usefont", "\\fontencoding", "\\mathversion", "\\makebox", "\\framebox",
    "\\parbox", "\\extracolsep", "\\newcolumntype", "\\smallskip", "\\medskip", "\\bigskip", "\\openup", "\\hidewidth",
    "\\oldstyle", "\\slash", "\\buildrel", "\\crcr", "\\bgroup", "\\egroup", "\\textcopyright", "\\registered",
    "\\Rule", "\\angln", "\\tmspace"};

struct Layer {
    MacroMapPtr map;
    QStringList names;
};

const Layer &layer()
{
    static const Layer l = [] {
        LayerBuilder b;
        addPrimitives(b);
        addXparse(b);
        addMathChar(b);
        const qsizetype tableNames = b.order.size();
        addDefinitions(b);
        addPairedDelimiters(b);
        addFontCommands(b);
        addBodies(b);
        // The names of the LaTeX-level entries in their documented order (command
        // suggestions list them in this order).
        QStringList order = b.order.mid(0, tableNames);
        for (const char *n : kLatexLevelOrder) order << QString::fromLatin1(n);
        for (const QString &n : b.order.mid(tableNames))
            if (!order.contains(n)) order << n;
        return Layer{fixedMacros(b.map), order};
    }();
    return l;
}

} // namespace
} // namespace detail

const MacroMapPtr &builtinMacroMap() { return detail::layer().map; }
const MacroHash &builtinMacros() { return detail::layer().map->entries; }
const QStringList &builtinMacroNames() { return detail::layer().names; }

} // namespace tesk::latex
