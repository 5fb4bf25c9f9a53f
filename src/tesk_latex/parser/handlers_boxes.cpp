// Text boxes, raising and phantoms: the \text family, TeX's \hbox and \vbox, display math
// met inside a formula, moved and raised boxes, smashes, phantoms, laps, reflections,
// \mathchoice, \cramped and \multirow.
#include "tesk_latex/parser/parser.h"
#include "tesk_latex/parser/parser_scopes.h"

#include "tesk_latex/macros/scanner.h"

#include <QSet>

namespace tesk::latex {

namespace {

// "to" or "spread" and a size before a box body; none when neither keyword follows.
std::optional<std::pair<Dimension, bool>> boxSize(LatexParser &p, const Token &command)
{
    p.skipRawSpaces();
    const Token r = p.peekRaw();
    if (!(r.kind == TokenKind::character && !r.noexpand && (r.isChar(u't') || r.isChar(u's')))) return std::nullopt;
    int which = -1;
    if (!p.guarded([&] {
            TexScanner s(*p.x_);
            if (s.keyword(QStringLiteral("spread"))) which = 1;
            else if (s.keyword(QStringLiteral("to"))) which = 0;
        }))
        return std::nullopt;
    if (which < 0) return std::nullopt;
    const auto size = p.sizeArg(command);
    return std::make_pair(size.value_or(Dimension(0, LengthUnit::pt)), which == 1);
}

NodePtr hboxTo(LatexParser &p, const Token &t)
{
    const auto size = boxSize(p, t);
    if (!size) return nullptr;
    NodePtr body = p.textBody(t, t.text);
    if (size->second) return body;
    NodePtr group =
        body->type == NodeType::TextGroup ? body : NodePtr(makeNode<TextGroupNode>(body->span, asRow(body)));
    ArrayRow row;
    row.cells.push_back(makeNode<RowNode>(body->span, NodeList{group}));
    return makeNode<ArrayNode>(through(t, body), QStringLiteral("\\hbox"), ArrayKind::multline,
        std::vector<ArrayRow>{row}, ColumnSpecs{std::make_shared<AlignColumn>(QStringLiteral("l"), size->first)},
        std::vector<HLine>{}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt,
        QStringLiteral("t"));
}

NodePtr textCommand(LatexParser &p, const Token &t)
{
    if (t.text == QLatin1String("\\hbox"))
        if (NodePtr n = hboxTo(p, t)) return n;
    NodePtr body;
    {
        const bool saved = p.ligatures;
        struct Restore {
            LatexParser &p;
            bool v;
            ~Restore() { p.ligatures = v; }
        } restore{p, saved};
        if (t.text == QLatin1String("\\texttt")) p.ligatures = false;
        body = p.textBody(t, t.text);
    }
    static const QSet<QString> fonts = {QStringLiteral("\\textrm"), QStringLiteral("\\textsf"),
        QStringLiteral("\\texttt"), QStringLiteral("\\textnormal"), QStringLiteral("\\textbf"),
        QStringLiteral("\\textmd"), QStringLiteral("\\textit"), QStringLiteral("\\textsl"), QStringLiteral("\\textup"),
        QStringLiteral("\\textsc"), QStringLiteral("\\emph")};
    if (fonts.contains(t.text)) return makeNode<FontNode>(through(t, body), t.text.mid(1), asRow(body));
    if (t.text == QLatin1String("\\hbox") && p.mode == Mode::text && p.boxDepth >= 1 && body->type == NodeType::Row)
        return makeNode<TextGroupNode>(body->span, asRow(body), QStringLiteral("\\hbox"));
    return body;
}

bool blankLine(const NodeList &line)
{
    for (const NodePtr &n : line) {
        if (n->type == NodeType::Space) continue;
        if (const auto *t = nodeAs<TextNode>(n); t && t->text.trimmed().isEmpty()) continue;
        return false;
    }
    return true;
}

NodePtr vbox(LatexParser &p, const Token &t)
{
    boxSize(p, t);
    p.skipSpaces();
    const Token open = p.peek();
    if (!isOpenBrace(open)) {
        if (open.isEof()) {
            p.incomplete(QStringLiteral("{"), {open.span.start, open.span.start});
            return makeNode<IncompleteNode>(SourceSpan(open.span.start, open.span.start));
        }
        return p.errorNode(QStringLiteral("missingArgument"), t.text + QStringLiteral(" needs {\u2026}"), t);
    }
    p.pop();
    RowResult r;
    {
        ModeScope text(p, Mode::text);
        ++p.boxDepth;
        p.table.beginGroup();
        struct Restore {
            LatexParser &p;
            ~Restore()
            {
                p.table.endGroup();
                --p.boxDepth;
            }
        } restore{p};
        Stops st;
        st.untilBrace = true;
        r = p.parseRow(st);
    }
    bool cut = false;
    int end = 0;
    if (r.end.isEof()) {
        p.incomplete(QStringLiteral("}"), r.end.span);
        cut = true;
        end = p.sourceLength();
    } else {
        end = p.pop().span.end;
    }
    std::vector<NodeList> lines(1);
    for (const NodePtr &n : r.row->nodes) {
        if (n->type == NodeType::LineBreak) {
            lines.emplace_back();
            continue;
        }
        const auto *g = nodeAs<TextGroupNode>(n);
        const auto *a = nodeAs<ArrayNode>(n);
        if ((g && g->cmd && *g->cmd == QLatin1String("\\hbox")) ||
            (a && (a->env == QLatin1String("\\vbox") || a->env == QLatin1String("\\vtop")))) {
            if (!lines.back().empty()) lines.emplace_back();
            lines.back().push_back(n);
            lines.emplace_back();
            continue;
        }
        lines.back().push_back(n);
    }
    std::vector<ArrayRow> rows;
    for (const NodeList &line : lines) {
        if (blankLine(line)) continue;
        const SourceSpan span = LatexParser::cover(line, t.span.end);
        NodePtr cell;
        if (line.size() == 1 && line.front()->type == NodeType::TextGroup) cell = line.front();
        else cell = makeNode<TextGroupNode>(span, trimText(makeNode<RowNode>(span, line)));
        ArrayRow row;
        row.cells.push_back(makeNode<RowNode>(span, NodeList{cell}));
        rows.push_back(std::move(row));
    }
    auto spacer = std::make_shared<SpacerColumn>(makeNode<RowNode>(SourceSpan(t.span.end, t.span.end), NodeList{}));
    ColumnSpecs cols{spacer, std::make_shared<AlignColumn>(QStringLiteral("l")), spacer};
    return makeNode<ArrayNode>(SourceSpan(t.span.start, std::max(end, t.span.end)), t.text, ArrayKind::array,
        std::move(rows), cols, std::vector<HLine>{}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, cut,
        std::nullopt, t.text == QLatin1String("\\vtop") ? QStringLiteral("t") : QStringLiteral("b"));
}

NodePtr displayIsland(LatexParser &p, const Token &t)
{
    p.nonstrict(QStringLiteral("displayMathInMath"),
        QStringLiteral("\\[\u2026\\] inside a formula: read as display-style math"), t.span);
    const Mode outer = p.mode;
    RowResult r;
    {
        ModeScope math(p, Mode::math);
        Stops st;
        st.closer = QStringLiteral("\\]");
        r = p.parseRow(st);
    }
    int end = 0;
    if (r.end.isEof()) {
        p.incomplete(QStringLiteral("\\]"), r.end.span);
        end = p.sourceLength();
    } else {
        end = p.pop().span.end;
    }
    const SourceSpan span(t.span.start, std::max(end, t.span.end));
    auto style = makeNode<StyleNode>(span, MathStyle::display, makeNode<RowNode>(span, r.row->nodes));
    if (outer == Mode::math) return style;
    return makeNode<RowNode>(span, NodeList{style});
}

NodePtr moveBox(LatexParser &p, const Token &t)
{
    Dimension size = p.sizeArg(t).value_or(Dimension(0, LengthUnit::pt));
    NodePtr body = p.mathArgument(t);
    if (t.text == QLatin1String("\\moveleft")) size = -size;
    auto before = makeNode<SpaceNode>(t.span, size, SpaceKind::fixed, QStringLiteral("\\hspace"));
    auto after = makeNode<SpaceNode>(t.span, -size, SpaceKind::fixed, QStringLiteral("\\hspace"));
    return makeNode<RowNode>(through(t, body), NodeList{before, body, after});
}

NodePtr raiseBox(LatexParser &p, const Token &t)
{
    Dimension size = p.sizeArg(t).value_or(Dimension(0, LengthUnit::pt));
    NodePtr body = p.mathArgument(t);
    if (t.text == QLatin1String("\\lower")) size = -size;
    return makeNode<RaiseNode>(through(t, body), body, size);
}

NodePtr raisebox(LatexParser &p, const Token &t)
{
    const auto g = p.lengthArg(t, true);
    TexLength len = g ? g->natural : TexLength();
    const double hf = len.height, df = len.depth, wf = len.width;
    if (hf != 0 || df != 0 || wf != 0) len.source.reset();
    len.height = len.depth = len.width = 0;
    const Dimension shift = p.clampSize(len.toDimension(), &t);
    const auto height = p.sizeArg(t, true);
    const auto depthD = height ? p.sizeArg(t, true) : std::nullopt;
    NodePtr body = p.textBody(t);
    const SourceSpan span = through(t, body);
    auto raised = makeNode<RaiseNode>(span, body, shift, hf, df, wf);
    if (!height) return raised;
    NodeList nodes{makeNode<SmashNode>(span, raised, true, depthD.has_value()),
        makeNode<RuleNode>(t.span, Dimension(0, LengthUnit::pt), *height)};
    if (depthD) nodes.push_back(makeNode<RuleNode>(t.span, Dimension(0, LengthUnit::pt), *depthD, -*depthD));
    return makeNode<RowNode>(span, std::move(nodes));
}

NodePtr vcenter(LatexParser &p, const Token &t)
{
    NodePtr body = p.mathArgument(t);
    return makeNode<VCenterNode>(through(t, body), body);
}

NodePtr smash(LatexParser &p, const Token &t)
{
    const QString option = p.rawStringArg(true).trimmed();
    NodePtr body = p.mathArgument(t);
    const bool both = option.isEmpty();
    return makeNode<SmashNode>(
        through(t, body), body, both || option.contains(QLatin1Char('t')), both || option.contains(QLatin1Char('b')));
}

NodePtr phantom(LatexParser &p, const Token &t)
{
    NodePtr body = p.mathArgument(t);
    return makeNode<PhantomNode>(
        through(t, body), body, t.text != QLatin1String("\\vphantom"), t.text != QLatin1String("\\hphantom"));
}

NodePtr lap(LatexParser &p, const Token &t)
{
    const bool math = t.text.startsWith(QLatin1String("\\math"));
    NodePtr body = math ? p.argumentIn(Mode::math, t) : p.textBody(t);
    const QChar side = t.text.at(math ? 5 : 1);
    const QString name = side == QLatin1Char('l')   ? QStringLiteral("left")
                         : side == QLatin1Char('r') ? QStringLiteral("right")
                                                    : QStringLiteral("center");
    return makeNode<LapNode>(through(t, body), body, name);
}

NodePtr reflect(LatexParser &p, const Token &t)
{
    NodePtr body = t.text == QLatin1String("\\mathreflectbox") ? p.argumentIn(Mode::math, t) : p.textBody(t);
    return makeNode<ReflectNode>(through(t, body), t.text, body);
}

NodePtr mathchoice(LatexParser &p, const Token &t)
{
    NodePtr d = p.mathArgument(t);
    NodePtr tx = p.mathArgument(t);
    NodePtr s = p.mathArgument(t);
    NodePtr ss = p.mathArgument(t);
    return makeNode<MathChoiceNode>(through(t, ss), d, tx, s, ss);
}

NodePtr cramped(LatexParser &p, const Token &t)
{
    static const QHash<QString, MathStyle> styles = {{QStringLiteral("\\displaystyle"), MathStyle::display},
        {QStringLiteral("\\textstyle"), MathStyle::text}, {QStringLiteral("\\scriptstyle"), MathStyle::script},
        {QStringLiteral("\\scriptscriptstyle"), MathStyle::scriptScript}};
    const QString option = p.rawStringArg(true).trimmed();
    NodePtr body = p.mathArgument(t);
    const auto it = styles.constFind(option);
    const bool chosen = it != styles.cend();
    return makeNode<StyleNode>(through(t, body), chosen ? *it : MathStyle::text, asRow(body), true, !chosen);
}

NodePtr multirow(LatexParser &p, const Token &t)
{
    QString pos = p.rawStringArg(true).trimmed();
    const QString countText = p.rawStringArg().trimmed();
    p.rawStringArg(true);
    const QString widthText = p.rawStringArg().trimmed();
    const QString moveText = p.rawStringArg(true).trimmed();
    NodePtr body = p.textBody(t);
    const int count = saturatedInt(countText).value_or(1);
    std::optional<Dimension> width, shift;
    if (widthText != QLatin1String("*") && widthText != QLatin1String("=")) width = p.dimensionOf(widthText, t);
    if (!moveText.isEmpty()) shift = p.dimensionOf(moveText, t);
    std::optional<QString> position;
    if (pos == QLatin1String("t") || pos == QLatin1String("b")) position = pos;
    return makeNode<MultiRowNode>(through(t, body), count, body, position, width, shift);
}

} // namespace

void addBoxCommands(QHash<QString, CommandSpec> &t)
{
    for (const char *n :
        {"\\text", "\\textrm", "\\textsf", "\\texttt", "\\textnormal", "\\textbf", "\\textmd", "\\textit", "\\textsl",
            "\\textup", "\\textsc", "\\emph", "\\mbox", "\\intertext", "\\shortintertext", "\\hbox"})
        t.insert(QString::fromLatin1(n), {textCommand, true});
    t.insert(QStringLiteral("\\vbox"), {vbox, true});
    t.insert(QStringLiteral("\\vtop"), {vbox, true});
    t.insert(QStringLiteral("\\["), {displayIsland, true});
    t.insert(QStringLiteral("\\("), {[](LatexParser &p, const Token &tok) { return p.mathIsland(tok); }, true});
    t.insert(QStringLiteral("\\moveleft"), {moveBox, true});
    t.insert(QStringLiteral("\\moveright"), {moveBox, true});
    t.insert(QStringLiteral("\\raise"), {raiseBox, true});
    t.insert(QStringLiteral("\\lower"), {raiseBox, true});
    t.insert(QStringLiteral("\\raisebox"), {raisebox, true});
    t.insert(QStringLiteral("\\vcenter"), {vcenter, false});
    t.insert(QStringLiteral("\\smash"), {smash, true});
    for (const char *n : {"\\phantom", "\\hphantom", "\\vphantom"}) t.insert(QString::fromLatin1(n), {phantom, true});
    for (const char *n : {"\\llap", "\\rlap", "\\clap"}) t.insert(QString::fromLatin1(n), {lap, true});
    for (const char *n : {"\\mathllap", "\\mathrlap", "\\mathclap"}) t.insert(QString::fromLatin1(n), {lap, false});
    t.insert(QStringLiteral("\\reflectbox"), {reflect, true});
    t.insert(QStringLiteral("\\mathreflectbox"), {reflect, false});
    t.insert(QStringLiteral("\\mathchoice"), {mathchoice, false});
    t.insert(QStringLiteral("\\cramped"), {cramped, false});
    t.insert(QStringLiteral("\\multirow"), {multirow, true});
}

} // namespace tesk::latex
