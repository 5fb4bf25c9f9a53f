// The package macro table: about two hundred and thirty commands of amsmath, mathtools,
// nccmath, commath, interval, tensor, empheq, diffcoeff and web math renderers. Nearly
// every entry rewrites itself into TeX the parser already reads; the definers (colours,
// arrows, environments, \difdef, \intervalconfig) keep what they define in the document's
// macro table, so it ends with the TeX group it was made in.
#include "tesk_latex/macros/extensions/packages.h"

#include "tesk_latex/macros/extensions/args.h"
#include "tesk_latex/macros/extensions/reader.h"

#include <QRegularExpression>

namespace tesk::latex::pkg {

namespace {

// Collects the table entries in its member m, which build() hands over at the end. The helpers
// differ in what they read from the input: body() takes a replacement text, while ignore() takes
// an argument signature and gives back nothing.
struct Builder : OrderedMacrosBuilder {
    // args is passed where the text mentions fewer parameters than the command takes. \mathtip has
    // the text {#1} with a count of 2, so its second argument is read and dropped rather than left
    // behind in the formula.
    void body(const QString &name, const QString &text, std::optional<int> args = std::nullopt)
    {
        add(name, TokenMacro::parse(text, args));
    }
    void body(const char *name, const char *text, std::optional<int> args = std::nullopt)
    {
        body(QString::fromLatin1(name), QString::fromUtf8(text), args);
    }
    // Use this rather than an empty body when the command takes arguments. An empty body removes
    // just the command name, and its arguments would then be typeset.
    void ignore(const char *name, const char *signature)
    {
        add(name, xparse(QString::fromLatin1(signature), [](const Args &) { return Parts(); }));
    }
};

QString trimmedOr(const Args &a, size_t i, const QString &fallback) { return a.has(i) ? trimmedText(a[i]) : fallback; }

// ---------------------------------------------------------------- tensors

// One script group per index on an empty base: ^a_b gives {}^{a}{}_{b}.
Parts staggered(const TokenList &tokens)
{
    // The first of two collectors: p receives finished pieces, while plain gathers ordinary tokens
    // until a script or the end flushes them. The flush has to come before a script is written, or
    // the output would change order.
    Parts p;
    TokenList plain;
    auto flushPlain = [&] {
        if (!plain.empty()) p << plain;
        plain.clear();
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (!(t.isChar(u'^') || t.isChar(u'_'))) {
            // Spaces between indices are dropped, so they neither reach the output nor split a run
            // of plain tokens.
            if (!t.isSpace()) plain.push_back(t);
            continue;
        }
        flushPlain();
        TokenList group;
        // A braced script is copied up to its matching brace, outer braces included, so ^{ab}
        // becomes {}^{{ab}}. Counting depth lets inner groups pass through whole.
        if (i + 1 < tokens.size() && tokens[i + 1].isChar(u'{')) {
            int depth = 0;
            size_t j = i + 1;
            for (; j < tokens.size(); ++j) {
                group.push_back(tokens[j]);
                if (tokens[j].isChar(u'{')) ++depth;
                else if (tokens[j].isChar(u'}') && --depth == 0) break;
            }
            // Leaves i on the closing brace, and the loop's own increment then steps past it. If
            // the braces never balance, j has reached the size, and the clamp puts i on the last
            // token so that the loop ends.
            i = std::min(j, tokens.size() - 1);
        } else if (i + 1 < tokens.size()) {
            // An unbraced script takes exactly one token. A ^ or _ at the very end takes none and
            // gives an empty script.
            group.push_back(tokens[++i]);
        }
        p << QStringLiteral("{}") + t.text + QLatin1Char('{') << group << "}";
    }
    flushPlain();
    return p;
}

// ---------------------------------------------------------------- commath

// The size prefix of an optional level: none for 0, empty for automatic (-1), else the
// \big command of levels 1 to 4.
std::optional<QString> commathSize(const MacroArgument *a, int fallback)
{
    // Absent, non-numeric and out-of-range levels all end up as the caller's fallback: "2" gives
    // \Big, while "7" or "x" gives whatever the fallback stands for. Callers must pass a fallback
    // from -1 to 4 themselves, since it is not checked.
    int level = fallback;
    if (a) {
        bool ok = false;
        const int v = trimmedText(*a).toInt(&ok);
        // The upper bound also protects the array lookup below, where level 4 reads the last
        // entry, sizes[3].
        if (ok && v >= -1 && v <= 4) level = v;
    }
    static const char *const sizes[] = {"\\big", "\\Big", "\\bigg", "\\Bigg"};
    if (level == 0) return std::nullopt;
    if (level < 0) return QString();
    return QString::fromLatin1(sizes[level - 1]);
}

// Builds a derivative whose optional order goes on the symbol above and on the variable below:
// \od[2]{y}{x} gives \frac{\mathrm{d}^{2}y}{\mathrm{d}x^{2}}. A null style leaves the fraction in
// the surrounding style.
MacroPtr commathDerivative(const char *symbol, const char *style)
{
    const QString sym = QString::fromLatin1(symbol);
    const QString st = style ? QString::fromLatin1(style) : QString();
    return xparse(QStringLiteral("o m m"), [sym, st](const Args &a) -> Parts {
        Parts p;
        // The brace opened here keeps the style switch from reaching the rest of the formula, so
        // it must be closed under the same condition after the fraction.
        if (!st.isEmpty()) p << QLatin1Char('{') + st;
        p << "\\frac{" << sym << grp(a.get(0), "^{", "}") << a[1] << "}{" << sym << a[2] << grp(a.get(0), "^{", "}")
          << "}";
        if (!st.isEmpty()) p << "}";
        return p;
    });
}

// The arguments are the function, the total order, then each variable followed by its order.
// \md{f}{5}{x}{2}{y}{3} gives \frac{\partial^{5} f}{\partial x^{2}\partial y^{3}}. The total is
// taken as written, not added up from the other two.
MacroPtr commathMixed(const char *fraction, bool inner)
{
    const QString frac = QString::fromLatin1(fraction);
    return xparse(QStringLiteral("m m m m m m"), [frac, inner](const Args &a) -> Parts {
        // An empty order yields no script at all instead of an empty ^{}.
        auto order = [&a](size_t i) { return a[i].tokens.empty() ? Parts() : (Parts("^{") << a[i] << "}"); };
        Parts p;
        if (inner) p << "\\mathinner{";
        p << frac + QStringLiteral("{\\partial") << order(1) << " " << a[0] << "}{\\partial " << a[2] << order(3)
          << "\\partial " << a[4] << order(5) << "}";
        if (inner) p << "}";
        return p;
    });
}

// ---------------------------------------------------------------- intervals

const QString &intervalConfigName()
{
    // The name contains a space, where TeX's normal reading of a control word would stop, so it
    // stays apart from commands typed in a document.
    static const QString n = QStringLiteral("\\interval config");
    return n;
}

// Reads the options and both endpoints, merges the option sources into one key list, then picks a
// fence for each side. With no configuration, \linterval{0}{1} gives \mathopen{]}0,1\mathclose{]}.
TokenList interval(MacroExpander &x, const Token &t, const QString &preset)
{
    const std::optional<MacroArgument> O = x.readOptionalArgument();
    if (O && O->missing) return out(t, O->end, Parts("{"));
    const MacroArgument A = x.readArgument();
    const MacroArgument B = A.missing ? MacroArgument{{}, A.end, true} : x.readArgument();
    QStringList texts;
    if (const auto *config = macroAs<TokenMacro>(x.table()[intervalConfigName()])) {
        // Reading the accumulated configuration back counts like expanding it.
        x.chargeTokens(qint64(config->body().size()), t);
        texts << text(config->body());
    }
    // The order of joining sets the precedence: stored configuration, then the command's preset,
    // then the options of this call. The loop overwrites as it goes, so a later value for a fence
    // or the separator replaces an earlier one.
    texts << preset;
    if (O) texts << text(O->tokens);
    // By default an open side is drawn with a bracket turned outwards, as in ]a,b[. The four
    // fences are kept apart because a key may change the open form of a side whether or not that
    // side turns out to be open.
    QString lOpen = QStringLiteral("]"), lClosed = QStringLiteral("["), rOpen = QStringLiteral("["),
            rClosed = QStringLiteral("]");
    QString separator = QStringLiteral(","), scaling, colour;
    // The keys can set these flags but not clear them, so a side opened by the configuration or
    // the preset stays open whatever the call's own options say.
    bool openLeft = false, openRight = false;
    for (const KeyValue &kv : keyvals(texts.join(QLatin1Char(',')))) {
        const QString v = kv.second.value_or(QString());
        const QString &k = kv.first;
        if (k == QLatin1String("left open fence")) lOpen = v;
        else if (k == QLatin1String("left closed fence")) lClosed = v;
        else if (k == QLatin1String("right open fence")) rOpen = v;
        else if (k == QLatin1String("right closed fence")) rClosed = v;
        else if (k == QLatin1String("separator symbol")) separator = v;
        else if (k == QLatin1String("open left")) openLeft = true;
        else if (k == QLatin1String("open right")) openRight = true;
        else if (k == QLatin1String("open")) openLeft = openRight = true;
        else if (k == QLatin1String("scaled")) scaling = kv.second ? v : QStringLiteral("auto");
        else if (k == QLatin1String("soft open fences")) {
            // This replaces the open fences chosen so far, and a fence key that comes later in the
            // list can still override it.
            lOpen = QStringLiteral("(");
            rOpen = QStringLiteral(")");
        } else if (k == QLatin1String("colorize")) colour = v;
    }
    const QString L = openLeft ? lOpen : lClosed, R = openRight ? rOpen : rClosed;
    const bool autoScale = scaling == QLatin1String("auto");
    Parts p;
    // The colour text is inserted unchanged after an opening brace, and the matching brace at the
    // end confines its effect to this interval.
    if (!colour.isEmpty()) p << QLatin1Char('{') + colour + QLatin1Char(' ');
    // \left and \right would make the whole an inner atom with extra space around it. The empty
    // \mathopen and the enclosing \mathclose give it the outer spacing of ordinary delimiters. The
    // blank after the fence keeps one such as \langle from merging with a letter that follows.
    p << (autoScale ? QStringLiteral("\\mathopen{}\\mathclose{\\left") + L + QLatin1Char(' ')
                    : QStringLiteral("\\mathopen{") + scaling + L + QLatin1Char('}'));
    p << A << separator << B;
    p << (autoScale ? QStringLiteral("\\right") + R + QLatin1Char('}')
                    : QStringLiteral("\\mathclose{") + scaling + R + QLatin1Char('}'));
    if (!colour.isEmpty()) p << "}";
    return out(t, B.end, p);
}

// Appends to the stored configuration and produces no output. After \intervalconfig{separator
// symbol=;} and \intervalconfig{open} the stored text is ",separator symbol=;,open". The empty
// first item matches no key in interval().
TokenList intervalConfig(MacroExpander &x, const Token &t)
{
    const MacroArgument a = x.readArgument();
    const auto *config = macroAs<TokenMacro>(x.table()[intervalConfigName()]);
    // An empty list for current to refer to when nothing is stored yet. It must live as long as
    // that reference does.
    const TokenList none;
    const TokenList &current = config ? config->body() : none;
    // The new configuration copies the one before it: work the parse pays for like
    // produced tokens, charged before it is done.
    x.chargeTokens(qint64(current.size() + a.tokens.size()) + 1, t);
    TokenList body;
    body.reserve(current.size() + a.tokens.size() + 1);
    // current points into the macro held by the table, so its tokens are copied before set()
    // replaces that macro. Storing a new object also leaves the earlier configuration unchanged.
    body = current;
    body.push_back(Token(TokenKind::character, QStringLiteral(","), t.span));
    body.insert(body.end(), a.tokens.begin(), a.tokens.end());
    x.table().set(intervalConfigName(), std::make_shared<TokenMacro>(std::move(body)));
    return {};
}

// The preset is a key list that may be empty or end in a comma. The empty items this leaves after
// joining match none of the keys.
MacroPtr intervalCommand(const char *preset)
{
    const QString p = QString::fromLatin1(preset);
    return std::make_shared<FunctionMacro>([p](MacroExpander &x, const Token &t) { return interval(x, t, p); });
}

// ---------------------------------------------------------------- \unicode

TokenList unicodeChar(MacroExpander &x, const Token &t)
{
    x.readOptionalArgument();
    x.readOptionalArgument();
    const MacroArgument a = x.readArgument();
    if (a.missing) return {};
    const QString C = trimmedText(a);
    static const QRegularExpression hex(QStringLiteral("^(?:0?[xX]|U\\+)([0-9A-Fa-f]+)$"));
    // A sign is accepted here so that "-5" parses as a number and is then turned down by the range
    // check, with the same report as any other bad code.
    static const QRegularExpression decimal(QStringLiteral("^[-+]?[0-9]+$"));
    bool ok = false;
    qlonglong v = -1;
    if (const QRegularExpressionMatch m = hex.match(C); m.hasMatch()) v = m.captured(1).toLongLong(&ok, 16);
    else if (decimal.match(C).hasMatch()) v = C.toLongLong(&ok, 10);
    // ok stays false when neither pattern matches and also when the digits overflow 64 bits, so
    // both cases are reported. 0x10FFFF is the last Unicode code point.
    if (!ok || v < 0 || v > 0x10FFFF) {
        x.report(QStringLiteral("invalidCharacter"), QStringLiteral("Invalid character code '%1' for \\unicode").arg(C),
            {t.span.start, std::max(t.span.end, a.end)});
        return {};
    }
    // TeX reads a number after the double quote as hexadecimal and accepts just the capital
    // letters A to F as digits, hence toUpper().
    return out(t, a.end, Parts(QStringLiteral("\\char\"") + QString::number(v, 16).toUpper()));
}

// ---------------------------------------------------------------- mathtools handlers

MacroPtr cramped(const char *lap)
{
    const QString l = QString::fromLatin1(lap);
    return xparse(QStringLiteral("o m"), [l](const Args &a) -> Parts {
        Parts p(l + QStringLiteral("{\\cramped"));
        return p << grp(a.get(0), "[", "]") << "{" << a[1] << "}}";
    });
}

// Draws one box across an alignment point. The visible box has no width, and invisible copies of
// the two halves give each column its size. \Aboxed{a&=b} draws \boxed{a=b} and reserves room for
// "a" before the & and "=b" after it.
Parts aboxed(const Args &a)
{
    const MacroArgument &A = a[0];
    int depth = 0;
    // The token count serves as "no & found". A missing argument skips the search and so takes the
    // plain \boxed path too.
    size_t amp = A.tokens.size();
    for (size_t i = 0; i < A.tokens.size() && !A.missing; ++i) {
        const Token &t = A.tokens[i];
        // Just an & outside all braces splits the argument; one inside a group belongs to that
        // group.
        if (t.isChar(u'{')) ++depth;
        else if (t.isChar(u'}')) --depth;
        else if (depth == 0 && t.isChar(u'&')) {
            amp = i;
            break;
        }
    }
    if (amp == A.tokens.size()) return Parts("\\boxed{") << A << "}";
    const TokenList L(A.tokens.begin(), A.tokens.begin() + qsizetype(amp)),
        R(A.tokens.begin() + qsizetype(amp) + 1, A.tokens.end());
    Parts p("\\mathrlap{\\boxed{");
    // The two kerns cancel: what is taken away before the & is given back after it, so the total
    // width does not change. The empty group before the right half gives a leading relation such
    // as = its normal space on the left.
    return p << L << R << "}}\\hphantom{\\boxed{" << L << "}}\\mkern-6.12mu&\\hphantom{{}" << R << "}\\mkern6.12mu";
}

// The contents are set with no width and the \hspace around them makes up the whole, so the result
// is as wide as asked whatever it holds. \mathmakebox[3em]{x} gives
// \hspace{1.5em}\mathclap{x}\hspace{1.5em}.
Parts mathmakebox(const Args &a)
{
    const std::optional<Dimension> width = a.has(0) ? parseDimension(trimmedText(a[0])) : std::nullopt;
    // With no width, or one that cannot be parsed, the contents are returned without a box and the
    // position is not looked at.
    if (!width) return Parts(a[2]);
    const QString pos = trimmedOr(a, 1, QStringLiteral("c"));
    const QString W = width->toString();
    QString half = shortestDecimal(width->value / 2);
    // Half of 3em is written 1.5em, while half of 4em would be a bare 2 and is written 2.0em.
    if (!half.contains(QLatin1Char('.'))) half += QStringLiteral(".0");
    const QString H = half + unitName(width->unit);
    Parts p;
    if (pos == QLatin1String("l"))
        return p << "\\mathrlap{" << a[2] << QStringLiteral("}\\hspace{") + W + QLatin1Char('}');
    if (pos == QLatin1String("r"))
        return p << QStringLiteral("\\hspace{") + W + QStringLiteral("}\\mathllap{") << a[2] << "}";
    // Any position other than l or r is centred, including values not known here.
    return p << QStringLiteral("\\hspace{") + H + QStringLiteral("}\\mathclap{") << a[2]
             << QStringLiteral("}\\hspace{") + H + QLatin1Char('}');
}

// Fixed notation keeps exponents and rounding noise out of the TeX text, and QString::number
// writes a decimal point in every locale.
QString twoDecimals(double v) { return QString::number(v, 'f', 2); }

// Relations, roots and amsmath extras.
void addRelationsRootsAndExtras(Builder &b)
{
    b.body("\\relbar", "\\mathrel{\\smash-}");
    b.body("\\Relbar", "\\mathrel{=}");
    b.body("\\joinrel", "\\mathrel{\\mkern-3mu}");
    // An alias without parameters reads nothing itself, so whatever follows \sqrtsign, an optional
    // root index included, is read by \sqrt. Other name-for-name entries in the table rely on the
    // same thing.
    b.body("\\sqrtsign", "\\sqrt");
    b.body("\\AmS", "{\\mathcal{A}\\mkern-3mu\\raisebox{-.5ex}{$\\mathcal{M}$}\\mkern-2.25mu\\mathcal{S}}");
    b.body("\\idotsint", "\\int\\mkern-6mu\\cdots\\mkern-6mu\\int");
    b.body("\\dotsint", "\\int\\mkern-6mu\\cdots\\mkern-6mu\\int");
    b.body("\\mspace", "\\mskip#1");
    b.body("\\overunderset", "\\overset{#1}{\\underset{#2}{#3}}");
    b.body("\\thetag", "(\\text{#1})");
    b.body("\\nobreakdash", "");
    b.body("\\shoveleft", "#1");
    b.body("\\shoveright", "#1");
    b.body("\\eqalign", "\\begin{aligned}#1\\end{aligned}");
    b.ignore("\\raisetag", "m");
    b.ignore("\\displaybreak", "o");
    b.ignore("\\allowdisplaybreaks", "o");
    for (const char *accent : {"Acute", "Bar", "Breve", "Check", "Ddot", "Dot", "Grave", "Hat", "Tilde", "Vec"}) {
        const QString a = QString::fromLatin1(accent);
        b.body(QLatin1Char('\\') + a, QLatin1Char('\\') + a.toLower() + QStringLiteral("{#1}"));
    }
    b.body("\\sphat", "^{\\hat{}}");
    b.body("\\spcheck", "^{\\vee}");
    b.body("\\sptilde", "^{\\sim}");
    b.body("\\spdot", "^{\\text{.}}");
    b.body("\\spddot", "^{\\text{..}}");
    b.body("\\spdddot", "^{\\text{...}}");
    b.body("\\spbreve", "^{\\breve{}}");
    // A rule of no width that stretches the line: "t" extends it upwards, "b" downwards, and no
    // argument does both. \bigstrut[t] has height 1.04 and depth 0.36 and gives
    // \rule[-0.36em]{0pt}{1.40em}; the second size is height plus depth because the rule starts
    // below the baseline.
    b.add("\\bigstrut", xparse(QStringLiteral("o"), [](const Args &a) -> Parts {
        const QString P = trimmedOr(a, 0, QString());
        const double height = 0.84 + (P == QLatin1String("b") ? 0 : 0.2),
                     depth = 0.36 + (P == QLatin1String("t") ? 0 : 0.2);
        return Parts(QStringLiteral("\\rule[-") + twoDecimals(depth) + QStringLiteral("em]{0pt}{") +
                     twoDecimals(height + depth) + QStringLiteral("em}"));
    }));
    b.body("\\ordinarycolon", "\\mathord{:}");
    // The negative kern is itself wrapped in \mathrel, so relations stand next to relations,
    // between which TeX adds no space, and the parts read as one symbol.
    b.body("\\colondash", "\\vcentcolon\\mathrel{\\mkern-1.2mu}\\mathrel{-}");
    b.body("\\Colondash", "\\dblcolon\\mathrel{\\mkern-1.2mu}\\mathrel{-}");
    b.body("\\dashcolon", "\\mathrel{-}\\mathrel{\\mkern-1.2mu}\\vcentcolon");
    b.body("\\Dashcolon", "\\mathrel{-}\\mathrel{\\mkern-1.2mu}\\dblcolon");
    b.body("\\Approxcolon", "\\approx\\mathrel{\\mkern-1.2mu}\\dblcolon");
    b.body("\\Simcolon", "\\sim\\mathrel{\\mkern-1.2mu}\\dblcolon");
}

// mathtools.
void addMathtools(Builder &b)
{
    b.body("\\adjustlimits", "");
    b.body("\\crampedsubstack", "\\substack{#1}");
    b.body("\\mathmbox", "#1");
    // A fraction without a bar, whose \quad after the first line and before the second shifts them
    // to the left and right. This one asks for \textstyle because the parts of a text style
    // fraction would shrink to script size; \splitdfrac is in display style, where they do not.
    b.body("\\splitfrac", "\\genfrac{}{}{0pt}{1}{\\textstyle #1\\quad}{\\textstyle\\quad #2}");
    b.body("\\splitdfrac", "\\genfrac{}{}{0pt}{0}{#1\\quad}{\\quad #2}");
    b.body("\\xLongleftarrow", "\\xLeftarrow");
    b.body("\\xLongrightarrow", "\\xRightarrow");
    b.body("\\xlongleftarrow", "\\xleftarrow");
    b.body("\\xlongrightarrow", "\\xrightarrow");
    b.body("\\xLongleftrightarrow", "\\xLeftrightarrow");
    b.body("\\xlongleftrightarrow", "\\xleftrightarrow");
    // The body does not use the argument, so the explicit count of 1 is what makes it disappear.
    b.body("\\vdotswithin", "\\vdots", 1);
    b.body("\\shortvdotswithin", "\\vdots", 1);
    b.body("\\refeq", "\\ref{#1}");
    b.body("\\SwapAboveDisplaySkip", "");
    // In TeX this body is the row break \\, doubled once more for the C++ literal.
    b.body("\\MTFlushSpaceAbove", "\\\\");
    b.body("\\MTFlushSpaceBelow", "\\\\");
    b.body("\\textllap", "\\llap{#1}");
    b.body("\\textrlap", "\\rlap{#1}");
    b.body("\\textclap", "\\clap{#1}");
    b.ignore("\\noeqref", "m");
    b.ignore("\\mathtoolsset", "m");
    b.ignore("\\reDeclarePairedDelimiterInnerWrapper", "m m m");
    // The star is read so that it is not typeset, but has no effect here. The optional argument
    // replaces the default arrow.
    b.add("\\ArrowBetweenLines", xparse(QStringLiteral("s o"), [](const Args &a) -> Parts {
        return a.has(1) ? Parts(a[1]) : Parts("\\Updownarrow");
    }));
    b.add("\\Aboxed", xparse(QStringLiteral("m"), aboxed));
    b.add("\\crampedclap", cramped("\\mathclap"));
    b.add("\\crampedllap", cramped("\\mathllap"));
    b.add("\\crampedrlap", cramped("\\mathrlap"));
    b.add("\\xmathstrut", xparse(QStringLiteral("o m"), [](const Args &) { return Parts("\\mathstrut"); }));
    // The first kern gives the left column a width of N em and the second moves back by the same
    // amount after the &, so the line starts at the left edge of that column. N is joined to "em"
    // as text and must be a bare number.
    b.add("\\MoveEqLeft", xparse(QStringLiteral("o"), [](const Args &a) -> Parts {
        const QString N = trimmedOr(a, 0, QStringLiteral("2"));
        return Parts(QStringLiteral("\\kern") + N + QStringLiteral("em&\\kern-") + N + QStringLiteral("em"));
    }));
    b.add("\\mathmakebox", xparse(QStringLiteral("o o m"), mathmakebox));
    // Each definer is shared by its "new" and "renew" name, so the two names of a pair behave
    // alike.
    const MacroPtr gathered = newGatheredCommand(), cases = newCasesCommand(), arrows = newExtArrowCommand();
    b.add("\\newgathered", gathered);
    b.add("\\renewgathered", gathered);
    b.add("\\newcases", cases);
    b.add("\\renewcases", cases);
    b.add("\\newextarrow", arrows);
    b.add("\\Newextarrow", arrows);
}

// nccmath.
void addNccmath(Builder &b)
{
    b.body("\\medmath", "\\mathord{\\raise{0.05em}{\\footnotesize\\displaystyle #1}}");
    // The \medmath inside is expanded when the result is read again, so these entries may refer to
    // each other whatever their order. \displaylimits sets limits above and below in display
    // style, while \medint keeps them at the side.
    b.body("\\medop", "\\mathop{\\medmath{#1}}\\displaylimits");
    b.body("\\medint", "\\mathop{\\medmath{\\int}}\\nolimits");
    b.body("\\mfrac", "\\medmath{\\frac{#1}{#2}}");
    b.body("\\mbinom", "\\Bigl(\\medmath{\\genfrac{}{}{0pt}{}{#1}{#2}}\\Bigr)");
    b.body("\\underrel", "\\mathrel{\\underset{#2}{#1}}");
    b.body("\\useshortskip", "");
}

// Accents and bold.
void addAccentsAndBold(Builder &b)
{
    b.body("\\hm", "\\bm{#1}");
    b.body("\\accentset", "\\overset{#1}{#2}");
    // The empty group after #1 serves as the argument when #1 is an accent command such as \hat,
    // which would otherwise take the closing brace as its next token.
    b.body("\\underaccent", "\\underset{#1{}}{#2}");
    b.body("\\undertilde", "\\utilde{#1}");
    b.body("\\ring", "\\mathring{#1}");
    b.body("\\widering", "\\overset{\\displaystyle\\smash{\\raisebox{-1.6ex}{$\\mathring{}$}}}{\\wideparen{#1}}");
    for (const char *n : {"\\RaggedRight", "\\RaggedLeft", "\\Centering"}) b.body(n, "");
}

// Tensor indices and nuclides.
void addTensorIndicesAndNuclides(Builder &b)
{
    b.add("\\indices", xparse(QStringLiteral("s m"),
                           [](const Args &a) -> Parts { return a.flag(0) ? Parts(a[1]) : staggered(a[1].tokens); }));
    // The star stacks the indices as ordinary scripts; without it each keeps its own column.
    // \tensor[^a]{T}{_b^c} gives {}^{a}{T}{}_{b}{}^{c}. In the starred form the {} gives the
    // leading indices an empty base, so they do not attach to what comes before.
    b.add("\\tensor", xparse(QStringLiteral("s o m m"), [](const Args &a) -> Parts {
        Parts p;
        if (a.flag(0)) {
            if (a.has(1)) p << "{}" << a[1];
            return p << a[2] << a[3];
        }
        if (a.has(1)) p << staggered(a[1].tokens);
        p << "{" << a[2] << "}";
        // Without a base the indices are left out, as staggered() would work on the bare tokens of
        // an argument that may not have been read.
        if (a[2].missing) return p;
        return p << staggered(a[3].tokens);
    }));
    // Both numbers are optional and an omitted one leaves its slot empty: \nuclide[14][6]{C} gives
    // \prescript{14}{6}{\mathrm{C}}. With a single optional argument, that one goes on top.
    b.add("\\nuclide", xparse(QStringLiteral("o o m"), [](const Args &a) -> Parts {
        Parts p("\\prescript{");
        if (a.has(0)) p << a[0];
        p << "}{";
        if (a.has(1)) p << a[1];
        return p << "}{\\mathrm{" << a[2] << "}}";
    }));
}

// Units and functions.
void addUnitsAndFunctions(Builder &b)
{
    b.add("\\unitfrac", xparse(QStringLiteral("o m m"), [](const Args &a) -> Parts {
        Parts p;
        if (a.has(0)) p << a[0] << "\\,";
        return p << "\\nicefrac{\\mathrm{" << a[1] << "}}{\\mathrm{" << a[2] << "}}";
    }));
    b.body("\\fullfunction", "\\begin{aligned}#1\\colon #2&\\to #3\\\\#4&\\mapsto #5\\end{aligned}");
    const char *const refs[][2] = {{"thmref", "Theorem~"}, {"exref", "Example~"}, {"defnref", "Definition~"},
        {"secref", "\\S"}, {"lemref", "Lemma~"}, {"propref", "Proposition~"}, {"remref", "Remark~"},
        {"figref", "Figure~"}, {"colref", "Corollary~"}, {"appref", "Appendix~"}, {"assref", "Assumption~"}};
    for (const auto &r : refs)
        b.body(QLatin1Char('\\') + QString::fromLatin1(r[0]),
            QStringLiteral("\\text{") + QString::fromLatin1(r[1]) + QStringLiteral("}\\ref{#1}"));
    b.body("\\qedhere", "");
    b.body("\\openbox", "\\square");
    b.body("\\textsquare", "\\square");
    b.body("\\mathqed", "\\quad\\square");
    b.body("\\proofname", "\\text{Proof}");
    const char *const wide[][2] = {
        {"widedot", "dot"}, {"wideddot", "ddot"}, {"widedddot", "dddot"}, {"wideddddot", "ddddot"}};
    // The accent goes over a wide arc, not over the bare argument: \widedot{x} gives
    // \dot{\wideparen{x}}.
    for (const auto &w : wide)
        b.body(QLatin1Char('\\') + QString::fromLatin1(w[0]),
            QLatin1Char('\\') + QString::fromLatin1(w[1]) + QStringLiteral("{\\wideparen{#1}}"));
}

// Arrows and braces.
void addArrowsAndBraces(Builder &b)
{
    b.body("\\arrownot", "\\not");
    b.body("\\Arrownot", "\\not");
    // The bar takes up no width to its right, so the arrow written after it is drawn over it. The
    // "from" forms use \mathllap instead and reach back over the arrow before them.
    b.body("\\mapstochar", "\\mathrel{\\mathrlap{\\mkern1mu\\rule[0.07em]{0.04em}{0.36em}}}");
    b.body("\\Mapstochar", "\\mathrel{\\mathrlap{\\mkern1mu\\rule[0em]{0.04em}{0.5em}}}");
    b.body("\\mapsfromchar", "\\mathrel{\\mathllap{\\rule[0.07em]{0.04em}{0.36em}\\mkern1mu}}");
    b.body("\\Mapsfromchar", "\\mathrel{\\mathllap{\\rule[0em]{0.04em}{0.5em}\\mkern1mu}}");
    b.body("\\nuparrow", "\\mathrel{\\centernot\\uparrow}");
    b.body("\\ndownarrow", "\\mathrel{\\centernot\\downarrow}");
    b.body("\\LaTeXunderbrace", "\\underbrace");
    b.body("\\LaTeXoverbrace", "\\overbrace");
}

// Text symbols.
void addTextSymbols(Builder &b)
{
    // Two copies of the same sign are drawn over each other, one lowered and one raised by 0.09em.
    // The first is in \rlap, so the second starts at the same place.
    b.body("\\HF", "\\mbox{\\rlap{\\raisebox{-0.09em}{$\\AC$}}\\raisebox{0.09em}{$\\AC$}}");
    b.body("\\APLminus", "\\raisebox{0.3em}{$-$}");
    b.body("\\texttwelveudash", "\\rule[0.25em]{0.667em}{0.04em}");
    b.body("\\textthreequartersemdash", "\\rule[0.25em]{0.75em}{0.04em}");
    b.body("\\textquotestraightbase", "\\raisebox{-0.36em}{\\textquotesingle}");
    b.body("\\textquotestraightdblbase", "\\raisebox{-0.36em}{\\textquotedbl}");
}

// empheq delimiters.
void addEmpheqDelimiters(Builder &b)
{
    const char *const delims[][2] = {{"lbrace", "rbrace"}, {"lbrack", "rbrack"}, {"langle", "rangle"},
        {"lvert", "rvert"}, {"lVert", "rVert"}, {"lfloor", "rfloor"}, {"lceil", "rceil"}, {"lparen", "rparen"}};
    // Two prefixes with eight pairs give 32 commands, and the two prefixes share the same bodies.
    // TeX needs a \right for each \left, so the side without a fence gets the empty delimiter
    // written as a dot.
    for (const char *prefix : {"\\empheq", "\\empheqbig"})
        for (const auto &d : delims) {
            const QString l = QString::fromLatin1(d[0]), r = QString::fromLatin1(d[1]);
            b.body(QString::fromLatin1(prefix) + l,
                QStringLiteral("\\left\\") + l + QStringLiteral("\\mkern-3mu\\right.\\kern-1.2pt"));
            b.body(QString::fromLatin1(prefix) + r, QStringLiteral("\\kern-1.2pt\\left.\\mkern-3mu\\right\\") + r);
        }
    b.ignore("\\empheqset", "m");
}

// Colours.
void addColours(Builder &b)
{
    b.add("\\definecolor", colorDefiner(false, false));
    b.add("\\providecolor", colorDefiner(true, false));
    b.add("\\colorlet", colorDefiner(false, true));
    // Becomes \cellcolor with the same model and colour. The two trailing optional arguments are
    // in the signature just so that they are consumed.
    b.add("\\columncolor", xparse(QStringLiteral("o m o o"), [](const Args &a) -> Parts {
        return Parts("\\cellcolor") << grp(a.get(0), "[", "]") << "{" << a[1] << "}";
    }));
}

// Commands of web math renderers.
void addWebRendererCommands(Builder &b)
{
    b.ignore("\\require", "m");
    b.ignore("\\setOptions", "o m");
    b.add("\\unicode", std::make_shared<FunctionMacro>(unicodeChar));
    b.add("\\toggle", toggleCommand());
    b.body("\\mathtip", "{#1}", 2);
    b.body("\\texttip", "{#1}", 2);
    b.body("\\Ketbra", "\\left\\vert{#1}\\middle\\rangle\\!\\middle\\langle{#2}\\right\\vert");
    b.body("\\upomicron", "\\mathrm{\u03BF}");
    b.body("\\stackbin", "\\mathbin{\\mathop{#2}\\limits^{#1}}");
    // The arguments are width, height and depth. One invisible rule rises to the height and
    // another is lowered to reach the depth, so \Space{1em}{2em}{3em} takes up 2em above and 3em
    // below the baseline.
    b.body("\\Space", "\\rule{0pt}{#2}\\rule[-#3]{0pt}{#3}\\hspace{#1}");
}

// diffcoeff.
void addDiffcoeff(Builder &b)
{
    b.add("\\diff", diffcoeffCommand(QStringLiteral("f")));
    b.add("\\diffp", diffcoeffCommand(QStringLiteral("fp")));
    b.add("\\difs", diffcoeffCommand(QStringLiteral("s")));
    b.add("\\difsp", diffcoeffCommand(QStringLiteral("sp")));
    b.add("\\difc", diffcoeffCommand(QStringLiteral("c")));
    b.add("\\difcp", diffcoeffCommand(QStringLiteral("cp")));
    b.add("\\diffr", diffcoeffCommand(QStringLiteral("f")));
    const MacroPtr dl = diffcoeffDifferential(), jacob = diffcoeffJacobian();
    b.add("\\dl", dl);
    b.add("\\difl", dl);
    b.add("\\jacob", jacob);
    b.add("\\difj", jacob);
    b.add("\\difdef", difdefCommand());
    b.add("\\difsfrac", xparse(QStringLiteral("o m m"),
                            [](const Args &a) -> Parts { return Parts("{}^{") << a[1] << "}/{}_{" << a[2] << "}"; }));
}

// commath.
void addCommath(Builder &b)
{
    b.body("\\dif", "\\mathop{}\\!\\mathrm{d}");
    b.body("\\Dif", "\\mathop{}\\!\\mathrm{D}");
    b.add("\\od", commathDerivative("\\mathrm{d}", nullptr));
    // The blank after \partial ends the control word, so that a variable such as x placed right
    // behind it does not read as \partialx.
    b.add("\\pd", commathDerivative("\\partial ", nullptr));
    b.add("\\dod", commathDerivative("\\mathrm{d}", "\\displaystyle"));
    b.add("\\dpd", commathDerivative("\\partial ", "\\displaystyle"));
    b.add("\\tod", commathDerivative("\\mathrm{d}", "\\textstyle"));
    b.add("\\tpd", commathDerivative("\\partial ", "\\textstyle"));
    const char *const pairs[][3] = {{"\\del", "(", ")"}, {"\\sbr", "[", "]"}, {"\\cbr", "\\{", "\\}"},
        {"\\envert", "\\lvert", "\\rvert"}, {"\\enVert", "\\lVert", "\\rVert"}, {"\\intoo", "(", ")"},
        {"\\intcc", "[", "]"}, {"\\intco", "[", ")"}, {"\\intoc", "(", "]"}};
    for (const auto &p : pairs) {
        // True for \envert and \enVert alone. commathSized() then puts a negative thin space
        // before the opening bar.
        const bool bang = QLatin1String(p[0]).startsWith(QLatin1String("\\en"));
        b.add(p[0], commathSized(QString::fromLatin1(p[1]), QString::fromLatin1(p[2]), bang));
    }
    // A single bar has no partner to stretch with, so the automatic level -1 gives the same plain
    // \rvert as level 0. \sVert[1] gives \mathinner{\bigr\rvert}.
    b.add("\\sVert", xparse(QStringLiteral("O{0}"), [](const Args &a) -> Parts {
        const std::optional<QString> prefix = commathSize(a.get(0), 0);
        return Parts(QStringLiteral("\\mathinner{") +
                     (prefix && !prefix->isEmpty() ? *prefix + QLatin1Char('r') : QString()) +
                     QStringLiteral("\\rvert}"));
    }));
    b.add("\\md", commathMixed("\\frac", false));
    b.add("\\tmd", commathMixed("\\tfrac", true));
    b.add("\\dmd", commathMixed("\\dfrac", true));
}

// Intervals.
void addIntervals(Builder &b)
{
    b.add("\\interval", intervalCommand(""));
    b.add("\\ointerval", intervalCommand("open,"));
    b.add("\\linterval", intervalCommand("open left,"));
    b.add("\\rinterval", intervalCommand("open right,"));
    b.add("\\intervalconfig", std::make_shared<FunctionMacro>(intervalConfig));
}

// Scanning commands.
void addScanningCommands(Builder &b)
{
    b.add("\\mleft", mleftCommand());
    b.add("\\mleftright", mleftrightCommand());
    b.add("\\mleftrightrestoredefault", mleftrightRestoreCommand());
    // Both names share one command, so \leqno does exactly what \eqno does.
    const MacroPtr eqno = eqnoCommand();
    b.add("\\eqno", eqno);
    b.add("\\leqno", eqno);
}

OrderedMacros build()
{
    Builder b;
    addRelationsRootsAndExtras(b);
    addMathtools(b);
    addNccmath(b);
    addAccentsAndBold(b);
    addTensorIndicesAndNuclides(b);
    addUnitsAndFunctions(b);
    addArrowsAndBraces(b);
    addTextSymbols(b);
    addEmpheqDelimiters(b);
    addColours(b);
    addWebRendererCommands(b);
    addDiffcoeff(b);
    addCommath(b);
    addIntervals(b);
    addScanningCommands(b);
    // The explicit move is needed because m is a member of b: returning it plainly would copy the
    // whole table.
    return std::move(b.m);
}

} // namespace

// Encloses the argument in a pair of fences, automatic when no level is given. \del{x} gives
// \mathinner{\left({x}\right)}, \del[2]{x} gives \mathinner{\Bigl({x}\Bigr)} and \del[0]{x} gives
// \mathinner{({x})}. The strings are captured by value because the macro outlives this call.
MacroPtr commathSized(const QString &open, const QString &close, bool bang)
{
    return xparse(QStringLiteral("o m"), [open, close, bang](const Args &a) -> Parts {
        const std::optional<QString> prefix = commathSize(a.get(0), -1);
        Parts p;
        // Level 0 returns before bang is used, so unsized bars do not get the negative space. The
        // braces around the contents also end a fence such as \lvert before a letter.
        if (!prefix)
            return p << QStringLiteral("\\mathinner{") + open + QLatin1Char('{') << a[1]
                     << QLatin1Char('}') + close + QLatin1Char('}');
        p << QStringLiteral("\\mathinner{") + (bang ? QStringLiteral("\\!") : QString());
        if (prefix->isEmpty())
            return p << QStringLiteral("\\left") + open + QLatin1Char('{') << a[1]
                     << QStringLiteral("}\\right") + close + QLatin1Char('}');
        return p << *prefix + QLatin1Char('l') + open + QLatin1Char('{') << a[1]
                 << QLatin1Char('}') + *prefix + QLatin1Char('r') + close + QLatin1Char('}');
    });
}

// Sets a bar on the right side alone: x without a level gives \mathinner{{x}\Biggr\rvert}, and
// level 0 gives the bar at its normal size.
MacroPtr commathEval()
{
    return xparse(QStringLiteral("o m"), [](const Args &a) -> Parts {
        std::optional<QString> prefix = commathSize(a.get(0), -1);
        // Automatic sizing, which is also the default, becomes the fixed size \Bigg, since no
        // \left and \right pair is built here. The test for a value comes first, as level 0 yields
        // none.
        if (prefix && prefix->isEmpty()) prefix = QStringLiteral("\\Bigg");
        return Parts("\\mathinner{{") << a[1]
                                      << QLatin1Char('}') + (prefix ? *prefix + QLatin1Char('r') : QString()) +
                                             QStringLiteral("\\rvert}");
    });
}

TokenList trimmedTokens(const TokenList &tokens)
{
    // The second loop stops at b, so a list of nothing but spaces gives an empty result. Spaces
    // between other tokens are kept.
    size_t b = 0, e = tokens.size();
    while (b < e && tokens[b].isSpace()) ++b;
    while (e > b && tokens[e - 1].isSpace()) --e;
    return TokenList(tokens.begin() + qsizetype(b), tokens.begin() + qsizetype(e));
}

const OrderedMacros &packageMacros()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. C++ makes this initialisation happen once even when several threads call at the
    // same time.
    static const OrderedMacros m = build();
    return m;
}

} // namespace tesk::latex::pkg
