/*
 * Builds the macro table of the physics commands and hands it out through cached accessors.
 * physicsCommands fills a Builder with two kinds of entry: fixed bodies parsed once from text, and
 * callbacks that get the parsed arguments of a call and return Parts, the LaTeX that replaces it.
 * Many results name other commands of the same table, such as \flatfrac, \vmqty or \expval, so
 * removing or renaming one can break others. An argument's index in Args is its position in the
 * spec string, so a changed spec shifts the indices its callback uses. Macros with several names
 * are built once in Shared, and the finished tables live in function-local statics, with a mutex
 * guarding the per-options cache.
 */
#include "tesk_latex/macros/extensions/physics.h"

#include "tesk_latex/macros/extensions/args.h"

#include <mutex>

namespace tesk::latex::pkg {

namespace {

// ---------------------------------------------------------------- building blocks

const char *const kSizes[] = {"\\big", "\\Big", "\\bigg", "\\Bigg"};
// Four optional token tests, in the order of kSizes. They fill four argument slots whether or not
// a size is given, so behind a leading "s " they are slots 1 to 4 and the content starts at slot
// 5.
const QString kSizeTests = QStringLiteral("t\\big t\\Big t\\bigg t\\Bigg");

// The first of the four size flags from a position on, or no size.
QString bigSize(const Args &a, size_t first)
{
    // The offset from first picks both the flag and the name in kSizes, so the two lists must keep
    // the same order. If several flags are set, the smallest size wins.
    for (size_t i = 0; i < 4; ++i)
        if (a.flag(first + i)) return QString::fromLatin1(kSizes[i]);
    return {};
}

// A plain bracket: the star sizes the delimiters for smashed content (a phantom keeps the
// height), a size fixes them, otherwise they grow with the content.
Parts braces(bool star, const QString &size, const QString &L, const QString &R, const Parts &content)
{
    Parts p;
    // The star is tested first, so a size given along with it has no effect. With \big, "(" and x,
    // the sized branch below gives \bigl({x}\bigr), the l and r being appended to the size name.
    if (star) p << "\\left" << L << "\\smash{" << content << "}\\right" << R << "\\vphantom{" << content << "}";
    else if (!size.isEmpty())
        p << size + QLatin1Char('l') << L << "{" << content << "}" << size + QLatin1Char('r') << R;
    else p << "\\left" << L << "{" << content << "}\\right" << R;
    return p;
}

// The bracket after an operator or function name: an empty opening and a closing atom
// around it keep the operator's spacing.
Parts fbraces(
    bool star, const QString &size, const QString &L, const QString &R, const QString &prefix, const Parts &content)
{
    Parts p;
    // The prefix stays in front of the empty \mathopen{}, so scripts or limits that belong to the
    // operator name are not caught inside the bracket group.
    p << prefix;
    if (star)
        p << "\\mathopen{}\\mathclose{\\left" << L << "\\smash{" << content << "}\\right" << R << "}\\vphantom{"
          << content << "}";
    else if (!size.isEmpty())
        p << "\\mathopen{}\\mathclose{" << size + QLatin1Char('l') << L << "{" << content << "}}"
          << size + QLatin1Char('r') << R;
    else p << "\\mathopen{}\\mathclose{\\left" << L << "{" << content << "}\\right" << R << "}";
    return p;
}

// Growing parentheses for the argument of a function, with no star or size. A bare \left...\right
// forms an inner atom, which TeX sets off from an operator with a thin space; the empty opening
// atom and the \mathclose around it avoid that.
Parts argParens(const Parts &content)
{
    Parts p;
    p << "\\mathopen{}\\mathclose{\\left(" << content << "\\right)}";
    return p;
}

// Dirac brackets: parts between L and R with a \middle separator in each gap; with the
// phantom the delimiters are sized for smashed parts and a phantom copy keeps the height.
Parts bk(bool phantom, const QString &L, const std::vector<Parts> &parts, const QStringList &seps, const QString &R)
{
    Parts p;
    // The phantom copy holds the parts without separators, since it only has to supply their
    // height. It stands before \left, so it cannot stretch the delimiters, while the smashed parts
    // inside no longer do.
    if (phantom) {
        p << "\\vphantom{";
        for (const Parts &x : parts) p << x;
        p << "}";
    }
    p << "\\left" << L;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Needs at least one separator less than there are parts. A separator may carry a further
        // \middle: the outer product passes \rangle\!\middle\langle, so a and b become
        // \left\lvert{a}\middle\rangle\!\middle\langle{b}\right\rvert.
        if (i > 0) p << "\\middle" << seps[int(i - 1)];
        p << (phantom ? "\\smash{" : "{") << parts[i] << "}";
    }
    p << "\\right" << R;
    return p;
}

// A missing argument becomes empty Parts, so it still takes its place between the separators of
// bk.
Parts opt(const MacroArgument *a) { return a ? Parts(*a) : Parts(); }

// ---------------------------------------------------------------- the commands

struct Builder : OrderedMacrosBuilder {
    void body(const char *name, const QString &text) { add(name, TokenMacro::parse(text)); }
    // Decodes as UTF-8 because some bodies hold characters outside ASCII, such as the division
    // sign of \divisionsymbol.
    void body(const char *name, const char *text) { body(name, QString::fromUtf8(text)); }
};

MacroPtr bracket(const QString &L, const QString &R)
{
    return xparse(QStringLiteral("s ") + kSizeTests + QStringLiteral(" m"),
        [L, R](const Args &a) -> Parts { return braces(a.flag(0), bigSize(a, 1), L, R, a[5]); });
}

MacroPtr pairBracket(const QString &L, const QString &R)
{
    // Slots 5 and 6 are the two entries. They are joined with a comma first, so the delimiters are
    // sized for the pair as a whole: \comm{A}{B} gives \left\lbrack{A,B}\right\rbrack.
    return xparse(QStringLiteral("s ") + kSizeTests + QStringLiteral(" m m"), [L, R](const Args &a) -> Parts {
        Parts content;
        content << a[5] << "," << a[6];
        return braces(a.flag(0), bigSize(a, 1), L, R, content);
    });
}

// The first group present, in the order brace, bracket, parenthesis, bar, becomes the sized
// quantity. The spec has by then read the later groups too, so they are put back in their own
// delimiters; otherwise they would vanish from the output. For example, \qty(x)|y| sizes (x) and
// then writes |y|.
Parts quantityParts(const Args &a)
{
    // This spec has no star, so the size flags start at slot 0 and the groups at slot 4, one lower
    // than in the bracket commands.
    const QString size = bigSize(a, 0);
    if (a.has(4))
        return braces(false, size, QStringLiteral("\\lbrace"), QStringLiteral("\\rbrace"), a[4])
               << grp(a.get(5), "[", "]") << grp(a.get(6), "(", ")") << grp(a.get(7), "|", "|");
    if (a.has(5))
        return braces(false, size, QStringLiteral("\\lbrack"), QStringLiteral("\\rbrack"), a[5])
               << grp(a.get(6), "(", ")") << grp(a.get(7), "|", "|");
    if (a.has(6)) return braces(false, size, QStringLiteral("("), QStringLiteral(")"), a[6]) << grp(a.get(7), "|", "|");
    if (a.has(7)) return braces(false, size, QStringLiteral("\\lvert"), QStringLiteral("\\rvert"), a[7]);
    // With no group at all the command leaves an empty pair of parentheses.
    return Parts("()");
}

MacroPtr evalBar()
{
    // The last two specs read a group opened by [ or ( and closed by a bar, as in \eval[x| or
    // \eval(x|. The brace form has no visible opening, so it passes "." as the left delimiter.
    return xparse(QStringLiteral("s g d[| d(|"), [](const Args &a) -> Parts {
        const bool star = a.flag(0);
        // \vphantom{\int} gives the bar at least the height of an integral sign even for short
        // content. With the star the content is smashed, so the bar keeps that height however tall
        // the content is, and the phantom in front reserves the real height on the line.
        auto bar = [star](const QString &open, const MacroArgument &x) {
            Parts p;
            if (star)
                p << "\\vphantom{" << x << "}\\left" << open << "\\smash{" << x << "}\\vphantom{\\int}\\right\\rvert";
            else p << "\\left" << open << x << "\\vphantom{\\int}\\right\\rvert";
            return p;
        };
        if (a.has(1)) return bar(QStringLiteral("."), a[1]) << grp(a.get(2), "[", "|") << grp(a.get(3), "(", "|");
        if (a.has(2)) return bar(QStringLiteral("["), a[2]) << grp(a.get(3), "(", "|");
        if (a.has(3)) return bar(QStringLiteral("("), a[3]);
        return Parts("\\mathopen{}\\mathclose{\\left.\\vphantom{\\int}\\right\\rvert}");
    });
}

// The lambda captures the four pointers and not their text, so callers must pass strings that live
// as long as the macro, such as literals. Opening and closing text must balance within each form,
// because the argument is spliced between them.
MacroPtr vectorCommand(const char *plainOpen, const char *plainClose, const char *starOpen, const char *starClose)
{
    return xparse(QStringLiteral("s m"), [=](const Args &a) -> Parts {
        Parts p;
        if (a.flag(0)) p << starOpen << a[1] << starClose;
        else p << plainOpen << a[1] << plainClose;
        return p;
    });
}

// operatorStyle chooses between fbraces, for a prefix that acts as an operator name, and plain
// \left...\right, for a prefix that ends in a binary sign. \div(E) thus becomes
// \boldsymbol{\nabla}\vdot\left(E\right). A brace group is appended without any visible
// delimiters.
MacroPtr vectorOperator(const QString &N, bool operatorStyle)
{
    return xparse(QStringLiteral("g o d()"), [N, operatorStyle](const Args &a) -> Parts {
        Parts p;
        if (a.has(0)) return p << N << a[0] << grp(a.get(1), "[", "]") << grp(a.get(2), "(", ")");
        if (a.has(1)) {
            if (operatorStyle) p << fbraces(false, {}, QStringLiteral("\\lbrack"), QStringLiteral("\\rbrack"), N, a[1]);
            else p << N << "\\left[" << a[1] << "\\right]";
            // The parenthesis group was read with the bracket and is written back behind it.
            return p << grp(a.get(2), "(", ")");
        }
        if (a.has(2)) {
            if (operatorStyle)
                return fbraces(false, {}, QStringLiteral("\\lparen"), QStringLiteral("\\rparen"), N, a[2]);
            return p << N << "\\left(" << a[2] << "\\right)";
        }
        return Parts(N);
    });
}

// Like vectorOperator, but a brace group gets visible braces, and all three forms go through
// fbraces. With no group the bare name is left, so the text that follows is untouched.
Parts operatorParts(const QString &N, const Args &a)
{
    if (a.has(0))
        return fbraces(false, {}, QStringLiteral("\\lbrace"), QStringLiteral("\\rbrace"), N, a[0])
               << grp(a.get(1), "[", "]") << grp(a.get(2), "(", ")");
    if (a.has(1))
        return fbraces(false, {}, QStringLiteral("\\lbrack"), QStringLiteral("\\rbrack"), N, a[1])
               << grp(a.get(2), "(", ")");
    if (a.has(2)) return fbraces(false, {}, QStringLiteral("\\lparen"), QStringLiteral("\\rparen"), N, a[2]);
    return Parts(N);
}

MacroCallback operatorCallback(const QString &N)
{
    return xparseCallback(QStringLiteral("g o d()"), [N](const Args &a) -> Parts { return operatorParts(N, a); });
}

MacroCallback trigCallback(const QString &N)
{
    // The bracket counts as an exponent only when a parenthesis group follows. \sin[2](x) becomes
    // the name, ^{2} and (x) in growing parentheses, while \sin[2] x gets its [2] back as ordinary
    // text.
    return xparseCallback(QStringLiteral("o d()"), [N](const Args &a) -> Parts {
        Parts p;
        p << N;
        if (a.has(1)) {
            if (a.has(0)) p << "^{" << a[0] << "}";
            return p << argParens(a[1]);
        }
        return p << grp(a.get(0), "[", "]");
    });
}

// \opbraces and \trigbraces: the name is an argument, used as written, and the command it
// names reads its own arguments at once.
MacroPtr namedBy(MacroCallback (*make)(const QString &))
{
    // The callback has to be made anew for each call, since the name is known only once the first
    // argument is read. It then runs at once on the same expander and so reads the groups that
    // follow the name.
    return std::make_shared<FunctionMacro>([make](MacroExpander &x, const Token &t) {
        const MacroArgument name = x.readArgument();
        // Stretches the token's span over the name argument, so that source positions cover both.
        // The max keeps the end from moving backwards when the argument's end lies before that of
        // the command.
        const Token command = t.withSpan({t.span.start, std::max(t.span.end, name.end)});
        return make(text(name.tokens))(x, command);
    });
}

MacroPtr realPart(const QString &N)
{
    return xparse(QStringLiteral("g"), [N](const Args &a) -> Parts {
        if (a.has(0)) return fbraces(false, {}, QStringLiteral("\\lbrace"), QStringLiteral("\\rbrace"), N, a[0]);
        return Parts(N);
    });
}

// The argument is wrapped in \mathord and gets no visible delimiters. N is kept as a pointer, so
// it must be a literal or live as long as the macro.
MacroPtr principalValue(const char *N)
{
    return xparse(QStringLiteral("g"), [N](const Args &a) -> Parts {
        Parts p(N);
        if (a.has(0)) p << "\\mathord{" << a[0] << "}";
        return p;
    });
}

MacroPtr quickWord(const QString &word)
{
    return xparse(QStringLiteral("s"), [word](const Args &a) -> Parts {
        Parts p;
        // The star drops only the space in front: \qif gives \quad\text{if}\quad and \qif* gives
        // \text{if}\quad.
        if (!a.flag(0)) p << "\\quad";
        return p << QStringLiteral("\\text{") + word + QStringLiteral("}\\quad");
    });
}

// \dd[3]{x} gives \mathinner{\mathrm{d}^{3}x}, and the inner atom brings its own spacing to
// neighbouring symbols. Without a group there is nothing to enclose, so the head is set as an
// ordinary braced atom. D is stored as a pointer and must outlive the macro.
MacroPtr differential(const char *D)
{
    return xparse(QStringLiteral("o g d()"), [D](const Args &a) -> Parts {
        Parts head(D);
        if (a.has(0)) head << "^{" << a[0] << "}";
        Parts p;
        if (a.has(1)) return p << "\\mathinner{" << head << a[1] << "}" << grp(a.get(2), "(", ")");
        if (a.has(2)) return p << "\\mathinner{" << head << argParens(a[2]) << "}";
        return p << "{" << head << "}";
    });
}

MacroPtr derivative(const char *D)
{
    return xparse(QStringLiteral("s o m g d()"), [D](const Args &a) -> Parts {
        const char *frac = a.flag(0) ? "\\flatfrac" : "\\frac";
        // The order is built once because it goes in both places, after the sign in the numerator
        // and after the variable in the denominator.
        const Parts pow = a.has(1) ? (Parts("^{") << a[1] << "}") : Parts();
        Parts p;
        // With a function the parenthesis group is read and dropped.
        if (a.has(3)) return p << frac << "{" << D << pow << a[2] << "}{" << D << a[3] << pow << "}";
        // A single group is the variable and not the function: \dv[2]{x}(f) gives
        // \frac{\mathrm{d}^{2}}{\mathrm{d}x^{2}} with (f) in growing parentheses behind it.
        p << frac << "{" << D << pow << "}{" << D << a[2] << pow << "}";
        if (a.has(4)) p << argParens(a[4]);
        return p;
    });
}

// The role of the first group depends on how many follow. \pdv{x} differentiates by x, \pdv{f}{x}
// applies that to f, and \pdv{f}{x}{y} is the mixed form with \partial ^2 above and one \partial
// for each variable below. The longest form must therefore be tested first.
MacroPtr partialDerivative()
{
    return xparse(QStringLiteral("s o m g g d()"), [](const Args &a) -> Parts {
        const char *frac = a.flag(0) ? "\\flatfrac" : "\\frac";
        const char *P = "\\partial ";
        const Parts pow = a.has(1) ? (Parts("^{") << a[1] << "}") : Parts();
        Parts p;
        // The mixed form ignores the order; the forms with a function drop a parenthesis group.
        if (a.has(4)) return p << frac << "{" << P << "^2" << a[2] << "}{" << P << a[3] << P << a[4] << "}";
        if (a.has(3)) return p << frac << "{" << P << pow << a[2] << "}{" << P << a[3] << pow << "}";
        p << frac << "{" << P << pow << "}{" << P << a[2] << pow << "}";
        if (a.has(5)) p << argParens(a[5]);
        return p;
    });
}

MacroPtr ket()
{
    return xparse(QStringLiteral("s m"), [](const Args &a) -> Parts {
        return bk(a.flag(0), QStringLiteral("\\lvert"), {Parts(a[1])}, {}, QStringLiteral("\\rangle"));
    });
}

MacroPtr bra()
{
    return xparse(QStringLiteral("s m t\\ket s g"), [](const Args &a) -> Parts {
        const bool starAfter = a.flag(3);
        // Slot 2 tells whether \ket follows the first group directly. Its own star and group are
        // then read here, in slots 3 and 4, and the \ket macro itself never runs.
        if (a.flag(2)) {
            // \bra{a}\ket{b}: one bracket.
            const bool phantom = a.flag(0) || (starAfter && a.has(4));
            // A \ket without a group still gives two parts, the second one empty, so the separator
            // stays.
            Parts p = bk(phantom, QStringLiteral("\\langle"), {Parts(a[1]), opt(a.get(4))}, {QStringLiteral("\\vert")},
                QStringLiteral("\\rangle"));
            if (starAfter) p << "*";
            return p;
        }
        // No \ket followed, but the spec has already read a star and a group that may come next.
        // They belong to the surrounding text, so both are written back, in the order they were
        // read.
        Parts p = bk(a.flag(0), QStringLiteral("\\langle"), {Parts(a[1])}, {}, QStringLiteral("\\rvert"));
        if (starAfter) p << "*";
        if (a.has(4)) p << a[4];
        return p;
    });
}

MacroPtr product(const QString &L, const QString &sep, const QString &R)
{
    return xparse(QStringLiteral("s m g"), [L, sep, R](const Args &a) -> Parts {
        // A missing second group repeats the first, so \ip{a} gives the product of a with itself.
        const Parts second = a.has(2) ? Parts(a[2]) : Parts(a[1]);
        return bk(a.flag(0), L, {Parts(a[1]), second}, {sep}, R);
    });
}

MacroPtr expectationValue()
{
    return xparse(QStringLiteral("s s m g"), [](const Args &a) -> Parts {
        const QString open = QStringLiteral("\\langle"), close = QStringLiteral("\\rangle"),
                      vert = QStringLiteral("\\vert");
        // With a single argument there are no states, and the operator alone stands between the
        // angle brackets.
        if (!a.has(3)) return bk(a.flag(0), open, {Parts(a[2])}, {}, close);
        // One star smashes all three parts, so the delimiters keep their normal size; two stars
        // turn the phantom off, so they grow with everything. The state in slot 3 stands on both
        // sides: \ev{A}{s} reads as s, A, s.
        if (a.flag(0)) return bk(!a.flag(1), open, {Parts(a[3]), Parts(a[2]), Parts(a[3])}, {vert, vert}, close);
        // Without a star only the operator is smashed. The states still stretch the delimiters,
        // and the leading phantom keeps the operator's height on the line.
        Parts p;
        return p << "\\vphantom{" << a[2] << "}\\left\\langle{" << a[3] << "}\\middle\\vert\\smash{" << a[2]
                 << "}\\middle\\vert{" << a[3] << "}\\right\\rangle";
    });
}

MacroPtr matrixElement()
{
    return xparse(QStringLiteral("s s m m m"), [](const Args &a) -> Parts {
        const QString vert = QStringLiteral("\\vert");
        // The stars work as in expectationValue, but the order is as written: slot 2 is the left
        // state, slot 3 the operator and slot 4 the right state.
        if (a.flag(0))
            return bk(!a.flag(1), QStringLiteral("\\langle"), {Parts(a[2]), Parts(a[3]), Parts(a[4])}, {vert, vert},
                QStringLiteral("\\rangle"));
        Parts p;
        return p << "\\vphantom{" << a[3] << "}\\left\\langle{" << a[2] << "}\\middle\\vert\\smash{" << a[3]
                 << "}\\middle\\vert{" << a[4] << "}\\right\\rangle";
    });
}

// The form arguments are command names that get the cells as a braced group, so each must exist in
// the table with one parameter. \mqty(a&b) gives \mathord{\pmqty{a&b}} and \mqty*(a&b) uses
// \Pmqty; the star matters only for the parenthesis form. The pointers are captured, so the names
// must outlive the macro.
MacroPtr matrixQuantity(
    const QString &env, const char *bracketForm, const char *parenForm, const char *starParenForm, const char *barForm)
{
    return xparse(QStringLiteral("s g o d() d||"), [=](const Args &a) -> Parts {
        Parts p("\\mathord{");
        if (a.has(1))
            p << QStringLiteral("\\begin{") + env + QStringLiteral("}") << a[1]
              << QStringLiteral("\\end{") + env + QStringLiteral("}") << grp(a.get(2), "[", "]")
              << grp(a.get(3), "(", ")") << grp(a.get(4), "|", "|");
        else if (a.has(2)) p << bracketForm << "{" << a[2] << "}" << grp(a.get(3), "(", ")") << grp(a.get(4), "|", "|");
        else if (a.has(3))
            p << (a.flag(0) ? starParenForm : parenForm) << "{" << a[3] << "}" << grp(a.get(4), "|", "|");
        else if (a.has(4)) p << barForm << "{" << a[4] << "}";
        else p << "()";
        return p << "}";
    });
}

// ---------------------------------------------------------------- generated arrays

QString paulix(const QString &key)
{
    if (key == QLatin1String("0")) return QStringLiteral("1&0\\\\0&1");
    if (key == QLatin1String("1") || key == QLatin1String("x")) return QStringLiteral("0&1\\\\1&0");
    if (key == QLatin1String("2") || key == QLatin1String("y")) return QStringLiteral("0&-i\\\\i&0");
    if (key == QLatin1String("3") || key == QLatin1String("z")) return QStringLiteral("1&0\\\\0&-1");
    // Any other key gives no cells, so \pmat with such a key expands to nothing.
    return {};
}

MacroPtr identityMatrix()
{
    return xparseFull(QStringLiteral("m"), [](MacroExpander &x, const Token &t, const Args &a) -> Parts {
        const int n = dim(a[0]);
        // The product is taken in 64 bits so that it cannot overflow int, and the check comes
        // before grid builds the text.
        ensureTokenBudget(x, qint64(n) * n, t);
        return Parts(grid(n, n, [](int r, int c) { return r == c ? QStringLiteral("1") : QStringLiteral("0"); }));
    });
}

MacroPtr zeroMatrix()
{
    return xparseFull(QStringLiteral("m g"), [](MacroExpander &x, const Token &t, const Args &a) -> Parts {
        const int rows = dim(a[0]);
        // One dimension alone makes a square array: \zmat{2} has 2 by 2 cells, \zmat{2}{3} has two
        // rows of three.
        const int cols = a.has(1) ? dim(a[1]) : rows;
        ensureTokenBudget(x, qint64(rows) * cols, t);
        return Parts(grid(rows, cols, [](int, int) { return QStringLiteral("0"); }));
    });
}

MacroPtr symbolMatrix()
{
    return xparseFull(QStringLiteral("s m m m"), [](MacroExpander &x, const Token &t, const Args &a) -> Parts {
        const QString e = text(a[1].tokens);
        const int rows = dim(a[2]), cols = dim(a[3]);
        const bool indexed = a.flag(0);
        // Every cell repeats the entry: the budget sees the whole array before it is built.
        const qint64 cells = qint64(rows) * cols;
        // An empty entry has no tokens, yet the array still has separators, one less than its
        // cells. For 2 by 3 cells, an empty entry is charged 5, an entry of one token 6 and an
        // entry of four tokens 24.
        ensureTokenBudget(x, std::max<qint64>(cells - 1, cells * qint64(a[1].tokens.size())), t);
        return Parts(grid(rows, cols, [&](int r, int c) {
            if (!indexed) return e;
            QString s = e + QStringLiteral("_{");
            // An index is written only for a direction with more than one line, and rows and
            // columns count from 1. \xmat*{a}{2}{2} starts with a_{11}, while \xmat*{a}{1}{3}
            // gives a_{1}, a_{2} and a_{3}.
            if (rows >= 2) s += QString::number(r);
            if (cols >= 2) s += QString::number(c);
            return s + QLatin1Char('}');
        }));
    });
}

MacroPtr diagonalMatrix(bool anti)
{
    return xparseFull(QStringLiteral("O{} m"), [anti](MacroExpander &x, const Token &t, const Args &a) -> Parts {
        const QString filler = text(a[0].tokens);
        const QStringList entries = splitCommas(text(a[1].tokens));
        const int n = int(entries.size());
        // A lone entry is returned as it stands, without the \mqty wrapper that entries of a
        // larger array get.
        if (n == 1) return Parts(entries.front());
        // n comes from the entries, not clamped: the n x n array is charged before it is built.
        ensureTokenBudget(x, qint64(n) * n, t);
        return Parts(grid(n, n, [&](int r, int c) {
            // For n = 2 the antidiagonal cells are those with r + c = 3. Entries are taken by row,
            // so \admat{1,2} puts 1 at the top right and 2 at the bottom left.
            const bool on = anti ? r + c == n + 1 : r == c;
            return on ? QStringLiteral("\\mqty{") + entries[r - 1] + QLatin1Char('}') : filler;
        }));
    });
}

// ---------------------------------------------------------------- shared definitions

struct Shared {
    // Also handed out by quantityCommand, so callers there and both names in the table use the
    // same object.
    MacroPtr quantity = xparse(kSizeTests + QStringLiteral(" g o d() d||"), quantityParts);
    MacroPtr partial = partialDerivative();
    // The qualified name is needed: inside the struct a plain bra would find the member and not
    // the function. The same goes for ket.
    MacroPtr bra = pkg::bra();
    MacroPtr ket = pkg::ket();
    MacroPtr inner = product(QStringLiteral("\\langle"), QStringLiteral("\\vert"), QStringLiteral("\\rangle"));
    MacroPtr outer =
        product(QStringLiteral("\\lvert"), QStringLiteral("\\rangle\\!\\middle\\langle"), QStringLiteral("\\rvert"));
    MacroPtr expval = expectationValue();
    MacroPtr element = matrixElement();
};

const Shared &shared()
{
    // Built on first use, with thread-safe initialisation by the language, and kept until the
    // program ends, so references to its members stay valid.
    static const Shared s;
    return s;
}

const char *const kLongTrig[][2] = {
    // clang-format off
    {"\\sine", "sin"},           {"\\cosine", "cos"},         {"\\tangent", "tan"},          {"\\cosecant", "csc"},       {"\\secant", "sec"},
    {"\\cotangent", "cot"},      {"\\arcsine", "arcsin"},     {"\\arccosine", "arccos"},     {"\\arctangent", "arctan"},  {"\\arccosecant", "arccsc"},
    {"\\arcsecant", "arcsec"},   {"\\arccotangent", "arccot"}, {"\\asine", "asin"},          {"\\acosine", "acos"},       {"\\atangent", "atan"},
    {"\\acosecant", "acsc"},     {"\\asecant", "asec"},       {"\\acotangent", "acot"},      {"\\hypsine", "sinh"},       {"\\hypcosine", "cosh"},
    {"\\hyptangent", "tanh"},    {"\\hypcosecant", "csch"},   {"\\hypsecant", "sech"},       {"\\hypcotangent", "coth"},  {"\\exponential", "exp"},
    {"\\logarithm", "log"},      {"\\naturallogarithm", "ln"},
    // clang-format on
};

const char *const kTrig[] = {"sin", "cos", "tan", "csc", "sec", "cot", "arcsin", "arccos", "arctan", "arccsc", "arcsec",
    "arccot", "asin", "acos", "atan", "acsc", "asec", "acot", "sinh", "cosh", "tanh", "csch", "sech", "coth", "log",
    "ln"};

const char *const kQuickWords[] = {"if", "then", "else", "otherwise", "unless", "given", "using", "assume", "since",
    "let", "for", "all", "even", "odd", "integer", "and", "or", "as", "in"};

// Written in the table's own commands, so it depends on \div, \vb, \qc, \curl, \pdv, \ket and \qq.
// In \pdv{}{t} the empty first group still counts as the function, which makes t the variable;
// \pdv{t} alone would give the same fraction.
const char *const kHomework =
    "\\div{\\vb{E}}=\\frac{\\rho}{\\epsilon_0} \\qc \\div{\\vb{B}}=0 \\qc \\curl{\\vb{E}}=-\\pdv{\\vb{B}}{t}\\qc "
    "\\curl{\\vb{B}}=\\mu_0\\vb{J}+\\frac{1}{c^2}\\pdv{\\vb{E}}{t}\\qc H\\ket{\\Psi}=i\\hbar\\pdv{}{t}\\ket{\\Psi}, "
    "\\qq{all else follows.}";

} // namespace

OrderedMacros physicsCommands()
{
    const Shared &s = shared();
    Builder b;
    b.body("\\varE", "\\mathcal{E}");
    b.body("\\ordersymbol", "\\mathcal{O}");
    b.add("\\quantity", s.quantity);
    b.add("\\qty", s.quantity);
    b.add("\\pqty", bracket(QStringLiteral("("), QStringLiteral(")")));
    b.add("\\bqty", bracket(QStringLiteral("\\lbrack"), QStringLiteral("\\rbrack")));
    b.add("\\Bqty", bracket(QStringLiteral("\\lbrace"), QStringLiteral("\\rbrace")));
    for (const char *n : {"\\vqty", "\\absolutevalue", "\\abs"})
        b.add(n, bracket(QStringLiteral("\\lvert"), QStringLiteral("\\rvert")));
    b.add("\\norm", bracket(QStringLiteral("\\lVert"), QStringLiteral("\\rVert")));
    b.add("\\order", xparse(QStringLiteral("s ") + kSizeTests + QStringLiteral(" m"), [](const Args &a) -> Parts {
        return fbraces(
            a.flag(0), bigSize(a, 1), QStringLiteral("("), QStringLiteral(")"), QStringLiteral("\\mathcal{O}"), a[5]);
    }));
    // Slots 5 and 6 are the delimiters, turned into text because braces takes them as strings, and
    // slot 7 is the content.
    b.add("\\braces", xparse(QStringLiteral("s ") + kSizeTests + QStringLiteral(" m m m"), [](const Args &a) -> Parts {
        return braces(a.flag(0), bigSize(a, 1), text(a[5].tokens), text(a[6].tokens), a[7]);
    }));
    for (const char *n : {"\\evaluated", "\\eval"}) b.add(n, evalBar());
    for (const char *n : {"\\poissonbracket", "\\pb"})
        b.add(n, pairBracket(QStringLiteral("\\lbrace"), QStringLiteral("\\rbrace")));
    for (const char *n : {"\\commutator", "\\comm"})
        b.add(n, pairBracket(QStringLiteral("\\lbrack"), QStringLiteral("\\rbrack")));
    for (const char *n : {"\\anticommutator", "\\acommutator", "\\acomm"})
        b.add(n, pairBracket(QStringLiteral("\\lbrace"), QStringLiteral("\\rbrace")));
    for (const char *n : {"\\vectorbold", "\\vb"}) b.add(n, vectorCommand("\\mathbf{", "}", "\\boldsymbol{", "}"));
    for (const char *n : {"\\vectorarrow", "\\va"})
        b.add(n, vectorCommand("\\vec{\\mathbf{", "}}", "\\vec{\\boldsymbol{", "}}"));
    for (const char *n : {"\\vectorunit", "\\vu"})
        b.add(n, vectorCommand("\\mathbf{\\hat{", "}}", "\\boldsymbol{\\hat{", "}}"));
    b.body("\\vnabla", "\\boldsymbol{\\nabla}");
    for (const char *n : {"\\dotproduct", "\\vdot"}) b.body(n, "\\mathbin{\\boldsymbol{\\cdot}}");
    for (const char *n : {"\\crossproduct", "\\cross", "\\cp"}) b.body(n, "\\mathbin{\\boldsymbol{\\times}}");
    for (const char *n : {"\\gradient", "\\grad"})
        b.add(n, vectorOperator(QStringLiteral("\\boldsymbol{\\nabla}"), true));
    // The prefix ends in \vdot, which is defined above as a binary sign, so the plain bracket form
    // is used. \curl does the same with \cross.
    for (const char *n : {"\\divergence", "\\div"})
        b.add(n, vectorOperator(QStringLiteral("\\boldsymbol{\\nabla}\\vdot"), false));
    b.body("\\divisionsymbol", "\\mathbin{\u00F7}");
    b.add("\\curl", vectorOperator(QStringLiteral("\\boldsymbol{\\nabla}\\cross"), false));
    b.add("\\laplacian", vectorOperator(QStringLiteral("\\nabla^2"), true));
    b.body("\\trace", "\\operatorname{tr}");
    b.body("\\Trace", "\\operatorname{Tr}");
    b.body("\\rank", "\\operatorname{rank}");
    b.body("\\erf", "\\operatorname{erf}");
    b.body("\\Residue", "\\operatorname{Res}");
    for (const char *n : {"\\principalvalue", "\\pv"}) b.add(n, principalValue("\\mathcal{P}"));
    b.add("\\PV", principalValue("\\mathrm{P.V.}"));
    b.body("\\real", "\\mathord{\u211C}");
    b.body("\\imaginary", "\\mathord{\u2111}");
    b.add("\\Re", realPart(QStringLiteral("\\operatorname{Re}")));
    b.add("\\Im", realPart(QStringLiteral("\\operatorname{Im}")));
    b.add("\\opbraces", namedBy(operatorCallback));
    b.add("\\trigbraces", namedBy(trigCallback));
    // The long names expand to the operator name alone and read no arguments. The short names in
    // the next loop do read an exponent and a parenthesis group.
    for (const auto &t : kLongTrig) b.body(t[0], QStringLiteral("\\operatorname{%1}").arg(QString::fromLatin1(t[1])));
    b.body("\\determinant", "\\operatorname*{det}");
    b.body("\\Probability", "\\operatorname*{Pr}");
    for (const char *n : kTrig)
        b.add(QLatin1Char('\\') + QString::fromLatin1(n),
            std::make_shared<FunctionMacro>(
                trigCallback(QStringLiteral("\\operatorname{%1}").arg(QString::fromLatin1(n)))));
    const char *const ops[][2] = {{"\\exp", "\\operatorname{exp}"}, {"\\det", "\\operatorname*{det}"},
        {"\\Pr", "\\operatorname*{Pr}"}, {"\\tr", "\\operatorname{tr}"}, {"\\Tr", "\\operatorname{Tr}"},
        {"\\Res", "\\operatorname{Res}"}};
    // Unlike the trigonometric names, these take a bracket as the argument and not as an exponent:
    // \exp[x] encloses x in growing square brackets.
    for (const auto &o : ops) b.add(o[0], std::make_shared<FunctionMacro>(operatorCallback(QString::fromLatin1(o[1]))));
    for (const char *n : {"\\qqtext", "\\qq"})
        b.add(n, xparse(QStringLiteral("s m"), [](const Args &a) -> Parts {
            Parts p;
            if (!a.flag(0)) p << "\\quad";
            return p << "\\text{" << a[1] << "}\\quad";
        }));
    for (const char *n : {"\\qcomma", "\\qc"}) b.body(n, ",\\quad");
    for (const char *w : kQuickWords)
        b.add(QStringLiteral("\\q") + QString::fromLatin1(w), quickWord(QString::fromLatin1(w)));
    b.add("\\qcc", quickWord(QStringLiteral("c.c.")));
    b.body("\\diffd", "\\mathrm{d}");
    for (const char *n : {"\\differential", "\\dd"}) b.add(n, differential("\\mathrm{d}"));
    for (const char *n : {"\\derivative", "\\dv"}) b.add(n, derivative("\\mathrm{d}"));
    for (const char *n : {"\\partialderivative", "\\pderivative", "\\pdv"}) b.add(n, s.partial);
    for (const char *n : {"\\variation", "\\var"}) b.add(n, differential("\\delta"));
    for (const char *n : {"\\functionalderivative", "\\fderivative", "\\fdv"}) b.add(n, derivative("\\delta"));
    // Takes two arguments and sets them around a growing slash between invisible delimiters. The
    // starred derivative forms call it in place of \frac, so it must keep that order of arguments.
    b.body("\\flatfrac", "\\left.#1\\middle/#2\\right.");
    b.add("\\bra", s.bra);
    b.add("\\ket", s.ket);
    for (const char *n : {"\\innerproduct", "\\braket", "\\ip"}) b.add(n, s.inner);
    for (const char *n : {"\\outerproduct", "\\dyad", "\\op", "\\ketbra"}) b.add(n, s.outer);
    for (const char *n : {"\\expectationvalue", "\\expval", "\\ev"}) b.add(n, s.expval);
    // Leaves the work to \expval, with 0 as the state on both sides: \vev{A} becomes
    // \expval{A}{0}.
    b.add("\\vev",
        xparse(QStringLiteral("m"), [](const Args &a) -> Parts { return Parts("\\expval{") << a[0] << "}{0}"; }));
    for (const char *n : {"\\matrixelement", "\\matrixel", "\\mel"}) b.add(n, s.element);
    for (const char *n : {"\\matrixquantity", "\\mqty"})
        b.add(n, matrixQuantity(QStringLiteral("matrix"), "\\bmqty", "\\pmqty", "\\Pmqty", "\\vmqty"));
    for (const char *n : {"\\smallmatrixquantity", "\\smqty"})
        b.add(n, matrixQuantity(QStringLiteral("smallmatrix"), "\\sbmqty", "\\spmqty", "\\sPmqty", "\\svmqty"));
    // The bodies from here on are the targets that matrixQuantity names. Each takes the cells as
    // its one argument and adds the environment and delimiters.
    b.body("\\pmqty", "\\begin{pmatrix}#1\\end{pmatrix}");
    b.body("\\Pmqty", "\\left\\lgroup\\begin{matrix}#1\\end{matrix}\\right\\rgroup");
    b.body("\\bmqty", "\\begin{bmatrix}#1\\end{bmatrix}");
    b.body("\\vmqty", "\\begin{vmatrix}#1\\end{vmatrix}");
    for (const char *n : {"\\matrixdeterminant", "\\mdet"}) b.body(n, "\\vmqty{#1}");
    b.body("\\spmqty", "\\pqty{\\begin{smallmatrix}#1\\end{smallmatrix}}");
    b.body("\\sPmqty", "\\left\\lgroup\\begin{smallmatrix}#1\\end{smallmatrix}\\right\\rgroup");
    b.body("\\sbmqty", "\\bqty{\\begin{smallmatrix}#1\\end{smallmatrix}}");
    b.body("\\svmqty", "\\vqty{\\begin{smallmatrix}#1\\end{smallmatrix}}");
    for (const char *n : {"\\smallmatrixdeterminant", "\\smdet"}) b.body(n, "\\svmqty{#1}");
    for (const char *n : {"\\identitymatrix", "\\imat"}) b.add(n, identityMatrix());
    for (const char *n : {"\\xmatrix", "\\xmat"}) b.add(n, symbolMatrix());
    for (const char *n : {"\\zeromatrix", "\\zmat"}) b.add(n, zeroMatrix());
    b.body("\\paulixmatrix", paulix(QStringLiteral("x")));
    b.body("\\pauliymatrix", paulix(QStringLiteral("y")));
    b.body("\\paulizmatrix", paulix(QStringLiteral("z")));
    // The key is trimmed before the lookup, so \pmat{ x } finds the same cells as \pmat{x}.
    for (const char *n : {"\\paulimatrix", "\\pmat"})
        b.add(n, xparse(QStringLiteral("m"), [](const Args &a) -> Parts { return Parts(paulix(trimmedText(a[0]))); }));
    for (const char *n : {"\\diagonalmatrix", "\\dmat"}) b.add(n, diagonalMatrix(false));
    for (const char *n : {"\\antidiagonalmatrix", "\\admat"}) b.add(n, diagonalMatrix(true));
    b.body("\\homework", kHomework);
    // b.m is a member and not a local variable, so without std::move the return would copy the
    // whole table.
    return std::move(b.m);
}

const OrderedMacros &sharedPhysics()
{
    static const OrderedMacros m = physicsCommands();
    return m;
}

const OrderedMacros &physicsFor(const PhysicsOptions &options)
{
    // One map per options value; the command set does not depend on the flags yet.
    static std::mutex lock;
    static std::vector<std::pair<PhysicsOptions, std::unique_ptr<const OrderedMacros>>> cache;
    // Held through the search and the build, so two threads asking for the same options cannot
    // both add an entry. physicsCommands does not call back into this function, so the lock is not
    // taken twice.
    std::lock_guard<std::mutex> g(lock);
    for (const auto &e : cache)
        if (e.first == options) return *e.second;
    // The map sits behind a unique_ptr, so references returned earlier stay valid when the vector
    // grows and moves its elements. Entries are never removed.
    cache.emplace_back(options, std::make_unique<const OrderedMacros>(physicsCommands()));
    return *cache.back().second;
}

const MacroPtr &quantityCommand() { return shared().quantity; }

} // namespace tesk::latex::pkg
