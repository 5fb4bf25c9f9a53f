// The table of environments: for every name \begin accepts, the kind of array it becomes,
// its default columns, delimiters and style, its numbering, the arguments after its name
// and which of its cells are text. Pure data, built once.
#include "tesk_latex/parser/environments.h"

#include <algorithm>

namespace tesk::latex {

namespace {

// Makes one alignment column per character, so "rcl" gives three columns and an empty string none.
ColumnSpecs letters(const char *text)
{
    ColumnSpecs out;
    for (const char *c = text; *c; ++c) out.push_back(std::make_shared<AlignColumn>(QString(QLatin1Char(*c))));
    return out;
}

// Sets the kind alone; whatever a family does not assign afterwards keeps the default of EnvSpec.
EnvSpec spec(ArrayKind k)
{
    EnvSpec s;
    s.kind = k;
    return s;
}

// The delimited matrices, with amsmath's names; the small ones of mathtools take the same
// delimiters (all but the first, which has none).
struct MatrixRow {
    const char *name;
    const char *left, *right; // UTF-8; empty for none
};
// The row without delimiters has to stay first, because mathtoolsVariants starts at index 1. Each
// name has to contain "matrix", which is replaced there to form the small variant's name.
const MatrixRow matrices[] = {
    {"matrix", "", ""},
    {"pmatrix", "(", ")"},
    {"bmatrix", "[", "]"},
    {"Bmatrix", "{", "}"},
    {"vmatrix", "\u2223", "\u2223"},
    {"Vmatrix", "\u2225", "\u2225"},
};

// The brace on the left or the right, and the style forced on the cells.
struct CasesRow {
    const char *name;
    bool left;
    std::optional<MathStyle> style;
};
// Read twice: cases() adds these names as they are, and mathtoolsVariants adds them again with a
// star. An unset style forces nothing on the cells.
const CasesRow casesRows[] = {{"cases", true, std::nullopt}, {"dcases", true, MathStyle::display},
    {"rcases", false, std::nullopt}, {"drcases", false, MathStyle::display}};

// Sets a brace on one side only. The plain, starred and numbered cases all start from this record,
// so a change here reaches all of them.
EnvSpec casesSpec(bool left, std::optional<MathStyle> style)
{
    EnvSpec c = spec(ArrayKind::cases);
    c.columns = letters("ll");
    if (left) c.left = QStringLiteral("{");
    else c.right = QStringLiteral("}");
    c.style = style;
    return c;
}

// The table grows one family of environments at a time, in this order; the later families
// copy records of the earlier ones (a cramped subarray is a subarray, a table a wrapper).
class TableBuilder {
public:
    // The order matters because the shared records are filled along the way: textBlocks copies
    // wrapper_, which wrappersAndNumbering sets, and run earlier it would copy a default record
    // without any error. The table is moved out at the end, so a builder serves for one call.
    QHash<QString, EnvSpec> build()
    {
        arrays();
        matrixFamily();
        cases();
        alignments();
        gathersAndEquations();
        tabulars();
        mathtoolsVariants();
        wrappersAndNumbering();
        textBlocks();
        return std::move(table_);
    }

private:
    // The record is taken by value, so a caller can go on changing its own copy and add it under
    // another name. Inserting a name twice replaces the first record silently.
    void add(const char *name, EnvSpec s) { table_.insert(QString::fromUtf8(name), std::move(s)); }

    void arrays()
    {
        EnvSpec array = spec(ArrayKind::array);
        array.argument = EnvArgument::columnSpec;
        array.positionOption = true;
        add("array", array);
        EnvSpec darray = array;
        darray.style = MathStyle::display;
        add("darray", darray);
        // Built afresh and not copied from array, so it does not take a position option.
        subarray_ = spec(ArrayKind::array);
        subarray_.argument = EnvArgument::columnSpec;
        subarray_.style = MathStyle::script;
        add("subarray", subarray_);
    }

    void matrixFamily()
    {
        for (const MatrixRow &row : matrices) {
            EnvSpec m = spec(ArrayKind::matrix);
            // For the plain matrix the delimiters are not assigned at all, which keeps them at
            // their default.
            if (*row.left) m.left = QString::fromUtf8(row.left), m.right = QString::fromUtf8(row.right);
            add(row.name, m);
            // The starred form differs only in reading an alignment option. The flag is set after
            // the plain record was added, so that one is unaffected.
            m.alignOption = true;
            add((QByteArray(row.name) + '*').constData(), m);
        }
        small_ = spec(ArrayKind::matrix);
        small_.style = MathStyle::script;
        add("smallmatrix", small_);
    }

    void cases()
    {
        for (const CasesRow &row : casesRows) add(row.name, casesSpec(row.left, row.style));
    }

    void alignments()
    {
        EnvSpec aligned = spec(ArrayKind::aligned);
        aligned.positionOption = true;
        add("aligned", aligned);
        // Copied from aligned, so it keeps the position option and also reads a column count.
        EnvSpec alignedat = aligned;
        alignedat.argument = EnvArgument::count;
        add("alignedat", alignedat);
        EnvSpec align = spec(ArrayKind::aligned);
        align.numbered = true;
        add("align", align);
        add("flalign", align);
        for (const char *n : {"align*", "flalign*", "split"}) add(n, spec(ArrayKind::aligned));
        // Copied from the numbered align, whereas alignatStar_ below starts from an unnumbered
        // record; mathtoolsVariants reuses both for the wider-spaced names.
        alignat_ = align;
        alignat_.argument = EnvArgument::count;
        add("alignat", alignat_);
        alignatStar_ = spec(ArrayKind::aligned);
        alignatStar_.argument = EnvArgument::count;
        add("alignat*", alignatStar_);
        EnvSpec eqnarray = spec(ArrayKind::aligned);
        eqnarray.columns = letters("rcl");
        // The starred name is added before the numbered flag is set, so it stays unnumbered.
        add("eqnarray*", eqnarray);
        eqnarray.numbered = true;
        add("eqnarray", eqnarray);
    }

    void gathersAndEquations()
    {
        // This record stays bare, with one centred column and no options or numbering, because
        // spreadlines, wrapper_ and subequations copy it later. Variations are made on the local
        // g.
        gathered_ = spec(ArrayKind::gathered);
        gathered_.columns = letters("c");
        EnvSpec g = gathered_;
        g.positionOption = true;
        add("gathered", g);
        // Starting again from gathered_ drops the position option that was set for gathered.
        g = gathered_;
        g.numbered = true;
        add("gather", g);
        add("gather*", gathered_);
        EnvSpec equation = spec(ArrayKind::equation);
        equation.columns = letters("c");
        add("equation*", equation);
        equation.numbered = true;
        add("equation", equation);
        EnvSpec multline = spec(ArrayKind::multline);
        add("multline*", multline);
        // Uses a flag for the last row in place of the numbered flag that gather and align carry.
        multline.numberLastRow = true;
        add("multline", multline);
        add("CD", spec(ArrayKind::cd));
    }

    void tabulars()
    {
        EnvSpec tabular = spec(ArrayKind::array);
        tabular.argument = EnvArgument::columnSpec;
        tabular.textCells = true;
        tabular.skipOptional = true;
        tabular.positionOption = true;
        add("tabular", tabular);
        EnvSpec tabularWide = tabular;
        tabularWide.widthArgument = true;
        // The width is read as an extra argument, but the array is recorded under the plain name:
        // "tabular*" and "tabularx" both end up as "tabular".
        tabularWide.recordedName = QStringLiteral("tabular");
        add("tabular*", tabularWide);
        add("tabularx", tabularWide);
        // Copied from tabular and not from tabularWide, so no width argument is expected.
        EnvSpec longtable = tabular;
        longtable.recordedName = QStringLiteral("tabular");
        add("longtable", longtable);
    }

    // The starred cases (text in their second column), the alignat variants, the small
    // delimited matrices, the one-sided gathers and the spread lines.
    void mathtoolsVariants()
    {
        for (const CasesRow &row : casesRows) {
            EnvSpec c = casesSpec(row.left, row.style);
            // Column indices count from 0, so 1 is the second column, the condition beside each
            // case.
            c.textColumns = {1};
            add((QByteArray(row.name) + '*').constData(), c);
        }
        add("xalignat", alignat_);
        add("xalignat*", alignatStar_);
        // Takes the starred record although its name has no star, so it is not numbered.
        add("xxalignat", alignatStar_);
        EnvSpec multlined = spec(ArrayKind::multline);
        multlined.skipOptional = true;
        add("multlined", multlined);
        EnvSpec smallStar = small_;
        smallStar.alignOption = true;
        add("smallmatrix*", smallStar);
        // Index 0 is skipped because "smallmatrix" and "smallmatrix*" are already in the table.
        for (size_t i = 1; i < std::size(matrices); ++i) {
            // The delimiter letter stays in front: "pmatrix" becomes "psmallmatrix" and "Bmatrix"
            // becomes "Bsmallmatrix".
            const QByteArray base = QByteArray(matrices[i].name).replace("matrix", "smallmatrix");
            EnvSpec m = spec(ArrayKind::matrix);
            m.left = QString::fromUtf8(matrices[i].left);
            m.right = QString::fromUtf8(matrices[i].right);
            m.style = MathStyle::script;
            add(base.constData(), m);
            m.alignOption = true;
            add((base + '*').constData(), m);
        }
        EnvSpec lgathered = spec(ArrayKind::gathered);
        lgathered.columns = letters("l");
        lgathered.skipOptional = true;
        add("lgathered", lgathered);
        // Only the column letter changes; the skipped optional argument carries over to rgathered.
        lgathered.columns = letters("r");
        add("rgathered", lgathered);
        add("crampedsubarray", subarray_);
        EnvSpec spread = gathered_;
        spread.widthArgument = true;
        spread.dropBlankRows = true;
        spread.recordedName = QStringLiteral("gathered");
        add("spreadlines", spread);
        add("mmatrix", spec(ArrayKind::matrix));
    }

    // Environments that only wrap their body (its blank rows dropped), the numbered cases
    // and the bodies of empheq, proofs and subequations.
    void wrappersAndNumbering()
    {
        // Kept as a member because textBlocks gives the same record to table and table*.
        wrapper_ = gathered_;
        wrapper_.skipOptional = true;
        wrapper_.dropBlankRows = true;
        for (const char *n : {"medsize", "fleqn", "ceqn"}) add(n, wrapper_);
        // A left brace, numbered rows and text in the second column, with no forced style; both
        // names share the record.
        EnvSpec numcases = casesSpec(true, std::nullopt);
        numcases.numbered = true;
        numcases.textColumns = {1};
        add("numcases", numcases);
        add("subnumcases", numcases);
        // empheqNode rejects this name as an inner environment, so this record does not describe
        // the equations inside an empheq.
        add("empheq", spec(ArrayKind::gathered));
        EnvSpec proof = spec(ArrayKind::gathered);
        proof.columns = letters("l");
        add("proof", proof);
        EnvSpec subequations = gathered_;
        subequations.dropBlankRows = true;
        add("subequations", subequations);
    }

    // The text environments: lists, display math, the aligned blocks, minipages, floats and
    // the diagrams.
    void textBlocks()
    {
        const std::pair<const char *, ListKind> lists[] = {
            {"itemize", ListKind::bullet}, {"enumerate", ListKind::number}, {"description", ListKind::description}};
        for (const auto &[name, kind] : lists) {
            EnvSpec l = spec(ArrayKind::array);
            l.columns = letters(kind == ListKind::description ? "ll" : "rl");
            // A set list kind also makes empheqNode refuse the name as an inner environment.
            l.listKind = kind;
            add(name, l);
        }
        EnvSpec displaymath = spec(ArrayKind::equation);
        displaymath.columns = letters("c");
        add("displaymath", displaymath);
        add("math", spec(ArrayKind::equation));
        const std::pair<const char *, const char *> blocks[] = {
            {"center", "c"}, {"flushleft", "l"}, {"flushright", "r"}};
        for (const auto &[name, letter] : blocks) {
            EnvSpec b = spec(ArrayKind::gathered);
            b.columns = letters(letter);
            b.textCells = true;
            add(name, b);
        }
        EnvSpec minipage = spec(ArrayKind::array);
        minipage.textCells = true;
        add("minipage", minipage);
        add("table", wrapper_);
        add("table*", wrapper_);
        add("tikzcd", spec(ArrayKind::cd));
        add("prooftree", spec(ArrayKind::gathered));
    }

    QHash<QString, EnvSpec> table_;
    // The records later families copy.
    EnvSpec subarray_, small_, alignat_, alignatStar_, gathered_, wrapper_;
};

} // namespace

// Takes a column index counted from 0. An empty list gives false for every column; the textCells
// flag is separate and is not looked at here.
bool EnvSpec::textColumn(int k) const
{
    return std::find(textColumns.begin(), textColumns.end(), k) != textColumns.end();
}

// The table is built on the first call and then kept for the rest of the program. C++ makes the
// initialization of a local static happen once even when threads call at the same time.
const QHash<QString, EnvSpec> &environments()
{
    static const QHash<QString, EnvSpec> t = TableBuilder().build();
    return t;
}

// Returns null for an unknown name, which callers have to test. The match is exact and
// case-sensitive: "bmatrix" and "Bmatrix" are different records. The pointer leads into the static
// table, which is const once built, so it can be kept without copying the record.
const EnvSpec *environmentSpec(const QString &name)
{
    const auto &t = environments();
    const auto it = t.constFind(name);
    return it == t.cend() ? nullptr : &*it;
}

} // namespace tesk::latex
