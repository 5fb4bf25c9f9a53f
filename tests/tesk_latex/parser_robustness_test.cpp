// Random and mutated formulas: the parser never lets an exception out, keeps every span
// inside the normalised text, gives every node reached from the root its own id, parses
// alike twice and alike under both strictness settings, reports hasErrors exactly with an
// error, maps every node back to the slice of the input it came from, and takes processor
// time proportional to the input.
#include "formula_corpus.h"
#include "package_corpus.h"
#include "parser_seeds.h"

#include "tesk_latex/lexer/lexer.h"
#include "tesk_latex/parse.h"

#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

#include "support/processor_time.h"

#include <ctime>
#include <functional>

using namespace tesk::latex;
using namespace tesk::latex::test;

namespace {

std::vector<QString> seeds() { return parserSeeds(); }

void walk(const MathNode *root, const std::function<void(const MathNode &)> &visit)
{
    std::vector<const MathNode *> stack{root};
    while (!stack.empty()) {
        const MathNode *n = stack.back();
        stack.pop_back();
        visit(*n);
        for (const NodePtr &k : n->children()) stack.push_back(k.get());
    }
}

struct Outcome {
    QString tree;
    QString diagnostics;
};

// One parse with every check of a single result; the dump and diagnostics for comparing.
Outcome checked(const QString &input, const ParseOptions &options)
{
    std::optional<ParseResult> got;
    try {
        got.emplace(parseLatex(input, options));
    } catch (const std::exception &e) {
        ADD_FAILURE() << "exception " << e.what() << " for " << input.toStdString();
        return {};
    }
    const ParseResult &r = *got;
    const int n = int(r.source().text().size());
    const std::string where = input.toStdString();
    auto inside = [n](SourceSpan s) { return s.start >= 0 && s.start <= s.end && s.end <= n; };
    QSet<QString> ids;
    int nodes = 0;
    walk(r.root().get(), [&](const MathNode &m) {
        ++nodes;
        EXPECT_TRUE(inside(m.span)) << m.kind().toStdString() << m.span.toString().toStdString() << " in " << where;
        QString id;
        EXPECT_NO_THROW(id = r.idOf(&m)) << where;
        EXPECT_FALSE(ids.contains(id)) << id.toStdString() << " twice in " << where;
        ids.insert(id);
    });
    bool error = false;
    Outcome out;
    for (const Diagnostic &d : r.diagnostics()) {
        EXPECT_TRUE(inside(d.span)) << d.toString().toStdString() << " in " << where;
        error = error || d.severity == Severity::error;
        out.diagnostics += d.toString() + QLatin1Char('\n');
    }
    EXPECT_EQ(r.hasErrors(), error) << where;
    out.tree = r.root()->toString();
    if (r.tag()) out.tree += QStringLiteral(" tag:") + r.tag()->toString();
    return out;
}

ParseOptions withPhysics()
{
    ParseOptions o;
    o.extensions.insert(LatexExtension::physics);
    return o;
}

// Both strictness settings give one tree; a second parse gives the same tree and reports.
// The physics extension on keeps every check as well.
void fullyChecked(const QString &input)
{
    checked(input, withPhysics());
    const Outcome warn = checked(input, ParseOptions());
    const Outcome ignore = checked(input, ParseOptions::mathView());
    const Outcome again = checked(input, ParseOptions());
    EXPECT_EQ(warn.tree, ignore.tree) << input.toStdString();
    EXPECT_EQ(warn.tree, again.tree) << input.toStdString();
    EXPECT_EQ(warn.diagnostics, again.diagnostics) << input.toStdString();
}

QStringList pieces(const QString &text)
{
    QStringList out;
    for (const Token &t : tokenize(text)) out << t.text;
    return out;
}

const QStringList &vocabulary()
{
    static const QStringList v = [] {
        QStringList w = {QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("^"), QStringLiteral("_"),
            QStringLiteral("&"), QStringLiteral("$"), QStringLiteral("#"), QStringLiteral("\\"), QStringLiteral("["),
            QStringLiteral("]"), QStringLiteral("%"), QStringLiteral("~"), QStringLiteral("'"), QStringLiteral(" "),
            QStringLiteral("\n\n"), QStringLiteral("\r\n"), QStringLiteral("x"), QStringLiteral("2"),
            QStringLiteral("-"), QStringLiteral("="), QStringLiteral("("), QStringLiteral(")"), QStringLiteral("|"),
            QStringLiteral("pt"), QStringLiteral("plus"), QStringLiteral("fill"), QStringLiteral("to"),
            QStringLiteral("e\u0301"), QStringLiteral("\u00B2"), QStringLiteral("\u2082"), QStringLiteral("\u2211"),
            QStringLiteral("\\left"), QStringLiteral("\\right"), QStringLiteral("\\middle"),
            QStringLiteral("\\begingroup"), QStringLiteral("\\endgroup"), QStringLiteral("\\def"),
            QStringLiteral("\\newcommand"), QStringLiteral("\\a"), QStringLiteral("#1"), QStringLiteral("\\verb|"),
            QStringLiteral("\\count"), QStringLiteral("\\\\"), QStringLiteral("\\over"), QStringLiteral("\\bf"),
            QStringLiteral("\\color"), QStringLiteral("\\alpha"), QStringLiteral("\\sum"), QStringLiteral("\\limits"),
            QStringLiteral("\\("), QStringLiteral("\\)"), QStringLiteral("\\["), QStringLiteral("\\]"),
            QStringLiteral("\\end"), QStringLiteral("\\par"), QStringLiteral("\\csname"), QStringLiteral("\\endcsname"),
            QStringLiteral("\\relax"), QStringLiteral("\\the"), QStringLiteral("\\numexpr"),
            QStringLiteral("\\textquotesingle")};
        for (const char *n : {"\\frac", "\\sqrt", "\\text", "\\hspace", "\\kern", "\\vrule", "\\raisebox", "\\vbox",
                 "\\hbox", "\\genfrac", "\\root", "\\not", "\\big", "\\sideset", "\\bbox", "\\fcolorbox", "\\tag",
                 "\\eqno", "\\penalty", "\\hdotsfor", "\\multirow", "\\operatorname", "\\mathchoice", "\\cancelto",
                 "\\href", "\\includegraphics", "\\newtagform", "\\usetagform", "\\label"})
            w << QString::fromLatin1(n);
        for (const char *n : {"\\begin{array}{c|c}", "\\begin{align}", "\\end{align}", "\\begin{tikzcd}",
                 "\\end{tikzcd}", "\\arrow[r]", "\\begin{CD}", "@>", "@V", "\\begin{prooftree}", "\\AxiomC{A}",
                 "\\UnaryInfC{B}", "\\item", "\\begin{itemize}", "\\hline", "\\cline{1-2}", "\\noalign{",
                 "\\multicolumn{2}{c}", "*{3}", ">{", "\\notag", "\\cr", "\\begin{", "\\end{", "}{"})
            w << QString::fromLatin1(n);
        // Package commands and the words of their arguments.
        for (const char *n : {"\\num", "\\qty", "\\si", "\\SI", "\\sisetup{", "\\DeclareSIUnit", "\\ang", "\\numlist",
                 "\\kilo", "\\metre", "\\per", "\\squared", ";", "round-mode=", "1.5(2)e3", "\\pdv", "\\dv", "\\ket",
                 "\\bra", "\\mqty", "\\dmat", "\\abs", "\\eval", "\\ce{", "->[", "^2-", "(aq)", "\\pu{", "\\odv",
                 "\\diff", ".D.", "\\difdef", "\\interval", "\\definecolor", "\\mleft", "\\mright",
                 "\\newcases{c}{}{##}{##}{}{}", "\\begin{c}", "\\end{c}", "\\unicode"})
            w << QString::fromLatin1(n);
        return w;
    }();
    return v;
}

using testsupport::cpuMs;

} // namespace

TEST(ParserRobustness, RandomAndMutatedFormulas)
{
    QRandomGenerator rng(20260515);
    std::vector<QString> base = seeds();
    const std::vector<QString> corpus = formulaCorpus(300);
    base.insert(base.end(), corpus.begin(), corpus.end());
    const std::vector<QString> environments = environmentCorpus(60);
    base.insert(base.end(), environments.begin(), environments.end());
    const std::vector<QString> quantities = siCorpus(40), physics = physicsCorpus(20);
    base.insert(base.end(), quantities.begin(), quantities.end());
    base.insert(base.end(), physics.begin(), physics.end());
    const QStringList &words = vocabulary();
    for (int round = 0; round < 2500; ++round) {
        QString text;
        if (round % 4 != 3) {
            // Tokens of an example inserted, dropped, duplicated, and the result cut.
            QStringList p = pieces(base[size_t(rng.bounded(int(base.size())))]);
            for (int k = int(rng.bounded(5)); k >= 0; --k) {
                const int at = p.isEmpty() ? 0 : int(rng.bounded(int(p.size())));
                switch (rng.bounded(3)) {
                case 0: p.insert(at, words[int(rng.bounded(int(words.size())))]); break;
                case 1:
                    if (!p.isEmpty()) p.removeAt(at);
                    break;
                default:
                    if (!p.isEmpty()) p.insert(at, p[at]);
                    break;
                }
            }
            text = p.join(QString());
            if (rng.bounded(3) == 0 && !text.isEmpty()) text.truncate(int(rng.bounded(int(text.size()))));
        } else {
            for (int k = int(rng.bounded(80)); k > 0; --k) text += words[int(rng.bounded(int(words.size())))];
        }
        fullyChecked(text);
    }
}

TEST(ParserRobustness, EveryPrefixOfAnExampleIsAFormulaStillArriving)
{
    std::vector<QString> all = seeds();
    const std::vector<QString> corpus = formulaCorpus(40);
    all.insert(all.end(), corpus.begin(), corpus.end());
    for (const QString &t : environmentTemplates())
        all.push_back(QString(t).replace(QLatin1Char('#'), QStringLiteral("12")));
    for (const QString &s : all)
        for (qsizetype n = 0; n <= s.size(); ++n) {
            const ParseResult r = parseLatex(s.left(n));
            for (const Diagnostic &d : r.diagnostics())
                EXPECT_FALSE(d.message.startsWith(QLatin1String("Unexpected end of input")))
                    << s.left(n).toStdString() << ": " << d.toString().toStdString();
        }
}

TEST(ParserRobustness, NodesMapBackToTheirSliceOfTheInput)
{
    std::vector<QString> inputs = formulaCorpus();
    const std::vector<QString> environments = environmentCorpus();
    inputs.insert(inputs.end(), environments.begin(), environments.end());
    const std::vector<QString> more = seeds();
    inputs.insert(inputs.end(), more.begin(), more.end());
    // Line ends the normalisation unifies and accents it composes.
    inputs.push_back(QStringLiteral("a\r\nb \\text{cafe\u0301}\r\r\n x^{e\u0301}_{\u1E0B\u0323}"));
    inputs.push_back(QStringLiteral("\\text{A\u030A\u0301}\r\n\\frac{o\u0308}{u\u0308\r}"));
    for (const QString &input : inputs) {
        const ParseResult r = parseLatex(input);
        const QString &text = r.source().text();
        walk(r.root().get(), [&](const MathNode &m) {
            const SourceSpan o = r.originalSpan(m.span);
            ASSERT_TRUE(o.start >= 0 && o.start <= o.end && o.end <= input.size()) << input.toStdString();
            EXPECT_EQ(SourceText(input.mid(o.start, o.end - o.start)).text(),
                text.mid(m.span.start, m.span.end - m.span.start))
                << m.kind().toStdString() << m.span.toString().toStdString() << " in " << input.toStdString();
        });
    }
}

struct Shape {
    const char *name;
    std::function<QString(int)> make;
};

QString rep(const QString &unit, int size) { return unit.repeated(std::max(1, size / int(unit.size()))); }

const Shape kShapes[] = {
    {"flat row", [](int n) { return rep(QStringLiteral("x+"), n); }},
    {"fractions", [](int n) { return rep(QStringLiteral("\\frac{a}{b}"), n); }},
    {"open braces", [](int n) { return rep(QStringLiteral("{"), n); }},
    {"closing braces", [](int n) { return rep(QStringLiteral("}"), n); }},
    {"switches", [](int n) { return rep(QStringLiteral("\\bf "), n); }},
    {"colour switches", [](int n) { return rep(QStringLiteral("\\color{red}"), n); }},
    {"superscripts", [](int n) { return QLatin1Char('x') + rep(QStringLiteral("^2"), n); }},
    {"primes", [](int n) { return QLatin1Char('x') + rep(QStringLiteral("'"), n); }},
    {"unicode superscripts", [](int n) { return QLatin1Char('x') + rep(QStringLiteral("\u00B2"), n); }},
    {"left right pairs", [](int n) { return rep(QStringLiteral("\\left(x\\right)"), n); }},
    {"nested left", [](int n) { return rep(QStringLiteral("\\left("), n); }},
    {"text with ligatures",
        [](int n) { return QStringLiteral("\\text{") + rep(QStringLiteral("``a''--b "), n) + QLatin1Char('}'); }},
    {"math islands in text",
        [](int n) { return QStringLiteral("\\text{") + rep(QStringLiteral("a $x$ "), n) + QLatin1Char('}'); }},
    {"distinct misspellings",
        [](int n) {
            QString s;
            for (int i = 0; s.size() < n; ++i)
                s += QStringLiteral("\\zq%1x ").arg(QChar(u'a' + i % 26)) + QChar(u'a' + (i / 26) % 26);
            return s;
        }},
    {"lengths", [](int n) { return rep(QStringLiteral("\\hspace{1pt plus 2fil}"), n); }},
    {"register chain", [](int n) { return rep(QStringLiteral("\\count"), n) + QStringLiteral("0=1"); }},
    {"user macros", [](int n) { return QStringLiteral("\\def\\u#1{#1^2}") + rep(QStringLiteral("\\u{y}"), n); }},
    {"unterminated verb", [](int n) { return QStringLiteral("\\verb|") + rep(QStringLiteral("x"), n); }},
    {"line breaks", [](int n) { return rep(QStringLiteral("a\\\\"), n); }},
};

TEST(ParserRobustness, PathologicalShapesStayLinear)
{
    const int small = 12500, large = 100000;
    for (const auto &shape : kShapes) {
        const QString a = shape.make(small), b = shape.make(large);
        const qint64 ta = cpuMs([&] { parseLatex(a); });
        const qint64 tb = cpuMs([&] { parseLatex(b); });
        EXPECT_LT(tb, 20 * ta + 500) << shape.name << ": " << a.size() << " characters took " << ta << " ms, "
                                     << b.size() << " took " << tb << " ms";
    }
}
