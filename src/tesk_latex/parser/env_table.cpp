// The table of environments: for every name \begin accepts, the kind of array it becomes,
// its default columns, delimiters and style, its numbering, the arguments after its name
// and which of its cells are text. Pure data, built once.
#include "tesk_latex/parser/environments.h"

#include <algorithm>

namespace tesk::latex {

namespace {

ColumnSpecs letters(const char *text)
{
    ColumnSpecs out;
    for (const char *c = text; *c; ++c) out.push_back(std::make_shared<AlignColumn>(QString(QLatin1Char(*c))));
    return out;
}

QHash<QString, EnvSpec> build()
{
    QHash<QString, EnvSpec> t;
    auto add = [&t](const char *name, EnvSpec s) { t.insert(QString::fromUtf8(name), std::move(s)); };
    auto spec = [](ArrayKind k) {
        EnvSpec s;
        s.kind = k;
        return s;
    };
    const QString bar = QStringLiteral("\u2223"), dbar = QStringLiteral("\u2225");

    EnvSpec array = spec(ArrayKind::array);
    array.argument = EnvArgument::columnSpec;
    array.positionOption = true;
    add("array", array);
    EnvSpec darray = array;
    darray.style = MathStyle::display;
    add("darray", darray);
    EnvSpec subarray = spec(ArrayKind::array);
    subarray.argument = EnvArgument::columnSpec;
    subarray.style = MathStyle::script;
    add("subarray", subarray);

    const std::pair<const char *, std::pair<QString, QString>> matrices[] = {
        {"matrix", {QString(), QString()}},
        {"pmatrix", {QStringLiteral("("), QStringLiteral(")")}},
        {"bmatrix", {QStringLiteral("["), QStringLiteral("]")}},
        {"Bmatrix", {QStringLiteral("{"), QStringLiteral("}")}},
        {"vmatrix", {bar, bar}},
        {"Vmatrix", {dbar, dbar}},
    };
    for (const auto &[name, delims] : matrices) {
        EnvSpec m = spec(ArrayKind::matrix);
        if (!delims.first.isEmpty()) m.left = delims.first, m.right = delims.second;
        add(name, m);
        m.alignOption = true;
        add((QByteArray(name) + '*').constData(), m);
    }
    EnvSpec small = spec(ArrayKind::matrix);
    small.style = MathStyle::script;
    add("smallmatrix", small);

    const std::tuple<const char *, bool, std::optional<MathStyle>> cases[] = {{"cases", true, std::nullopt},
        {"dcases", true, MathStyle::display}, {"rcases", false, std::nullopt}, {"drcases", false, MathStyle::display}};
    auto casesSpec = [&](bool left, std::optional<MathStyle> style) {
        EnvSpec c = spec(ArrayKind::cases);
        c.columns = letters("ll");
        if (left) c.left = QStringLiteral("{");
        else c.right = QStringLiteral("}");
        c.style = style;
        return c;
    };
    for (const auto &[name, left, style] : cases) add(name, casesSpec(left, style));

    EnvSpec aligned = spec(ArrayKind::aligned);
    aligned.positionOption = true;
    add("aligned", aligned);
    EnvSpec alignedat = aligned;
    alignedat.argument = EnvArgument::count;
    add("alignedat", alignedat);
    EnvSpec align = spec(ArrayKind::aligned);
    align.numbered = true;
    add("align", align);
    add("flalign", align);
    for (const char *n : {"align*", "flalign*", "split"}) add(n, spec(ArrayKind::aligned));
    EnvSpec alignat = align;
    alignat.argument = EnvArgument::count;
    add("alignat", alignat);
    EnvSpec alignatStar = spec(ArrayKind::aligned);
    alignatStar.argument = EnvArgument::count;
    add("alignat*", alignatStar);
    EnvSpec eqnarray = spec(ArrayKind::aligned);
    eqnarray.columns = letters("rcl");
    add("eqnarray*", eqnarray);
    eqnarray.numbered = true;
    add("eqnarray", eqnarray);

    EnvSpec gathered = spec(ArrayKind::gathered);
    gathered.columns = letters("c");
    EnvSpec g = gathered;
    g.positionOption = true;
    add("gathered", g);
    g = gathered;
    g.numbered = true;
    add("gather", g);
    add("gather*", gathered);
    EnvSpec equation = spec(ArrayKind::equation);
    equation.columns = letters("c");
    add("equation*", equation);
    equation.numbered = true;
    add("equation", equation);
    EnvSpec multline = spec(ArrayKind::multline);
    add("multline*", multline);
    multline.numberLastRow = true;
    add("multline", multline);
    add("CD", spec(ArrayKind::cd));

    EnvSpec tabular = spec(ArrayKind::array);
    tabular.argument = EnvArgument::columnSpec;
    tabular.textCells = true;
    tabular.skipOptional = true;
    tabular.positionOption = true;
    add("tabular", tabular);
    EnvSpec tabularWide = tabular;
    tabularWide.widthArgument = true;
    tabularWide.recordedName = QStringLiteral("tabular");
    add("tabular*", tabularWide);
    add("tabularx", tabularWide);
    EnvSpec longtable = tabular;
    longtable.recordedName = QStringLiteral("tabular");
    add("longtable", longtable);

    for (const auto &[name, left, style] : cases) {
        EnvSpec c = casesSpec(left, style);
        c.textColumns = {1};
        add((QByteArray(name) + '*').constData(), c);
    }
    EnvSpec xalignat = alignat;
    add("xalignat", xalignat);
    add("xalignat*", alignatStar);
    add("xxalignat", alignatStar);
    EnvSpec multlined = spec(ArrayKind::multline);
    multlined.skipOptional = true;
    add("multlined", multlined);
    EnvSpec smallStar = small;
    smallStar.alignOption = true;
    add("smallmatrix*", smallStar);
    for (size_t i = 1; i < std::size(matrices); ++i) {
        const QByteArray base = QByteArray(matrices[i].first).replace("matrix", "smallmatrix");
        EnvSpec m = spec(ArrayKind::matrix);
        m.left = matrices[i].second.first;
        m.right = matrices[i].second.second;
        m.style = MathStyle::script;
        add(base.constData(), m);
        m.alignOption = true;
        add((base + '*').constData(), m);
    }
    EnvSpec lgathered = spec(ArrayKind::gathered);
    lgathered.columns = letters("l");
    lgathered.skipOptional = true;
    add("lgathered", lgathered);
    lgathered.columns = letters("r");
    add("rgathered", lgathered);
    EnvSpec cramped = subarray;
    add("crampedsubarray", cramped);
    EnvSpec spread = gathered;
    spread.widthArgument = true;
    spread.dropBlankRows = true;
    spread.recordedName = QStringLiteral("gathered");
    add("spreadlines", spread);
    add("mmatrix", spec(ArrayKind::matrix));
    EnvSpec wrapper = gathered;
    wrapper.skipOptional = true;
    wrapper.dropBlankRows = true;
    for (const char *n : {"medsize", "fleqn", "ceqn"}) add(n, wrapper);
    EnvSpec numcases = casesSpec(true, std::nullopt);
    numcases.numbered = true;
    numcases.textColumns = {1};
    add("numcases", numcases);
    add("subnumcases", numcases);
    add("empheq", spec(ArrayKind::gathered));
    EnvSpec proof = spec(ArrayKind::gathered);
    proof.columns = letters("l");
    add("proof", proof);
    EnvSpec subequations = gathered;
    subequations.dropBlankRows = true;
    add("subequations", subequations);
    const std::pair<const char *, ListKind> lists[] = {
        {"itemize", ListKind::bullet}, {"enumerate", ListKind::number}, {"description", ListKind::description}};
    for (const auto &[name, kind] : lists) {
        EnvSpec l = spec(ArrayKind::array);
        l.columns = letters(kind == ListKind::description ? "ll" : "rl");
        l.listKind = kind;
        add(name, l);
    }
    EnvSpec displaymath = spec(ArrayKind::equation);
    displaymath.columns = letters("c");
    add("displaymath", displaymath);
    add("math", spec(ArrayKind::equation));
    const std::pair<const char *, const char *> blocks[] = {{"center", "c"}, {"flushleft", "l"}, {"flushright", "r"}};
    for (const auto &[name, letter] : blocks) {
        EnvSpec b = spec(ArrayKind::gathered);
        b.columns = letters(letter);
        b.textCells = true;
        add(name, b);
    }
    EnvSpec minipage = spec(ArrayKind::array);
    minipage.textCells = true;
    add("minipage", minipage);
    add("table", wrapper);
    add("table*", wrapper);
    add("tikzcd", spec(ArrayKind::cd));
    add("prooftree", spec(ArrayKind::gathered));
    return t;
}

} // namespace

bool EnvSpec::textColumn(int k) const
{
    return std::find(textColumns.begin(), textColumns.end(), k) != textColumns.end();
}

const QHash<QString, EnvSpec> &environments()
{
    static const QHash<QString, EnvSpec> t = build();
    return t;
}

const EnvSpec *environmentSpec(const QString &name)
{
    const auto &t = environments();
    const auto it = t.constFind(name);
    return it == t.cend() ? nullptr : &*it;
}

} // namespace tesk::latex
