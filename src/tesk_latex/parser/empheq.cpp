// empheq: another math environment decorated with side delimiters and material, a box
// around the equations alone and a box around everything.
#include "tesk_latex/parser/environments.h"

#include "tesk_latex/macros/builtins.h"
#include "tesk_latex/macros/extensions/extensions.h"
#include "tesk_latex/symbols/colors.h"

#include <QRegularExpression>

namespace tesk::latex {

namespace {

// key=value pieces at the commas outside braces; a later key replaces an earlier one.
QHash<QString, QString> empheqOptions(const QString &text)
{
    // Braces are counted but kept in the piece, so a value such as "{a,b}" comes through whole.
    // For "left={x,y},box=\fbox" the pieces are "left={x,y}" and "box=\fbox".
    QHash<QString, QString> out;
    QStringList pieces;
    QString piece;
    int depth = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('{')) ++depth;
        else if (c == QLatin1Char('}')) --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            pieces << piece;
            piece.clear();
            continue;
        }
        piece += c;
    }
    // The last piece has no comma after it, so it is added once the loop ends.
    pieces << piece;
    for (const QString &p : pieces) {
        // The search starts at index 1, so a key has at least one character; a piece without "="
        // gives -1 and is skipped, which also covers empty option text.
        const qsizetype eq = p.indexOf(QLatin1Char('='), 1);
        if (eq < 1) continue;
        QString value = p.mid(eq + 1).trimmed();
        // The outer braces only shielded commas from the split, so "{a,b}" is stored as "a,b".
        if (value.size() >= 2 && value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
            value = value.mid(1, value.size() - 2);
        out.insert(p.left(eq).trimmed(), value);
    }
    return out;
}

// What a "left" or "right" option asks for. An unset delimiter means the text named none, and the
// caller then keeps the delimiter of the inner environment.
struct Side {
    std::optional<QString> delimiter;
    QString material;
};

Side side(const QString &text)
{
    // Group 1 is the side letter and group 2 the kind of delimiter. The "big" forms are matched
    // without being captured, so they give the same delimiter as the plain ones.
    static const QRegularExpression pattern(
        QStringLiteral("\\\\empheq(?:big)?([lr])(brace|brack|paren|vert|Vert|angle|floor|ceil)"));
    // The keys have to cover each word in the pattern's second group: looking up a missing key in
    // this const hash yields a pair of empty strings, not an unset delimiter.
    static const QHash<QString, std::pair<QString, QString>> pairs = {
        {QStringLiteral("brace"), {QStringLiteral("{"), QStringLiteral("}")}},
        {QStringLiteral("brack"), {QStringLiteral("["), QStringLiteral("]")}},
        {QStringLiteral("paren"), {QStringLiteral("("), QStringLiteral(")")}},
        {QStringLiteral("vert"), {QStringLiteral("\u2223"), QStringLiteral("\u2223")}},
        {QStringLiteral("Vert"), {QStringLiteral("\u2225"), QStringLiteral("\u2225")}},
        {QStringLiteral("angle"), {QStringLiteral("\u27E8"), QStringLiteral("\u27E9")}},
        {QStringLiteral("floor"), {QStringLiteral("\u230A"), QStringLiteral("\u230B")}},
        {QStringLiteral("ceil"), {QStringLiteral("\u2308"), QStringLiteral("\u2309")}}};
    Side s;
    const auto m = pattern.match(text);
    if (m.hasMatch()) {
        const auto &pair = pairs[m.captured(2)];
        // The letter in the command picks the half of the pair, not the option it stands in.
        // "L=\empheqlbrace" gives the delimiter "{" and leaves the material "L=".
        s.delimiter = m.captured(1) == QLatin1String("l") ? pair.first : pair.second;
    }
    QString rest = text;
    rest.remove(pattern);
    s.material = rest.trimmed();
    return s;
}

// Parses option text by handing it to the parser as tokens pushed back in front of the remaining
// input and reading them at once as one argument. The tokens carry a zero-width span at the start
// of the environment, and empty text gives null.
NodePtr material(LatexParser &p, const Token &begin, const QString &text)
{
    if (text.isEmpty()) return nullptr;
    const SourceSpan at(begin.span.start, begin.span.start);
    // The added braces turn the whole text into a single argument, however many tokens it has.
    TokenList all{charToken(QStringLiteral("{"), at)};
    const TokenList body = lexAt(text, at);
    all.insert(all.end(), body.begin(), body.end());
    all.push_back(charToken(QStringLiteral("}"), at));
    p.pushBackAll(all);
    NodePtr n = p.mathArgument(begin);
    // The braces were added here and not written by the user, so the row is rebuilt from its span
    // and nodes without its braced mark.
    if (const auto *r = nodeAs<RowNode>(n); r && r->braced) return makeNode<RowNode>(r->span, r->nodes);
    return n;
}

// Wraps a node in the box that the option text describes; the text is searched for command names
// and brace groups, not parsed as TeX.
NodePtr framed(LatexParser &p, const NodePtr &node, const QString &box, SourceSpan span)
{
    static const QRegularExpression braced(QStringLiteral("\\{([^{}]*)\\}"));
    const DefinedColor defined = [&p](const QString &name) { return definedColor(p.table, name); };
    std::vector<std::optional<LatexColor>> colours;
    // Each innermost brace group gives one entry, in order of appearance, so the position in the
    // list tells which argument a colour was.
    for (auto it = braced.globalMatch(box); it.hasNext();)
        colours.push_back(parseColor(it.next().captured(1).trimmed(), defined));
    // "\fcolorbox" does not contain "\colorbox", because the backslash is followed by "f"; the two
    // tests do not overlap.
    const bool fcolor = box.contains(QLatin1String("\\fcolorbox"));
    const bool color = box.contains(QLatin1String("\\colorbox"));
    const bool drawn = !color || fcolor;
    auto at = [&](size_t i) { return i < colours.size() ? colours[i] : std::nullopt; };
    std::optional<LatexColor> bg, border;
    // "\fcolorbox{red}{yellow}" puts the border, red, at 0 and the background, yellow, at 1;
    // "\colorbox{yellow}" has just a background at 0 and gets no drawn frame.
    if (fcolor) bg = at(1), border = at(0);
    else if (color) bg = at(0);
    std::vector<QString> notation;
    if (drawn)
        notation.push_back(
            box.contains(QLatin1String("\\ovalbox")) ? QStringLiteral("roundedbox") : QStringLiteral("box"));
    return makeNode<EncloseNode>(span, node, std::nullopt, std::nullopt, std::move(notation), bg, border);
}

// Copies an array node with another environment name and other delimiters. The fields are passed
// one by one, so a field added to ArrayNode has to be passed here too or the copy loses it.
std::shared_ptr<const ArrayNode> withEnv(
    const ArrayNode &a, const QString &env, std::optional<QString> left, std::optional<QString> right)
{
    return makeNode<ArrayNode>(a.span, env, a.arrayKind, a.rows, a.columnsGiven, a.trailingRules, std::move(left),
        std::move(right), a.style, a.stretch, a.incomplete, a.container, a.pos, a.colsep, a.jot);
}

} // namespace

NodePtr empheqNode(LatexParser &p, const Token &begin)
{
    // The options stay raw text until the body has been read, since the delimiters they fall back
    // on come from the finished array.
    const QString optionText = p.rawStringArg(true);
    QString name = p.rawStringArg().trimmed();
    const bool cut = p.argumentCut;
    if (const qsizetype eq = name.indexOf(QLatin1Char('='), 1); eq > 0) {
        // "alignat=2": the inner environment reads what follows "=" as its argument.
        const SourceSpan at(begin.span.start, begin.span.start);
        TokenList arg{charToken(QStringLiteral("{"), at)};
        const TokenList value = lexAt(name.mid(eq + 1), at);
        arg.insert(arg.end(), value.begin(), value.end());
        arg.push_back(charToken(QStringLiteral("}"), at));
        // The group goes back before arrayNode runs, so that it stands directly in front of the
        // body. For "alignat=2" that is "{2}", and the name is then shortened to "alignat".
        p.pushBackAll(arg);
        name = name.left(eq).trimmed();
    }
    const EnvSpec *spec = environmentSpec(name);
    // Lists and a nested empheq have records in the table, so they need their own tests to be
    // turned away like unknown names.
    if (!spec || spec->listKind || name == QLatin1String("empheq")) {
        if (!cut)
            p.error(QStringLiteral("unknownEnvironment"),
                QStringLiteral("Unknown environment '%1' in empheq").arg(name), begin.span);
        // The body is still read, as plain gathered rows, but the options are dropped: no boxes,
        // delimiters or material.
        ArrayCall call;
        call.name = QStringLiteral("empheq");
        call.kind = ArrayKind::gathered;
        return arrayNode(p, begin, call);
    }
    ArrayCall call;
    // The call keeps the outer name while kind, record and style come from the inner environment;
    // withEnv puts the inner name on the result.
    call.name = QStringLiteral("empheq");
    call.kind = spec->kind;
    call.spec = spec;
    call.style = spec->style;
    const auto array = arrayNode(p, begin, call);
    const QHash<QString, QString> options = empheqOptions(optionText);
    const Side left = side(options.value(QStringLiteral("left")));
    const Side right = side(options.value(QStringLiteral("right")));
    // A delimiter from the options wins over the array's own, so "cases" keeps its left brace when
    // "left" names none.
    const std::optional<QString> leftDelim = left.delimiter ? left.delimiter : array->left;
    const std::optional<QString> rightDelim = right.delimiter ? right.delimiter : array->right;
    const QString env = spec->recordedName.value_or(name);
    const SourceSpan span = array->span;
    NodePtr body;
    const QString inner = options.value(QStringLiteral("innerbox"));
    if (inner.isEmpty()) {
        body = withEnv(*array, env, leftDelim, rightDelim);
    } else {
        // The delimiters move off the array and around the box; left on the array they would be
        // inside the frame. A missing side becomes ".", TeX's empty delimiter.
        body = framed(p, withEnv(*array, env, std::nullopt, std::nullopt), inner, span);
        if (leftDelim || rightDelim)
            body = makeNode<LeftRightNode>(span, leftDelim.value_or(QStringLiteral(".")),
                rightDelim.value_or(QStringLiteral(".")), makeNode<RowNode>(span, NodeList{body}));
    }
    NodePtr before = material(p, begin, left.material);
    NodePtr after = material(p, begin, right.material);
    NodePtr result = body;
    if (before || after) {
        NodeList nodes;
        if (before) nodes.push_back(before);
        nodes.push_back(body);
        if (after) nodes.push_back(after);
        result = makeNode<RowNode>(span, std::move(nodes));
    }
    // The first non-empty value of "box", "outerbox" and "marginbox" is used. This frame also
    // takes in the side material, which "innerbox" leaves outside.
    QString outer = options.value(QStringLiteral("box"));
    if (outer.isEmpty()) outer = options.value(QStringLiteral("outerbox"));
    if (outer.isEmpty()) outer = options.value(QStringLiteral("marginbox"));
    if (!outer.isEmpty()) result = framed(p, result, outer, span);
    return result;
}

} // namespace tesk::latex
