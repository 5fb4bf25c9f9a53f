// Spacing, rules and breaks: kerns and skips (with TeX fills), \hspace and \vspace, fixed
// spaces, rules in LaTeX and TeX syntax, line-break requests and penalties.
#include "tesk_latex/parser/parser.h"

#include "tesk_latex/macros/scanner.h"

#include <cmath>

namespace tesk::latex {

namespace {

NodePtr space(const Token &t, Dimension width, const QString &cmd)
{
    return makeNode<SpaceNode>(t.span, width, SpaceKind::fixed, cmd);
}

// A stretch-only glue becomes that many fills (1 to 10), else null.
NodePtr fills(const Token &t, const TexGlue &g)
{
    if (g.stretchOrder <= 0 || g.stretch == 0 || !g.natural.isZero() || g.stretch < 0) return nullptr;
    const int count = std::isnan(g.stretch) ? 1 : int(std::clamp<double>(std::round(g.stretch), 1, 10));
    const QString cmd = g.stretchOrder == 1 ? QStringLiteral("\\hfil") : QStringLiteral("\\hfill");
    if (count == 1) return space(t, Dimension(1, LengthUnit::em), cmd);
    // Each fill its own node: a node stands at one place of the tree (ids name places).
    NodeList fills;
    for (int i = 0; i < count; ++i) fills.push_back(space(t, Dimension(1, LengthUnit::em), cmd));
    return makeNode<RowNode>(t.span, std::move(fills));
}

void optionalStar(LatexParser &p)
{
    if (isChar(p.peekRaw(), u'*')) p.popRaw();
}

NodePtr kern(LatexParser &p, const Token &t)
{
    const bool muCommand = t.text == QLatin1String("\\mkern") || t.text == QLatin1String("\\mskip");
    const bool glue = t.text == QLatin1String("\\hskip") || t.text == QLatin1String("\\mskip");
    const auto g = p.lengthArg(t, false, glue);
    if (g)
        if (NodePtr f = fills(t, *g)) return f;
    std::optional<Dimension> d;
    if (g) d = p.clampSize(g->natural.toDimension(), &t);
    if (d && (d->unit == LengthUnit::mu) != muCommand)
        p.nonstrict(QStringLiteral("muUnit"),
            muCommand ? t.text + QStringLiteral(" expects mu units")
                      : t.text + QStringLiteral(" does not accept mu units; use \\mkern"),
            t.span);
    return space(t, d.value_or(Dimension(0, LengthUnit::pt)), t.text);
}

NodePtr hspace(LatexParser &p, const Token &t)
{
    optionalStar(p);
    const auto g = p.lengthArg(t);
    if (g)
        if (NodePtr f = fills(t, *g)) return f;
    std::optional<Dimension> d;
    if (g) d = p.clampSize(g->natural.toDimension(), &t);
    return space(t, d.value_or(Dimension(0, LengthUnit::pt)), t.text);
}

NodePtr vspace(LatexParser &p, const Token &t)
{
    optionalStar(p);
    return space(t, p.sizeArg(t).value_or(Dimension(0, LengthUnit::pt)), t.text);
}

NodePtr vskip(LatexParser &p, const Token &t)
{
    const auto g = p.lengthArg(t, false, true);
    const Dimension d = g ? p.clampSize(g->natural.toDimension(), &t) : Dimension(0, LengthUnit::pt);
    return space(t, d, QStringLiteral("\\vspace"));
}

NodePtr fill(LatexParser &, const Token &t) { return space(t, Dimension(1, LengthUnit::em), t.text); }
NodePtr zeroFill(LatexParser &, const Token &t) { return space(t, Dimension(0, LengthUnit::em), t.text); }

NodePtr interwordSpace(LatexParser &, const Token &t)
{
    if (t.text == QLatin1String("\\nobreakspace"))
        return makeNode<SpaceNode>(t.span, std::nullopt, SpaceKind::nonBreaking, t.text);
    if (t.text == QLatin1String("\\ ") || t.text == QLatin1String("\\space"))
        return makeNode<SpaceNode>(t.span, std::nullopt, SpaceKind::interword, t.text);
    return makeNode<SpaceNode>(t.span, std::nullopt, SpaceKind::interword, QStringLiteral("\\ "));
}

NodePtr fixedSpace(LatexParser &p, const Token &t)
{
    static const QHash<QString, Dimension> widths = {{QStringLiteral("\\,"), {3, LengthUnit::mu}},
        {QStringLiteral("\\:"), {4, LengthUnit::mu}}, {QStringLiteral("\\>"), {4, LengthUnit::mu}},
        {QStringLiteral("\\;"), {5, LengthUnit::mu}}, {QStringLiteral("\\!"), {-3, LengthUnit::mu}},
        {QStringLiteral("\\negmedspace"), {-4, LengthUnit::mu}},
        {QStringLiteral("\\negthickspace"), {-5, LengthUnit::mu}}, {QStringLiteral("\\quad"), {1, LengthUnit::em}},
        {QStringLiteral("\\qquad"), {2, LengthUnit::em}}, {QStringLiteral("\\enspace"), {0.5, LengthUnit::em}},
        {QStringLiteral("\\enskip"), {0.5, LengthUnit::em}}};
    if (p.table.hasState()) {
        QString reg;
        if (t.text == QLatin1String("\\,") || t.text == QLatin1String("\\!")) reg = QStringLiteral("\\thinmuskip");
        else if (t.text == QLatin1String("\\:") || t.text == QLatin1String("\\>")) reg = QStringLiteral("\\medmuskip");
        else if (t.text == QLatin1String("\\;")) reg = QStringLiteral("\\thickmuskip");
        if (!reg.isEmpty())
            if (auto v = p.lengthSet(reg))
                return space(t, t.text == QLatin1String("\\!") ? -*v : *v, QStringLiteral("\\mskip"));
    }
    return space(t, widths.value(t.text), t.text);
}

NodePtr rule(LatexParser &p, const Token &t)
{
    const auto raise = p.sizeArg(t, true);
    const auto width = p.sizeArg(t);
    const auto height = p.sizeArg(t);
    return makeNode<RuleNode>(
        t.span, width.value_or(Dimension(0, LengthUnit::pt)), height.value_or(Dimension(0, LengthUnit::pt)), raise);
}

NodePtr texRule(LatexParser &p, const Token &t)
{
    std::optional<Dimension> width, height, depthD;
    for (;;) {
        int which = -1;
        const bool ok = p.guarded([&] {
            TexScanner s(*p.x_);
            if (s.keyword(QStringLiteral("width"))) which = 0;
            else if (s.keyword(QStringLiteral("height"))) which = 1;
            else if (s.keyword(QStringLiteral("depth"))) which = 2;
        });
        if (!ok || which < 0) break;
        std::optional<Dimension> d;
        if (auto g = p.lengthArg(t)) d = p.clampSize(g->natural.toDimension(), &t);
        (which == 0 ? width : which == 1 ? height : depthD) = d;
    }
    const bool vertical = t.text == QLatin1String("\\vrule");
    const Dimension w = width.value_or(vertical ? Dimension(0.4, LengthUnit::pt) : Dimension(1, LengthUnit::em));
    const Dimension h = height.value_or(vertical ? Dimension(0.75, LengthUnit::em) : Dimension(0.4, LengthUnit::pt));
    const Dimension d = depthD.value_or(vertical ? Dimension(0.25, LengthUnit::em) : Dimension(0, LengthUnit::pt));
    const Dimension total = (TexLength::fromDimension(h) + TexLength::fromDimension(d)).toDimension();
    return makeNode<RuleNode>(t.span, w, total, -d);
}

NodePtr vline(LatexParser &, const Token &t)
{
    return makeNode<RuleNode>(
        t.span, Dimension(0.4, LengthUnit::pt), Dimension(1.2, LengthUnit::em), Dimension(-0.36, LengthUnit::em));
}

NodePtr linebreak(LatexParser &p, const Token &t)
{
    const auto level = saturatedInt(p.rawStringArg(true).trimmed());
    static const int penalties[] = {0, 51, 151, 301, 10000};
    const int v = penalties[std::clamp(level.value_or(4), 0, 4)];
    return makeNode<BreakNode>(t.span, t.text == QLatin1String("\\linebreak") ? -v : v, t.text);
}

NodePtr penalty(LatexParser &p, const Token &t)
{
    p.skipSpaces();
    QString digits;
    for (Token c = p.peek(); c.kind == TokenKind::character && !c.noexpand && c.text.size() == 1; c = p.peek()) {
        const QChar ch = c.text[0];
        if (ch != QLatin1Char('-') && ch != QLatin1Char('+') && !(ch >= QLatin1Char('0') && ch <= QLatin1Char('9')))
            break;
        digits += ch;
        p.pop();
    }
    digits.remove(QLatin1Char('+'));
    const auto n = saturatedInt(digits);
    if (!n) {
        // Cut off while it streams: only while what came so far may still become a number.
        if (p.peek().isEof() && (digits.isEmpty() || digits == QLatin1String("-"))) {
            p.incomplete(QStringLiteral("a number after \\penalty"), {t.span.end, t.span.end});
            return makeNode<IncompleteNode>(t.span);
        }
        return p.errorNode(QStringLiteral("invalidPenalty"), QStringLiteral("\\penalty needs a number"), t);
    }
    return makeNode<BreakNode>(t.span, *n, QStringLiteral("\\penalty"));
}

NodePtr fixedBreak(LatexParser &, const Token &t)
{
    const int penalty = t.text == QLatin1String("\\nobreak")      ? 10000
                        : t.text == QLatin1String("\\allowbreak") ? 0
                                                                  : 700;
    return makeNode<BreakNode>(t.span, penalty, t.text);
}

NodePtr noNode(LatexParser &, const Token &) { return nullptr; }

} // namespace

void addSpacingCommands(QHash<QString, CommandSpec> &t)
{
    t.insert(QStringLiteral("\\kern"), {kern, true});
    t.insert(QStringLiteral("\\hskip"), {kern, true});
    t.insert(QStringLiteral("\\mkern"), {kern, false});
    t.insert(QStringLiteral("\\mskip"), {kern, false});
    t.insert(QStringLiteral("\\hspace"), {hspace, true});
    t.insert(QStringLiteral("\\vspace"), {vspace, true});
    t.insert(QStringLiteral("\\vskip"), {vskip, true});
    for (const char *n : {"\\hfill", "\\hfil", "\\hfilll", "\\dotfill", "\\hrulefill", "\\downbracefill",
             "\\upbracefill", "\\rightarrowfill", "\\leftarrowfill"})
        t.insert(QString::fromLatin1(n), {fill, true});
    t.insert(QStringLiteral("\\hss"), {zeroFill, true});
    t.insert(QStringLiteral("\\hfilneg"), {zeroFill, true});
    for (const QString &n : {QStringLiteral("\\ "), QStringLiteral("\\space"), QStringLiteral("\\nobreakspace"),
             QStringLiteral("\\\u00A0")})
        t.insert(n, {interwordSpace, true});
    for (const char *n : {"\\,", "\\:", "\\>", "\\;", "\\!", "\\negmedspace", "\\negthickspace", "\\quad", "\\qquad",
             "\\enspace", "\\enskip"})
        t.insert(QString::fromLatin1(n), {fixedSpace, true});
    t.insert(QStringLiteral("\\rule"), {rule, true});
    t.insert(QStringLiteral("\\vrule"), {texRule, true});
    t.insert(QStringLiteral("\\hrule"), {texRule, true});
    t.insert(QStringLiteral("\\vline"), {vline, true});
    t.insert(QStringLiteral("\\linebreak"), {linebreak, true});
    t.insert(QStringLiteral("\\nolinebreak"), {linebreak, true});
    t.insert(QStringLiteral("\\penalty"), {penalty, true});
    t.insert(QStringLiteral("\\nobreak"), {fixedBreak, true});
    t.insert(QStringLiteral("\\allowbreak"), {fixedBreak, true});
    t.insert(QStringLiteral("\\*"), {fixedBreak, false});
    for (const char *n : {"\\-", "\\par", "\\relax", "\\nonscript", "\\/", "\\@"})
        t.insert(QString::fromLatin1(n), {noNode, true});
}

} // namespace tesk::latex
