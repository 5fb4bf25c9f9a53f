// Delimiters and stacked scripts: what follows \left, \middle, \right and the \big family,
// \left…\right groups, \overset and kin, \sideset and \prescript.
#include "tesk_latex/parser/parser.h"

namespace tesk::latex {

QString readDelimiter(LatexParser &p, const Token &command)
{
    p.skipRawSpaces();
    const Token raw = p.peekRaw();
    if (raw.kind == TokenKind::controlWord && !delimiterText(raw.text) && p.isPartialAtEnd(raw)) {
        p.popRaw();
        return QStringLiteral(".");
    }
    p.skipSpaces();
    const Token t = p.pop();
    if (t.isEof()) {
        p.incomplete(QStringLiteral("a delimiter after ") + command.text, t.span);
        return QStringLiteral(".");
    }
    auto d = delimiterText(t.text);
    if (!d && t.isControl() && (t.text == QLatin1String("\\[") || t.text == QLatin1String("\\]"))) {
        d = t.text.mid(1);
        p.nonstrict(
            QStringLiteral("escapedBracket"), t.text + QStringLiteral(" is not a delimiter; read as ") + *d, t.span);
    }
    if (d) {
        p.lastDelimiterEnd = t.span.end;
        return *d;
    }
    if (p.typedAtEnd(t)) return QStringLiteral(".");
    p.error(QStringLiteral("invalidDelimiter"),
        QStringLiteral("Invalid delimiter '%1' after %2").arg(t.text, command.text), t.span);
    p.pushBack(t);
    return QStringLiteral(".");
}

namespace {

NodePtr left(LatexParser &p, const Token &t)
{
    const QString open = readDelimiter(p, t);
    p.table.beginGroup();
    struct Close {
        MacroTable &t;
        ~Close() { t.endGroup(); }
    } close{p.table};
    const Stops st = p.stops.withRight();
    NodeList body;
    Token stop;
    for (;;) {
        const RowResult r = p.parseRow(st);
        body.insert(body.end(), r.row->nodes.begin(), r.row->nodes.end());
        stop = r.end;
        if (stop.kind == TokenKind::controlWord && stop.text == QLatin1String("\\middle")) {
            const Token m = p.pop();
            body.push_back(makeNode<MiddleNode>(m.span, readDelimiter(p, m)));
            continue;
        }
        break;
    }
    QString closeDelim = QStringLiteral(".");
    bool incomplete = true;
    int end = 0;
    if (stop.kind == TokenKind::controlWord && stop.text == QLatin1String("\\right")) {
        const Token r = p.pop();
        p.lastDelimiterEnd = r.span.end;
        closeDelim = readDelimiter(p, r);
        end = std::max(r.span.end, p.lastDelimiterEnd);
        incomplete = false;
    } else if (stop.isEof()) {
        p.incomplete(QStringLiteral("\\right"), stop.span);
        end = p.sourceLength();
    } else {
        p.error(QStringLiteral("missingRight"), QStringLiteral("Missing \\right"), t.span);
        end = stop.span.start;
    }
    const SourceSpan span(t.span.start, std::max(end, t.span.end));
    return makeNode<LeftRightNode>(span, open, closeDelim, makeNode<RowNode>(span, std::move(body)), incomplete);
}

NodePtr bigDelimiter(LatexParser &p, const Token &t)
{
    QString name = t.text.mid(1);
    AtomType atom = AtomType::Ord;
    if (name.endsWith(QLatin1Char('l'))) atom = AtomType::Open;
    else if (name.endsWith(QLatin1Char('r'))) atom = AtomType::Close;
    else if (name.endsWith(QLatin1Char('m'))) atom = AtomType::Rel;
    if (atom != AtomType::Ord) name.chop(1);
    const int size = name == QLatin1String("big")    ? 1
                     : name == QLatin1String("Big")  ? 2
                     : name == QLatin1String("bigg") ? 3
                                                     : 4;
    return makeNode<DelimSizeNode>(t.span, readDelimiter(p, t), size, atom);
}

NodePtr overset(LatexParser &p, const Token &t)
{
    NodePtr first = p.mathArgument(t);
    NodePtr base = p.mathArgument(t);
    const SourceSpan span = through(t, base);
    if (t.text == QLatin1String("\\underset")) return makeNode<OverUnderNode>(span, base, nullptr, first);
    if (t.text == QLatin1String("\\stackrel"))
        return makeNode<OverUnderNode>(span, base, first, nullptr, AtomType::Rel);
    return makeNode<OverUnderNode>(span, base, first, nullptr);
}

std::pair<NodePtr, NodePtr> scriptsOf(const NodePtr &n)
{
    NodePtr look = n;
    if (const auto *r = nodeAs<RowNode>(n); r && r->nodes.size() == 1) look = r->nodes.front();
    if (const auto *s = nodeAs<ScriptsNode>(look); s && !s->base) return {s->sub, s->sup};
    return {nullptr, nullptr};
}

NodePtr sideset(LatexParser &p, const Token &t)
{
    NodePtr pre = p.mathArgument(t);
    NodePtr post = p.mathArgument(t);
    NodePtr op = p.mathArgument(t);
    const auto [presub, presup] = scriptsOf(pre);
    const auto [sub, sup] = scriptsOf(post);
    if (const auto *o = nodeAs<OpNode>(op)) op = o->withLimits(LimitsMode::limits, o->span);
    return makeNode<ScriptsNode>(through(t, op), op, sub, sup, presub, presup);
}

NodePtr prescript(LatexParser &p, const Token &t)
{
    NodePtr presup = p.mathArgument(t);
    NodePtr presub = p.mathArgument(t);
    NodePtr base = p.mathArgument(t);
    if (isEmptyRow(presup)) presup.reset();
    if (isEmptyRow(presub)) presub.reset();
    return makeNode<ScriptsNode>(through(t, base), base, nullptr, nullptr, presub, presup);
}

} // namespace

void addDelimiterCommands(QHash<QString, CommandSpec> &t)
{
    t.insert(QStringLiteral("\\left"), {left, false});
    for (const char *size : {"big", "Big", "bigg", "Bigg"})
        for (const char *end : {"", "l", "r", "m"})
            t.insert(
                QStringLiteral("\\") + QString::fromLatin1(size) + QString::fromLatin1(end), {bigDelimiter, false});
    for (const char *n : {"\\overset", "\\underset", "\\stackrel"}) t.insert(QString::fromLatin1(n), {overset, false});
    t.insert(QStringLiteral("\\sideset"), {sideset, false});
    t.insert(QStringLiteral("\\prescript"), {prescript, false});
}

} // namespace tesk::latex
