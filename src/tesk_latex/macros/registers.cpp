#include "tesk_latex/macros/registers.h"

#include "tesk_latex/macros/expander.h"
#include "tesk_latex/macros/scanner.h"

#include <cmath>

namespace tesk::latex {

qint64 saturatingInt(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (v <= -9.2e18) return -std::numeric_limits<qint64>::max();
    return qint64(v);
}

qint64 checkedAdd(qint64 a, qint64 b, bool *overflow)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r)) {
        *overflow = true;
        return (a > 0) ? std::numeric_limits<qint64>::max() : -std::numeric_limits<qint64>::max();
    }
    return r;
}

qint64 checkedMul(qint64 a, qint64 b, bool *overflow)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r)) {
        *overflow = true;
        return ((a < 0) != (b < 0)) ? -std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::max();
    }
    return r;
}

qint64 roundHalfAway(double v) { return saturatingInt(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

namespace {
double round5(double v)
{
    return v < 0 ? -std::floor(-v * 100000 + 0.5) / 100000 : std::floor(v * 100000 + 0.5) / 100000;
}
} // namespace

TexLength TexLength::of(LengthUnit unit, double value)
{
    TexLength l;
    switch (unit) {
    case LengthUnit::em: l.em = value; break;
    case LengthUnit::ex: l.ex = value; break;
    case LengthUnit::mu: l.mu = value; break;
    default: l.pt = value * latex::points(unit); break;
    }
    l.source = Dimension(value, unit);
    return l;
}

bool TexLength::isZero() const
{
    const double p = pointEquivalent();
    return p == 0 && height == 0 && depth == 0 && width == 0;
}

TexLength TexLength::operator+(const TexLength &o) const
{
    if (o.isZero()) return *this;
    if (isZero()) return o;
    TexLength r;
    r.pt = pt + o.pt;
    r.em = em + o.em;
    r.ex = ex + o.ex;
    r.mu = mu + o.mu;
    r.height = height + o.height;
    r.depth = depth + o.depth;
    r.width = width + o.width;
    return r;
}

TexLength TexLength::scale(double f) const
{
    TexLength r;
    r.pt = pt * f;
    r.em = em * f;
    r.ex = ex * f;
    r.mu = mu * f;
    r.height = height * f;
    r.depth = depth * f;
    r.width = width * f;
    if (source) r.source = Dimension(source->value * f, source->unit);
    return r;
}

Dimension TexLength::toDimension() const
{
    if (source) return *source;
    auto nz = [](double v) { return v != 0 || std::isnan(v); };
    const int count = int(nz(pt)) + int(nz(em)) + int(nz(ex)) + int(nz(mu));
    if (count == 0) return {0, LengthUnit::pt};
    if (count == 1) {
        if (nz(em)) return {round5(em), LengthUnit::em};
        if (nz(ex)) return {round5(ex), LengthUnit::ex};
        if (nz(mu)) return {round5(mu), LengthUnit::mu};
        return {round5(pt), LengthUnit::pt};
    }
    return {round5(pointEquivalent() / 10), LengthUnit::em};
}

QString TexLength::toTex() const { return texNumber(pointEquivalent()) + QStringLiteral("pt"); }

bool TexLength::operator==(const TexLength &o) const
{
    return pt == o.pt && em == o.em && ex == o.ex && mu == o.mu && height == o.height && depth == o.depth &&
           width == o.width;
}

namespace {
void combine(double &amount, int &order, double otherAmount, int otherOrder)
{
    if (order == otherOrder) amount += otherAmount;
    else if (otherOrder > order) {
        amount = otherAmount;
        order = otherOrder;
    }
}
QString orderUnit(int order, bool mu)
{
    if (order >= 1) return QStringLiteral("fi") + QString(order, QLatin1Char('l'));
    return mu ? QStringLiteral("mu") : QStringLiteral("pt");
}
} // namespace

TexGlue TexGlue::operator+(const TexGlue &o) const
{
    TexGlue r = *this;
    r.natural = natural + o.natural;
    combine(r.stretch, r.stretchOrder, o.stretch, o.stretchOrder);
    combine(r.shrink, r.shrinkOrder, o.shrink, o.shrinkOrder);
    return r;
}

TexGlue TexGlue::scale(double f) const
{
    TexGlue r = *this;
    r.natural = natural.scale(f);
    r.stretch *= f;
    r.shrink *= f;
    return r;
}

QString TexGlue::toTex(bool mu) const
{
    QString s = mu ? texNumber(natural.mu) + QStringLiteral("mu") : natural.toTex();
    if (stretch != 0) s += QStringLiteral(" plus ") + texNumber(stretch) + orderUnit(stretchOrder, mu);
    if (shrink != 0) s += QStringLiteral(" minus ") + texNumber(shrink) + orderUnit(shrinkOrder, mu);
    return s;
}

bool TexGlue::operator==(const TexGlue &o) const
{
    return natural == o.natural && stretch == o.stretch && stretchOrder == o.stretchOrder && shrink == o.shrink &&
           shrinkOrder == o.shrinkOrder;
}

QString texNumber(double x)
{
    QString s = QString::asprintf("%.5f", x);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s += QLatin1Char('0');
    }
    if (s == QLatin1String("-0.0")) s = QStringLiteral("0.0");
    return s;
}

const QHash<QString, RegisterRef> &builtinRegisters()
{
    static const QHash<QString, RegisterRef> t = [] {
        QHash<QString, RegisterRef> m;
        // clang-format off
        auto dimen = [&](const char *n, double pt) { m.insert(QString::fromLatin1(n), {RegisterKind::dimen, QString::fromLatin1(n + 1), TexLength::points(pt)}); };
        dimen("\\arraycolsep", 5); dimen("\\tabcolsep", 6); dimen("\\arrayrulewidth", 0.4); dimen("\\doublerulesep", 2);
        dimen("\\jot", 3); dimen("\\fboxsep", 3); dimen("\\fboxrule", 0.4); dimen("\\textwidth", 345); dimen("\\linewidth", 345);
        dimen("\\columnwidth", 345); dimen("\\hsize", 345); dimen("\\textheight", 550); dimen("\\vsize", 550); dimen("\\parindent", 15);
        dimen("\\nulldelimiterspace", 1.2); dimen("\\scriptspace", 0.5); dimen("\\mathsurround", 0); dimen("\\delimitershortfall", 5);
        dimen("\\maxdimen", 16383.99998); dimen("\\z@", 0); dimen("\\p@", 1); dimen("\\unitlength", 1); dimen("\\paperwidth", 614.295);
        // clang-format on
        dimen("\\paperheight", 794.96999);
        auto skip = [&](const char *n, double nat, double st, int sto, double sh) {
            TexGlue g;
            g.natural = TexLength::points(nat);
            g.stretch = st;
            g.stretchOrder = sto;
            g.shrink = sh;
            m.insert(QString::fromLatin1(n), {RegisterKind::skip, QString::fromLatin1(n + 1), g});
        };
        skip("\\parskip", 0, 1, 0, 0);
        skip("\\baselineskip", 12, 0, 0, 0);
        skip("\\lineskip", 1, 0, 0, 0);
        skip("\\smallskipamount", 3, 1, 0, 1);
        skip("\\medskipamount", 6, 2, 0, 2);
        skip("\\bigskipamount", 12, 4, 0, 4);
        skip("\\fill", 0, 1, 2, 0);
        skip("\\z@skip", 0, 0, 0, 0);
        auto muskip = [&](const char *n, double nat, double st, double sh) {
            TexGlue g;
            g.natural.mu = nat;
            g.stretch = st;
            g.shrink = sh;
            m.insert(QString::fromLatin1(n), {RegisterKind::muskip, QString::fromLatin1(n + 1), g});
        };
        muskip("\\thinmuskip", 3, 0, 0);
        muskip("\\medmuskip", 4, 2, 4);
        muskip("\\thickmuskip", 5, 5, 0);
        auto count = [&](const QString &n, qint64 v) { m.insert(n, {RegisterKind::count, n.mid(1), v}); };
        const std::pair<const char *, qint64> counts[] = {{"\\fam", -1}, {"\\@ne", 1}, {"\\tw@", 2}, {"\\thr@@", 3},
            {"\\sixt@@n", 16}, {"\\@m", 1000}, {"\\@M", 10000}, {"\\@MM", 20000}, {"\\m@ne", -1}, {"\\tolerance", 200},
            {"\\pretolerance", 100}, {"\\binoppenalty", 700}, {"\\relpenalty", 500}, {"\\year", 2026}, {"\\month", 1},
            {"\\day", 1}};
        for (const auto &[n, v] : counts) count(QString::fromLatin1(n), v);
        for (const char *c :
            {"equation", "part", "chapter", "section", "subsection", "subsubsection", "paragraph", "subparagraph",
                "page", "figure", "table", "footnote", "mpfootnote", "enumi", "enumii", "enumiii", "enumiv"})
            count(QStringLiteral("\\c@") + QString::fromLatin1(c), qstrcmp(c, "page") == 0 ? 1 : 0);
        return m;
    }();
    return t;
}

qint64 asInt(const RegisterValue &v)
{
    if (const qint64 *i = std::get_if<qint64>(&v)) return *i;
    if (const TexLength *l = std::get_if<TexLength>(&v)) return roundHalfAway(l->pointEquivalent() * 65536);
    if (const TexGlue *g = std::get_if<TexGlue>(&v)) return roundHalfAway(g->natural.pointEquivalent() * 65536);
    return 0;
}

TexLength asLength(const RegisterValue &v)
{
    if (const qint64 *i = std::get_if<qint64>(&v)) return TexLength::points(double(*i) / 65536.0);
    if (const TexLength *l = std::get_if<TexLength>(&v)) return *l;
    if (const TexGlue *g = std::get_if<TexGlue>(&v)) return g->natural;
    return {};
}

TexGlue asGlue(const RegisterValue &v)
{
    if (const TexGlue *g = std::get_if<TexGlue>(&v)) return *g;
    if (std::holds_alternative<TokenList>(v)) return {};
    TexGlue g;
    g.natural = asLength(v);
    return g;
}

std::optional<RegisterRef> registerOf(const MacroTable &table, const QString &name)
{
    if (table.hasState())
        if (const RegisterRef *r = table.stateAs<RegisterRef>(QStringLiteral("b") + name)) return *r;
    const auto &b = builtinRegisters();
    if (auto it = b.constFind(name); it != b.cend()) return *it;
    return std::nullopt;
}

RegisterValue registerValue(const MacroTable &table, const RegisterRef &ref)
{
    if (table.hasState())
        if (const RegisterValue *v = table.stateAs<RegisterValue>(QStringLiteral("v") + ref.name)) return *v;
    if (ref.defaultValue) return *ref.defaultValue;
    switch (ref.kind) {
    case RegisterKind::dimen: return TexLength();
    case RegisterKind::skip:
    case RegisterKind::muskip: return TexGlue();
    case RegisterKind::toks: return TokenList();
    default: return qint64(0);
    }
}

void setRegister(MacroTable &table, const RegisterRef &ref, RegisterValue value, bool global)
{
    table.setState(QStringLiteral("v") + ref.name, std::move(value), global);
    if (ref.name == QLatin1String("c@equation")) table.setState(QStringLiteral("eqUser"), true, true);
}

bool registerChanged(const MacroTable &table, const RegisterRef &ref)
{
    return table.hasState() && table.state(QStringLiteral("v") + ref.name);
}

RegisterRef numberedRegister(const QString &command, qint64 number)
{
    RegisterKind k = RegisterKind::toks;
    if (command == QLatin1String("\\count")) k = RegisterKind::count;
    else if (command == QLatin1String("\\dimen")) k = RegisterKind::dimen;
    else if (command == QLatin1String("\\skip")) k = RegisterKind::skip;
    else if (command == QLatin1String("\\muskip")) k = RegisterKind::muskip;
    return {k, command.mid(1) + QString::number(number), std::nullopt};
}

void bindRegister(MacroTable &table, const QString &name, const RegisterRef &ref)
{
    table.setState(QStringLiteral("b") + name, ref, true);
    table.set(name, nullptr, true);
}

namespace {
bool isNumberedCommand(const QString &n)
{
    return n == QLatin1String("\\count") || n == QLatin1String("\\dimen") || n == QLatin1String("\\skip") ||
           n == QLatin1String("\\muskip") || n == QLatin1String("\\toks");
}
} // namespace

bool isRegisterCommand(const MacroTable &table, const QString &name)
{
    if (name == QLatin1String("\\advance") || name == QLatin1String("\\multiply") ||
        name == QLatin1String("\\divide") || isNumberedCommand(name))
        return true;
    return registerOf(table, name).has_value();
}

void afterAssignment(MacroExpander &x)
{
    if (x.pendingAfterAssignment && !x.pendingAfterAssignment->empty()) {
        TokenList t = std::move(*x.pendingAfterAssignment);
        x.pendingAfterAssignment.reset();
        x.pushAll(t);
    }
}

void assignRegister(MacroExpander &x, const RegisterRef &ref, bool global)
{
    if (ref.kind == RegisterKind::chardef || ref.kind == RegisterKind::mathchardef) return;
    TexScanner s(x);
    auto v = s.value(ref);
    if (v) setRegister(x.table(), ref, std::move(*v), global);
    afterAssignment(x);
}

void globalRegisterCommand(MacroExpander &x, const Token &token)
{
    if (token.text == QLatin1String("\\advance") || token.text == QLatin1String("\\multiply") ||
        token.text == QLatin1String("\\divide")) {
        registerArithmetic(x, token, true);
        return;
    }
    x.push(token);
    TexScanner s(x);
    auto r = s.reg(token);
    if (!r) {
        x.popRaw();
        return;
    }
    assignRegister(x, *r, true);
}

bool overflows(const RegisterValue &v)
{
    if (const qint64 *i = std::get_if<qint64>(&v)) return *i > 2147483647 || *i < -2147483647;
    if (const TexLength *l = std::get_if<TexLength>(&v)) return std::fabs(l->pointEquivalent()) >= 16384;
    if (const TexGlue *g = std::get_if<TexGlue>(&v)) return std::fabs(g->natural.pointEquivalent()) >= 16384;
    return false;
}

bool cutOff(MacroExpander &x)
{
    const Token t = x.peekRaw();
    if (t.isEof()) return true;
    if (t.kind == TokenKind::controlWord && t.span.end >= x.sourceLength() && !registerOf(x.table(), t.text)) {
        static const QStringList known = {QStringLiteral("\\count"), QStringLiteral("\\dimen"),
            QStringLiteral("\\skip"), QStringLiteral("\\muskip"), QStringLiteral("\\toks"), QStringLiteral("\\numexpr"),
            QStringLiteral("\\dimexpr"), QStringLiteral("\\glueexpr"), QStringLiteral("\\muexpr")};
        return !known.contains(t.text);
    }
    return false;
}

void registerArithmetic(MacroExpander &x, const Token &command, bool global)
{
    x.skipRawSpaces();
    if (cutOff(x)) return;
    x.skipSpaces();
    const Token t = x.peek();
    TexScanner s(x);
    const auto r = s.reg(t);
    if (!r) {
        x.report(QStringLiteral("invalidRegister"),
            QStringLiteral("You can't use %1 after %2")
                .arg(t.isEof() ? QStringLiteral("the end") : t.text, command.text),
            t.span);
        return;
    }
    s.keyword(QStringLiteral("by"));
    const RegisterValue current = registerValue(x.table(), *r);
    std::optional<RegisterValue> result;
    if (command.text == QLatin1String("\\advance")) {
        std::optional<RegisterValue> operand;
        switch (r->kind) {
        case RegisterKind::dimen:
            if (auto d = s.scanDimen()) operand = *d;
            break;
        case RegisterKind::skip:
            if (auto g = s.scanGlue()) operand = *g;
            break;
        case RegisterKind::muskip:
            if (auto g = s.scanGlue(true)) operand = *g;
            break;
        default:
            if (auto i = s.scanInt()) operand = *i;
            break;
        }
        if (operand) result = TexScanner::add(current, *operand, 1);
    } else if (command.text == QLatin1String("\\multiply")) {
        if (auto n = s.scanInt()) {
            if (const qint64 *i = std::get_if<qint64>(&current)) {
                bool over = false;
                const qint64 p = checkedMul(*i, *n, &over);
                result = RegisterValue(over ? std::numeric_limits<qint64>::max() : p); // reported below as an overflow
            } else {
                result = TexScanner::mul(current, double(*n));
            }
        }
    } else {
        if (auto n = s.scanInt()) {
            if (*n == 0) {
                x.report(QStringLiteral("arithmeticOverflow"), QStringLiteral("Arithmetic overflow"), command.span);
            } else if (const qint64 *i = std::get_if<qint64>(&current)) {
                result = RegisterValue(qint64(*i / *n));
            } else {
                result = TexScanner::mul(current, 1.0 / double(*n));
            }
        }
    }
    if (result && overflows(*result)) {
        x.report(QStringLiteral("arithmeticOverflow"), QStringLiteral("Arithmetic overflow"), command.span);
        result.reset();
    }
    if (result) {
        RegisterValue v = *result;
        if (r->kind == RegisterKind::skip || r->kind == RegisterKind::muskip) v = asGlue(v);
        else if (r->kind == RegisterKind::dimen) v = asLength(v);
        setRegister(x.table(), *r, std::move(v), global);
    }
    afterAssignment(x);
}

} // namespace tesk::latex
