// The fallback layer: what a formula may use without declaring a package. In order, a
// later source replacing an earlier entry of the same name in its first place: the package
// macro table, the physics commands (without the seven names whose physics meaning would
// surprise a formula that never asked for physics), \abs, \norm and \eval choosing between
// commath and physics, the derivative commands, and the own entries below (operator
// names, upright Greek, double-struck alphabets, a few units and symbols, bold-symbol
// definers). The parser keeps only the names it does not handle itself.
#include "tesk_latex/macros/extensions/extensions.h"

#include "tesk_latex/macros/extensions/args.h"
#include "tesk_latex/macros/extensions/derivative.h"
#include "tesk_latex/macros/extensions/packages.h"
#include "tesk_latex/macros/extensions/physics.h"

namespace tesk::latex {

namespace {

struct Builder : OrderedMacrosBuilder {
    void body(const QString &name, const QString &text) { add(name, TokenMacro::parse(text)); }
    void body(const char *name, const char *text) { body(QString::fromLatin1(name), QString::fromUtf8(text)); }
    void addAll(const OrderedMacros &from)
    {
        for (const QString &n : from.names) add(n, from.entries.value(n));
    }
};

// "[" ... "]" with the "]" outside braces and before any "|" at that depth. Reads ahead
// without consuming: the tokens go back in order.
bool bracketCloses(MacroExpander &x)
{
    TokenList read{x.popRaw()};
    int depth = 0;
    bool closes = false;
    for (;;) {
        if (x.peekRaw().isEof()) break;
        const Token t = x.popRaw();
        read.push_back(t);
        if (t.kind != TokenKind::character) continue;
        if (t.isChar(u'{')) ++depth;
        else if (t.isChar(u'}')) --depth;
        else if (depth == 0 && t.isChar(u'|')) break;
        else if (depth == 0 && t.isChar(u']')) {
            closes = true;
            break;
        }
    }
    x.pushAll(read);
    return closes;
}

MacroPtr commathOrPhysics(const QString &name, const MacroPtr &commath)
{
    const auto *physics = macroAs<FunctionMacro>(pkg::sharedPhysics().entries.value(name));
    const auto *own = macroAs<FunctionMacro>(commath);
    return std::make_shared<FunctionMacro>(
        [physics, own, keep = commath](MacroExpander &x, const Token &t) -> TokenList {
            x.skipRawSpaces();
            const bool bracket = x.peekRaw().isChar(u'[');
            if (bracket && bracketCloses(x)) return own->call(x, t);
            return physics ? physics->call(x, t) : own->call(x, t);
        });
}

// \bmdefine\name{material} and \DeclareBoldMathCommand[...]\name{material}: the name
// stands for \bm{material} until the end of the group.
MacroPtr boldMathCommand(bool optionalFirst)
{
    return std::make_shared<FunctionMacro>([optionalFirst](MacroExpander &x, const Token &) -> TokenList {
        if (optionalFirst) x.readOptionalArgument();
        const MacroArgument name = x.readArgument();
        const MacroArgument material = x.readArgument();
        const Token *command = nullptr;
        for (const Token &t : name.tokens)
            if (t.isControl()) {
                command = &t;
                break;
            }
        if (!command || material.missing) return {};
        TokenList body = *pkg::lexed(QStringLiteral("\\bm{"));
        body.insert(body.end(), material.tokens.begin(), material.tokens.end());
        body.push_back(Token(TokenKind::character, QStringLiteral("}"), {}));
        x.table().set(command->text, std::make_shared<TokenMacro>(std::move(body)));
        return {};
    });
}

MacroPtr vectorArrow()
{
    return std::make_shared<FunctionMacro>([](MacroExpander &x, const Token &t) -> TokenList {
        const bool starred = pkg::star(x);
        const MacroArgument A = x.readArgument();
        pkg::Parts p("\\overrightarrow{");
        p << A << "}";
        if (!starred || A.missing) return pkg::out(t, A.end, p);
        const MacroArgument B = x.readArgument();
        p << "_{\\mkern-1mu " << B << "}";
        return pkg::out(t, B.end, p);
    });
}

OrderedMacros build()
{
    Builder b;
    b.addAll(pkg::packageMacros());
    const OrderedMacros &physics = pkg::sharedPhysics();
    static const QStringList leftOut = {QStringLiteral("\\div"), QStringLiteral("\\Re"), QStringLiteral("\\Im"),
        QStringLiteral("\\qty"), QStringLiteral("\\bra"), QStringLiteral("\\ket"), QStringLiteral("\\braket")};
    for (const QString &n : physics.names)
        if (!leftOut.contains(n)) b.add(n, physics.entries.value(n));
    b.add("\\abs", commathOrPhysics(QStringLiteral("\\abs"),
                       pkg::commathSized(QStringLiteral("\\lvert"), QStringLiteral("\\rvert"), true)));
    b.add("\\norm", commathOrPhysics(QStringLiteral("\\norm"),
                        pkg::commathSized(QStringLiteral("\\lVert"), QStringLiteral("\\rVert"), true)));
    b.add("\\eval", commathOrPhysics(QStringLiteral("\\eval"), pkg::commathEval()));
    b.addAll(pkg::derivativeCommands());

    const char *const operators[][2] = {{"sgn", "sgn"}, {"lcm", "lcm"}, {"Var", "Var"}, {"Cov", "Cov"}, {"adj", "adj"},
        {"Aut", "Aut"}, {"End", "End"}, {"id", "id"}, {"im", "im"}, {"arsinh", "arsinh"}, {"arcosh", "arcosh"},
        {"artanh", "artanh"}, {"sign", "sign"}, {"diag", "diag"}, {"supp", "supp"}, {"Hom", "Hom"}, {"Span", "span"},
        {"arcsinh", "arcsinh"}, {"arccosh", "arccosh"}, {"arctanh", "arctanh"}, {"Corr", "\\rho"}};
    for (const auto &o : operators)
        b.body(QLatin1Char('\\') + QString::fromLatin1(o[0]),
            QStringLiteral("\\operatorname{") + QString::fromLatin1(o[1]) + QLatin1Char('}'));
    b.body("\\E", "\\operatorname{E}");
    b.body("\\floor", "{\\left\\lfloor #1\\right\\rfloor}");
    b.body("\\percent", "\\%");
    b.add("\\sfrac", pkg::xparse(QStringLiteral("o m o m"), [](const pkg::Args &a) -> pkg::Parts {
        pkg::Parts p("\\mathord{{}^{");
        p << a[1] << "}\\mkern-2mu";
        if (a.has(2)) p << "{" << a[2] << "}";
        else p << "/";
        return p << "\\mkern-1mu{}_{" << a[3] << "}}";
    }));
    b.add("\\nicefrac", pkg::xparse(QStringLiteral("o m m"), [](const pkg::Args &a) -> pkg::Parts {
        pkg::Parts num, den;
        if (a.has(0)) {
            num << a[0] << "{" << a[1] << "}";
            den << a[0] << "{" << a[2] << "}";
        } else {
            num << a[1];
            den << a[2];
        }
        pkg::Parts p("\\mathord{{}^{");
        return p << num << "}\\mkern-2mu/\\mkern-1mu{}_{" << den << "}}";
    }));
    b.add("\\vv", vectorArrow());
    b.body("\\wideparen", "\\overparen{#1}");
    b.body("\\overarc", "\\overparen{#1}");
    b.body("\\celsius", "\\degree\\mathrm{C}");
    b.body("\\perthousand", "\\text{\u2030}");
    b.body("\\micro", "\\mathrm{\\mu}");
    b.body("\\ohm", "\\Omega");
    b.body("\\qed", "\\quad\\square");
    b.body("\\qedsymbol", "\\square");
    const std::pair<const char *, char16_t> greek[] = {{"mupAlpha", 0x391}, {"mupBeta", 0x392}, {"mupGamma", 0x393},
        {"mupDelta", 0x394}, {"mupEpsilon", 0x395}, {"mupZeta", 0x396}, {"mupEta", 0x397}, {"mupTheta", 0x398},
        {"mupIota", 0x399}, {"mupKappa", 0x39A}, {"mupLambda", 0x39B}, {"mupMu", 0x39C}, {"mupNu", 0x39D},
        {"mupXi", 0x39E}, {"mupOmicron", 0x39F}, {"mupPi", 0x3A0}, {"mupRho", 0x3A1}, {"mupSigma", 0x3A3},
        {"mupTau", 0x3A4}, {"mupUpsilon", 0x3A5}, {"mupPhi", 0x3A6}, {"mupChi", 0x3A7}, {"mupPsi", 0x3A8},
        {"mupOmega", 0x3A9}, {"mupalpha", 0x3B1}, {"mupbeta", 0x3B2}, {"mupgamma", 0x3B3}, {"mupdelta", 0x3B4},
        {"mupvarepsilon", 0x3B5}, {"mupzeta", 0x3B6}, {"mupeta", 0x3B7}, {"muptheta", 0x3B8}, {"mupiota", 0x3B9},
        {"mupkappa", 0x3BA}, {"muplambda", 0x3BB}, {"mupmu", 0x3BC}, {"mupnu", 0x3BD}, {"mupxi", 0x3BE},
        {"mupomicron", 0x3BF}, {"muppi", 0x3C0}, {"muprho", 0x3C1}, {"mupvarsigma", 0x3C2}, {"mupsigma", 0x3C3},
        {"muptau", 0x3C4}, {"mupupsilon", 0x3C5}, {"mupvarphi", 0x3C6}, {"mupchi", 0x3C7}, {"muppsi", 0x3C8},
        {"mupomega", 0x3C9}, {"mupvartheta", 0x3D1}, {"mupphi", 0x3D5}, {"mupvarpi", 0x3D6}, {"upDigamma", 0x3DC},
        {"updigamma", 0x3DD}, {"mupvarkappa", 0x3F0}, {"mupvarrho", 0x3F1}, {"mupvarTheta", 0x3F4},
        {"mupepsilon", 0x3F5}};
    for (const auto &[name, c] : greek)
        b.body(
            QLatin1Char('\\') + QString::fromLatin1(name), QStringLiteral("\\mathrm{") + QChar(c) + QLatin1Char('}'));
    for (const char *n : {"alpha", "beta", "gamma", "delta", "epsilon", "varepsilon", "zeta", "eta", "theta",
             "vartheta", "iota", "kappa", "lambda", "mu", "nu", "xi", "pi", "varpi", "rho", "varrho", "sigma",
             "varsigma", "tau", "upsilon", "phi", "varphi", "chi", "psi", "omega"})
        b.body(QStringLiteral("\\up") + QString::fromLatin1(n),
            QStringLiteral("\\mathrm{\\") + QString::fromLatin1(n) + QLatin1Char('}'));
    for (const char *n : {"Gamma", "Delta", "Theta", "Lambda", "Xi", "Pi", "Sigma", "Upsilon", "Phi", "Psi", "Omega"}) {
        const QString letter = QString::fromLatin1(n);
        b.body(QStringLiteral("\\Up") + letter.left(1).toLower() + letter.mid(1),
            QStringLiteral("\\mathrm{\\") + letter + QLatin1Char('}'));
    }
    for (const char *n : {"\\mathbbm", "\\mathds", "\\mathbbmss", "\\mathbbmtt"}) b.body(n, "\\mathbb{#1}");
    b.add("\\bmdefine", boldMathCommand(false));
    b.add("\\DeclareBoldMathCommand", boldMathCommand(true));
    return std::move(b.m);
}

} // namespace

const OrderedMacros &fallbackMacros()
{
    static const OrderedMacros m = build();
    return m;
}

} // namespace tesk::latex
