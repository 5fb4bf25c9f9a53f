// Commutative diagrams: the tikz-cd grid with its options, the arrow commands that record
// arrows while the cells are read, the resolution of an arrow's keys into tips, lines,
// bends, shifts, colours and labels, and the amscd arrows of a CD array.
#include "tesk_latex/parser/environments.h"
#include "tesk_latex/parser/parser_scopes.h"

#include "tesk_latex/macros/builtins.h"
#include "tesk_latex/symbols/colors.h"

#include <QRegularExpression>
#include <cmath>

namespace tesk::latex {

namespace {

// The text of option tokens: the token texts with every white-space run made one blank, trimmed.
QString keyText(const TokenList &tokens) { return tokenText(tokens).simplified(); }

bool isDirection(const QString &text)
{
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c != QLatin1Char('r') && c != QLatin1Char('l') && c != QLatin1Char('u') && c != QLatin1Char('d'))
            return false;
    return true;
}

// Saturates instead of wrapping, so that a huge cell number still gives a valid int.
int clampInt(qint64 v)
{
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Moves (row, column) by the letters: d and u change the row, r and l the column.
std::pair<int, int> moved(int row, int column, const QString &letters)
{
    // From row 0, column 0 the letters drr give (1, 2). Nothing holds the result inside the grid:
    // u from row 0 gives row -1, so code that uses an arrow must expect cells that do not exist.
    qint64 r = row, c = column;
    for (QChar ch : letters) {
        if (ch == QLatin1Char('d')) ++r;
        else if (ch == QLatin1Char('u')) --r;
        else if (ch == QLatin1Char('r')) ++c;
        else if (ch == QLatin1Char('l')) --c;
    }
    return {clampInt(r), clampInt(c)};
}

// A cell reference: "R-C" counted from 1, read saturated (any number of digits), or
// letters relative to the command's cell.
std::optional<std::pair<int, int>> cellOf(const QString &text, int row, int column)
{
    static const QRegularExpression ref(QStringLiteral("^([0-9]+)-([0-9]+)$"));
    if (const auto m = ref.match(text); m.hasMatch()) {
        auto number = [](const QString &digits) {
            qint64 v = 0;
            // Digits are added only while v is below 2^40, so it stays under about 1.1e13, far
            // from the 64-bit limit, and clampInt then brings it into the int range. Cells count
            // from 0 inside, so 2-3 gives (1, 2).
            for (QChar c : digits)
                if (v < (qint64(1) << 40)) v = v * 10 + (c.unicode() - '0');
            return clampInt(v - 1);
        };
        return std::make_pair(number(m.captured(1)), number(m.captured(2)));
    }
    if (isDirection(text)) return moved(row, column, text);
    return std::nullopt;
}

std::optional<double> number(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!plain.match(text).hasMatch()) return std::nullopt;
    const double v = text.trimmed().toDouble();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// The alpha byte is forced to full, so the colour is opaque whatever alpha its table entry holds.
std::optional<LatexColor> namedColor(const QString &name)
{
    const auto &css = cssColors();
    const auto it = css.constFind(name.toLower());
    if (it == css.cend()) return std::nullopt;
    return LatexColor(it->argb | 0xFF000000u);
}

// A separation value: a named size or a dimension (clamped to TeX's largest without a
// report), and whether it is measured between origins.
std::pair<std::optional<Dimension>, bool> separation(
    LatexParser &p, const QString &text, const QHash<QString, double> &named)
{
    // Only the first key gives the size, while between origins counts wherever it stands. For
    // rows, "large, between origins" gives 2.7em and true. A first key that is no size leaves the
    // size unset but still returns the flag.
    const QStringList keys = splitKeys(text);
    const bool origins = keys.contains(QStringLiteral("between origins"));
    const QString first = keys.isEmpty() ? QString() : keys.front();
    if (const auto it = named.constFind(first); it != named.cend()) return {Dimension(*it, LengthUnit::em), origins};
    const auto d = parseDimension(first);
    if (!d) return {std::nullopt, origins};
    return {p.clampSize(*d), origins};
}

// What one style key changes on an arrow. An empty tail, head or line leaves the arrow as it is,
// unlike DiagramTip::none, which overwrites a tip; doubleLine can only be switched on. So keys add
// up: hook followed by two heads gives an arrow with both.
struct TipPair {
    std::optional<DiagramTip> tail, head;
    bool doubleLine = false;
    std::optional<DiagramLine> line;
    TipPair(std::optional<DiagramTip> t = std::nullopt, std::optional<DiagramTip> h = std::nullopt, bool d = false,
        std::optional<DiagramLine> l = std::nullopt)
        : tail(t), head(h), doubleLine(d), line(l)
    { }
};

const QHash<QString, TipPair> &arrowStyles()
{
    using T = DiagramTip;
    static const QHash<QString, TipPair> t = [] {
        QHash<QString, TipPair> h;
        auto both = [&](std::initializer_list<const char *> names, TipPair v) {
            for (const char *n : names) h.insert(QString::fromLatin1(n), v);
        };
        both({"rightarrow", "->"}, {T::none, T::arrow});
        both({"leftarrow", "<-"}, {T::arrow, T::none});
        both({"leftrightarrow", "<->"}, {T::arrow, T::arrow});
        both({"dash", "-"}, {T::none, T::none});
        both({"to head"}, {std::nullopt, T::arrow});
        both({"no head"}, {std::nullopt, T::none});
        both({"no tail"}, {T::none, std::nullopt});
        both({"maps to"}, {T::bar, std::nullopt});
        both({"Rightarrow", "=>"}, {T::none, T::arrow, true});
        both({"Leftarrow", "<="}, {T::arrow, T::none, true});
        both({"Leftrightarrow", "<=>"}, {T::arrow, T::arrow, true});
        both({"equal", "equals"}, {T::none, T::none, true});
        both({"double line"}, {std::nullopt, std::nullopt, true});
        both({"mapsto", "|->"}, {T::bar, T::arrow});
        both({"mapsfrom", "<-|"}, {T::arrow, T::bar});
        both({"Mapsto"}, {T::bar, T::arrow, true});
        both({"Mapsfrom"}, {T::arrow, T::bar, true});
        both({"hook"}, {T::hook, std::nullopt});
        both({"hook'"}, {T::hookOpposite, std::nullopt});
        both({"hookrightarrow"}, {T::hook, T::arrow});
        both({"hookleftarrow"}, {T::arrow, T::hook});
        both({"two heads"}, {std::nullopt, T::twoHeads});
        both({"twoheadrightarrow", "->>"}, {T::none, T::twoHeads});
        both({"twoheadleftarrow", "<<-"}, {T::twoHeads, T::none});
        both({"tail"}, {T::tail, std::nullopt});
        both({"rightarrowtail", ">->"}, {T::tail, T::arrow});
        both({"leftarrowtail", "<-<"}, {T::arrow, T::tail});
        both({"harpoon"}, {std::nullopt, T::harpoon});
        both({"harpoon'"}, {std::nullopt, T::harpoonOpposite});
        both({"rightharpoonup"}, {T::none, T::harpoon});
        both({"rightharpoondown"}, {T::none, T::harpoonOpposite});
        both({"leftharpoonup"}, {T::harpoon, T::none});
        both({"leftharpoondown"}, {T::harpoonOpposite, T::none});
        both({"dashrightarrow"}, {T::none, T::arrow, false, DiagramLine::dashed});
        both({"dashleftarrow"}, {T::arrow, T::none, false, DiagramLine::dashed});
        both({"dashed", "densely dashed", "loosely dashed", "dash pattern"},
            {std::nullopt, std::nullopt, false, DiagramLine::dashed});
        both({"dotted", "densely dotted", "loosely dotted"}, {std::nullopt, std::nullopt, false, DiagramLine::dotted});
        // Lets an arrow undo a dashed or dotted line set by the diagram's arrows option, as its
        // own keys are applied later.
        both({"solid"}, {std::nullopt, std::nullopt, false, DiagramLine::solid});
        both({"rightsquigarrow"}, {T::none, T::arrow});
        both({"leftsquigarrow"}, {T::arrow, T::none});
        both({"leftrightsquigarrow"}, {T::arrow, T::arrow});
        return h;
    }();
    return t;
}

// Fractions of the way along the arrow, 0 at its start and 1 at its end.
const QHash<QString, double> &labelPositions()
{
    static const QHash<QString, double> t = {{QStringLiteral("near start"), 0.25}, {QStringLiteral("near end"), 0.75},
        {QStringLiteral("very near start"), 0.125}, {QStringLiteral("very near end"), 0.875},
        {QStringLiteral("at start"), 0}, {QStringLiteral("at end"), 1}, {QStringLiteral("midway"), 0.5}};
    return t;
}

// Keys that stand among the arrow's options but act on its labels. resolve hands on the full text,
// so the value in pos=0.3 comes along.
bool forwardedKey(const QString &key)
{
    return key == QLatin1String("'") || key == QLatin1String("swap") || key == QLatin1String("pos") ||
           labelPositions().contains(key);
}

// Changes a label by one key; unknown keys and unreadable values change nothing. A swap key
// toggles, so a diagram-wide swap and a quote mark after the label cancel out. Among other keys
// for the same property the last one wins, which makes the order of the calls in resolve matter.
void applyLabelKey(DiagramLabel &l, const QString &text)
{
    const auto [key, value] = keyValue(text);
    if (!value) {
        if (key == QLatin1String("'") || key == QLatin1String("swap")) l.swapped = !l.swapped;
        else if (key == QLatin1String("description")) l.placement = DiagramLabelPlacement::description;
        else if (key == QLatin1String("marking")) l.placement = DiagramLabelPlacement::center;
        else if (key == QLatin1String("above")) l.placement = DiagramLabelPlacement::above;
        else if (key == QLatin1String("below")) l.placement = DiagramLabelPlacement::below;
        else if (key == QLatin1String("left")) l.placement = DiagramLabelPlacement::left;
        else if (key == QLatin1String("right")) l.placement = DiagramLabelPlacement::right;
        else if (const auto it = labelPositions().constFind(key); it != labelPositions().cend()) l.position = *it;
        else if (const auto c = namedColor(key)) l.color = c;
        return;
    }
    if (key == QLatin1String("pos")) {
        bool ok = false;
        const double v = value->toDouble(&ok);
        // NaN is kept out by hand because a clamp would let it through. A value of 1.7 becomes 1
        // and -0.2 becomes 0.
        if (ok && !std::isnan(v)) l.position = std::clamp(v, 0.0, 1.0);
    } else if (key == QLatin1String("color")) {
        if (const auto c = namedColor(*value)) l.color = c;
    }
}

// A label before it is parsed. labelMath gives the two spans to the braces it adds, so that their
// positions point into the source.
struct LabelSource {
    TokenList tokens;
    SourceSpan open, close;
    QStringList options;
};

// The label's math: its tokens read as one braced argument.
NodePtr labelMath(LatexParser &p, const Token &command, const LabelSource &s)
{
    TokenList all{charToken(QStringLiteral("{"), s.open)};
    all.insert(all.end(), s.tokens.begin(), s.tokens.end());
    all.push_back(charToken(QStringLiteral("}"), s.close));
    // The braces make mathArgument take the whole label and not just its first token. Pushed back,
    // the tokens stand ahead of whatever follows the diagram, and the closing brace marks where
    // reading stops.
    p.pushBackAll(all);
    NodePtr n = p.mathArgument(command);
    // Takes the added braces off again, so that the label is a plain row and not a braced group.
    if (const auto *r = nodeAs<RowNode>(n); r && r->braced) return makeNode<RowNode>(r->span, r->nodes);
    return n;
}

// Turns a recorded arrow into its final form in three steps: the options are split into labels, a
// direction and keys; the keys are applied, diagram defaults first, so that the arrow's own
// override them; then the labels are parsed.
DiagramArrow resolve(
    LatexParser &p, const PendingArrow &a, const QStringList &arrowDefaults, const QStringList &labelDefaults)
{
    DiagramArrow arrow;
    arrow.span = spanFrom(a.command, a.end);
    // The option pieces: quoted labels, a direction and keys, split at top-level commas outside quotes.
    std::vector<TokenList> pieces(1);
    // Braces protect the commas of a group and quotes those of a label: "f, g", r gives two
    // pieces. A quote inside braces does not count.
    int depth = 0;
    bool quoted = false;
    for (const Token &t : a.options) {
        if (isOpenBrace(t)) ++depth;
        else if (isCloseBrace(t)) --depth;
        else if (depth == 0 && isChar(t, u'"')) quoted = !quoted;
        else if (depth == 0 && !quoted && isChar(t, u',')) {
            pieces.emplace_back();
            continue;
        }
        pieces.back().push_back(t);
    }
    std::vector<LabelSource> labels;
    std::optional<QString> direction;
    QStringList options;
    for (TokenList &piece : pieces) {
        while (!piece.empty() && piece.front().isSpace()) piece.erase(piece.begin());
        while (!piece.empty() && piece.back().isSpace()) piece.pop_back();
        if (piece.empty()) continue;
        if (isChar(piece.front(), u'"')) {
            LabelSource l;
            l.open = piece.front().span;
            // Starts behind the opening quote and stops at the next quote outside braces. If there
            // is none, the label takes the rest of the piece and the last token serves as its end.
            size_t i = 1;
            int d = 0;
            for (; i < piece.size(); ++i) {
                const Token &t = piece[i];
                if (isOpenBrace(t)) ++d;
                else if (isCloseBrace(t)) --d;
                else if (d == 0 && isChar(t, u'"')) break;
                l.tokens.push_back(t);
            }
            l.close = i < piece.size() ? piece[i].span : piece.back().span;
            QString rest =
                i + 1 < piece.size() ? keyText(TokenList(piece.begin() + qsizetype(i) + 1, piece.end())) : QString();
            // What follows the closing quote belongs to this label alone. In "f"'{near end} the
            // quote mark becomes a key of its own and the braces come off, so the label's keys are
            // ' and near end.
            if (rest.startsWith(QLatin1Char('\''))) {
                l.options << QStringLiteral("'");
                rest = rest.mid(1).trimmed();
            }
            if (rest.startsWith(QLatin1Char('{')) && rest.endsWith(QLatin1Char('}')))
                rest = rest.mid(1, rest.size() - 2);
            l.options << splitKeys(rest);
            labels.push_back(std::move(l));
            continue;
        }
        const QString text = keyText(piece);
        if (!direction && isDirection(text)) direction = text;
        else options << text;
    }
    // An old-style direction argument.
    if (a.direction) {
        // Wins over a direction found in the brackets. Text that is no direction is kept as an
        // ordinary key.
        const QString text = keyText(*a.direction);
        if (isDirection(text)) direction = text;
        else if (!text.isEmpty()) options << text;
    }
    // Old-style labels.
    for (const auto &[opts, tokens] : a.labels) {
        LabelSource l;
        l.tokens = tokens;
        l.open = tokens.empty() ? a.command.span : tokens.front().span;
        l.close = tokens.empty() ? l.open : tokens.back().span;
        l.options = splitKeys(keyText(opts));
        labels.push_back(std::move(l));
    }
    arrow.options = std::vector<QString>(options.begin(), options.end());
    arrow.fromRow = arrow.toRow = a.row;
    arrow.fromColumn = arrow.toColumn = a.column;
    std::optional<std::pair<int, int>> to;
    QStringList forwarded;
    bool phantom = false;
    QStringList keys = arrowDefaults;
    keys << options;
    for (const QString &text : keys) {
        const auto [key, value] = keyValue(text);
        if (key == QLatin1String("to") || key == QLatin1String("from")) {
            if (!value) continue;
            // Letters count from the cell that holds the command, even for to when from names
            // another cell. A value that is no cell is skipped and leaves an earlier one in place.
            const auto cell = cellOf(*value, a.row, a.column);
            if (!cell) continue;
            if (key == QLatin1String("to")) to = cell;
            else arrow.fromRow = cell->first, arrow.fromColumn = cell->second;
        } else if (key == QLatin1String("bend left") || key == QLatin1String("bend right")) {
            // The bend is 30 without a value; bend left=45 stores 45 and bend right=45 stores -45.
            // A value that is no number leaves the bend alone.
            const auto angle = value ? number(*value) : std::optional<double>(30);
            if (angle) arrow.bend = key == QLatin1String("bend left") ? *angle : -*angle;
        } else if (key == QLatin1String("shift left") || key == QLatin1String("shift right")) {
            // A plain number counts steps of 0.56ex: shift left=2 gives 1.12ex, and shift right
            // without a value gives -0.56ex. Anything else is tried as a dimension.
            const QString amount = value.value_or(QStringLiteral("1"));
            std::optional<Dimension> d;
            if (const auto n = number(amount)) d = Dimension(*n * 0.56, LengthUnit::ex);
            else d = parseDimension(amount);
            // Clamped like every other size, without a report of its own.
            if (d) arrow.shift = p.clampSize(key == QLatin1String("shift left") ? *d : -*d);
        } else if (forwardedKey(key)) {
            forwarded << text;
        } else if (key == QLatin1String("color")) {
            if (value)
                if (const auto c = namedColor(*value)) arrow.color = c;
        } else if (key == QLatin1String("draw")) {
            if (!value) continue;
            if (*value == QLatin1String("none")) arrow.drawn = false;
            else if (const auto c = namedColor(*value)) arrow.color = c;
        } else if (value) {
            continue;
        } else if (const auto it = arrowStyles().constFind(key); it != arrowStyles().cend()) {
            if (it->tail) arrow.tail = *it->tail;
            if (it->head) arrow.head = *it->head;
            if (it->doubleLine) arrow.doubleLine = true;
            if (it->line) arrow.line = *it->line;
        } else if (key == QLatin1String("phantom")) {
            arrow.drawn = false;
            phantom = true;
        } else if (key == QLatin1String("crossing over")) {
            arrow.crossingOver = true;
        } else if (const auto c = namedColor(key)) {
            arrow.color = c;
        }
    }
    // An explicit target beats the direction. The direction counts from the start cell, so with
    // from=2-1 and r the arrow goes from (1, 0) to (1, 1). With neither, start and target are the
    // same cell.
    if (to) {
        arrow.toRow = to->first;
        arrow.toColumn = to->second;
    } else {
        std::tie(arrow.toRow, arrow.toColumn) = moved(arrow.fromRow, arrow.fromColumn, direction.value_or(QString()));
    }
    for (const LabelSource &s : labels) {
        DiagramLabel l;
        if (phantom) l.placement = DiagramLabelPlacement::center;
        // From general to particular, so that the label's own keys have the last word, even over
        // the centring that phantom sets.
        for (const QString &k : labelDefaults) applyLabelKey(l, k);
        for (const QString &k : forwarded) applyLabelKey(l, k);
        for (const QString &k : s.options) applyLabelKey(l, k);
        l.options = std::vector<QString>(s.options.begin(), s.options.end());
        l.content = labelMath(p, a.command, s);
        arrow.labels.push_back(std::move(l));
    }
    return arrow;
}

// Makes the macro behind one arrow command. It runs while a cell is expanded, takes the arguments
// from the input, records them as tokens and expands to nothing, so the arrow leaves no trace in
// the cell's content. preset holds the letters of the short forms; without it the direction may
// follow in braces. The macro holds the parser by reference and must not outlive it.
MacroPtr arrowMacro(LatexParser &p, std::optional<QString> preset)
{
    return std::make_shared<FunctionMacro>([&p, preset](MacroExpander &x, const Token &cmd) -> TokenList {
        PendingArrow a;
        a.command = cmd;
        a.end = cmd.span.end;
        if (auto o = x.readOptionalArgument()) {
            a.options = std::move(o->tokens);
            a.end = std::max(a.end, o->end);
        }
        // Copied now because the diagram's row and column move on with the next cell. Without a
        // diagram the arguments are still read, so they do not end up as content.
        if (DiagramState *d = p.diagram) {
            a.row = d->row;
            a.column = d->column;
        }
        if (preset) {
            TokenList letters;
            for (QChar c : *preset) letters.push_back(charToken(QString(c), cmd.span));
            a.direction = std::move(letters);
        } else {
            x.skipRawSpaces();
            if (isOpenBrace(x.peekRaw())) {
                MacroArgument g = x.readArgument();
                a.direction = std::move(g.tokens);
                a.end = std::max(a.end, g.end);
            }
        }
        // The condition does not change inside the loop, which ends at the first thing that is not
        // a group. Old-style labels are therefore read only behind a direction:
        // \arrow{r}[swap]{f}{g} gives f with the key swap and g with none.
        while (a.direction) {
            x.skipRawSpaces();
            TokenList opts;
            if (isChar(x.peekRaw(), u'[')) {
                auto o = x.readOptionalArgument();
                opts = std::move(o->tokens);
                a.end = std::max(a.end, o->end);
                x.skipRawSpaces();
            }
            if (!isOpenBrace(x.peekRaw())) break;
            MacroArgument g = x.readArgument();
            a.end = std::max(a.end, g.end);
            a.labels.emplace_back(std::move(opts), std::move(g.tokens));
        }
        // An arrow command kept beyond its diagram (\global\let) records nothing.
        if (DiagramState *d = p.diagram) d->arrows.push_back(std::move(a));
        return {};
    });
}

} // namespace

// Splits at commas outside braces and quotes and drops blank pieces. Braces stay in the piece: row
// sep={large, between origins}, arrows=dashed gives two pieces, and keyValue takes the braces off
// later.
QStringList splitKeys(const QString &text)
{
    QStringList out;
    int depth = 0;
    bool quoted = false;
    QString piece;
    auto finish = [&] {
        const QString t = piece.trimmed();
        if (!t.isEmpty()) out << t;
        piece.clear();
    };
    for (QChar c : text) {
        if (c == QLatin1Char('{')) ++depth;
        else if (c == QLatin1Char('}')) --depth;
        else if (c == QLatin1Char('"') && depth == 0) quoted = !quoted;
        else if (c == QLatin1Char(',') && depth <= 0 && !quoted) {
            finish();
            continue;
        }
        piece += c;
    }
    finish();
    return out;
}

// Cuts at the first equals sign and strips one outer pair of braces from the value. Text without
// the sign has no value, which differs from an empty one: key= gives an empty string that counts
// as present.
std::pair<QString, std::optional<QString>> keyValue(const QString &text)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0) return {text.simplified(), std::nullopt};
    QString value = text.mid(eq + 1).trimmed();
    if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')) && value.size() >= 2)
        value = value.mid(1, value.size() - 2).trimmed();
    return {text.left(eq).simplified(), value};
}

// Builds the diagram in two phases. While the cells are parsed, the arrow macros fill
// state.arrows; once all rows are read, resolve turns those records into arrows. state.row and
// state.column must keep step with the parsing, since arrowMacro copies them as it runs.
NodePtr tikzcdNode(LatexParser &p, const Token &begin)
{
    // Named sizes in em. Columns have their own larger scale, so sep=large sets 2.7em between rows
    // and 3.6em between columns.
    static const QHash<QString, double> rowSizes = {{QStringLiteral("tiny"), 0.45}, {QStringLiteral("small"), 0.9},
        {QStringLiteral("scriptsize"), 1.35}, {QStringLiteral("normal"), 1.8}, {QStringLiteral("large"), 2.7},
        {QStringLiteral("huge"), 3.6}};
    static const QHash<QString, double> columnSizes = {{QStringLiteral("tiny"), 0.6}, {QStringLiteral("small"), 1.2},
        {QStringLiteral("scriptsize"), 1.8}, {QStringLiteral("normal"), 2.4}, {QStringLiteral("large"), 3.6},
        {QStringLiteral("huge"), 4.8}};
    const QStringList options = splitKeys(p.rawStringArg(true));
    std::optional<Dimension> rowSep, columnSep;
    bool rowOrigins = false, columnOrigins = false;
    std::optional<QString> ampersand;
    QStringList arrowDefaults, labelDefaults;
    for (const QString &o : options) {
        const auto [key, value] = keyValue(o);
        if (!value) continue;
        // Later options override earlier ones: sep=large, row sep=small gives 0.9em for rows and
        // 3.6em for columns.
        if (key == QLatin1String("row sep") || key == QLatin1String("sep"))
            std::tie(rowSep, rowOrigins) = separation(p, *value, rowSizes);
        if (key == QLatin1String("column sep") || key == QLatin1String("sep"))
            std::tie(columnSep, columnOrigins) = separation(p, *value, columnSizes);
        if (key == QLatin1String("ampersand replacement") && value->startsWith(QLatin1Char('\\')) && value->size() > 1)
            ampersand = *value;
        if (key == QLatin1String("arrows")) arrowDefaults << splitKeys(*value);
        if (key == QLatin1String("labels")) labelDefaults << splitKeys(*value);
    }
    // Lives to the end of the function, so the labels that resolve parses after the cells are read
    // in math mode too.
    ModeScope math(p, Mode::math);
    DiagramState state;
    std::vector<NodeList> rows;
    bool incomplete = false;
    int end = begin.span.end;
    {
        // Ends with the block, so the arrow commands and the replacement for & hold only inside
        // the diagram and earlier meanings come back.
        GroupScope group(p.table);
        p.table.set(QStringLiteral("\\arrow"), arrowMacro(p, std::nullopt));
        p.table.set(QStringLiteral("\\ar"), arrowMacro(p, std::nullopt));
        for (const char *d : {"r", "l", "d", "u", "ur", "ul", "dr", "dl"})
            p.table.set(QStringLiteral("\\") + QString::fromLatin1(d) + QStringLiteral("ar"),
                arrowMacro(p, QString::fromLatin1(d)));
        if (ampersand)
            p.table.set(*ampersand, std::make_shared<FunctionMacro>([](MacroExpander &, const Token &t) -> TokenList {
                return {charToken(QStringLiteral("&"), t.span)};
            }));
        // Puts the enclosing diagram back, or null outside one, on every way out of the block.
        // state is a local object, so p.diagram must not keep pointing to it; a diagram nested in
        // a cell records into its own state, and the outer one then goes on.
        struct Current {
            LatexParser &p;
            DiagramState *saved;
            ~Current() { p.diagram = saved; }
        } current{p, p.diagram};
        p.diagram = &state;
        Stops cells;
        cells.cells = true;
        for (;;) {
            state.column = 0;
            NodeList row;
            Token stop;
            for (;;) {
                RowResult r;
                {
                    GroupScope cell(p.table);
                    r = p.parseRow(cells);
                }
                p.countAtom(r.end);
                row.push_back(r.row);
                stop = p.peek();
                if (isChar(stop, u'&')) {
                    p.pop();
                    // Moves on before the next cell is parsed, since that cell's arrows copy the
                    // column as they are read.
                    ++state.column;
                    continue;
                }
                break;
            }
            rows.push_back(std::move(row));
            if (stop.isCommand(u"\\end")) {
                const Closing c = closeEnvironment(p, QStringLiteral("tikzcd"));
                end = c.end;
                incomplete = c.incomplete;
                break;
            }
            if (stop.isCommand(u"\\\\") || stop.isCommand(u"\\cr") || stop.isCommand(u"\\tabularnewline")) {
                p.pop();
                // A gap such as the one in \\[2pt] is read only to take it out of the input; its
                // value is not used.
                if (stop.isCommand(u"\\\\")) p.optionalGap();
                ++state.row;
                continue;
            }
            // Any other stop means that the \end was not reached. The rows read so far are kept,
            // and the node is marked incomplete and runs to the end of the source.
            p.incomplete(QStringLiteral("\\end{tikzcd}"), stop.span);
            incomplete = true;
            end = p.sourceLength();
            break;
        }
    }
    if (rows.size() > 1 && rows.back().size() == 1 && isEmptyRow(rows.back().front())) {
        const int last = int(rows.size()) - 1;
        if (std::none_of(
                state.arrows.begin(), state.arrows.end(), [last](const PendingArrow &a) { return a.row == last; }))
            rows.pop_back();
    }
    std::vector<DiagramArrow> arrows;
    arrows.reserve(state.arrows.size());
    // Done outside the group, so the labels no longer see the diagram's arrow commands or local
    // definitions made in its cells.
    for (const PendingArrow &a : state.arrows) arrows.push_back(resolve(p, a, arrowDefaults, labelDefaults));
    return makeNode<DiagramNode>(spanFrom(begin, end), std::move(rows), std::move(arrows),
        std::vector<QString>(options.begin(), options.end()), rowSep, columnSep, rowOrigins, columnOrigins, incomplete);
}

// Reads what follows the @ in a CD array. The signs >, <, A and V take two labels, each closed by
// the same character, as in @>f>g>; the signs =, | and . take none. An unknown character is
// reported and gives the same unlabelled none arrow as the dot.
NodePtr cdArrow(LatexParser &p, const Token &at)
{
    const Token c = p.popRaw();
    if (c.isEof()) {
        p.incomplete(QStringLiteral("a CD arrow"), at.span);
        return makeNode<CdArrowNode>(at.span, QStringLiteral("none"));
    }
    const SourceSpan head = at.span.cover(c.span);
    QString dir = QStringLiteral("none");
    bool labelled = false;
    if (c.kind == TokenKind::character && !c.noexpand) {
        const QString &ch = c.text;
        if (ch == QLatin1String(">")) dir = QStringLiteral("right"), labelled = true;
        else if (ch == QLatin1String("<")) dir = QStringLiteral("left"), labelled = true;
        else if (ch == QLatin1String("A")) dir = QStringLiteral("up"), labelled = true;
        else if (ch == QLatin1String("V")) dir = QStringLiteral("down"), labelled = true;
        else if (ch == QLatin1String("=")) dir = QStringLiteral("equals");
        else if (ch == QLatin1String("|")) dir = QStringLiteral("vequals");
        else if (ch != QLatin1String("."))
            p.error(QStringLiteral("invalidCdArrow"), QStringLiteral("Invalid CD arrow '@%1'").arg(ch), head);
    } else {
        p.error(QStringLiteral("invalidCdArrow"), QStringLiteral("Invalid CD arrow '@%1'").arg(c.text), head);
    }
    if (!labelled) return makeNode<CdArrowNode>(head, dir);
    int end = head.end;
    // A label runs to the arrow's own character; the cell's own ends stop it too, so an
    // unclosed label does not swallow the rest of the diagram.
    bool open = true;
    auto label = [&]() -> NodePtr {
        // After a label that was not closed the second one is not tried, so the problem is
        // reported only once.
        if (!open) return nullptr;
        Stops st;
        st.cells = true;
        st.stopChar = c.text;
        const RowResult r = p.parseRow(st);
        end = std::max(end, r.row->span.end);
        // Only the arrow's own character is taken out of the input; any other end of the row is
        // left there for the code that reads the cells.
        if (r.end.kind == TokenKind::character && !r.end.noexpand && r.end.text == c.text) {
            end = std::max(end, p.pop().span.end);
        } else {
            open = false;
            if (r.end.isEof()) p.incomplete(QLatin1Char('\'') + c.text + QLatin1Char('\''), r.end.span);
            else
                p.error(QStringLiteral("invalidCdArrow"),
                    QStringLiteral("CD arrow '@%1' needs its closing '%1'").arg(c.text), r.end.span);
        }
        // An empty label becomes null, so @>>> gives a right arrow without labels.
        if (r.row->nodes.empty()) return nullptr;
        return r.row;
    };
    // Two statements, because both calls read from the input and C++ does not fix the order in
    // which function arguments are evaluated; the label written first has to be a.
    NodePtr a = label();
    NodePtr b = label();
    return makeNode<CdArrowNode>(SourceSpan(at.span.start, std::max(end, head.end)), dir, a, b);
}

} // namespace tesk::latex
