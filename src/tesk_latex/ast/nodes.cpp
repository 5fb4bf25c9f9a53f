#include "tesk_latex/ast/nodes.h"

#include <algorithm>

namespace tesk::latex {
namespace {

using O = std::optional<QString>;

PropValue str(const O &s) { return s ? PropValue(*s) : PropValue(); }
PropValue dim(const std::optional<Dimension> &d) { return d ? PropValue(*d) : PropValue(); }
PropValue col(const std::optional<LatexColor> &c) { return c ? PropValue(*c) : PropValue(); }
PropValue realOrNone(double v) { return v == 0 ? PropValue() : PropValue(v); }
Slot one(const NodePtr &n) { return {QString(), n}; }

} // namespace

void quoteText(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    for (QChar c : text) {
        if (c == QLatin1Char('\\')) out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('"')) out += QStringLiteral("\\\"");
        else out += c;
    }
    out += QLatin1Char('"');
}

QString realText(double v)
{
    QString s = shortestDecimal(v);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1String("inf")) && !s.contains(QLatin1String("nan")))
        s += QStringLiteral(".0");
    return s;
}

NodeList MathNode::children() const
{
    NodeList out;
    for (auto &s : nodeSlots())
        if (s.node) out.push_back(std::move(s.node));
    return out;
}

void MathNode::dumpProps(QString &out) const
{
    for (const Prop &p : props()) {
        const PropValue &v = p.value;
        if (std::holds_alternative<std::monostate>(v)) continue;
        if (const bool *b = std::get_if<bool>(&v)) {
            if (*b) out += QLatin1Char(' ') + p.name;
            continue;
        }
        out += QLatin1Char(' ') + p.name + QLatin1Char('=');
        if (const QString *s = std::get_if<QString>(&v)) quoteText(out, *s);
        else if (const qint64 *i = std::get_if<qint64>(&v)) out += QString::number(*i);
        else if (const double *d = std::get_if<double>(&v)) out += realText(*d);
        else if (const Dimension *dm = std::get_if<Dimension>(&v)) out += dm->toString();
        else if (const LatexColor *c = std::get_if<LatexColor>(&v)) out += c->toString();
    }
}

void MathNode::dump(QString &out) const
{
    out += QLatin1Char('(') + kind();
    dumpProps(out);
    for (const Slot &s : nodeSlots()) {
        if (!s.node) continue;
        out += QLatin1Char(' ');
        if (!s.name.isEmpty()) out += s.name + QLatin1Char(':');
        s.node->dump(out);
    }
    out += QLatin1Char(')');
}

QString MathNode::toString() const
{
    QString s;
    dump(s);
    return s;
}

Props RowNode::props() const
{
    return {{QStringLiteral("braced"), braced}, {QStringLiteral("incomplete"), incomplete}};
}
Slots RowNode::nodeSlots() const
{
    Slots s;
    s.reserve(nodes.size());
    for (const auto &n : nodes) s.push_back(one(n));
    return s;
}

Props SymbolNode::props() const
{
    return {{QStringLiteral("text"), text}, {QStringLiteral("atom"), name(atom)}, {QStringLiteral("cmd"), str(cmd)},
        {QStringLiteral("variant"), variant}};
}
Props TextNode::props() const { return {{QStringLiteral("text"), text}}; }
Props SpaceNode::props() const
{
    return {{QStringLiteral("width"), dim(width)},
        {QStringLiteral("kind"), spaceKind == SpaceKind::fixed ? PropValue() : PropValue(name(spaceKind))},
        {QStringLiteral("cmd"), str(cmd)}};
}
Props RuleNode::props() const
{
    return {{QStringLiteral("width"), dim(width)}, {QStringLiteral("height"), dim(height)},
        {QStringLiteral("shift"), dim(shift)}};
}
Props VerbNode::props() const { return {{QStringLiteral("text"), text}, {QStringLiteral("starred"), starred}}; }
Props GraphicsNode::props() const
{
    return {{QStringLiteral("src"), src}, {QStringLiteral("width"), dim(width)},
        {QStringLiteral("height"), dim(height)}, {QStringLiteral("totalheight"), dim(totalheight)},
        {QStringLiteral("alt"), str(alt)}};
}
Props FracNode::props() const
{
    return {{QStringLiteral("nobar"), !hasBar}, {QStringLiteral("bar"), dim(bar)}, {QStringLiteral("left"), str(left)},
        {QStringLiteral("right"), str(right)}, {QStringLiteral("style"), style ? PropValue(name(*style)) : PropValue()},
        {QStringLiteral("continued"), continued}, {QStringLiteral("align"), str(align)}};
}
Slots FracNode::nodeSlots() const { return {{QStringLiteral("num"), num}, {QStringLiteral("den"), den}}; }
Slots ScriptsNode::nodeSlots() const
{
    return {{QStringLiteral("presub"), presub}, {QStringLiteral("presup"), presup}, {QStringLiteral("base"), base},
        {QStringLiteral("sub"), sub}, {QStringLiteral("sup"), sup}};
}
Slots SqrtNode::nodeSlots() const { return {{QStringLiteral("index"), index}, {QStringLiteral("body"), body}}; }
Props OpNode::props() const
{
    return {{QStringLiteral("symbol"), symbol}, {QStringLiteral("defaultLimits"), defaultLimits},
        {QStringLiteral("limits"), limits == LimitsMode::automatic ? PropValue() : PropValue(name(limits))},
        {QStringLiteral("cmd"), str(cmd)}};
}
Slots OpNode::nodeSlots() const { return {one(body)}; }
std::shared_ptr<const OpNode> OpNode::withLimits(LimitsMode l, SourceSpan s) const
{
    return std::make_shared<OpNode>(s, body, symbol, defaultLimits, l, cmd, smash);
}
std::shared_ptr<const OpNode> OpNode::withSmashedLimits(std::optional<QString> sm) const
{
    return std::make_shared<OpNode>(span, body, symbol, defaultLimits, limits, cmd, std::move(sm));
}
Props LeftRightNode::props() const
{
    return {
        {QStringLiteral("left"), left}, {QStringLiteral("right"), right}, {QStringLiteral("incomplete"), incomplete}};
}
Slots LeftRightNode::nodeSlots() const { return {one(body)}; }
Props MiddleNode::props() const { return {{QStringLiteral("delim"), delim}}; }
Props DelimSizeNode::props() const
{
    return {
        {QStringLiteral("delim"), delim}, {QStringLiteral("size"), qint64(size)}, {QStringLiteral("atom"), name(atom)}};
}
Props AccentNode::props() const
{
    return {{QStringLiteral("accent"), accent}, {QStringLiteral("stretchy"), stretchy},
        {QStringLiteral("under"), under}, {QStringLiteral("cmd"), str(cmd)},
        {QStringLiteral("skew"), realOrNone(skew)}};
}
Slots AccentNode::nodeSlots() const { return {one(body)}; }
Slots LineNode::nodeSlots() const { return {one(body)}; }
Props BraceNode::props() const { return {{QStringLiteral("brace"), brace}, {QStringLiteral("over"), over}}; }
Slots BraceNode::nodeSlots() const { return {one(body)}; }
Props OverUnderNode::props() const { return {{QStringLiteral("atom"), atom ? PropValue(name(*atom)) : PropValue()}}; }
Slots OverUnderNode::nodeSlots() const
{
    return {{QStringLiteral("over"), over}, {QStringLiteral("base"), base}, {QStringLiteral("under"), under}};
}
Props ExtArrowNode::props() const { return {{QStringLiteral("cmd"), cmd}}; }
Slots ExtArrowNode::nodeSlots() const { return {{QStringLiteral("above"), above}, {QStringLiteral("below"), below}}; }
Props EncloseNode::props() const
{
    std::vector<QString> sorted = notation;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QStringList joined(sorted.begin(), sorted.end());
    return {{QStringLiteral("notation"), joined.join(QLatin1Char(','))}, {QStringLiteral("bg"), col(bg)},
        {QStringLiteral("border"), col(border)}, {QStringLiteral("cmd"), str(cmd)}, {QStringLiteral("pad"), dim(pad)},
        {QStringLiteral("rule"), dim(rule)}};
}
Slots EncloseNode::nodeSlots() const { return {one(body), {QStringLiteral("to"), to}}; }
bool EncloseNode::has(const QString &n) const
{
    return std::find(notation.begin(), notation.end(), n) != notation.end();
}
Props PhantomNode::props() const { return {{QStringLiteral("width"), width}, {QStringLiteral("height"), height}}; }
Slots PhantomNode::nodeSlots() const { return {one(body)}; }
Props SmashNode::props() const { return {{QStringLiteral("height"), height}, {QStringLiteral("depth"), depth}}; }
Slots SmashNode::nodeSlots() const { return {one(body)}; }
Props LapNode::props() const { return {{QStringLiteral("side"), side}}; }
Slots LapNode::nodeSlots() const { return {one(body)}; }
Props ReflectNode::props() const { return {{QStringLiteral("command"), command}}; }
Slots ReflectNode::nodeSlots() const { return {one(body)}; }
Props RaiseNode::props() const
{
    return {{QStringLiteral("shift"), shift}, {QStringLiteral("height"), realOrNone(height)},
        {QStringLiteral("depth"), realOrNone(depth)}, {QStringLiteral("width"), realOrNone(width)}};
}
Slots RaiseNode::nodeSlots() const { return {one(body)}; }
Slots VCenterNode::nodeSlots() const { return {one(body)}; }
Props StyleNode::props() const
{
    return {{QStringLiteral("style"), keepStyle ? PropValue() : PropValue(name(style))},
        {QStringLiteral("cramped"), cramped}};
}
Slots StyleNode::nodeSlots() const { return {one(body)}; }
Props SizeNode::props() const { return {{QStringLiteral("size"), qint64(size)}}; }
Slots SizeNode::nodeSlots() const { return {one(body)}; }
Props FontNode::props() const { return {{QStringLiteral("font"), font}}; }
Slots FontNode::nodeSlots() const { return {one(body)}; }
Props ColorNode::props() const { return {{QStringLiteral("color"), color}}; }
Slots ColorNode::nodeSlots() const { return {one(body)}; }
Props TextGroupNode::props() const { return {{QStringLiteral("cmd"), str(cmd)}}; }
Slots TextGroupNode::nodeSlots() const { return {one(body)}; }
Props ClassNode::props() const { return {{QStringLiteral("atom"), name(atom)}}; }
Slots ClassNode::nodeSlots() const { return {one(body)}; }
Slots MathChoiceNode::nodeSlots() const
{
    return {{QStringLiteral("d"), d}, {QStringLiteral("t"), t}, {QStringLiteral("s"), s}, {QStringLiteral("ss"), ss}};
}

QString HLine::toString() const
{
    QString s;
    if (command) {
        s = command->startsWith(QLatin1Char('\\')) ? command->mid(1) : *command;
        if (first) s += QString::number(*first) + QLatin1Char('-') + QString::number(last.value_or(*first));
        return s;
    }
    if (first)
        return QStringLiteral("cline") + QString::number(*first) + QLatin1Char('-') +
               QString::number(last.value_or(*first));
    return style == LineStyle::solid ? QStringLiteral("hline") : QStringLiteral("hdashline");
}

QString columnsText(const ColumnSpecs &cols)
{
    QString s;
    for (const auto &c : cols)
        if (c) s += c->toString();
    return s;
}

QString AlignColumn::toString() const
{
    QString s;
    if (before) s += QStringLiteral(">{") + *before + QLatin1Char('}');
    s += letter;
    if (width) s += QLatin1Char('{') + width->toString() + QLatin1Char('}');
    if (after) s += QStringLiteral("<{") + *after + QLatin1Char('}');
    return s;
}

std::shared_ptr<const AlignColumn> AlignColumn::withCode(
    std::optional<QString> newBefore, std::optional<QString> newAfter) const
{
    return std::make_shared<AlignColumn>(letter, width, newBefore ? newBefore : before, newAfter ? newAfter : after);
}

bool AlignColumn::isMathColumn() const
{
    return before && after && before->trimmed() == QLatin1String("$") && after->trimmed() == QLatin1String("$");
}

QString AlignColumn::lineAlign() const
{
    if (!before) return QStringLiteral("j");
    if (before->contains(QLatin1String("\\centering"))) return QStringLiteral("c");
    if (before->contains(QLatin1String("\\raggedleft"))) return QStringLiteral("r");
    if (before->contains(QLatin1String("\\raggedright"))) return QStringLiteral("l");
    return QStringLiteral("j");
}

QString SpacerColumn::toString() const
{
    return QStringLiteral("@{") + (node ? node->toString() : QString()) + QLatin1Char('}');
}

Props ArrayNode::props() const
{
    return {{QStringLiteral("env"), env}, {QStringLiteral("kind"), name(arrayKind)},
        {QStringLiteral("cols"), columnsGiven.empty() ? PropValue() : PropValue(columnsText(columnsGiven))},
        {QStringLiteral("left"), str(left)}, {QStringLiteral("right"), str(right)},
        {QStringLiteral("style"), style ? PropValue(name(*style)) : PropValue()},
        {QStringLiteral("stretch"), stretch ? PropValue(*stretch) : PropValue()},
        {QStringLiteral("incomplete"), incomplete}, {QStringLiteral("container"), str(container)},
        {QStringLiteral("pos"), str(pos)}, {QStringLiteral("colsep"), dim(colsep)}, {QStringLiteral("jot"), dim(jot)}};
}

Slots ArrayNode::nodeSlots() const
{
    Slots s;
    for (size_t i = 0; i < rows.size(); ++i) {
        for (size_t j = 0; j < rows[i].cells.size(); ++j)
            s.push_back({QStringLiteral("r%1c%2").arg(i).arg(j), rows[i].cells[j]});
        if (rows[i].tag) s.push_back({QStringLiteral("r%1tag").arg(i), rows[i].tag});
    }
    return s;
}

void ArrayNode::dump(QString &out) const
{
    out += QStringLiteral("(array");
    dumpProps(out);
    for (const ArrayRow &r : rows) {
        out += QStringLiteral(" (tr");
        for (const HLine &h : r.rules) out += QLatin1Char(' ') + h.toString();
        if (r.gap) out += QStringLiteral(" gap=") + r.gap->toString();
        if (r.numbered) out += QStringLiteral(" numbered");
        if (r.label) out += QStringLiteral(" label=\"") + *r.label + QLatin1Char('"');
        for (const auto &c : r.cells) {
            out += QLatin1Char(' ');
            if (c) c->dump(out);
        }
        if (r.tag) {
            out += QStringLiteral(" tag:");
            r.tag->MathNode::dump(out);
        }
        out += QLatin1Char(')');
    }
    for (const HLine &h : trailingRules) out += QLatin1Char(' ') + h.toString();
    out += QLatin1Char(')');
}

Props MultiColumnNode::props() const
{
    return {{QStringLiteral("count"), qint64(count)}, {QStringLiteral("cols"), columnsText(cols)}};
}
Slots MultiColumnNode::nodeSlots() const { return {one(body)}; }
Props MultiRowNode::props() const
{
    return {{QStringLiteral("count"), qint64(count)}, {QStringLiteral("pos"), str(pos)},
        {QStringLiteral("width"), width ? PropValue(width->toString()) : PropValue()},
        {QStringLiteral("move"), move ? PropValue(move->toString()) : PropValue()}};
}
Slots MultiRowNode::nodeSlots() const { return {one(body)}; }
Props CellColorNode::props() const { return {{QStringLiteral("color"), color}, {QStringLiteral("row"), row}}; }
Props CdArrowNode::props() const { return {{QStringLiteral("dir"), dir}}; }
Slots CdArrowNode::nodeSlots() const { return {{QStringLiteral("a"), a}, {QStringLiteral("b"), b}}; }
Props TagNode::props() const { return {{QStringLiteral("starred"), starred}, {QStringLiteral("left"), left}}; }
Slots TagNode::nodeSlots() const { return {one(body)}; }
Props RefNode::props() const { return {{QStringLiteral("name"), name}, {QStringLiteral("eq"), eq}}; }
Props LinkNode::props() const { return {{QStringLiteral("url"), url}}; }
Slots LinkNode::nodeSlots() const { return {one(body)}; }
Props HtmlNode::props() const { return {{QStringLiteral("attr"), attr}, {QStringLiteral("value"), value}}; }
Slots HtmlNode::nodeSlots() const { return {one(body)}; }
Props LineBreakNode::props() const { return {{QStringLiteral("gap"), dim(gap)}}; }
Props BreakNode::props() const
{
    return {{QStringLiteral("penalty"), qint64(penalty)}, {QStringLiteral("cmd"), str(cmd)}};
}
Props ErrorNode::props() const { return {{QStringLiteral("code"), code}, {QStringLiteral("raw"), raw}}; }
Props IncompleteNode::props() const
{
    return {{QStringLiteral("partial"), partial.isEmpty() ? PropValue() : PropValue(partial)}};
}

Props DiagramNode::props() const
{
    QStringList o(options.begin(), options.end());
    return {{QStringLiteral("options"), options.empty() ? PropValue() : PropValue(o.join(QStringLiteral(", ")))},
        {QStringLiteral("incomplete"), incomplete}};
}

Slots DiagramNode::nodeSlots() const
{
    Slots s;
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = 0; j < cells[i].size(); ++j) s.push_back({QStringLiteral("r%1c%2").arg(i).arg(j), cells[i][j]});
    for (size_t k = 0; k < arrows.size(); ++k)
        for (size_t m = 0; m < arrows[k].labels.size(); ++m)
            s.push_back({QStringLiteral("a%1l%2").arg(k).arg(m), arrows[k].labels[m].content});
    return s;
}

void DiagramNode::dump(QString &out) const
{
    out += QStringLiteral("(tikzcd");
    dumpProps(out);
    for (const auto &row : cells) {
        out += QStringLiteral(" (tr");
        for (const auto &c : row) {
            if (!c) continue;
            out += QLatin1Char(' ');
            c->dump(out);
        }
        out += QLatin1Char(')');
    }
    for (const DiagramArrow &a : arrows) {
        out +=
            QStringLiteral(" (arrow from=%1,%2 to=%3,%4").arg(a.fromRow).arg(a.fromColumn).arg(a.toRow).arg(a.toColumn);
        if (!a.options.empty()) {
            out += QStringLiteral(" opts=");
            quoteText(out, QStringList(a.options.begin(), a.options.end()).join(QStringLiteral(", ")));
        }
        for (const DiagramLabel &l : a.labels) {
            out += QStringLiteral(" label");
            if (!l.options.empty())
                out += QLatin1Char('[') + QStringList(l.options.begin(), l.options.end()).join(QStringLiteral(", ")) +
                       QLatin1Char(']');
            out += QLatin1Char(':');
            if (l.content) l.content->dump(out);
        }
        out += QLatin1Char(')');
    }
    out += QLatin1Char(')');
}

int DiagramNode::columnCount() const
{
    size_t n = 0;
    for (const auto &r : cells) n = std::max(n, r.size());
    return int(n);
}

namespace {

void collectSteps(const ProofStep &s, std::vector<const ProofStep *> &out)
{
    for (const auto &p : s.premises) collectSteps(p, out);
    out.push_back(&s);
}

void dumpStep(const ProofStep &s, QString &out)
{
    out += QStringLiteral(" (infer cmd=");
    quoteText(out, s.cmd);
    if (s.rule != ProofRule::single) out += QStringLiteral(" rule=") + name(s.rule);
    if (s.line != DiagramLine::solid) out += QStringLiteral(" style=") + name(s.line);
    for (const auto &p : s.premises) dumpStep(p, out);
    if (s.left) {
        out += QStringLiteral(" left:");
        s.left->dump(out);
    }
    if (s.before) {
        out += QStringLiteral(" before:");
        s.before->dump(out);
    }
    if (s.conclusion) {
        out += QLatin1Char(' ');
        s.conclusion->dump(out);
    }
    if (s.right) {
        out += QStringLiteral(" right:");
        s.right->dump(out);
    }
    out += QLatin1Char(')');
}

} // namespace

std::vector<const ProofStep *> ProofTreeNode::steps() const
{
    std::vector<const ProofStep *> out;
    for (const auto &r : roots) collectSteps(r, out);
    return out;
}

Props ProofTreeNode::props() const
{
    return {{QStringLiteral("rootAtTop"), rootAtTop}, {QStringLiteral("incomplete"), incomplete}};
}

Slots ProofTreeNode::nodeSlots() const
{
    Slots s;
    const auto all = steps();
    for (size_t n = 0; n < all.size(); ++n) {
        const ProofStep *st = all[n];
        s.push_back({QStringLiteral("s%1left").arg(n), st->left});
        s.push_back({QStringLiteral("s%1before").arg(n), st->before});
        s.push_back({QStringLiteral("s%1").arg(n), st->conclusion});
        s.push_back({QStringLiteral("s%1right").arg(n), st->right});
    }
    return s;
}

void ProofTreeNode::dump(QString &out) const
{
    out += QStringLiteral("(prooftree");
    dumpProps(out);
    for (const auto &r : roots) dumpStep(r, out);
    out += QLatin1Char(')');
}

} // namespace tesk::latex
