// Colours, fonts, frames and notations: \textcolor, the math alphabets, coloured and framed
// boxes, \bbox, \enclose, strikes and the other notations.
#include "tesk_latex/parser/parser.h"

#include "tesk_latex/macros/extensions/extensions.h"
#include "tesk_latex/symbols/colors.h"

#include <QRegularExpression>

namespace tesk::latex {

namespace {

using Notation = std::vector<QString>;

NodePtr enclose(const Token &t, const NodePtr &body, Notation notation, std::optional<Dimension> pad = std::nullopt,
    std::optional<Dimension> rule = std::nullopt, std::optional<LatexColor> bg = std::nullopt,
    std::optional<LatexColor> border = std::nullopt, NodePtr to = nullptr)
{
    return makeNode<EncloseNode>(
        through(t, body), body, pad, rule, std::move(notation), bg, border, std::move(to), t.text);
}

NodePtr textcolor(LatexParser &p, const Token &t)
{
    const auto colour = p.colorArg(t);
    NodePtr body = p.mathArgument(t);
    if (!colour) return body;
    return makeNode<ColorNode>(through(t, body), *colour, asRow(body));
}

NodePtr mathFont(LatexParser &p, const Token &t)
{
    // The aliases, and the names in common use answering a shared string, so that a
    // formula of many \mathrm groups does not copy the name for each.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> m = {{QStringLiteral("\\Bbb"), QStringLiteral("mathbb")},
            {QStringLiteral("\\bold"), QStringLiteral("mathbf")},
            {QStringLiteral("\\frak"), QStringLiteral("mathfrak")},
            {QStringLiteral("\\bm"), QStringLiteral("boldsymbol")}};
        for (const char *a :
            {"mathrm", "mathit", "mathbf", "mathsf", "mathtt", "mathcal", "mathbb", "mathfrak", "boldsymbol"})
            m.insert(QLatin1Char('\\') + QString::fromLatin1(a), QString::fromLatin1(a));
        return m;
    }();
    const auto known = names.constFind(t.text);
    const QString font = known != names.cend() ? *known : t.text.mid(1);
    NodePtr body = p.mathArgument(t);
    const bool bold = font == QLatin1String("boldsymbol");
    if (bold)
        if (const auto *r = nodeAs<RowNode>(body);
            r && r->braced && r->nodes.size() == 1 && r->nodes.front()->type == NodeType::Symbol)
            body = r->nodes.front();
    RowPtr row;
    if (body->type == NodeType::Row) row = std::static_pointer_cast<const RowNode>(body);
    // A bare symbol under boldsymbol stays ungrouped: an unbraced row holds it.
    else row = makeNode<RowNode>(body->span, NodeList{body}, !(bold && body->type == NodeType::Symbol));
    return makeNode<FontNode>(through(t, body), font, row);
}

NodePtr colorbox(LatexParser &p, const Token &t)
{
    const auto colour = p.colorArg(t);
    NodePtr body = p.textBody(t);
    return enclose(t, body, {}, p.lengthSet(QStringLiteral("\\fboxsep")), std::nullopt, colour);
}

NodePtr fcolorbox(LatexParser &p, const Token &t)
{
    const QString model = p.rawStringArg(true).trimmed();
    const auto frame = p.colorArg(t, model);
    const auto background = p.colorArg(t, model);
    NodePtr body = p.textBody(t);
    return enclose(t, body, {QStringLiteral("box")}, p.lengthSet(QStringLiteral("\\fboxsep")),
        p.lengthSet(QStringLiteral("\\fboxrule")), background, frame);
}

NodePtr fbox(LatexParser &p, const Token &t)
{
    NodePtr body = p.textBody(t);
    return enclose(t, body, {QStringLiteral("box")}, p.lengthSet(QStringLiteral("\\fboxsep")),
        p.lengthSet(QStringLiteral("\\fboxrule")));
}

NodePtr boxed(LatexParser &p, const Token &t)
{
    NodePtr body = p.mathArgument(t);
    auto style = makeNode<StyleNode>(body->span, MathStyle::display, asRow(body));
    return makeNode<EncloseNode>(through(t, body), style, p.lengthSet(QStringLiteral("\\fboxsep")),
        p.lengthSet(QStringLiteral("\\fboxrule")), Notation{QStringLiteral("box")}, std::nullopt, std::nullopt, nullptr,
        t.text);
}

NodePtr bbox(LatexParser &p, const Token &t)
{
    static const QRegularExpression borderKey(QStringLiteral("border(?:-color)?\\s*:\\s*([^;]*)"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString options = p.rawStringArg(true);
    std::optional<LatexColor> bg, border;
    bool frame = false;
    const DefinedColor defined = [&p](const QString &name) { return definedColor(p.table, name); };
    for (const QString &raw : options.split(QLatin1Char(','))) {
        const QString part = raw.trimmed();
        if (part.isEmpty() || parseDimension(part)) continue;
        if (const auto m = borderKey.match(part); m.hasMatch()) {
            frame = true;
            for (const QString &word : m.captured(1).split(blanks, Qt::SkipEmptyParts))
                if (auto c = parseColor(word)) border = c;
            continue;
        }
        if (!part.contains(QLatin1Char(':')))
            if (auto c = parseColor(part, defined)) bg = c;
    }
    NodePtr body = p.mathArgument(t);
    return enclose(
        t, body, frame ? Notation{QStringLiteral("box")} : Notation{}, std::nullopt, std::nullopt, bg, border);
}

NodePtr encloseCommand(LatexParser &p, const Token &t)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList names = p.rawStringArg().split(separators, Qt::SkipEmptyParts);
    p.rawStringArg(true);
    NodePtr body = p.mathArgument(t);
    return enclose(t, body, Notation(names.cbegin(), names.cend()));
}

NodePtr cancel(LatexParser &p, const Token &t)
{
    NodePtr body = p.mathArgument(t);
    const QString &n = t.text;
    Notation notation;
    if (n == QLatin1String("\\cancel")) notation = {QStringLiteral("updiagonalstrike")};
    else if (n == QLatin1String("\\bcancel")) notation = {QStringLiteral("downdiagonalstrike")};
    else if (n == QLatin1String("\\xcancel"))
        notation = {QStringLiteral("updiagonalstrike"), QStringLiteral("downdiagonalstrike")};
    else if (n == QLatin1String("\\sout")) notation = {QStringLiteral("horizontalstrike")};
    else notation = {QStringLiteral("slash")};
    return enclose(t, body, notation);
}

NodePtr cancelto(LatexParser &p, const Token &t)
{
    NodePtr value = p.mathArgument(t);
    NodePtr body = p.mathArgument(t);
    return makeNode<EncloseNode>(through(t, body), body, std::nullopt, std::nullopt,
        Notation{QStringLiteral("updiagonalarrow")}, std::nullopt, std::nullopt, value, t.text);
}

NodePtr textcircled(LatexParser &p, const Token &t)
{
    NodePtr body = p.textBody(t);
    return enclose(t, body, {QStringLiteral("circle")});
}

NodePtr notation(LatexParser &p, const Token &t)
{
    NodePtr body = p.mathArgument(t);
    const QString n = t.text == QLatin1String("\\angl")    ? QStringLiteral("actuarial")
                      : t.text == QLatin1String("\\phase") ? QStringLiteral("phasorangle")
                                                           : QStringLiteral("longdiv");
    return enclose(t, body, {n});
}

NodePtr centerOver(LatexParser &p, const Token &t)
{
    NodePtr base = p.mathArgument(t);
    NodePtr overlay = p.mathArgument(t);
    const SourceSpan span = through(t, overlay);
    auto node = makeNode<EncloseNode>(span, base, std::nullopt, std::nullopt, Notation{QStringLiteral("overprint")},
        std::nullopt, std::nullopt, overlay, t.text);
    NodePtr look = base;
    if (const auto *r = nodeAs<RowNode>(base); r && r->nodes.size() == 1) look = r->nodes.front();
    if (const auto *s = nodeAs<SymbolNode>(look); s && s->atom != AtomType::Ord)
        return makeNode<ClassNode>(span, s->atom, node);
    return node;
}

} // namespace

void addStyleCommands(QHash<QString, CommandSpec> &t)
{
    t.insert(QStringLiteral("\\textcolor"), {textcolor, true});
    t.insert(QStringLiteral("\\color"), {textcolor, true});
    for (const char *a : {"mathrm", "mathit", "mathbf", "mathsf", "mathtt", "mathcal", "mathscr", "mathfrak", "mathbb",
             "mathnormal", "boldsymbol", "pmb", "mathsfit", "mathbfit", "mathup", "mathbfup", "mathsfup", "mathbfsf",
             "mathbfsfup", "mathbfsfit", "mathbfcal", "mathbfscr", "mathbffrak", "mathbbit", "symup", "symrm", "symit",
             "symbf", "symbfup", "symbfit", "symsf", "symsfup", "symsfit", "symbfsf", "symbfsfup", "symbfsfit", "symtt",
             "symbb", "symbbit", "symcal", "symbfcal", "symscr", "symbfscr", "symfrak", "symbffrak", "symnormal",
             "symliteral", "Bbb", "bold", "frak", "bm"})
        t.insert(QStringLiteral("\\") + QString::fromLatin1(a), {mathFont, false});
    t.insert(QStringLiteral("\\colorbox"), {colorbox, true});
    t.insert(QStringLiteral("\\fcolorbox"), {fcolorbox, true});
    t.insert(QStringLiteral("\\fbox"), {fbox, true});
    t.insert(QStringLiteral("\\boxed"), {boxed, false});
    t.insert(QStringLiteral("\\bbox"), {bbox, false});
    t.insert(QStringLiteral("\\enclose"), {encloseCommand, false});
    for (const char *n : {"\\cancel", "\\bcancel", "\\xcancel", "\\slashed", "\\centernot", "\\notaccent"})
        t.insert(QString::fromLatin1(n), {cancel, false});
    t.insert(QStringLiteral("\\sout"), {cancel, true});
    t.insert(QStringLiteral("\\cancelto"), {cancelto, false});
    t.insert(QStringLiteral("\\textcircled"), {textcircled, true});
    for (const char *n : {"\\angl", "\\phase", "\\longdiv"}) t.insert(QString::fromLatin1(n), {notation, false});
    t.insert(QStringLiteral("\\centerOver"), {centerOver, false});
}

} // namespace tesk::latex
