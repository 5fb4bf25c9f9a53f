// The differential coefficients of the diffcoeff package. Every typographic choice is a
// key of a flat settings map: the defaults, then the family's defaults, then what \difdef
// stored for the family, then the variant (the user's, or the built-in records naming the
// family). A call resolves the map, reads its arguments and builds the coefficient as one
// TeX text; only the point of evaluation is passed on as the user's own tokens.
//
// Bounds: \difdef extends a stored body by copying it, so the tokens of every new body are
// charged to the token budget, and so are the stored bodies a call reads back; orders are
// added with checked arithmetic (a sum past 64 bits is written out).
#include "tesk_latex/macros/extensions/packages.h"

#include "tesk_latex/macros/expander.h"
#include "tesk_latex/macros/extensions/args.h"

#include <QRegularExpression>
#include <mutex>

namespace tesk::latex::pkg {

namespace {

using Keys = QHash<QString, QString>;
using KeyList = std::vector<std::pair<const char *, const char *>>;

// Lowest layer of the settings: whatever a family, \difdef or a variant sets replaces these. Keys
// that begin with "*" are for the compact forms. The code also looks for keys that have no entry
// here, such as "*slash-sep", "*derivand-sep" and "op-symbol-alt", and tests whether they are
// present, so giving one of them a default would switch off its fallback.
const KeyList kDefaults = {
    {"style", "frac"},
    {"slash-tok", "/"},
    {"slash-sep", "0 mu"},
    {"derivand-sep", "3 mu plus 1 mu minus 2 mu"},
    {"op-symbol", "\\mathrm{d}"},
    {"op-order-nudge", "0 mu"},
    {"op-sub-nudge", "0 mu"},
    {"var-sup-nudge", "1 mu"},
    {"multi-term-sep", "2 mu plus 1 mu minus 1 mu"},
    {"term-sep-adjust", "-1 mu"},
    {"long-var-wrap", "d(v)"},
    {"lvwrap-Ldelim", "\\mleft("},
    {"lvwrap-Rdelim", "\\mright)"},
    {"lvwrap-sup-nudge", "-1 mu"},
    {"difcc-var-ord", "^{#1}"},
    {"outer-Ldelim", "\\left("},
    {"outer-Rdelim", "\\right)"},
    {"elbowroom", "0 mu"},
    {"sub-nudge", "-5 mu"},
    {"*inner-wrap", "false"},
    {"*inner-Ldelim", "("},
    {"*inner-Rdelim", ")"},
    {"*outer-Ldelim", "\\bigl["},
    {"*outer-Rdelim", "\\bigr]"},
    {"*sub-nudge", "0 mu"},
};

// "*inner-wrap" is set here because a starred slash form puts the derivand after the fraction, so
// the fraction gets its own parentheses and the point of evaluation moves to the "*outer"
// delimiters.
const KeyList kSlashed = {{"style", "/"}, {"derivand-sep", "2 mu plus 1 mu minus 2 mu"}, {"outer-Ldelim", "("},
    {"outer-Rdelim", ")"}, {"sub-nudge", "0 mu"}, {"*inner-wrap", "true"}};
const KeyList kPartial = {{"op-symbol", "\\partial"}, {"op-order-nudge", "1 mu"}};
const KeyList kCompact = {{"style", "_"}, {"derivand-sep", "1 mu plus 1 mu minus 1 mu"}, {"multi-term-sep", "1 mu"},
    {"term-sep-adjust", "0 mu"}, {"outer-Ldelim", "\\bigl("}, {"outer-Rdelim", "\\bigr)"}, {"sub-nudge", "-2 mu"}};

// The lists come back in the order they must be applied, a later one overriding an earlier one:
// "sp" takes the slashed keys, then the partial symbol. A family without a case, such as "f", runs
// on the defaults alone. The pointers refer to static lists, so callers may keep them.
std::vector<const KeyList *> familyDefaults(const QString &f)
{
    static const KeyList j = {{"op-symbol", "\\partial"}, {"outer-Ldelim", ""}, {"outer-Rdelim", ""}};
    static const KeyList l = {{"style", "dl"}, {"outer-Ldelim", "\\,"}, {"outer-Rdelim", ""}};
    if (f == QLatin1String("fp")) return {&kPartial};
    if (f == QLatin1String("s")) return {&kSlashed};
    if (f == QLatin1String("sp")) return {&kSlashed, &kPartial};
    if (f == QLatin1String("c")) return {&kCompact};
    if (f == QLatin1String("cp")) return {&kCompact, &kPartial};
    if (f == QLatin1String("j")) return {&j};
    if (f == QLatin1String("l")) return {&l};
    return {};
}

// The families are one comma-separated string without spaces, since the lookup splits at commas
// and compares the pieces exactly.
struct Record {
    const char *families;
    KeyList keys;
};
// A variant may hold several records. Each one that names the family is applied in turn, so the
// keys can differ by family.
struct Variant {
    const char *name;
    std::vector<Record> records;
};

// Built once, on first use, and not changed afterwards. variantRecords hands out pointers into
// this table, so it must stay constant and alive.
const std::vector<Variant> &variants()
{
    static const std::vector<Variant> v = [] {
        const KeyList small = {{"style", "sfrac"}, {"slash-sep", "-2 mu, -1 mu"}, {"derivand-sep", "0 mu"},
            {"multi-term-sep", "0 mu"}, {"term-sep-adjust", "0 mu"}, {"var-sup-nudge", "0 mu"},
            {"lvwrap-sup-nudge", "0 mu"}};
        // Only family "s" gets the extra starred slash spacing; "sp" uses the plain list, so its
        // starred form falls back to "slash-sep".
        KeyList smallStar = small;
        smallStar.push_back({"*slash-sep", "-1 mu, -1 mu"});
        KeyList smallDelta = small;
        smallDelta.push_back({"op-symbol", "\\delta"});
        return std::vector<Variant>{
            {"D", {{"f,s", {{"op-symbol", "\\mathrm{D}"}}},
                      {"c", {{"op-symbol", "\\mathrm{D}"}, {"op-sub-nudge", "-2 mu"}}}}},
            {"d'", {{"f,s,c", {{"op-symbol", "d"}, {"op-order-nudge", "1 mu"}, {"*slash-sep", "0 mu, -1 mu"}}}}},
            {"D'", {{"f,s", {{"op-symbol", "D"}, {"op-order-nudge", "1 mu"}, {"*slash-sep", "-1 mu"}}},
                       {"c", {{"op-symbol", "D"}, {"op-sub-nudge", "-2 mu"}}}}},
            {"gd", {{"f,s", {{"op-symbol", "\\delta"}}}}},
            {"gD", {{"f,s", {{"op-symbol", "\\Delta"}}}}},
            {"n", {{"f,s", {{"op-symbol", "\\nabla"}, {"op-symbol-alt", "\\mathrm{d}"}, {"*slash-sep", "-2mu, 0mu"}}}}},
            {"t", {{"f,fp",
                      {{"style", "tfrac"}, {"derivand-sep", "1 mu plus 1 mu minus 1 mu"}, {"multi-term-sep", "0 mu"},
                          {"term-sep-adjust", "0 mu"}, {"lvwrap-sup-nudge", "0 mu"}, {"outer-Ldelim", "\\bigl("},
                          {"outer-Rdelim", "\\bigr)"}, {"elbowroom", "-2 mu"}, {"sub-nudge", "-3 mu"}}}}},
            {"]", {{"f,fp,s,sp", {{"outer-Ldelim", "\\left["}, {"outer-Rdelim", "\\right]"}, {"elbowroom", "1 mu"},
                                     {"sub-nudge", "0 mu"}}}}},
            {"(dv)", {{"f,fp", {{"long-var-wrap", "(dv)"}}}}},
            {"dv", {{"f,fp", {{"long-var-wrap", "dv"}}}}},
            {"dv_", {{"f,fp", {{"long-var-wrap", "dv"}, {"var-sup-nudge", "-1 mu"}}}}},
            {"s", {{"s", smallStar}, {"sp", small}}},
            {"sd", {{"s", smallDelta}}},
            {"0", {{"s,sp", {{"style", "auto"}, {"outer-Ldelim", "\\left["}, {"outer-Rdelim", "\\right]"},
                                {"sub-nudge", "0 mu"}, {"*inner-Ldelim", "\\mleft("}, {"*inner-Rdelim", "\\mright)"},
                                {"*outer-Ldelim", "\\left["}, {"*outer-Rdelim", "\\right]"}}}}},
            {"1", {{"s,sp",
                      {{"style", "big"}, {"outer-Ldelim", "\\bigl("}, {"outer-Rdelim", "\\bigr)"},
                          {"sub-nudge", "-2 mu"}, {"*inner-wrap", "true"}, {"*inner-Ldelim", "\\bigl("},
                          {"*inner-Rdelim", "\\bigr)"}, {"*outer-Ldelim", "\\bigl["}, {"*outer-Rdelim", "\\bigr]"}}}}},
            {"|", {{"f,fp,s,sp", {{"outer-Ldelim", "\\left."}, {"outer-Rdelim", "\\right|"}, {"sub-nudge", "0 mu"}}}}},
            {"bD", {{"c", {{"op-symbol", "\\mathbf{D}"}, {"op-sub-nudge", "-2 mu"}}}}},
            {"dl", {{"c,cp", {{"style", "dl"}, {"multi-term-sep", "1 mu"}, {"term-sep-adjust", "-1 mu"}}}}},
            {"d^", {{"c,cp", {{"style", "d^"}, {"multi-term-sep", "1 mu"}, {"term-sep-adjust", "-1 mu"}}}}},
            {"cc", {{"cp", {{"style", "cc"}, {"op-order-nudge", "1 mu"}, {"multi-term-sep", "0 mu"},
                               {"term-sep-adjust", "-1 mu"}, {"var-sup-nudge", "0 mu"}}}}},
            {"p", {{"l", {{"op-symbol", "\\partial"}}}}},
            {"b", {{"l", {{"op-symbol", "\\mathrm{d}\\mathbf"}}}}},
            {"dn", {{"l", {{"style", "d^"}}}}},
            {"+", {{"l", {{"multi-term-sep", "0 mu +"}, {"term-sep-adjust", "0 mu"}, {"outer-Ldelim", ""}}}}},
            {"-", {{"l", {{"multi-term-sep", "0 mu -"}, {"term-sep-adjust", "0 mu"}, {"outer-Ldelim", ""}}}}},
            {"/", {{"j", {{"style", "/"}}}}},
            {"bk", {{"s", {{"slash-tok", ""}, {"op-symbol", ""}, {"multi-term-sep", "3mu\\middle|\\mskip3mu"},
                              {"outer-Ldelim", "\\left\\langle"}, {"outer-Rdelim", "\\right\\rangle"}}}}},
        };
    }();
    return v;
}

// Compares whole items, not substrings: "f,s" names "f" and "s" but neither "fp" nor "sp".
bool names(const char *families, const QString &f)
{
    return QString::fromLatin1(families).split(QLatin1Char(',')).contains(f);
}

// The records of a built-in variant that name the family, in table order.
std::vector<const KeyList *> variantRecords(const QString &v, const QString &f)
{
    // The result is empty both for an unknown variant and for a known one with no record for this
    // family, such as "bk" with "f"; the call then runs on the family's settings alone.
    std::vector<const KeyList *> out;
    for (const Variant &var : variants()) {
        if (v != QString::fromUtf8(var.name)) continue;
        for (const Record &r : var.records)
            if (names(r.families, f)) out.push_back(&r.keys);
    }
    return out;
}

// Looks at the name alone, whatever the family. resolve uses it to decide whether a result may be
// kept.
bool isBuiltinVariant(const QString &v)
{
    for (const Variant &var : variants())
        if (v == QString::fromUtf8(var.name)) return true;
    return false;
}

// Overwrites keys that are already present, so the order of the apply and parseKeys calls is the
// order of priority.
void apply(Keys &k, const KeyList &list)
{
    for (const auto &[key, value] : list) k.insert(QString::fromLatin1(key), QString::fromUtf8(value));
}

// A stored definition body read back: items at commas outside braces, "key=value" each,
// later ones over earlier ones; an item without "=" is ignored.
void parseKeys(Keys &k, const QString &text)
{
    // The depth count keeps commas inside braces from ending an item: "slash-sep={-1 mu, 0
    // mu},style=/" is two items, not three.
    int depth = 0, from = 0;
    const int n = int(text.size());
    auto item = [&](int to) {
        const QString s = text.mid(from, to - from);
        // The split is at the first "=", so a value may itself contain one.
        const int eq = int(s.indexOf(QLatin1Char('=')));
        if (eq < 0) return;
        QString value = s.mid(eq + 1).trimmed();
        // The braces that protected commas in the value are removed, so "{-1 mu, 0 mu}" is stored
        // as "-1 mu, 0 mu", the same form the built-in lists use.
        if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')) && value.size() >= 2)
            value = value.mid(1, value.size() - 2);
        k.insert(s.left(eq).trimmed(), value);
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('{')) ++depth;
        else if (c == QLatin1Char('}')) --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            item(i);
            from = i + 1;
        }
    }
    // The last item has no comma after it. After a trailing comma, or for an empty body, this item
    // is empty and is ignored because it has no "=".
    item(n);
}

// Applies the layers from weakest to strongest. A stored variant replaces the built-in records
// here instead of adding to them; nothing is lost, because difdef copies those records into the
// body when it first creates the entry.
Keys keysFrom(const TokenMacro *family, const std::optional<QString> &v, const TokenMacro *variant, const QString &f)
{
    Keys k;
    apply(k, kDefaults);
    for (const KeyList *l : familyDefaults(f)) apply(k, *l);
    if (family) parseKeys(k, text(family->body()));
    if (v) {
        if (variant) parseKeys(k, text(variant->body()));
        else
            for (const KeyList *l : variantRecords(*v, f)) apply(k, *l);
    }
    return k;
}

// Key of a definition in the macro table. The empty variant names the entry with the family's own
// settings, so "\diffcoeff@f@" applies to calls of "f" with or without a variant.
QString storeName(const QString &family, const QString &variant)
{
    return QStringLiteral("\\diffcoeff@") + family + QLatin1Char('@') + variant;
}

// Stored definitions are looked up on each call and their result is not cached, because a later
// \difdef can change them. The shared cache holds only maps that depend on nothing but the family
// and a built-in variant name.
Keys resolve(MacroExpander &x, const std::optional<QString> &v, const QString &f, const Token *command)
{
    const auto *family = macroAs<TokenMacro>(x.table()[storeName(f, QString())]);
    const auto *variant = v ? macroAs<TokenMacro>(x.table()[storeName(f, *v)]) : nullptr;
    if (family || variant) {
        // What a call reads back of the stored bodies counts like an expansion of them.
        const qint64 read = qint64(family ? family->body().size() : 0) + qint64(variant ? variant->body().size() : 0);
        // Without a command token there is nothing to charge the reading to; diffcoeffKeys calls
        // it that way.
        if (command) x.chargeTokens(read, *command);
        return keysFrom(family, v, variant, f);
    }
    // Only the built-in variant names are kept: names typed in a formula are resolved
    // each time, so the kept maps stay as many as the table's pairs.
    if (v && !isBuiltinVariant(*v)) return keysFrom(nullptr, v, nullptr, f);
    // The cache is shared by all threads, so lookup, insertion and the copy made by the return
    // happen under the lock. The returned map is a copy, since a reference into the hash could be
    // invalidated by another thread's insertion.
    static std::mutex lock;
    static QHash<QString, Keys> cache;
    // A call without a variant is kept under the family followed by a bare "@". An empty variant
    // name cannot collide with it, as it is not built in and has returned above.
    const QString key = f + QLatin1Char('@') + v.value_or(QString());
    std::lock_guard<std::mutex> g(lock);
    auto it = cache.constFind(key);
    if (it == cache.cend()) it = cache.insert(key, keysFrom(nullptr, v, nullptr, f));
    return *it;
}

// ---------------------------------------------------------------- glue and tokens

QString skipOf(const QString &glue)
{
    static const QRegularExpression stretch(QStringLiteral("\\s*(plus|minus)\\s*-?[0-9.]+\\s*(mu|fil+)"));
    static const QRegularExpression mu(QStringLiteral("(-?[0-9.]+)\\s*mu"));
    static const QRegularExpression lead(QStringLiteral("^(-?[0-9.]+)mu"));
    QString s = glue;
    // The stretch parts go first; otherwise the next replacement would rewrite their widths too
    // and they would remain in the text.
    s.remove(stretch);
    s.replace(mu, QStringLiteral("\\1mu"));
    s = s.trimmed();
    const QRegularExpressionMatch m = lead.match(s);
    if (!m.hasMatch()) return s;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    const QString rest = s.mid(m.capturedEnd(0));
    if (ok && v == 0) return rest;
    return QStringLiteral("\\mskip") + m.captured(0) + rest;
}

// Remembers results per thread, so no lock is needed. The cache is emptied once it holds 256
// entries, because \difdef can bring in any number of different glue texts. An absent key gives no
// glue.
QString skip(const std::optional<QString> &glue)
{
    if (!glue) return {};
    thread_local QHash<QString, QString> cache;
    if (auto it = cache.constFind(*glue); it != cache.cend()) return *it;
    if (cache.size() > 255) cache.clear();
    const QString s = skipOf(*glue);
    cache.insert(*glue, s);
    return s;
}

// Tells an absent key from one set to empty text, which get cannot do since it returns an empty
// string for both.
std::optional<QString> value(const Keys &k, const char *key)
{
    auto it = k.constFind(QString::fromLatin1(key));
    if (it == k.cend()) return std::nullopt;
    return *it;
}
QString get(const Keys &k, const char *key) { return k.value(QString::fromLatin1(key)); }
QString sk(const Keys &k, const char *key) { return skip(value(k, key)); }

// Decides whether a derivand or variable can stand without a gap or wrapping: one character, one
// control sequence, or one brace group around the whole text. "x", "\theta" and "{x_1}" pass;
// "x_1" and the empty text do not.
bool single(const QString &text)
{
    static const QRegularExpression one(QStringLiteral("^(\\\\[a-zA-Z]+|\\\\.|[^\\\\{}])$"));
    const QString t = text.trimmed();
    if (one.match(t).hasMatch()) return true;
    if (t.size() < 2 || !t.startsWith(QLatin1Char('{')) || !t.endsWith(QLatin1Char('}'))) return false;
    int depth = 0;
    for (int i = 0; i < int(t.size()); ++i) {
        // The group must close at the very last character. In "{a}{b}" the depth returns to 0 at
        // index 2 of 5, so the text counts as more than one piece.
        if (t[i] == QLatin1Char('{')) ++depth;
        else if (t[i] == QLatin1Char('}') && --depth == 0) return i == int(t.size()) - 1;
    }
    return false;
}

// Walks back over trailing letters and needs at least one of them with a backslash in front:
// "\partial" qualifies, "\mathrm{d}" does not because it ends in a brace.
bool endsWithControlWord(const QString &a)
{
    int i = int(a.size());
    while (i > 0 && ((a[i - 1] >= QLatin1Char('a') && a[i - 1] <= QLatin1Char('z')) ||
                        (a[i - 1] >= QLatin1Char('A') && a[i - 1] <= QLatin1Char('Z'))))
        --i;
    return i < int(a.size()) && i > 0 && a[i - 1] == QLatin1Char('\\');
}

// Joins two TeX texts without changing the first one's last command: "\partial" and "f" become
// "\partial f", where plain joining would form the different command "\partialf". No space is
// added when the second text starts with a non-letter.
QString cat(const QString &a, const QString &b)
{
    const bool letter = !b.isEmpty() && ((b[0] >= QLatin1Char('a') && b[0] <= QLatin1Char('z')) ||
                                            (b[0] >= QLatin1Char('A') && b[0] <= QLatin1Char('Z')));
    return endsWithControlWord(a) && letter ? a + QLatin1Char(' ') + b : a + b;
}

// The variant between two dots right after the command name, or none.
std::optional<QString> readVariant(MacroExpander &x)
{
    // Spaces in front of the dot are consumed even when no variant follows. No result means no
    // variant was written, which is distinct from an empty one.
    x.skipRawSpaces();
    if (!x.peekRaw().isChar(u'.')) return std::nullopt;
    x.popRaw();
    return trimmedText(until(x, QStringLiteral("."), QStringLiteral(".")));
}

QStringList items(const MacroArgument &a)
{
    // Empty items are dropped, so "x,,y" is two variables. Orders are matched to the positions in
    // this shortened list.
    QStringList out;
    for (const QString &s : splitCommas(text(a.tokens)))
        if (!s.isEmpty()) out << s;
    return out;
}

// The sum of orders that all read as integers; none when one does not or the sum leaves
// 64 bits (written out then).
std::optional<qint64> integerSum(const QStringList &orders, bool &overflow)
{
    // The overflow flag separates the two failures: a symbolic order such as "n" leaves it false,
    // while a sum past 64 bits sets it. The caller builds a different total for each. An empty
    // list sums to 0.
    qint64 sum = 0;
    overflow = false;
    for (const QString &o : orders) {
        bool ok = false;
        const qint64 v = o.toLongLong(&ok);
        if (!ok) return std::nullopt;
        if (__builtin_add_overflow(sum, v, &sum)) {
            overflow = true;
            return std::nullopt;
        }
    }
    return sum;
}

QStringList notOne(const QStringList &orders)
{
    QStringList out;
    for (const QString &o : orders)
        if (o != QLatin1String("1")) out << o;
    return out;
}

// Reads the call strictly in the order it is written: variant, stars, orders, a bracketed <...>
// part, two arguments and the point of evaluation. It then works out the orders and their total,
// builds the coefficient in one of three layouts, and last adds the delimiters and subscript if
// there is a point.
TokenList coefficient(MacroExpander &x, const Token &t, const QString &F)
{
    const std::optional<QString> v = readVariant(x);
    const Keys K = resolve(x, v, F, &t);
    // One star selects the compact form, with the derivand after the operator or fraction. A
    // second one swaps the two arguments. Families starting with "c" are compact without a star,
    // but the first star is still consumed there, so swapping takes two stars for them as well.
    const bool star1 = star(x);
    const bool compact = star1 || F.startsWith(QLatin1Char('c'));
    const bool star2 = star(x);
    const QString op = get(K, "op-symbol");
    // The alternative symbol affects only the denominator, and only in families "f" and "s": with
    // variant "n" the numerator shows \nabla over a plain \mathrm{d}.
    const QString dop =
        (F == QLatin1String("f") || F == QLatin1String("s")) && K.contains(QStringLiteral("op-symbol-alt"))
            ? get(K, "op-symbol-alt")
            : op;
    const QString style = get(K, "style");
    const std::optional<MacroArgument> ordersArg = x.readOptionalArgument();
    // The text between the angle brackets is consumed and dropped, so that it is not taken for the
    // first argument.
    if (nextIs(x, QStringLiteral("<"))) {
        x.popRaw();
        until(x, QStringLiteral("<"), QStringLiteral(">"));
    }
    const MacroArgument first = x.readArgument();
    if (first.missing) return out(t, first.end, Parts(QStringLiteral("\\frac{") + op) << first);
    const MacroArgument second = x.readArgument();
    // With two stars the variables come first and the derivand second. Everything below uses these
    // names, so the written order matters nowhere else but in the end position.
    const MacroArgument &varsArg = star2 ? first : second;
    const MacroArgument &derivArg = star2 ? second : first;
    int end = varsArg.end;
    std::optional<MacroArgument> point;
    if (!varsArg.missing) point = x.readOptionalArgument();
    if (point) end = point->end;
    // When the arguments are swapped the derivand ends after the variables, so the end is the
    // furthest of all the arguments read.
    end = std::max({end, first.end, second.end});

    const QStringList vars = items(varsArg);
    const int n = int(vars.size());
    const QStringList O = ordersArg ? splitCommas(text(ordersArg->tokens)) : QStringList();
    QStringList o;
    // Orders pair with variables by position. With several variables, a lacking or empty order
    // counts as 1 and surplus orders are ignored: [2] with {x,y} gives 2 and 1, so the total is 3.
    for (int i = 0; i < n; ++i) {
        if (i < int(O.size()) && !O[i].isEmpty()) o << O[i];
        else if (n == 1 && O.size() == 1) o << O[0];
        else o << QStringLiteral("1");
    }
    bool overflow = false;
    const std::optional<qint64> sum = integerSum(o, overflow);
    // The total is a number when every order is an integer. If the sum overflows, the orders are
    // written out instead, for example "9223372036854775807+1".
    const QString T = sum        ? QString::number(*sum)
                      : overflow ? o.join(QLatin1Char('+'))
                                 : notOne(o).join(QLatin1Char('+'));
    const QString nop = sk(K, "op-order-nudge"), nvar = sk(K, "var-sup-nudge"), sep = sk(K, "multi-term-sep"),
                  adj = sk(K, "term-sep-adjust");
    const QString d = text(derivArg.tokens);
    QString dsep;
    // A one-piece derivand sits directly against the operator in the ordinary form: y gets no gap,
    // while "\sin x" gets \mskip3mu by default. The compact form always takes the gap, from
    // "*derivand-sep" if that key is set.
    if (compact || !single(d))
        dsep = skip(compact && K.contains(QStringLiteral("*derivand-sep")) ? value(K, "*derivand-sep")
                                                                           : value(K, "derivand-sep"));
    const QString P = dsep + d;
    auto one = [](const QString &s) { return s == QLatin1String("1"); };

    QString h;
    if (F.startsWith(QLatin1Char('c')) && style == QLatin1String("cc")) {
        QStringList L;
        // This style puts all the variables in one subscript of a single operator. In "cp", x with
        // order 2 and y with order 1 give \partial_{{}x^{2}y}^{\mskip1mu3}.
        for (int i = 0; i < n; ++i)
            L << vars[i] + (one(o[i]) ? QString()
                                      : QString(get(K, "difcc-var-ord")).replace(QStringLiteral("#1"), nvar + o[i]));
        QString part =
            op + QStringLiteral("_{") + sk(K, "op-sub-nudge") + QStringLiteral("{}") + L.join(sep) + QLatin1Char('}');
        if (!one(T)) part += QStringLiteral("^{") + nop + T + QLatin1Char('}');
        h = cat(part, P);
    } else if (F.startsWith(QLatin1Char('c'))) {
        // With symbolic orders each operator gets a superscript holding an invisible strut of the
        // orders, so that the subscripts sit at one height. For orders n and 1, the second
        // operator gets ^{\vphantom{n}} with no visible order.
        const QString ph = sum || overflow ? QString() : notOne(o).join(QString());
        QStringList terms;
        for (int i = 0; i < n; ++i) {
            if (style == QLatin1String("d^") || style == QLatin1String("dl")) {
                terms << op + QStringLiteral("^{") + nop + o[i] + QStringLiteral("}_{") + vars[i] + QLatin1Char('}');
                continue;
            }
            QString term =
                op + QStringLiteral("_{") + sk(K, "op-sub-nudge") + QStringLiteral("{}") + vars[i] + QLatin1Char('}');
            if (!one(o[i]) || !ph.isEmpty()) {
                term += QStringLiteral("^{") + nop;
                if (!ph.isEmpty()) term += QStringLiteral("\\vphantom{") + ph + QLatin1Char('}');
                if (!one(o[i])) term += o[i];
                term += QLatin1Char('}');
            }
            terms << term;
        }
        h = cat(terms.join(sep), P);
    } else {
        QString num = one(T) ? op : op + QStringLiteral("^{") + nop + T + QLatin1Char('}');
        const QString lv = sk(K, "lvwrap-sup-nudge");
        QString den;
        for (int i = 0; i < n; ++i) {
            const QString &xv = vars[i];
            const QString &oi = o[i];
            QString term;
            // The order's superscript follows the variable. A variable of more than one piece is
            // wrapped as "long-var-wrap" says, so the order is not read as part of it: x_1 with
            // order 2 becomes \mathrm{d}\mleft(x_1\mright)^{\mskip-1mu2} by default. Order 1 needs
            // neither superscript nor wrapping.
            if (one(oi)) term = dop + QLatin1Char(' ') + xv;
            else if (single(xv))
                term = dop + QLatin1Char(' ') + xv + QStringLiteral("^{") + nvar + oi + QLatin1Char('}');
            else if (get(K, "long-var-wrap") == QLatin1String("dv"))
                term = dop + QStringLiteral("{}") + xv + QStringLiteral("^{") + lv + oi + QLatin1Char('}');
            else if (get(K, "long-var-wrap") == QLatin1String("(dv)"))
                term =
                    QLatin1Char('(') + dop + QLatin1Char(' ') + xv + QStringLiteral(")^{") + lv + oi + QLatin1Char('}');
            else
                term = dop + get(K, "lvwrap-Ldelim") + xv + get(K, "lvwrap-Rdelim") + QStringLiteral("^{") + lv + oi +
                       QLatin1Char('}');
            den += term;
            // After a term with a superscript the adjustment goes on both sides of the separator.
            // By default that is -1 + 2 - 1 = 0 mu, against 2 mu after a term of order 1.
            if (i + 1 < n) den += one(oi) ? sep : adj + sep + adj;
        }
        QString trailing;
        // The ordinary form puts the derivand in the numerator; the compact form keeps it apart,
        // to follow the finished fraction. With "*op-set-left" the numerator takes no width of its
        // own and a phantom as wide as the denominator follows, which moves the operator to the
        // left edge.
        if (!compact) {
            num = cat(num, P);
        } else {
            trailing = P;
            if (get(K, "*op-set-left") == QLatin1String("true"))
                num = QStringLiteral("\\mathrlap{") + sk(K, "*italic-nudge") + num + QStringLiteral("}\\hphantom{") +
                      den + QLatin1Char('}');
        }
        if (style == QLatin1String("frac") || style == QLatin1String("tfrac") || style == QLatin1String("dfrac")) {
            h = QLatin1Char('\\') + style + QLatin1Char('{') + num + QStringLiteral("}{") + den + QLatin1Char('}') +
                trailing;
        } else {
            // Split before conversion to glue, because the setting may hold separate widths for
            // the two sides of the slash: "-2 mu, -1 mu" gives \mskip-2mu before and \mskip-1mu
            // after. A single value serves both sides, being front and back at once.
            const QStringList spaces = splitCommas(
                compact && K.contains(QStringLiteral("*slash-sep")) ? get(K, "*slash-sep") : get(K, "slash-sep"));
            const QString A = skip(spaces.front()), C = skip(spaces.back());
            const QString tok = get(K, "slash-tok");
            const bool inner = compact && get(K, "*inner-wrap") == QLatin1String("true");
            const QString IL = inner ? get(K, "*inner-Ldelim") : QString(),
                          IR = inner ? get(K, "*inner-Rdelim") : QString();
            QString G;
            if (style == QLatin1String("sfrac"))
                G = QStringLiteral("{}^{") + num + QLatin1Char('}') + A + tok + C + QStringLiteral("{}_{") + den +
                    QLatin1Char('}');
            else if (style == QLatin1String("auto"))
                G = QStringLiteral("\\left.") + num + QStringLiteral("\\vphantom{") + den + QLatin1Char('}') + A +
                    QStringLiteral("\\middle") + tok + C + den + QStringLiteral("\\right.");
            else if (style == QLatin1String("big") || style == QLatin1String("Big") || style == QLatin1String("bigg") ||
                     style == QLatin1String("Bigg"))
                G = num + A + QLatin1Char('\\') + style + tok + C + den;
            else G = num + A + tok + C + den;
            h = cat(IL + G + IR, trailing);
        }
    }
    if (!point) return out(t, end, Parts(QLatin1Char('{') + h + QLatin1Char('}')));
    // When the fraction already has inner parentheses, the "*outer" set is used for the point of
    // evaluation, so that the two pairs differ, by default \bigl[ around "(".
    const bool w = compact && get(K, "*inner-wrap") == QLatin1String("true");
    const QString OL = get(K, w ? "*outer-Ldelim" : "outer-Ldelim"), OR = get(K, w ? "*outer-Rdelim" : "outer-Rdelim");
    const QString e = sk(K, "elbowroom");
    const QString u = skip(value(K, w ? "*sub-nudge" : "sub-nudge"));
    Parts p(QLatin1Char('{') + OL + e + h + e + OR);
    // A point that is empty or only spaces still draws the delimiters, but no subscript.
    bool blank = true;
    for (const Token &tok : point->tokens) blank = blank && tok.isSpace();
    if (!blank) p << QStringLiteral("_{") + u << *point << "}";
    p << "}";
    return out(t, end, p);
}

// Uses the settings of family "l". Unlike a coefficient, one order applies to every variable, and
// an order of 1 is not shown. By default {x,y} gives {\,\mathrm{d} x\mskip2mu\mathrm{d} y}.
TokenList differential(MacroExpander &x, const Token &t)
{
    const std::optional<QString> v = readVariant(x);
    const Keys K = resolve(x, v, QStringLiteral("l"), &t);
    const QString op = get(K, "op-symbol");
    const std::optional<MacroArgument> ordArg = x.readOptionalArgument();
    const MacroArgument varsArg = x.readArgument();
    const QString o = ordArg ? trimmedText(*ordArg) : QString();
    const bool shown = ordArg && o != QLatin1String("1");
    QStringList terms;
    for (const QString &xv : items(varsArg)) {
        if (get(K, "style") == QLatin1String("d^"))
            terms << op + (shown ? QStringLiteral("^{") + sk(K, "op-order-nudge") + o + QLatin1Char('}') : QString()) +
                         QLatin1Char(' ') + xv;
        else
            terms << op + QLatin1Char(' ') + xv +
                         (shown ? QStringLiteral("^{") + sk(K, "var-sup-nudge") + o + QLatin1Char('}') : QString());
    }
    // All terms share the order, so the adjustment goes around every separator or around none.
    const QString a = shown ? sk(K, "term-sep-adjust") : QString();
    const QString e = sk(K, "elbowroom");
    return out(t, varsArg.end,
        Parts(QLatin1Char('{') + get(K, "outer-Ldelim") + e + terms.join(a + sk(K, "multi-term-sep") + a) + e +
              get(K, "outer-Rdelim") + QLatin1Char('}')));
}

// Takes only the operator symbol and the style from the settings. The arguments are passed on
// whole, not split at commas: {u,v}{x,y} gives \frac{\partial(u,v)}{\partial(x,y)}.
TokenList jacobian(MacroExpander &x, const Token &t)
{
    const std::optional<QString> v = readVariant(x);
    const Keys K = resolve(x, v, QStringLiteral("j"), &t);
    const QString op = get(K, "op-symbol");
    const MacroArgument a1 = x.readArgument();
    // Once the first argument is missing, the second is marked missing at the same position
    // instead of being read.
    const MacroArgument a2 = a1.missing ? MacroArgument{{}, a1.end, true} : x.readArgument();
    Parts p;
    const QString style = get(K, "style");
    if (style == QLatin1String("/") || style == QLatin1String("sfrac"))
        p << QLatin1Char('{') + op + QLatin1Char('(') << a1 << QStringLiteral(")/") + op + QLatin1Char('(') << a2
          << ")}";
    else
        p << QStringLiteral("\\frac{") + op + QLatin1Char('(') << a1 << QStringLiteral(")}{") + op + QLatin1Char('(')
          << a2 << ")}";
    return out(t, a2.end, p);
}

// Stores the settings as a macro body in the table, one entry for each family listed, and produces
// no output. New settings go after the old ones, and since parseKeys lets later items win, a
// repeated \difdef changes only the keys it names.
TokenList difdef(MacroExpander &x, const Token &t)
{
    const MacroArgument families = x.readArgument();
    const MacroArgument variantArg = x.readArgument();
    const MacroArgument settings = x.readArgument();
    const QString variant = trimmedText(variantArg);
    for (QString family : splitCommas(text(families.tokens))) {
        // An empty item in the family list, as when the argument is empty, means family "f".
        if (family.isEmpty()) family = QStringLiteral("f");
        const QString name = storeName(family, variant);
        TokenList body;
        if (const auto *old = macroAs<TokenMacro>(x.table()[name])) {
            // The copy of the earlier body is work the parse pays for like produced tokens,
            // charged before it is done.
            x.chargeTokens(qint64(old->body().size() + settings.tokens.size()) + 1, t);
            body.reserve(old->body().size() + settings.tokens.size() + 1);
            body = old->body();
            // This comma keeps the last old item and the first new one apart when the body is
            // parsed.
            body.push_back(Token(TokenKind::character, QStringLiteral(","), t.span));
        } else if (!variant.isEmpty()) {
            QString keys;
            // A new variant entry starts with the built-in records, because a stored variant hides
            // them in keysFrom. Each value is put in braces, since some contain commas, such as
            // "-2 mu, -1 mu".
            for (const KeyList *l : variantRecords(variant, family))
                for (const auto &[k, val] : *l)
                    keys +=
                        QString::fromLatin1(k) + QStringLiteral("={") + QString::fromUtf8(val) + QStringLiteral("},");
            // The copied tokens take the position of the \difdef command, as they do not come from
            // the user's text.
            for (const Token &tok : *lexed(keys)) body.push_back(tok.withSpan(t.span));
        }
        body.insert(body.end(), settings.tokens.begin(), settings.tokens.end());
        x.table().set(name, std::make_shared<TokenMacro>(std::move(body)));
    }
    return {};
}

} // namespace

// The family is captured by value, because the command outlives this call.
MacroPtr diffcoeffCommand(const QString &family)
{
    return std::make_shared<FunctionMacro>(
        [family](MacroExpander &x, const Token &t) { return coefficient(x, t, family); });
}
MacroPtr diffcoeffDifferential() { return std::make_shared<FunctionMacro>(differential); }
MacroPtr diffcoeffJacobian() { return std::make_shared<FunctionMacro>(jacobian); }
MacroPtr difdefCommand() { return std::make_shared<FunctionMacro>(difdef); }

// Gives the same map a call would use, but with no command token, so reading stored bodies is not
// charged.
QHash<QString, QString> diffcoeffKeys(MacroExpander &x, const std::optional<QString> &variant, const QString &family)
{
    return resolve(x, variant, family, nullptr);
}

} // namespace tesk::latex::pkg
