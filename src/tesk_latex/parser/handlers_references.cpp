// Links, labels, tags, graphics and groups. Links, HTML attributes and images pass a trust
// rule that admits nothing in this system: their content is shown without them, with a
// warning. Tags and labels wait in the parser until an array row or the end takes them.
#include "tesk_latex/parser/parser.h"

#include "tesk_latex/macros/builtins.h"

#include <QSet>

namespace tesk::latex {

namespace {

bool trusted(LatexParser &p, const Token &t)
{
    p.warning(QStringLiteral("untrusted"), t.text + QStringLiteral(" is not trusted; its content is shown without it"),
        t.span);
    return false;
}

QString urlArg(LatexParser &p)
{
    const QString raw = p.rawStringArg();
    static const QString escapable = QStringLiteral("#$%&~_^{}\\");
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size() && escapable.contains(raw[i + 1])) {
            out += raw[++i];
            continue;
        }
        out += raw[i];
    }
    return out;
}

void setTag(LatexParser &p, std::shared_ptr<const TagNode> tag)
{
    if (p.pendingTag) {
        p.error(QStringLiteral("multipleTag"), QStringLiteral("Multiple \\tag"), tag->span);
        return;
    }
    p.pendingTag = std::move(tag);
}

NodePtr href(LatexParser &p, const Token &t)
{
    urlArg(p);
    NodePtr body = p.mathArgument(t);
    trusted(p, t);
    return body;
}

NodePtr url(LatexParser &p, const Token &t)
{
    const QString address = urlArg(p);
    NodePtr shown = makeNode<FontNode>(
        t.span, QStringLiteral("texttt"), makeNode<RowNode>(t.span, NodeList{makeNode<TextNode>(t.span, address)}));
    if (p.mode == Mode::math) shown = makeNode<TextGroupNode>(t.span, makeNode<RowNode>(t.span, NodeList{shown}));
    trusted(p, t);
    return shown;
}

NodePtr html(LatexParser &p, const Token &t)
{
    p.rawStringArg();
    NodePtr body = p.mathArgument(t);
    trusted(p, t);
    return body;
}

NodePtr includegraphics(LatexParser &p, const Token &t)
{
    p.rawStringArg(true);
    urlArg(p);
    trusted(p, t);
    const SourceSpan span(t.span.start, std::max(t.span.end, std::min(p.peekRaw().span.start, p.sourceLength())));
    QString raw = p.sourceSlice(span);
    while (!raw.isEmpty() && raw.back().isSpace()) raw.chop(1);
    return makeNode<ErrorNode>(span, QStringLiteral("untrusted"), raw);
}

NodePtr ref(LatexParser &p, const Token &t)
{
    return makeNode<RefNode>(t.span, p.rawStringArg().trimmed(), t.text == QLatin1String("\\eqref"));
}

NodePtr label(LatexParser &p, const Token &t)
{
    const QString name = p.rawStringArg().trimmed();
    if (p.pendingLabel) p.error(QStringLiteral("multipleLabel"), QStringLiteral("Multiple \\label"), t.span);
    else p.pendingLabel = name;
    return nullptr;
}

NodePtr notag(LatexParser &p, const Token &)
{
    p.noNumber = true;
    return nullptr;
}

NodePtr tag(LatexParser &p, const Token &t)
{
    bool starred = false;
    if (const Token r = p.peekRaw(); r.kind == TokenKind::character && !r.noexpand && r.isChar(u'*')) {
        p.popRaw();
        starred = true;
    }
    NodePtr content = p.textArgument(t);
    setTag(p, makeNode<TagNode>(through(t, content), asRow(content), starred, false));
    return nullptr;
}

NodePtr eqno(LatexParser &p, const Token &t)
{
    TokenList taken;
    int level = 0;
    for (;;) {
        const Token r = p.peekRaw();
        if (r.isEof()) break;
        if (isOpenBrace(r)) {
            ++level;
        } else if (isCloseBrace(r)) {
            if (level == 0) break;
            --level;
        } else if (level == 0 && ((r.kind == TokenKind::character && !r.noexpand && r.isChar(u'&')) ||
                                     r.isCommand(u"\\\\") || r.isCommand(u"\\cr") || r.isCommand(u"\\end"))) {
            break;
        }
        taken.push_back(p.popRaw());
    }
    const SourceSpan closing = taken.empty() ? t.span : t.span.cover(taken.back().span);
    TokenList pushed{charToken(QStringLiteral("{"), t.span), charToken(QStringLiteral("$"), t.span)};
    pushed.insert(pushed.end(), taken.begin(), taken.end());
    pushed.push_back(charToken(QStringLiteral("$"), closing));
    pushed.push_back(charToken(QStringLiteral("}"), closing));
    p.pushBackAll(pushed);
    NodePtr content = p.textArgument(t);
    setTag(p, makeNode<TagNode>(SourceSpan(t.span.start, std::max(closing.end, t.span.end)), asRow(content), true,
                  t.text == QLatin1String("\\leqno")));
    return nullptr;
}

NodePtr newtagform(LatexParser &p, const Token &t)
{
    static const QSet<QString> styles = {QStringLiteral("\\textbf"), QStringLiteral("\\textit"),
        QStringLiteral("\\textsl"), QStringLiteral("\\textsf"), QStringLiteral("\\texttt"), QStringLiteral("\\textrm"),
        QStringLiteral("\\textup"), QStringLiteral("\\textsc"), QStringLiteral("\\emph")};
    const QString name = p.rawStringArg().trimmed();
    const QString style = p.rawStringArg(true).trimmed();
    RowPtr left = asRow(p.textArgument(t));
    RowPtr right = asRow(p.textArgument(t));
    p.tagForms.insert(
        name, TagForm{left, right, styles.contains(style) ? std::optional<QString>(style) : std::nullopt});
    return nullptr;
}

NodePtr usetagform(LatexParser &p, const Token &t)
{
    const QString name = p.rawStringArg().trimmed();
    const bool cut = p.argumentCut;
    p.tagForm.reset();
    if (name == QLatin1String("default")) return nullptr;
    if (auto it = p.tagForms.constFind(name); it != p.tagForms.cend()) p.tagForm = *it;
    else if (!cut) p.error(QStringLiteral("unknownTagForm"), QStringLiteral("Unknown tag form '%1'").arg(name), t.span);
    return nullptr;
}

NodePtr begingroup(LatexParser &p, const Token &t)
{
    RowResult r;
    {
        p.table.beginGroup();
        struct Close {
            MacroTable &t;
            ~Close() { t.endGroup(); }
        } close{p.table};
        Stops st;
        st.untilEndgroup = true;
        r = p.parseRow(st);
    }
    if (r.end.isEof()) {
        p.incomplete(QStringLiteral("\\endgroup"), r.end.span);
        return makeNode<RowNode>(SourceSpan(t.span.start, p.sourceLength()), r.row->nodes, false, true);
    }
    const Token e = p.pop();
    return makeNode<RowNode>(SourceSpan(t.span.start, std::max(t.span.end, e.span.end)), r.row->nodes);
}

} // namespace

void addReferenceCommands(QHash<QString, CommandSpec> &t)
{
    t.insert(QStringLiteral("\\href"), {href, true});
    t.insert(QStringLiteral("\\url"), {url, true});
    for (const char *n : {"\\htmlClass", "\\htmlId", "\\htmlStyle", "\\htmlData", "\\class", "\\cssId", "\\style"})
        t.insert(QString::fromLatin1(n), {html, true});
    t.insert(QStringLiteral("\\includegraphics"), {includegraphics, true});
    t.insert(QStringLiteral("\\ref"), {ref, true});
    t.insert(QStringLiteral("\\eqref"), {ref, true});
    t.insert(QStringLiteral("\\label"), {label, true});
    t.insert(QStringLiteral("\\notag"), {notag, false});
    t.insert(QStringLiteral("\\nonumber"), {notag, false});
    t.insert(QStringLiteral("\\tag"), {tag, false});
    t.insert(QStringLiteral("\\eqno"), {eqno, false});
    t.insert(QStringLiteral("\\leqno"), {eqno, false});
    t.insert(QStringLiteral("\\newtagform"), {newtagform, true});
    t.insert(QStringLiteral("\\renewtagform"), {newtagform, true});
    t.insert(QStringLiteral("\\usetagform"), {usetagform, true});
    t.insert(QStringLiteral("\\begingroup"), {begingroup, true});
}

} // namespace tesk::latex
