// The derivative commands. Each reads its star, options and arguments with a recording
// Reader, resolves its settings (defaults, per-command defaults, then the option list),
// and returns the fraction or differential as TeX pieces: texts spanned over the command,
// the user's own argument tokens untouched, and nothing after an argument the input cut
// off. \pdv and \fdv give the call forms of the physics package back to physics.
#include "tesk_latex/macros/extensions/derivative.h"

#include "tesk_latex/macros/extensions/args.h"
#include "tesk_latex/macros/extensions/physics.h"
#include "tesk_latex/macros/extensions/reader.h"

#include <algorithm>
#include <optional>

namespace tesk::latex::pkg {

namespace {

// ---------------------------------------------------------------- mixed orders

struct Term {
    // The symbols left over once the coefficients are taken off: "2n/3m" gives p = 2, num = "n", q
    // = 3, den = "m". Two terms are alike when both symbols match, and like terms are added as
    // fractions.
    QString num, den; // symbols
    // A part without a slash leaves q at 1, so every term can be added by the same fraction rule.
    qint64 p = 0, q = 1;
};

// Thrown by the checked arithmetic below and caught in mixedOrder, which then writes the sum out
// instead of adding it up.
struct Overflow { };

// Signed overflow is undefined in C++, so sums and products of user-given orders go through mul
// and add, which throw rather than wrap.
qint64 mul(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r)) throw Overflow();
    return r;
}
qint64 add(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r)) throw Overflow();
    return r;
}
// Goes through mul because the negative of INT64_MIN does not fit; that case throws Overflow
// instead of being undefined. absolute relies on this too.
qint64 neg(qint64 a) { return mul(a, -1); }
qint64 absolute(qint64 a) { return a < 0 ? neg(a) : a; }
// The remainder taken non-negative.
qint64 modulo(qint64 a, qint64 b)
{
    if (b == -1) return 0; // a % -1 is 0, and INT64_MIN % -1 traps
    // C++ gives the remainder the sign of a, so a negative one is shifted up by |b|: modulo(-4, 6)
    // is -4 + 6 = 2. A zero b must be ruled out by the caller.
    const qint64 r = a % b;
    return r < 0 ? add(r, absolute(b)) : r;
}
// Euclid's algorithm on non-negative remainders. The loop test keeps a zero b away from modulo,
// and the final absolute makes the result non-negative even when b is zero from the start.
qint64 gcd(qint64 a, qint64 b)
{
    while (b != 0) {
        const qint64 r = modulo(a, b);
        a = b;
        b = r;
    }
    return absolute(a);
}

// The coefficient (the longest prefix of digits and minus signs) and the symbol behind it.
std::pair<qint64, QString> extract(const QString &text)
{
    // Only ASCII digits count, because isDigit also accepts the digits of other scripts. "2n"
    // splits into 2 and "n", "-n" into -1 and "n", and "n" has no prefix and gets coefficient 1.
    int n = 0;
    while (n < int(text.size()) && (text[n].isDigit() && text[n].unicode() < 128 ? true : text[n] == QLatin1Char('-')))
        ++n;
    const QString prefix = text.left(n);
    qint64 c = 1;
    if (prefix == QLatin1String("-")) {
        c = -1;
    } else if (!prefix.isEmpty()) {
        bool ok = false;
        const qint64 v = prefix.toLongLong(&ok);
        c = ok ? v : 1;
    }
    return {c, text.mid(n)};
}

// The number of top-level tokens, where a braced group counts once through its opening brace:
// "x_{10}" gives 3 (x, _ and the group). The "symbol" sort criterion compares these counts.
int itemCount(const QString &text)
{
    int count = 0, depth = 0;
    for (const Token &t : *lexed(text)) {
        if (t.isSpace() || t.isEof()) continue;
        if (t.isChar(u'}')) {
            --depth;
            continue;
        }
        if (depth == 0) ++count;
        if (t.isChar(u'{')) ++depth;
    }
    return count;
}

// Compares without subtracting, so it cannot overflow.
int sign3(qint64 a, qint64 b) { return a < b ? -1 : a > b ? 1 : 0; }

// Adds the orders up symbolically in four steps: cut them into signed terms, merge like terms as
// fractions, reduce each fraction and build its symbol, then sort and print. Orders "n+1" and
// "m-2" become n, 1, m and -2, and the two numbers merge to -1, which gives "n+m-1" when sorting
// is off and the constant comes last.
QString mixedOrderChecked(const QStringList &orders, const OrderSort &s)
{
    QString joined = orders.join(QLatin1Char(','));
    joined.remove(QLatin1Char(' '));
    // Must run before the single minus is handled: a double minus is a plus, so "a--2" becomes
    // "a,2". In the other order each minus would open a piece of its own.
    joined.replace(QStringLiteral("--"), QStringLiteral(","));
    // The minus stays with the piece it opens, so that extract reads it as the sign of the
    // coefficient.
    joined.replace(QStringLiteral("-"), QStringLiteral(",-"));
    joined.replace(QStringLiteral("+"), QStringLiteral(","));
    std::vector<Term> terms;
    // Maps a symbol pair to its position in terms. The vector keeps the order of first appearance,
    // which is the printed order when sorting is off and the tie-break when it is on.
    QHash<QPair<QString, QString>, int> index;
    // Empty pieces are normal here: an order list "n,-m" has become "n,,-m" through the minus
    // replacement above.
    for (const QString &part : joined.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        Term t;
        const int slash = int(part.indexOf(QLatin1Char('/')));
        if (slash < 0) {
            std::tie(t.p, t.num) = extract(part);
        } else {
            std::tie(t.p, t.num) = extract(part.left(slash));
            QString after = part.mid(slash + 1);
            // Parentheses that enclose the whole denominator are dropped, so "n/(2m)" is read as q
            // = 2 and den = "m". The printing step below puts them back where they are needed.
            if (after.startsWith(QLatin1Char('(')) && after.endsWith(QLatin1Char(')')) && after.size() >= 2)
                after = after.mid(1, after.size() - 2);
            std::tie(t.q, t.den) = extract(after);
            // The same symbol above and below cancels, so "2n/3n" becomes the plain number 2/3 and
            // merges with the other numbers.
            if (t.num == t.den) t.num.clear(), t.den.clear();
        }
        const QPair<QString, QString> key(t.num, t.den);
        if (auto it = index.constFind(key); it != index.cend()) {
            Term &o = terms[size_t(*it)];
            // Adds a/b + c/d as (d*a + c*b)/(b*d): 1/2 and then 1/3 give 3*1 + 1*2 = 5 over 6. The
            // numerator must be computed first because it uses the old o.q. Nothing is reduced
            // until all terms are read.
            o.p = add(mul(t.q, o.p), mul(t.p, o.q));
            o.q = mul(t.q, o.q);
        } else {
            // The size before push_back is the index the new term is about to get, so the insert
            // has to come first.
            index.insert(key, int(terms.size()));
            terms.push_back(std::move(t));
        }
    }
    struct Listed {
        QString symbol;
        qint64 c;
        int items;
    };
    std::vector<Listed> listed;
    QString constant;
    for (Term &t : terms) {
        qint64 n = t.p, d = t.q;
        // Terms that cancelled out vanish here, for example n and -n; when nothing at all is left,
        // the result is "0".
        if (n == 0) continue;
        if (n == d) {
            n = d = 1;
        } else {
            // The sign moves to the numerator, so the denominators printed below carry no minus
            // and the sign of a term is the sign of n alone.
            if (d < 0) {
                n = neg(n);
                d = neg(d);
            }
            // Reduces the fraction: -4/6 gives modulo 2 and gcd 2, hence -2/3. A zero denominator
            // is split off because modulo cannot divide by it; dividing by |n| then turns 3/0 into
            // 1/0.
            const qint64 g = d == 0 ? absolute(n) : gcd(d, modulo(n, d));
            if (g > 1) {
                n /= g;
                d /= g;
            }
        }
        const QString ds = QString::number(d);
        QString sym;
        // The purely numerical term. Like terms were merged, so there is at most one, and unless
        // the setting is "symbolic" it is kept out of the sorted list and placed at the end of
        // this function.
        if (t.num.isEmpty() && t.den.isEmpty()) {
            if (s.numerical != QLatin1String("symbolic")) {
                constant = d != 1 ? QString::number(n) + QLatin1Char('/') + ds : QString::number(n);
                continue;
            }
            sym = d != 1 ? QLatin1Char('/') + ds : QString();
        } else if (!t.num.isEmpty() && !t.den.isEmpty()) {
            // The symbol text holds everything but the numerator's coefficient, which is printed
            // in front later. For 3n/(2m), sym is "n/(2m)"; the parentheses keep m in the
            // denominator.
            sym = d != 1 ? t.num + QStringLiteral("/(") + ds + t.den + QLatin1Char(')')
                         : t.num + QLatin1Char('/') + t.den;
        } else if (!t.num.isEmpty()) {
            sym = d != 1 ? t.num + QLatin1Char('/') + ds : t.num;
        } else {
            sym = d != 1 ? QStringLiteral("/(") + ds + t.den + QLatin1Char(')') : QLatin1Char('/') + t.den;
        }
        listed.push_back({sym, n, -1});
    }
    if (s.sort) {
        // Counting needs the lexer, so it is done once per term here rather than in every
        // comparison.
        for (Listed &l : listed) l.items = itemCount(l.symbol);
        // At most three criteria are used. A later one decides only when all earlier ones tie, and
        // an unknown name leaves c at 0 and so never decides.
        const QStringList method = s.method.mid(0, 3);
        // A negative result puts a first. Since c is negated unless the criterion is reversed, the
        // default order puts positive before negative, longer symbols before shorter ones and
        // larger numbers before smaller ones. For "lexical" c itself is computed the other way
        // round, so its default is ascending.
        auto compare = [&](const Listed &a, const Listed &b) {
            for (const QString &m : method) {
                int c = 0;
                if (m == QLatin1String("sign")) c = (a.c < 0) == (b.c < 0) ? 0 : b.c < 0 ? 1 : -1;
                else if (m == QLatin1String("symbol")) c = sign3(a.items, b.items);
                else if (m == QLatin1String("abs")) c = sign3(absolute(a.c), absolute(b.c));
                else if (m == QLatin1String("number")) c = sign3(a.c, b.c);
                else if (m == QLatin1String("lexical")) c = b.symbol < a.symbol ? -1 : a.symbol < b.symbol ? 1 : 0;
                if (c != 0) return s.reversed.contains(m) ? c : -c;
            }
            return 0;
        };
        // Stable, so terms that tie on every criterion keep the order in which the user wrote
        // them.
        std::stable_sort(
            listed.begin(), listed.end(), [&](const Listed &a, const Listed &b) { return compare(a, b) < 0; });
    }
    QStringList printed;
    for (const Listed &l : listed) {
        // A coefficient of 1 or -1 is left out before a real symbol, but a term with an empty
        // symbol or one that starts with a slash needs its number: 1 with "/(2m)" must print
        // "1/(2m)".
        if (l.symbol.isEmpty() || l.symbol.startsWith(QLatin1Char('/'))) printed << QString::number(l.c) + l.symbol;
        else if (l.c == 1) printed << l.symbol;
        else if (l.c == -1) printed << QLatin1Char('-') + l.symbol;
        else printed << QString::number(l.c) + l.symbol;
    }
    QString out = printed.join(QLatin1Char('+'));
    // "first" and "last" fix the constant's place. Otherwise it goes last, except when the sum
    // would start with a minus: "-n" and 2 become "2-n" rather than "-n+2".
    if (!constant.isEmpty()) {
        if (out.isEmpty()) out = constant;
        else if (s.numerical == QLatin1String("first")) out = constant + QLatin1Char('+') + out;
        else if (s.numerical == QLatin1String("last")) out = out + QLatin1Char('+') + constant;
        else out = out.startsWith(QLatin1Char('-')) ? constant + out : out + QLatin1Char('+') + constant;
    }
    // Negative terms were joined with a plus as well, so "n+-1" is tidied to "n-1" once the
    // constant is in place.
    out.replace(QStringLiteral("+-"), QStringLiteral("-"));
    return out.isEmpty() ? QStringLiteral("0") : out;
}

// ---------------------------------------------------------------- shared pieces

struct Pair {
    // Delimiters as TeX text. A "." is TeX's invisible delimiter, and withDelims leaves it out
    // where no sizing command would take it.
    QString left, right;
};

// Settings and option keys shared by differentials and derivatives. The maps use keys with
// underscores ("var_inf", "eval_slash"); defaults are inserted in that form and option names are
// converted to it by dvKey or difKey, so both reach the same entry.
struct Common {
    QHash<QString, QString> scale, sep;
    QHash<QString, Pair> delims;
    // "none", "all", or 1-based positions of the variables that get delimiters; varFlags turns the
    // list into one flag per variable.
    QStringList vars{QStringLiteral("none")};
    QStringList orders{QStringLiteral("1")};

    // The blank ends a control word, so a separator such as "\quad" is not glued to a letter that
    // follows in the same text. An unset or empty separator adds nothing, not even the blank.
    QString s(const QString &key) const
    {
        const QString v = sep.value(key);
        return v.isEmpty() ? QString() : v + QLatin1Char(' ');
    }
    QString scaleOf(const QString &key) const { return scale.value(key, QStringLiteral("auto")); }
    // An unset key gives two empty texts, which would leave "\left" without a delimiter. The
    // defaults therefore have to fill every key that is looked up, as difCommand and dvSettings
    // do.
    Pair pair(const QString &key) const { return delims.value(key); }

    // The keys both families share; `k` turns the rest of a key into a map key.
    bool common(const QString &key, const std::optional<QString> &value, const std::function<QString(QString)> &k)
    {
        const QString v = value.value_or(QString());
        if (key == QLatin1String("var")) {
            // The bare key means every variable; with a value it is a list of positions or one of
            // the two words.
            vars = value ? clist(*value) : QStringList{QStringLiteral("all")};
            return true;
        }
        if (key == QLatin1String("order") || key == QLatin1String("ord")) {
            orders = clist(v);
            return true;
        }
        if (key.startsWith(QLatin1String("scale-"))) {
            static const QStringList ok = {QStringLiteral("auto"), QStringLiteral("none"), QStringLiteral("big"),
                QStringLiteral("Big"), QStringLiteral("bigg"), QStringLiteral("Bigg")};
            // An unknown size is refused before anything is stored, so the earlier scale stays in
            // force. withDelims builds command names from these words.
            if (!ok.contains(v.trimmed())) return false;
            scale.insert(k(key.mid(6)), v.trimmed());
            return true;
        }
        if (key.startsWith(QLatin1String("delims-"))) {
            // A value that does not yield a pair keeps the earlier delimiters, yet the key still
            // counts as handled. The offset 7 cuts off "delims-", so "delims-eval-/" reaches the
            // converter as "eval-/" and is stored as "eval_slash".
            if (const auto p = delimPair(v)) delims.insert(k(key.mid(7)), {p->first, p->second});
            return true;
        }
        if (key.startsWith(QLatin1String("sep-"))) {
            sep.insert(k(key.mid(4)), rubber(v));
            return true;
        }
        return false;
    }
};

// The replacements go from the longest to the shortest: "eval-/!" must become
// "eval_slash_compact", whereas "-/" replaced first would leave "eval_slash!". The plain hyphen
// comes last because the other patterns contain it.
QString dvKey(QString rest)
{
    rest.replace(QStringLiteral("-/!"), QStringLiteral("_slash_compact"));
    rest.replace(QStringLiteral("-!"), QStringLiteral("_compact"));
    rest.replace(QStringLiteral("-/"), QStringLiteral("_slash"));
    rest.replace(QLatin1Char('-'), QLatin1Char('_'));
    return rest;
}

// The star form goes first for the same reason: "var-*" becomes "var_star", not "var_*".
QString difKey(QString rest)
{
    rest.replace(QStringLiteral("-*"), QStringLiteral("_star"));
    rest.replace(QLatin1Char('-'), QLatin1Char('_'));
    return rest;
}

// "all" wins over "none", and "none" over positions. The list 1,3 with n = 3 gives true, false,
// true; positions past n have no effect.
std::vector<bool> varFlags(const QStringList &list, int n)
{
    std::vector<bool> f(size_t(n), false);
    if (list.contains(QStringLiteral("all"))) return std::vector<bool>(size_t(n), true);
    if (list.contains(QStringLiteral("none"))) return f;
    for (int i = 0; i < n; ++i) f[size_t(i)] = list.contains(QString::number(i + 1));
    return f;
}

// A variable that ends in a superscript gets braces (x^2, x^{10}, x_i^2, x^2_i).
Parts variable(const MacroArgument &a)
{
    // Holds the top-level tokens without blanks, a group standing for itself through its opening
    // brace. The pointers refer into a.tokens and are used only within this call.
    std::vector<const Token *> items;
    int depth = 0;
    for (const Token &t : a.tokens) {
        if (t.isSpace()) continue;
        if (t.isChar(u'}')) {
            --depth;
            continue;
        }
        if (depth == 0) items.push_back(&t);
        if (t.isChar(u'{')) ++depth;
    }
    const size_t n = items.size();
    // Looks for "^" second from the end (x^2, x^{10}) or fourth from the end, before a subscript
    // (x^2_i). The order may follow as another superscript, and TeX rejects two superscripts on
    // one base, so the variable is closed into a group first.
    const bool braced = (n >= 2 && items[n - 2]->isChar(u'^')) || (n >= 4 && items[n - 4]->isChar(u'^'));
    if (!braced) return Parts(a);
    return Parts("{") << a << "}";
}

bool isBigSize(const QString &s)
{
    return s == QLatin1String("big") || s == QLatin1String("Big") || s == QLatin1String("bigg") ||
           s == QLatin1String("Bigg");
}

// Encloses the pieces in one of three ways: bare delimiters for "none", "\bigl(" and "\bigr)" and
// their larger kin for a fixed size, and "\left" with "\right" for anything else. The inner braces
// keep the content one group.
Parts withDelims(const Pair &p, const QString &scale, const Parts &pieces)
{
    Parts out;
    if (scale == QLatin1String("none")) {
        // A bare "." would print as a full stop, so that side is left out. The other two branches
        // keep it, since a sizing command needs a delimiter after it.
        if (p.left != QLatin1String(".")) out << p.left;
        out << "{" << pieces << "}";
        if (p.right != QLatin1String(".")) out << p.right;
    } else if (isBigSize(scale)) {
        out << QLatin1Char('\\') + scale + QLatin1Char('l') + p.left + QLatin1Char('{') << pieces
            << QStringLiteral("}\\") + scale + QLatin1Char('r') + p.right;
    } else {
        out << QStringLiteral("\\left") + p.left + QLatin1Char('{') << pieces << QStringLiteral("}\\right") + p.right;
    }
    return out;
}

// A superscript whose separator, if there is one, is followed by a blank, so that a control word
// in it stays apart from the content.
Parts sp(const QString &s, const Parts &pieces)
{
    Parts out("^{");
    if (!s.isEmpty()) out << s + QLatin1Char(' ');
    return out << pieces << "}";
}

// Writes the differentials in one of three styles. "single" has one symbol with all variables in a
// subscript and all orders in a superscript, "multiple" repeats symbol, order and variable in a
// row, and "mixed" gives each symbol its own order and subscript. flags must hold one entry per
// variable, as varFlags returns.
Parts differentials(const Pair &pair, const std::vector<bool> &flags, const QString &symbol,
    const QStringList &orderList, const QString &scale, const Common &c, const QString &style,
    const std::vector<MacroArgument> &vars)
{
    const int n = int(vars.size());
    auto var = [&](int i) {
        return flags[size_t(i)] ? withDelims(pair, scale, Parts(vars[size_t(i)])) : variable(vars[size_t(i)]);
    };
    Parts out;
    if (style == QLatin1String("single")) {
        QStringList orders = orderList.mid(0, n);
        while (!orders.isEmpty() && orders.back() == QLatin1String("1")) orders.removeLast();
        out << symbol + QStringLiteral(" _{") + c.s(QStringLiteral("inf_var"));
        for (int i = 0; i < n; ++i) {
            if (i > 0) out << c.s(QStringLiteral("var_var"));
            out << var(i);
        }
        out << "}";
        if (!orders.isEmpty())
            out << QStringLiteral("^{") + c.s(QStringLiteral("inf_ord")) + orders.join(c.s(QStringLiteral("ord_ord"))) +
                       QLatin1Char('}');
        return out;
    }
    const bool multiple = style == QLatin1String("multiple");
    for (int i = 0; i < n; ++i) {
        // An order list shorter than the variables is filled up with 1, and a 1 is not printed.
        const QString order = i < int(orderList.size()) ? orderList[i] : QStringLiteral("1");
        out << symbol + QLatin1Char(' ');
        const bool one = order == QLatin1String("1");
        // The order stands on the symbol, before the variable. Which separator follows depends on
        // it: ord_var after a printed order, inf_var when there is none.
        if (multiple) {
            if (!one)
                out << QStringLiteral("^{") + c.s(QStringLiteral("inf_ord")) + order + QLatin1Char('}') +
                           c.s(QStringLiteral("ord_var"));
            else out << c.s(QStringLiteral("inf_var"));
            out << var(i);
        } else {
            if (!one) out << QStringLiteral("^{") + c.s(QStringLiteral("inf_ord")) + order + QLatin1Char('}');
            out << QStringLiteral("_{") + c.s(QStringLiteral("inf_var")) << var(i) << "}";
        }
        if (i + 1 < n) out << c.s(QStringLiteral("var_inf"));
    }
    return out;
}

bool oneOf(const QString &v, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (v == QLatin1String(w)) return true;
    return false;
}

// ---------------------------------------------------------------- differentials

struct DifSettings : Common {
    // style applies to the plain command and starStyle to the starred one; set accepts the same
    // three words for both.
    QString symbol, style = QStringLiteral("multiple"), starStyle = QStringLiteral("single");
    // The value of "switch-*". When it is true, the roles of the starred and the plain command are
    // exchanged.
    bool star = false;

    // False means the key or its value was not accepted, and in that case nothing has been
    // changed. Keys not handled here go on to the shared ones.
    bool set(const QString &key, const std::optional<QString> &value)
    {
        const QString v = value.value_or(QString());
        if (key == QLatin1String("style-inf")) {
            symbol = v;
            return true;
        }
        if (key == QLatin1String("style-var") || key == QLatin1String("style-var-*")) {
            if (!oneOf(v, {"single", "multiple", "mixed"})) return false;
            (key == QLatin1String("style-var") ? style : starStyle) = v;
            return true;
        }
        if (key == QLatin1String("switch-*")) {
            star = boolValue(value);
            return true;
        }
        return common(key, value, difKey);
    }
};

TokenList difCommand(MacroExpander &x, const Token &t, const QString &name)
{
    Reader r(x);
    const bool starRead = r.ch(u'*');
    const std::optional<MacroArgument> options = r.optional();
    // The options ran out of input, so only the opening brace is returned and the group stays
    // open, as it does below when the variables are cut off.
    if (options && options->missing) return out(t, options->end, Parts("{"));
    const MacroArgument varsArg = r.argument();
    DifSettings s;
    // These two default to "mixed", and to "multiple" with a star; the other three keep "multiple"
    // and "single" from DifSettings.
    const bool partialLike = name == QLatin1String("pdif") || name == QLatin1String("mdif");
    s.symbol = name == QLatin1String("odif")   ? QStringLiteral("\\mathrm{d}")
               : name == QLatin1String("pdif") ? QStringLiteral("\\partial")
               : name == QLatin1String("mdif") ? QStringLiteral("\\mathrm{D}")
               : name == QLatin1String("fdif") ? QStringLiteral("\\delta")
                                               : QStringLiteral("\\Delta");
    if (partialLike) {
        s.style = QStringLiteral("mixed");
        s.starStyle = QStringLiteral("multiple");
    }
    s.delims.insert(QStringLiteral("var"), {QStringLiteral("("), QStringLiteral(")")});
    s.delims.insert(QStringLiteral("var_star"), {QStringLiteral("("), QStringLiteral(")")});
    // The usual TeX idiom for a differential: the empty operator brings a thin space on its left,
    // and the negative thin space removes the one on its right.
    s.sep.insert(QStringLiteral("begin"), QStringLiteral("\\mathop{}\\!"));
    s.sep.insert(QStringLiteral("var_inf"), QStringLiteral("\\mathop{}\\!"));
    s.sep.insert(QStringLiteral("var_var"), QStringLiteral(","));
    s.sep.insert(QStringLiteral("ord_ord"), QStringLiteral(","));
    // Applied after the defaults, so options override them. The second callback replaces the whole
    // list of orders.
    if (options)
        applyKeys(
            text(options->tokens), [&s](const QString &k, const std::optional<QString> &v) { return s.set(k, v); },
            [&s](const QStringList &o) { s.orders = o; });
    // An exclusive or: the star and "switch-*" cancel each other, so a starred command under
    // "switch-*" behaves like the plain one.
    const bool starred = starRead != s.star;
    const std::vector<MacroArgument> vars = splitVariables(varsArg);
    const std::vector<bool> flags = varFlags(s.vars, int(vars.size()));
    const QString style = starred ? s.starStyle : s.style;
    // The starred form also has its own delimiters and scale, under "var_star".
    const QString key = starred ? QStringLiteral("var_star") : QStringLiteral("var");
    Parts p("{");
    p << s.s(QStringLiteral("begin"))
      << differentials(s.pair(key), flags, s.symbol, s.orders, s.scaleOf(key), s, style, vars)
      << s.s(QStringLiteral("end"));
    // With the variables cut off, the group is left open instead of being closed on the user's
    // behalf.
    if (!varsArg.missing) p << "}";
    return out(t, varsArg.end, p);
}

// ---------------------------------------------------------------- derivatives

struct DvSettings : Common {
    // num and den are the differential symbols above and below, not whole parts of the fraction;
    // frac and fracSlash are the commands that receive the two parts.
    QString num, den, frac = QStringLiteral("\\frac"), fracSlash = QStringLiteral("\\slashfrac");
    // One style for each form: plain, slash, compact, and slash with compact. The compact forms go
    // through differentials and so may also be "mixed".
    QString var = QStringLiteral("single"), varSlash = QStringLiteral("single"),
            varCompact = QStringLiteral("multiple"), varSlashCompact = QStringLiteral("single");
    // Each of these inverts the matching mark in the input, as dvBuild compares the two for
    // inequality.
    bool star = false, slash = false, compact = false;
    OrderSort sort;
    // fun puts delimiters around the function, fracDelims around the finished fraction.
    bool fun = false, fracDelims = false;
    // The order in the numerator. "1" also means not set: dvBuild then derives it from the orders
    // of the variables.
    QString total = QStringLiteral("1");

    bool set(const QString &key, const std::optional<QString> &value)
    {
        const QString v = value.value_or(QString());
        // Sets both symbols, so a later "style-inf-num" or "style-inf-den" can still change one of
        // them; the last key wins.
        if (key == QLatin1String("style-inf")) {
            num = den = v;
            return true;
        }
        if (key == QLatin1String("style-inf-num") || key == QLatin1String("style-inf-den")) {
            (key.endsWith(QLatin1String("num")) ? num : den) = v;
            return true;
        }
        if (key == QLatin1String("style-frac")) {
            frac = v;
            return true;
        }
        if (key == QLatin1String("style-frac-/")) {
            fracSlash = v;
            return true;
        }
        if (key == QLatin1String("style-var") || key == QLatin1String("style-var-/")) {
            if (!oneOf(v, {"single", "multiple"})) return false;
            (key == QLatin1String("style-var") ? var : varSlash) = v;
            return true;
        }
        if (key == QLatin1String("style-var-!") || key == QLatin1String("style-var-/!")) {
            if (!oneOf(v, {"single", "multiple", "mixed"})) return false;
            (key == QLatin1String("style-var-!") ? varCompact : varSlashCompact) = v;
            return true;
        }
        if (key == QLatin1String("switch-*")) return star = boolValue(value), true;
        if (key == QLatin1String("switch-/")) return slash = boolValue(value), true;
        if (key == QLatin1String("switch-!")) return compact = boolValue(value), true;
        if (key == QLatin1String("switch-sort")) return sort.sort = boolValue(value), true;
        if (key == QLatin1String("sort-method")) {
            sort.method = clist(v).mid(0, 3);
            return true;
        }
        if (key == QLatin1String("sort-numerical")) {
            sort.numerical = v;
            return true;
        }
        // The prefix has 5 characters and the suffix 8, so a length above 13 guarantees a
        // criterion between them: "sort-abs-reverse" has 16 and yields the 3 characters "abs".
        if (key.startsWith(QLatin1String("sort-")) && key.endsWith(QLatin1String("-reverse")) && key.size() > 13) {
            const QString criterion = key.mid(5, key.size() - 13);
            // The bare key reverses the criterion, like "true"; "false" takes an earlier reversal
            // back.
            if (!value || v.trimmed() == QLatin1String("true")) sort.reversed.insert(criterion);
            else if (v.trimmed() == QLatin1String("false")) sort.reversed.remove(criterion);
            else return false;
            return true;
        }
        if (key == QLatin1String("fun")) return fun = boolValue(value), true;
        if (key == QLatin1String("frac")) return fracDelims = boolValue(value), true;
        if (key == QLatin1String("mixed-order") || key == QLatin1String("mixord")) {
            total = v;
            return true;
        }
        return common(key, value, dvKey);
    }
};

// Three layers, each overriding the one before: defaults for all commands, changes for single
// commands, then the user's options. The order of these blocks is what gives options the last
// word.
DvSettings dvSettings(const QString &name, const std::optional<MacroArgument> &options)
{
    DvSettings s;
    const QString symbol = name == QLatin1String("odv") ? QStringLiteral("\\mathrm{d}")
                           : name == QLatin1String("pdv") || name == QLatin1String("jdv") ? QStringLiteral("\\partial")
                           : name == QLatin1String("mdv") ? QStringLiteral("\\mathrm{D}")
                           : name == QLatin1String("fdv") ? QStringLiteral("\\delta")
                                                          : QStringLiteral("\\Delta");
    s.num = s.den = symbol;
    // The evaluation bar has an invisible left side, because "\left" and "\right" must come in
    // pairs.
    const Pair bar{QStringLiteral("."), QStringLiteral("\\rvert")}, parens{QStringLiteral("("), QStringLiteral(")")};
    for (const char *k : {"eval", "eval_slash", "eval_compact"}) s.delims.insert(QString::fromLatin1(k), bar);
    for (const char *k : {"fun", "var", "var_compact", "frac", "frac_slash"})
        s.delims.insert(QString::fromLatin1(k), parens);
    for (const char *k : {"var_inf", "ord_inf"}) s.sep.insert(QString::fromLatin1(k), QStringLiteral("\\mathop{}\\!"));
    for (const char *k : {"ord_ord", "var_var"}) s.sep.insert(QString::fromLatin1(k), QStringLiteral(","));
    // With the "single" style a flag on the first variable encloses the whole joined list, so f
    // and x,y give \partial (f) over \partial (x,y).
    if (name == QLatin1String("jdv")) {
        s.fun = true;
        s.vars = {QStringLiteral("1")};
    }
    if (name == QLatin1String("pdv")) {
        s.var = s.varSlash = QStringLiteral("multiple");
        s.varCompact = QStringLiteral("mixed");
        s.varSlashCompact = QStringLiteral("multiple");
        for (const char *k : {"eval", "eval_slash", "eval_compact"}) s.delims.insert(QString::fromLatin1(k), parens);
    }
    if (options)
        applyKeys(
            text(options->tokens), [&s](const QString &k, const std::optional<QString> &v) { return s.set(k, v); },
            [&s](const QStringList &o) { s.orders = o; });
    return s;
}

// A limit that is absent, empty or only blanks does not count, so evaluation adds neither a bar
// nor an index for it.
bool hasInk(const std::optional<MacroArgument> &a)
{
    if (!a) return false;
    for (const Token &t : a->tokens)
        if (!t.isSpace()) return true;
    return false;
}

// Assembles the whole derivative from inside out: the function goes into the numerator or behind
// the fraction, then come the optional delimiters of the fraction, and the evaluation limits
// enclose everything.
Parts dvBuild(const DvSettings &s, const std::optional<MacroArgument> &upper, const std::optional<MacroArgument> &lower,
    bool bang, const MacroArgument &function, bool slash, bool star, const MacroArgument &varsArg)
{
    const std::vector<MacroArgument> vars = splitVariables(varsArg);
    const int n = int(vars.size());
    // Empty braces mean no function. One that was cut off is not absent: its tokens still go out,
    // and the output ends after them.
    const bool absent = function.tokens.empty() && !function.missing;
    const bool starred = star != s.star, slashed = slash != s.slash, compact = bang != s.compact;
    // Separator and function go together, so without a function no stray separator remains.
    auto insertion = [&](const QString &key) {
        Parts p;
        if (absent) return p;
        p << s.s(key);
        if (s.fun) p << withDelims(s.pair(QStringLiteral("fun")), s.scaleOf(QStringLiteral("fun")), Parts(function));
        else p << function;
        return p;
    };
    auto evaluation = [&](const QString &key, const Parts &pieces) {
        const bool lo = hasInk(lower), up = hasInk(upper);
        if (!lo && !up) return pieces;
        // Delimiters appear only when a limit is present: a derivative with lower limit 0 becomes
        // "\left.{...}\right\rvert_{0}".
        Parts p = withDelims(s.pair(key), s.scaleOf(key), pieces);
        if (lo) p << QStringLiteral("_{") + s.s(QStringLiteral("eval_sb")) << *lower << "}";
        if (up) p << QStringLiteral("^{") + s.s(QStringLiteral("eval_sp")) << *upper << "}";
        return p;
    };
    const std::vector<bool> flags = varFlags(s.vars, n);
    // The compact form has no fraction: a row of differentials with the function behind it. It
    // uses the numerator's symbol and neither the star nor the total order.
    if (compact) {
        const QString style = slashed ? s.varSlashCompact : s.varCompact;
        Parts p = differentials(s.pair(QStringLiteral("var_compact")), flags, s.num, s.orders,
            s.scaleOf(QStringLiteral("var_compact")), s, style, vars);
        p << insertion(QStringLiteral("inf_fun"));
        return evaluation(QStringLiteral("eval_compact"), p);
    }
    const QString style = slashed ? s.varSlash : s.var;
    QString total = s.total;
    Parts den;
    auto wrappedVar = [&](int i) {
        return flags[size_t(i)]
                   ? withDelims(s.pair(QStringLiteral("var")), s.scaleOf(QStringLiteral("var")), Parts(vars[size_t(i)]))
                   : variable(vars[size_t(i)]);
    };
    if (style == QLatin1String("multiple")) {
        QStringList orders;
        // Missing orders become 1 before the sum is formed, so two variables without orders give a
        // total of 2.
        for (int i = 0; i < n; ++i) orders << (i < int(s.orders.size()) ? s.orders[i] : QStringLiteral("1"));
        // Orders 2 and 1 add up to 3, the superscript of the symbol in the numerator. A total
        // given in the options is kept as it is.
        if (total == QLatin1String("1")) total = mixedOrder(orders, s.sort);
        for (int i = 0; i < n; ++i) {
            den << s.den + QLatin1Char(' ') << s.s(QStringLiteral("inf_var")) << wrappedVar(i);
            const bool last = i + 1 == n;
            if (orders[i] != QLatin1String("1")) {
                Parts o("^{");
                const QString vo = s.sep.value(QStringLiteral("var_ord"));
                if (!vo.isEmpty()) o << vo + QLatin1Char(' ');
                den << o << orders[i] << "}";
                // The separator before the next symbol depends on what stands in front of it:
                // ord_inf after a superscript, var_inf after a bare variable, and none after the
                // last.
                if (!last) den << s.s(QStringLiteral("ord_inf"));
            } else if (!last) {
                den << s.s(QStringLiteral("var_inf"));
            }
        }
    } else {
        Parts joined;
        for (int i = 0; i < n; ++i) {
            if (i > 0) joined << s.s(QStringLiteral("var_var"));
            joined << vars[size_t(i)];
        }
        const QString orderText = s.orders.join(s.s(QStringLiteral("ord_ord")));
        den << s.den + QLatin1Char(' ') << s.s(QStringLiteral("inf_var"));
        // In this style all variables share one symbol, so the first flag alone decides whether
        // the joined list is enclosed.
        if (!flags.empty() && flags[0])
            den << withDelims(s.pair(QStringLiteral("var")), s.scaleOf(QStringLiteral("var")), joined);
        else if (n == 1) den << variable(vars[0]);
        else den << joined;
        if (orderText != QLatin1String("1")) den << sp(s.s(QStringLiteral("var_ord")).trimmed(), Parts(orderText));
        // A single symbol carries the orders as one text, so the numerator repeats that text and
        // nothing is added up: order 2 gives a 2 above and below.
        if (total == QLatin1String("1")) total = orderText;
    }
    Parts num;
    num << s.num + QLatin1Char(' ');
    if (total != QLatin1String("1")) num << sp(s.s(QStringLiteral("inf_ord")).trimmed(), Parts(total));
    // The separator depends on whether a superscript now stands before the function, which is why
    // the total has to be settled first.
    if (!starred) num << insertion(total == QLatin1String("1") ? QStringLiteral("inf_fun") : QStringLiteral("ord_fun"));
    Parts fraction;
    fraction << (slashed ? s.fracSlash : s.frac) << "{" << num << "}{" << den << "}";
    Parts p = s.fracDelims ? withDelims(s.pair(slashed ? QStringLiteral("frac_slash") : QStringLiteral("frac")),
                                 s.scaleOf(slashed ? QStringLiteral("frac_slash") : QStringLiteral("frac")), fraction)
                           : fraction;
    // A starred derivative puts the function behind the fraction. This happens before evaluation,
    // so the limits still enclose the function.
    if (starred) p << insertion(QStringLiteral("frac_fun"));
    return evaluation(slashed ? QStringLiteral("eval_slash") : QStringLiteral("eval"), p);
}

// The pointer is not an owner. The macros built from it keep it, so the shared physics table has
// to live as long as they do.
const FunctionMacro *physicsFallback(const char *name)
{
    return macroAs<FunctionMacro>(sharedPhysics().entries.value(QString::fromLatin1(name)));
}

// Reads star, options, function, marks, variables and up to two limits. On the way it decides
// whether the call has the form of the physics package; if so, everything read goes back and the
// physics macro starts from the same command token.
TokenList dvCommand(
    MacroExpander &x, const Token &t, const QString &name, const FunctionMacro *physics, bool threeArguments)
{
    Reader r(x);
    const bool star = r.ch(u'*');
    const std::optional<MacroArgument> options = r.optional();
    const MacroArgument function = r.argument();
    // A call cut off in its options or function is never handed over; it is finished here.
    if (physics && !function.missing && !(options && options->missing)) {
        const bool brace = r.nextIs(u'{');
        // After the function this syntax needs a second group, a slash or an exclamation mark.
        // Without any of them the call has the one-argument physics form, such as \pdv{x}.
        bool delegate = !brace && !r.nextIs(u'/') && !r.nextIs(u'!');
        // Three groups, as in \pdv{f}{x}{y}, are the physics form of a mixed derivative. That
        // shows only after the second group has been read, so it is read on trial and put back if
        // no third one follows.
        if (brace && threeArguments) {
            const size_t mark = r.consumed().size();
            r.argument();
            if (r.nextIs(u'{')) {
                delegate = true;
            } else {
                // The second argument is read again below.
                TokenList again(r.consumed().begin() + qsizetype(mark), r.consumed().end());
                // The record must match what is really out of the input. If the tokens pushed back
                // stayed in it, they would be recorded twice once the variables are read again.
                r.consumed().resize(mark);
                x.pushAll(again);
            }
        }
        if (delegate) {
            // Returns everything from the star on, so the physics macro reads its own arguments as
            // if nothing had happened.
            r.unread();
            return physics->call(x, t);
        }
    }
    const bool slash = r.ch(u'/');
    const bool bang = r.ch(u'!');
    // With the function cut off there is nothing more to read; an empty argument marked as missing
    // takes the place of the variables and keeps the end offset.
    const MacroArgument vars = function.missing ? MacroArgument{{}, function.end, true} : r.argument();
    int end = vars.end;
    std::optional<MacroArgument> lower, upper;
    bool cut = function.missing || vars.missing;
    if (!vars.missing) {
        // Two rounds take the limits in either order, each at most once: after "_0^1" or "^1_0"
        // both are set, while a second "_" stays in the input.
        for (int i = 0; i < 2 && !cut; ++i) {
            const size_t before = r.consumed().size();
            if (!lower && r.ch(u'_')) {
                lower = r.argument();
                end = lower->end;
                cut = lower->missing;
            } else if (!upper && r.ch(u'^')) {
                upper = r.argument();
                end = upper->end;
                cut = upper->missing;
            } else {
                // No limit: the blanks looked past stay in the input.
                x.pushAll(TokenList(r.consumed().begin() + qsizetype(before), r.consumed().end()));
                r.consumed().resize(before);
                break;
            }
        }
    }
    if (options && options->missing) return out(t, options->end, Parts("{"));
    const DvSettings s = dvSettings(name, options);
    Parts p("{");
    p << dvBuild(s, upper, lower, bang, function, slash, star, vars);
    // The outer group is closed only when the function, the variables and the limits are all
    // complete.
    if (!cut) p << "}";
    return out(t, end, p);
}

// The name comes without its backslash, as dvSettings compares it; three tells whether a third
// group sends the call to physics.
MacroPtr dv(const char *name, const FunctionMacro *physics = nullptr, bool three = false)
{
    const QString n = QString::fromLatin1(name);
    return std::make_shared<FunctionMacro>(
        [n, physics, three](MacroExpander &x, const Token &t) { return dvCommand(x, t, n, physics, three); });
}

MacroPtr dif(const char *name)
{
    const QString n = QString::fromLatin1(name);
    return std::make_shared<FunctionMacro>([n](MacroExpander &x, const Token &t) { return difCommand(x, t, n); });
}

OrderedMacros build()
{
    OrderedMacros m;
    // names keeps the order of definition, which the lookup table alone would not guarantee.
    auto add = [&m](const char *name, MacroPtr def) {
        m.names << QString::fromLatin1(name);
        m.entries.insert(QString::fromLatin1(name), std::move(def));
    };
    add("\\odv", dv("odv"));
    add("\\pdv", dv("pdv", physicsFallback("\\pdv"), true));
    add("\\mdv", dv("mdv"));
    // Keeps its two-group form here even when a third group follows; only the one-argument form
    // goes to physics.
    add("\\fdv", dv("fdv", physicsFallback("\\fdv")));
    add("\\adv", dv("adv"));
    add("\\jdv", dv("jdv"));
    for (const char *d : {"odif", "pdif", "mdif", "fdif", "adif"})
        add((QStringLiteral("\\") + QString::fromLatin1(d)).toLatin1().constData(), dif(d));
    // The slash is sized with its surroundings by default, through "\middle" between two invisible
    // delimiters. "none" writes a plain slash, and any other word becomes part of the command
    // names: "big" gives "\bigl.", "\big/" and "\bigr.".
    add("\\slashfrac", xparse(QStringLiteral("o m m"), [](const Args &a) -> Parts {
        const QString size = a.has(0) ? trimmedText(a[0]) : QStringLiteral("auto");
        Parts p;
        if (size == QLatin1String("auto")) p << "\\left.{" << a[1] << "}\\middle/{" << a[2] << "}\\right.";
        else if (size == QLatin1String("none")) p << "{" << a[1] << "}/{" << a[2] << "}";
        else
            p << QLatin1Char('\\') + size + QStringLiteral("l.{") << a[1]
              << QStringLiteral("}\\") + size + QStringLiteral("/{") << a[2]
              << QStringLiteral("}\\") + size + QStringLiteral("r.");
        return p;
    }));
    return m;
}

} // namespace

QString mixedOrder(const QStringList &orders, const OrderSort &settings)
{
    // The sum is all or nothing: one overflow anywhere drops the partial result, so
    // 9223372036854775807 and 1 come out as "9223372036854775807+1".
    try {
        return mixedOrderChecked(orders, settings);
    } catch (const Overflow &) {
        // Past 64 bits the sum stays written out.
        QString out = orders.join(QLatin1Char('+'));
        out.remove(QLatin1Char(' '));
        out.replace(QStringLiteral("+-"), QStringLiteral("-"));
        return out;
    }
}

const OrderedMacros &derivativeCommands()
{
    // Built once on the first call, which C++ makes thread-safe for a local static; the reference
    // returned stays valid until the program ends.
    static const OrderedMacros m = build();
    return m;
}

} // namespace tesk::latex::pkg
