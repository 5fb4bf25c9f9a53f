// SI units and quantities: unit arguments in macro form (\kilo\metre\per\second) parsed into
// units with prefixes, powers, qualifiers and marks and written by the per-mode, unit text
// in literal form (kg.m/s^2) written nearly verbatim, and numbers joined with their units.
#include "tesk_latex/macros/extensions/si_internal.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace tesk::latex::pkg {

namespace {

using Table = QHash<QString, QString>;

Table table(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    Table t;
    for (const auto &r : rows) t.insert(QString::fromUtf8(r.first), QString::fromUtf8(r.second));
    return t;
}

// Built on the first call and shared afterwards. Keys keep their backslash because they are
// compared with whole tokens. A value that starts with a backslash, such as the one for \bohr or
// \percent, is finished TeX that parseUnits leaves outside the unit font command; other values are
// plain characters that it wraps.
const Table &units()
{
    static const Table t = table({
        // clang-format off
        {"\\metre", "m"}, {"\\second", "s"}, {"\\gram", "g"}, {"\\ampere", "A"}, {"\\kelvin", "K"}, {"\\mole", "mol"}, {"\\candela", "cd"},
        {"\\becquerel", "Bq"}, {"\\degreeCelsius", "\u00B0C"}, {"\\coulomb", "C"}, {"\\farad", "F"}, {"\\gray", "Gy"}, {"\\hertz", "Hz"},
        {"\\henry", "H"}, {"\\joule", "J"}, {"\\katal", "kat"}, {"\\lumen", "lm"}, {"\\lux", "lx"}, {"\\newton", "N"}, {"\\ohm", "\u03A9"},
        {"\\pascal", "Pa"}, {"\\radian", "rad"}, {"\\siemens", "S"}, {"\\sievert", "Sv"}, {"\\steradian", "sr"}, {"\\tesla", "T"},
        {"\\volt", "V"}, {"\\watt", "W"}, {"\\weber", "Wb"}, {"\\astronomicalunit", "au"}, {"\\bel", "B"}, {"\\dalton", "Da"}, {"\\day", "d"},
        {"\\electronvolt", "eV"}, {"\\hectare", "ha"}, {"\\hour", "h"}, {"\\litre", "L"}, {"\\minute", "min"}, {"\\neper", "Np"},
        {"\\tonne", "t"}, {"\\arcminute", "\u2032"}, {"\\arcsecond", "\u2033"}, {"\\degree", "\u00B0"}, {"\\percent", "\\%"}, {"\\bit", "bit"},
        {"\\byte", "B"}, {"\\atomicmassunit", "u"}, {"\\bar", "bar"}, {"\\barn", "b"}, {"\\bohr", "\\text{$a$}_{0}"},
        {"\\clight", "\\text{$c$}_{0}"}, {"\\electronmass", "\\text{$m$}_{\\mathrm{e}}"}, {"\\elementarycharge", "\\text{$e$}"},
        {"\\hartree", "\\text{$E$}_{\\mathrm{h}}"}, {"\\knot", "kn"}, {"\\mmHg", "mmHg"}, {"\\nauticalmile", "M"},
        {"\\planckbar", "\\text{$\\hbar$}"}, {"\\angstrom", "\u00C5"}, {"\\molar", "M"}, {"\\calorie", "cal"}, {"\\atm", "atm"},
        // clang-format on
    });
    return t;
}

// Values are plain characters because parseUnits puts them in front of the unit symbol inside one
// font group. Prefixes from the options are looked up before these, so an option can replace a
// built-in one.
const Table &prefixes()
{
    static const Table t = table({
        // clang-format off
        {"\\quecto", "q"}, {"\\ronto", "r"}, {"\\yocto", "y"}, {"\\zepto", "z"}, {"\\atto", "a"}, {"\\femto", "f"}, {"\\pico", "p"},
        {"\\nano", "n"}, {"\\micro", "\u00B5"}, {"\\milli", "m"}, {"\\centi", "c"}, {"\\deci", "d"}, {"\\deca", "da"}, {"\\deka", "da"},
        {"\\hecto", "h"}, {"\\kilo", "k"}, {"\\mega", "M"}, {"\\giga", "G"}, {"\\tera", "T"}, {"\\peta", "P"}, {"\\exa", "E"},
        {"\\zetta", "Z"}, {"\\yotta", "Y"}, {"\\ronna", "R"}, {"\\quetta", "Q"}, {"\\kibi", "Ki"}, {"\\mebi", "Mi"}, {"\\gibi", "Gi"},
        {"\\tebi", "Ti"}, {"\\pebi", "Pi"}, {"\\exbi", "Ei"}, {"\\zebi", "Zi"}, {"\\yobi", "Yi"},
        // clang-format on
    });
    return t;
}

// Inside a unit argument "\pm" is the picometre.
const Table &abbreviations()
{
    static const Table t = table({
        // clang-format off
        {"\\kilogram", "\\kilo\\gram"}, {"\\fg", "\\femto\\gram"}, {"\\pg", "\\pico\\gram"}, {"\\ng", "\\nano\\gram"}, {"\\ug", "\\micro\\gram"},
        {"\\mg", "\\milli\\gram"}, {"\\g", "\\gram"}, {"\\kg", "\\kilo\\gram"},
        {"\\meter", "\\metre"}, {"\\pm", "\\pico\\metre"}, {"\\m", "\\metre"}, {"\\nm", "\\nano\\metre"}, {"\\um", "\\micro\\metre"},
        {"\\mm", "\\milli\\metre"}, {"\\cm", "\\centi\\metre"}, {"\\dm", "\\deci\\metre"}, {"\\km", "\\kilo\\metre"},
        {"\\liter", "\\litre"}, {"\\hl", "\\hecto\\litre"}, {"\\l", "\\litre"}, {"\\ml", "\\milli\\litre"}, {"\\ul", "\\micro\\litre"},
        {"\\decibel", "\\deci\\bel"}, {"\\dB", "\\deci\\bel"},
        // clang-format on
        {"\\celsius", "\\degreeCelsius"}, {"\\A", "\\ampere"}, {"\\pA", "\\pico\\ampere"}, {"\\nA", "\\nano\\ampere"},
        {"\\uA", "\\micro\\ampere"}, {"\\mA", "\\milli\\ampere"}, {"\\kA", "\\kilo\\ampere"}, {"\\Hz", "\\hertz"},
        {"\\mHz", "\\milli\\hertz"}, {"\\kHz", "\\kilo\\hertz"}, {"\\MHz", "\\mega\\hertz"}, {"\\GHz", "\\giga\\hertz"},
        {"\\THz", "\\tera\\hertz"}, {"\\mol", "\\mole"}, {"\\fmol", "\\femto\\mole"}, {"\\pmol", "\\pico\\mole"},
        {"\\nmol", "\\nano\\mole"}, {"\\umol", "\\micro\\mole"}, {"\\mmol", "\\milli\\mole"},
        {"\\kmol", "\\kilo\\mole"}, {"\\V", "\\volt"}, {"\\pV", "\\pico\\volt"}, {"\\nV", "\\nano\\volt"},
        {"\\uV", "\\micro\\volt"}, {"\\mV", "\\milli\\volt"}, {"\\kV", "\\kilo\\volt"},
        // clang-format off
        {"\\hL", "\\hecto\\liter"}, {"\\L", "\\liter"}, {"\\mL", "\\milli\\liter"}, {"\\uL", "\\micro\\liter"},
        {"\\W", "\\watt"}, {"\\nW", "\\nano\\watt"}, {"\\uW", "\\micro\\watt"}, {"\\mW", "\\milli\\watt"}, {"\\kW", "\\kilo\\watt"},
        {"\\MW", "\\mega\\watt"}, {"\\GW", "\\giga\\watt"},
        {"\\J", "\\joule"}, {"\\uJ", "\\micro\\joule"}, {"\\mJ", "\\milli\\joule"}, {"\\kJ", "\\kilo\\joule"},
        {"\\eV", "\\electronvolt"}, {"\\meV", "\\milli\\electronvolt"}, {"\\keV", "\\kilo\\electronvolt"}, {"\\MeV", "\\mega\\electronvolt"},
        {"\\GeV", "\\giga\\electronvolt"}, {"\\TeV", "\\tera\\electronvolt"},
        // clang-format on
        {"\\kWh", "\\kilo\\watt\\hour"}, {"\\K", "\\kelvin"}, {"\\F", "\\farad"}, {"\\fF", "\\femto\\farad"},
        {"\\pF", "\\pico\\farad"}, {"\\nF", "\\nano\\farad"}, {"\\uF", "\\micro\\farad"}, {"\\mF", "\\milli\\farad"},
        {"\\H", "\\henry"}, {"\\fH", "\\femto\\henry"}, {"\\pH", "\\pico\\henry"}, {"\\nH", "\\nano\\henry"},
        {"\\uH", "\\micro\\henry"}, {"\\mH", "\\milli\\henry"},
        // clang-format off
        {"\\C", "\\coulomb"}, {"\\nC", "\\nano\\coulomb"}, {"\\uC", "\\micro\\coulomb"}, {"\\mC", "\\milli\\coulomb"},
        {"\\T", "\\tesla"}, {"\\uT", "\\micro\\tesla"}, {"\\mT", "\\milli\\tesla"},
        {"\\N", "\\newton"}, {"\\mN", "\\milli\\newton"}, {"\\kN", "\\kilo\\newton"}, {"\\MN", "\\mega\\newton"},
        {"\\Pa", "\\pascal"}, {"\\kPa", "\\kilo\\pascal"}, {"\\MPa", "\\mega\\pascal"}, {"\\GPa", "\\giga\\pascal"},
        {"\\mohm", "\\milli\\ohm"}, {"\\kohm", "\\kilo\\ohm"}, {"\\Mohm", "\\mega\\ohm"},
        {"\\s", "\\second"}, {"\\as", "\\atto\\second"}, {"\\fs", "\\femto\\second"}, {"\\ps", "\\pico\\second"}, {"\\ns", "\\nano\\second"},
        {"\\us", "\\micro\\second"}, {"\\ms", "\\milli\\second"},
        // clang-format on
    });
    return t;
}

// These commands stand alone in the token list. One that parseUnits handles must also be listed
// here or in takesArgument, otherwise expand rejects the whole text as not being in macro form.
bool isStructure(const QString &t)
{
    return t == QLatin1String("\\per") || t == QLatin1String("\\square") || t == QLatin1String("\\cubic") ||
           t == QLatin1String("\\squared") || t == QLatin1String("\\cubed") || t == QLatin1String("\\cancel");
}

// The token after one of these is its argument. Expansion copies that token unexamined, which is
// why a brace group such as {-2} may follow even though other tokens must start with a backslash.
bool takesArgument(const QString &t)
{
    return t == QLatin1String("\\tothe") || t == QLatin1String("\\raiseto") || t == QLatin1String("\\of") ||
           t == QLatin1String("\\highlight");
}

// Limited to ASCII because control words end at the first other character; QChar::isLetter would
// also accept characters such as the Greek omega and run them into the command name.
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

} // namespace

// Looks up one whole command, backslash included, in the built-in table alone. Abbreviations and
// units from the options give no result here, nor does a text of several commands.
std::optional<QString> builtinUnitSymbol(const QString &command)
{
    auto it = units().constFind(command);
    if (it == units().cend()) return std::nullopt;
    return *it;
}

namespace {

// The tokens of a unit text: control words and symbols, brace groups, other characters.
QStringList unitTokens(const QString &text)
{
    QStringList out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\')) {
            qsizetype j = i + 1;
            while (j < n && isAsciiLetter(text[j])) ++j;
            // With no letter after the backslash, the next character is taken as a control symbol,
            // so \% is one token. A backslash at the very end becomes a token by itself.
            if (j == i + 1 && j < n) ++j;
            out << text.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('{')) {
            int depth = 0;
            qsizetype j = i;
            for (; j < n; ++j) {
                if (text[j] == QLatin1Char('{')) ++depth;
                else if (text[j] == QLatin1Char('}') && --depth == 0) break;
            }
            // On a closed group j is at the closing brace and moves one past it. An unclosed group
            // has already run to the end of the text, and the minimum keeps j from passing it.
            j = std::min(j + 1, n);
            out << text.mid(i, j - i);
            i = j;
        } else {
            if (!c.isSpace()) out << QString(c);
            ++i;
        }
    }
    return out;
}

// The expansion of unit macros. The unit tokens that user units expand to draw on one
// allowance, shared by a command's units: a user unit whose expansion would pass it stays
// named. Sizes are measured before anything is expanded (once per unit and level), so
// units naming each other several times at each of the eight levels cost no more than
// their number, and what is expanded never passes the allowance.
class UnitExpansion {
public:
    // The allowance is copied from the shared work record and written back by the destructor, so
    // two expansions on the same record must not be alive together: the later one destroyed would
    // overwrite the other's count. Without a record, each expansion starts with the full limit.
    UnitExpansion(const SiOptions &o, SiWork *work)
        : o(o), left_(work ? work->unitTokensLeft : kSiUnitTokenLimit), work_(work)
    { }
    ~UnitExpansion()
    {
        if (!work_) return;
        work_->unitTokensLeft = left_;
        work_->unitTokensExpanded += spent_;
    }

    // Returns the flat token list that parseUnits reads, or nothing when the text is not in macro
    // form: a token without a backslash, an unknown command, or an argument command with nothing
    // after it. Units from the options are tried first, so they can redefine a built-in unit or an
    // abbreviation. An empty text gives an empty list, not a failure.
    std::optional<QStringList> expand(const QString &text, int depth, bool inUser = false)
    {
        // A copy (shared data): expanding further may grow the table the list lives in.
        const QStringList toks = tokens(text);
        QStringList out;
        for (qsizetype i = 0; i < toks.size(); ++i) {
            const QString &t = toks[i];
            if (!t.startsWith(QLatin1Char('\\'))) return std::nullopt;
            if (auto u = o.units().constFind(t); u != o.units().cend()) {
                // Measured before the recursion so that a unit that is too large costs no
                // expansion. With \foo defined as \kilo\metre\per\hour the size is 4, and \foo is
                // expanded only if at least 4 tokens are left.
                const qint64 size = unitSize(t, *u, depth);
                // Inside a user unit everything already fits: the outermost one was measured whole.
                if (depth < 8 && (inUser || size <= left_)) {
                    // A definition in literal form, such as plain letters, gives no list here. The
                    // unit then stays named and costs nothing, and parseUnits later uses the
                    // definition itself as the symbol.
                    if (const std::optional<QStringList> sub = expand(*u, depth + 1, true)) {
                        // Only the outermost user unit is charged. Its measured size already
                        // counts the units nested in it, so charging those as well would count
                        // them twice.
                        if (!inUser) {
                            left_ -= size;
                            spent_ += size;
                        }
                        out << *sub;
                        continue;
                    }
                }
                out << t;
                continue;
            }
            if (auto a = abbreviations().constFind(t); a != abbreviations().cend()) {
                // Abbreviations pass inUser on unchanged and use up one level, so a user unit
                // found behind one is still charged correctly and the limit of eight levels holds
                // across both kinds of nesting.
                if (const auto sub = expand(*a, depth + 1, inUser)) out << *sub;
                continue;
            }
            if (isPlain(t)) {
                out << t;
                continue;
            }
            if (takesArgument(t)) {
                if (i + 1 >= toks.size()) return std::nullopt;
                out << t << toks[i + 1];
                ++i;
                continue;
            }
            return std::nullopt;
        }
        return out;
    }

private:
    // Tokens that expansion leaves as they are, each counted as one by measure. User units and
    // abbreviations have to be tested before this is called, since their names may also be in
    // these tables.
    bool isPlain(const QString &t) const
    {
        return units().contains(t) || prefixes().contains(t) || o.prefixes().contains(t) ||
               o.qualifiers().contains(t) || o.powers().contains(t) || isStructure(t);
    }

    // Splits each distinct text once and keeps the result. The reference points into the hash and
    // is valid only until the next insertion.
    const QStringList &tokens(const QString &text)
    {
        auto it = tokens_.find(text);
        if (it == tokens_.end()) it = tokens_.insert(text, unitTokens(text));
        return *it;
    }

    // The number of tokens a text expands to, the way expand() would (none: not macro form).
    std::optional<qint64> measure(const QString &text, int depth)
    {
        const QStringList toks = tokens(text);
        qint64 total = 0;
        // Both operands are at most kWide, so the sum stays far below the qint64 limit before it
        // is clamped. Units that multiply at each level therefore cannot wrap round to a small or
        // negative size that would seem to fit.
        auto add = [&total](qint64 n) { total = std::min(total + n, kWide); };
        for (qsizetype i = 0; i < toks.size(); ++i) {
            const QString &t = toks[i];
            if (!t.startsWith(QLatin1Char('\\'))) return std::nullopt;
            if (auto u = o.units().constFind(t); u != o.units().cend()) add(unitSize(t, *u, depth));
            else if (auto a = abbreviations().constFind(t); a != abbreviations().cend())
                add(measure(*a, depth + 1).value_or(0));
            else if (isPlain(t)) add(1);
            else if (takesArgument(t) && i + 1 < toks.size()) {
                add(2);
                ++i;
            } else return std::nullopt;
        }
        return total;
    }

    // What a user unit at a level becomes: its expansion's size, or 1 when it stays named.
    qint64 unitSize(const QString &name, const QString &definition, int depth)
    {
        if (depth >= 8) return 1;
        const QString key = name + QLatin1Char(' ') + QString::number(depth);
        if (auto it = sizes_.constFind(key); it != sizes_.cend()) return *it;
        const qint64 size = measure(definition, depth + 1).value_or(1);
        sizes_.insert(key, size);
        return size;
    }

    static constexpr qint64 kWide = qint64(1) << 50;
    const SiOptions &o;
    qint64 left_;
    SiWork *work_;
    qint64 spent_ = 0;
    QHash<QString, QStringList> tokens_;
    QHash<QString, qint64> sizes_;
};

// One unit ready for output. The symbol is TeX with prefix and font already applied. A negative
// power marks a unit of the denominator, and formatUnits relies on that sign to separate the two
// sides.
struct Unit {
    QString symbol;
    double power = 1;
    std::optional<QString> qualifier, highlight;
    bool cancelled = false;
};

// One outer pair of braces removed (no balance check), then trimmed.
QString unitArg(const QString &token)
{
    QString t = token;
    if (t.size() > 1 && t.startsWith(QLatin1Char('{')) && t.endsWith(QLatin1Char('}'))) t = t.mid(1, t.size() - 2);
    return t.trimmed();
}

// Whole numbers are tried first, then decimals. Text that is neither, such as 1/2 or an empty
// argument, gives the fallback, as does an infinite or undefined value, so the powers read here
// are finite.
double readPower(const QString &text, double fallback)
{
    bool ok = false;
    const qint64 i = text.toLongLong(&ok);
    if (ok) return double(i);
    const double d = text.toDouble(&ok);
    return ok && std::isfinite(d) ? d : fallback;
}

// Walks the tokens once, collecting what applies to the next unit (prefix, power, \per, cancel,
// highlight) until a unit consumes it, while suffixes change the last unit written. Tokens must
// come from UnitExpansion::expand: an abbreviation or unknown command arriving here would be
// skipped without notice.
std::vector<Unit> parseUnits(const QStringList &tokens, const SiOptions &o, double multiplier)
{
    const QString font = o[QStringLiteral("unit-font-command")];
    const bool stickyOn = o[QStringLiteral("sticky-per")] == QLatin1String("true");
    std::vector<Unit> out;
    QString prefix;
    std::optional<double> pending;
    bool per = false, sticky = false, cancel = false;
    std::optional<QString> highlight;
    // Completes one unit and clears the collected state so that it does not leak into the next;
    // only sticky survives. With \mathrm as the font command, \kilo\metre becomes \mathrm{km},
    // while a ready-made TeX symbol gets its prefix in a group of its own: \kilo\bohr starts with
    // \mathrm{k}.
    auto add = [&](const QString &s) {
        Unit u;
        if (!s.startsWith(QLatin1Char('\\'))) u.symbol = font + QLatin1Char('{') + prefix + s + QLatin1Char('}');
        else u.symbol = prefix.isEmpty() ? s : font + QLatin1Char('{') + prefix + QLatin1Char('}') + s;
        u.power = pending.value_or(1);
        // The sign is applied to the collected power, so \per\square\second gives -2.
        if (per || sticky) u.power = -u.power;
        u.highlight = highlight;
        u.cancelled = cancel;
        out.push_back(std::move(u));
        prefix.clear();
        pending.reset();
        per = cancel = false;
        highlight.reset();
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &t = tokens[i];
        // Advances i past the argument, so it must be called at most once for each command. It
        // gives an empty string when no token follows.
        auto arg = [&]() { return i + 1 < tokens.size() ? unitArg(tokens[++i]) : QString(); };
        if (auto p = o.prefixes().constFind(t); p != o.prefixes().cend()) {
            prefix += *p;
        } else if (auto b = prefixes().constFind(t); b != prefixes().cend()) {
            prefix += *b;
        } else if (auto u = o.units().constFind(t); u != o.units().cend()) {
            add(*u);
        } else if (auto s = units().constFind(t); s != units().cend()) {
            add(*s);
        } else if (auto q = o.qualifiers().constFind(t); q != o.qualifiers().cend()) {
            if (!out.empty()) out.back().qualifier = *q;
        } else if (auto w = o.powers().constFind(t); w != o.powers().cend()) {
            const qsizetype colon = w->indexOf(QLatin1Char(':'));
            const double v = readPower(w->mid(colon + 1).trimmed(), 1);
            // A value marked pre: waits for the next unit; any other form acts on the unit before
            // it. Without a colon, indexOf gives -1 and the whole value is read as the number.
            if (w->startsWith(QLatin1String("pre:"))) pending = v;
            else if (!out.empty()) out.back().power = (out.back().power < 0 ? -1 : 1) * v;
        } else if (t == QLatin1String("\\per")) {
            if (stickyOn) sticky = true;
            else per = true;
        } else if (t == QLatin1String("\\square")) {
            pending = 2;
        } else if (t == QLatin1String("\\cubic")) {
            pending = 3;
        } else if (t == QLatin1String("\\raiseto")) {
            pending = readPower(arg(), 2);
        } else if (t == QLatin1String("\\squared") || t == QLatin1String("\\cubed") || t == QLatin1String("\\tothe")) {
            const double v = t == QLatin1String("\\squared") ? 2
                             : t == QLatin1String("\\cubed") ? 3
                                                             : readPower(arg(), 2);
            // The power is replaced, not multiplied, and the sign left by \per is kept: in
            // \per\second\squared the second has -1 and ends at -2. A suffix before any unit has
            // nothing to act on and is ignored.
            if (!out.empty()) out.back().power = out.back().power < 0 ? -v : v;
        } else if (t == QLatin1String("\\of")) {
            const QString q = arg();
            if (!out.empty()) out.back().qualifier = q;
        } else if (t == QLatin1String("\\highlight")) {
            highlight = arg();
        } else if (t == QLatin1String("\\cancel")) {
            cancel = true;
        }
    }
    // A prefix with no unit after it is still shown. This matters to literal, which expands one
    // command at a time, so a \kilo in literal text arrives here alone and becomes a group holding
    // just k.
    if (!prefix.isEmpty()) {
        Unit u;
        u.symbol = font + QLatin1Char('{') + prefix + QLatin1Char('}');
        out.push_back(std::move(u));
    }
    // Scales every power, sign included: with a multiplier of 3, \metre ends at 3 and \per\second
    // at -3.
    if (multiplier != 1)
        for (Unit &u : out) u.power *= multiplier;
    return out;
}

// Whole powers are written without a decimal point. The bound keeps the conversion to qint64 in
// range; other values use the shortest text that reads back as the same number, so 0.5 stays 0.5.
QString powerText(double p)
{
    if (p == std::floor(p) && std::abs(p) < 1e15) return QString::number(qint64(p));
    return QString::number(p, 'g', QLocale::FloatingPointShortest);
}

// Builds from the inside out: symbol, qualifier, power, cancel mark, colour. With positive set,
// the sign of the power is dropped because the unit's place after a fraction bar or per symbol
// already expresses it.
QString oneUnit(const Unit &u, const SiOptions &o, bool positive)
{
    const QString f = o[QStringLiteral("unit-font-command")];
    const double power = positive ? std::abs(u.power) : u.power;
    QString text = u.symbol;
    bool parens = false;
    if (u.qualifier) {
        const QString q = f + QLatin1Char('{') + *u.qualifier + QLatin1Char('}');
        const QString mode = o[QStringLiteral("qualifier-mode")];
        if (mode == QLatin1String("bracket")) text += QLatin1Char('(') + q + QLatin1Char(')');
        else if (mode == QLatin1String("combine")) text += q;
        else if (mode == QLatin1String("phrase")) {
            text += o[QStringLiteral("qualifier-phrase")] + q;
            // A phrase puts separate text after the symbol, so an exponent needs brackets to cover
            // both. With power 1 there is no exponent and the brackets are left out.
            parens = power != 1;
        } else text += QStringLiteral("_{") + q + QLatin1Char('}');
    }
    if (power != 1) {
        // Tested before the brackets because the root sign already groups its content. A power of
        // -0.5 becomes the root followed by ^{-1}.
        if (std::abs(power) == 0.5 && o.flag(QStringLiteral("power-half-as-sqrt")))
            text = QStringLiteral("\\sqrt{") + text + (power > 0 ? QStringLiteral("}") : QStringLiteral("}^{-1}"));
        else if (parens) text = QLatin1Char('(') + text + QStringLiteral(")^{") + powerText(power) + QLatin1Char('}');
        else text += QStringLiteral("^{") + powerText(power) + QLatin1Char('}');
    }
    if (u.cancelled) text = QStringLiteral("\\cancel{") + text + QLatin1Char('}');
    if (u.highlight)
        text = QStringLiteral("\\textcolor{") + *u.highlight + QStringLiteral("}{") + text + QLatin1Char('}');
    return text;
}

// Arranges the units by per-mode. For joule, per mole, per kelvin, fraction puts J over mol and K,
// symbol writes J/(mol K) when / is the per symbol and brackets are on, and repeated-symbol writes
// J/mol/K. An unrecognised mode falls back to signed powers in source order.
QString formatUnits(const std::vector<Unit> &list, const SiOptions &o)
{
    const QString p = o[QStringLiteral("inter-unit-product")];
    const QString f = o[QStringLiteral("unit-font-command")];
    SiWork *work = o.work;
    auto join = [&](const std::vector<const Unit *> &us, bool positive) {
        QString s;
        for (const Unit *u : us) {
            const QString t = oneUnit(*u, o, positive);
            // An empty unit is skipped before the product is added, so no separator is left with
            // nothing beside it.
            if (t.isEmpty()) continue;
            if (!s.isEmpty()) s += p;
            s += t;
            if (work && work->full(s.size())) break;
        }
        if (p.isEmpty()) s.replace(QLatin1Char('}') + f + QLatin1Char('{'), QString());
        return s;
    };
    // These point into list, which must not change while they are in use. A unit of power zero is
    // in all but in neither num nor den, so it shows only in the forms that join all.
    std::vector<const Unit *> all, num, den;
    for (const Unit &u : list) {
        all.push_back(&u);
        if (u.power > 0) num.push_back(&u);
        else if (u.power < 0) den.push_back(&u);
    }
    if (den.empty()) return join(all, false);
    const QString mode = o.perMode();
    if (mode == QLatin1String("power-positive-first")) {
        std::vector<const Unit *> both = num;
        both.insert(both.end(), den.begin(), den.end());
        return join(both, false);
    }
    // With nothing above the bar a 1 stands in, so \per\second in fraction mode becomes 1 over s.
    const QString numerator = num.empty() ? QStringLiteral("1") : join(num, false);
    if (mode == QLatin1String("fraction"))
        return o[QStringLiteral("fraction-command")] + QLatin1Char('{') + numerator + QStringLiteral("}{") +
               join(den, true) + QLatin1Char('}');
    if (mode == QLatin1String("symbol") || mode == QLatin1String("symbol-or-fraction")) {
        QString d = join(den, true);
        if (den.size() >= 2 && o.flag(QStringLiteral("bracket-unit-denominator")))
            d = QLatin1Char('(') + d + QLatin1Char(')');
        return numerator + o[QStringLiteral("per-symbol")] + d;
    }
    if (mode == QLatin1String("repeated-symbol")) {
        QString s = numerator;
        for (const Unit *u : den) {
            s += o[QStringLiteral("per-symbol")] + oneUnit(*u, o, true);
            if (work && work->full(s.size())) break;
        }
        return s;
    }
    return join(all, false);
}

QString macroUnits(const QStringList &tokens, const SiOptions &o, double multiplier)
{
    return formatUnits(parseUnits(tokens, o, multiplier), o);
}

// Runs of letters share one font group, other characters are mostly copied, and commands are
// expanded singly. With \mathrm as font and \, as product, kg.m/s^2 becomes
// \mathrm{kg}\,\mathrm{m}/\mathrm{s}^{2}. The expansion object is the caller's, so every command
// here draws on the same allowance.
QString literal(const QString &text, const SiOptions &o, UnitExpansion &expansion)
{
    static const QRegularExpression power(QStringLiteral("\\^\\s*(\\{[^}]*\\}|[-+\u2212]?\\d+)"));
    const QString f = o[QStringLiteral("unit-font-command")];
    const QString product = o[QStringLiteral("inter-unit-product")];
    QString out, run;
    // Has to run before anything else is appended to out; otherwise the collected letters would
    // appear after the text that follows them.
    auto flush = [&] {
        if (run.isEmpty()) return;
        out += f + QLatin1Char('{') + run + QLatin1Char('}');
        run.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (o.work && o.work->full(out.size())) break;
        const QChar c = text[i];
        if (isAsciiLetter(c) || c == QChar(0x00B5) || c == QChar(0x03A9) || c == QChar(0x00C5) || c == QChar(0x00B0)) {
            run += c;
            ++i;
        } else if (c == QLatin1Char('^')) {
            flush();
            const QRegularExpressionMatch m =
                power.match(text, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            // Accepts a brace group without inner braces or a signed whole number, and braces the
            // latter, so ^-2 becomes ^{-2} and the exponent covers both characters. A caret
            // followed by neither is dropped.
            if (m.hasMatch()) {
                const QString g = m.captured(1);
                out +=
                    g.startsWith(QLatin1Char('{')) ? QLatin1Char('^') + g : QStringLiteral("^{") + g + QLatin1Char('}');
                i += m.capturedLength(0);
            } else {
                ++i;
            }
        } else if (c == QLatin1Char('.') || c == QLatin1Char('~') || c == QLatin1Char(' ')) {
            flush();
            // Neighbouring separators collapse into one product, and one at the start adds none,
            // so "m . s" has a single product between its units.
            if (!out.isEmpty() && !out.endsWith(product)) out += product;
            ++i;
        } else if (c == QLatin1Char('\\')) {
            flush();
            qsizetype j = i + 1;
            while (j < n && isAsciiLetter(text[j])) ++j;
            if (j == i + 1 && j < n) ++j;
            const QString command = text.mid(i, j - i);
            i = j;
            // \per is kept out of expansion because it would succeed as a lone structure token,
            // yield no unit and vanish from the output. Left without tokens, it is written as the
            // command itself.
            const std::optional<QStringList> tokens =
                command == QLatin1String("\\per") ? std::nullopt : expansion.expand(command, 0);
            if (tokens) {
                out += macroUnits(*tokens, o, 1);
                continue;
            }
            out += command;
            // Its argument groups go with it, as written.
            while (i < n && (text[i] == QLatin1Char('{') || text[i] == QLatin1Char('['))) {
                const QChar open = text[i], close = open == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char(']');
                int depth = 0;
                qsizetype k = i;
                for (; k < n; ++k) {
                    if (text[k] == open) ++depth;
                    else if (text[k] == close && --depth == 0) break;
                }
                // Only the bracket kind that opened the group is counted. An unclosed group is
                // copied up to the end of the text.
                k = std::min(k + 1, n);
                out += text.mid(i, k - i);
                i = k;
            }
        } else {
            flush();
            out += c;
            ++i;
        }
    }
    // Writes the letters still collected when the text ends on a unit or the loop stops early.
    flush();
    return out;
}

} // namespace

// Expects options already resolved for this unit. Macro form is tried first, and text that cannot
// be read that way goes to literal. The multiplier reaches only macro form; literal and unparsed
// text keep their powers as written.
QString unitToTexWith(const QString &unit, const SiOptions &o, double multiplier)
{
    const QString t = unit.trimmed();
    if (t.isEmpty()) return {};
    QString out;
    if (o[QStringLiteral("parse-units")] == QLatin1String("false")) {
        out = t;
    } else {
        UnitExpansion expansion(o, o.work);
        if (const std::optional<QStringList> tokens = expansion.expand(t, 0)) out = macroUnits(*tokens, o, multiplier);
        else out = literal(t, o, expansion);
    }
    // An empty unit-color falls back to the general color option.
    const QString unitColour = o[QStringLiteral("unit-color")];
    return colored(unitColour.isEmpty() ? o[QStringLiteral("color")] : unitColour, out);
}

// Resolves the options for the unit first, as unitToTexWith does not do it.
QString unitToTex(const QString &unit, const SiOptions &o) { return unitToTexWith(unit, o.forUnit(unit), 1); }

namespace si {

// Either side may be empty, and then the other is returned without a separator.
QString quantityParts(const QString &numberTex, const QString &unitText, const QString &unitTex, const SiOptions &o)
{
    if (unitTex.isEmpty()) return numberTex;
    if (numberTex.isEmpty()) return unitTex;
    const std::optional<QString> symbol = builtinUnitSymbol(unitText.trimmed());
    // Degree, arcminute and arcsecond signs sit directly against the number unless
    // quantity-product was set explicitly. The test is on the unit's source text, so it applies
    // only when that is exactly one such command: 45 with \degree closes up, while \degreeCelsius
    // keeps the product.
    if (symbol &&
        (*symbol == QStringLiteral("\u00B0") || *symbol == QStringLiteral("\u2032") ||
            *symbol == QStringLiteral("\u2033")) &&
        !o.isSet(QStringLiteral("quantity-product")))
        return siCat(numberTex, unitTex);
    return siCat(siCat(numberTex, o[QStringLiteral("quantity-product")]), unitTex);
}

// A blank number gives the unit alone. When parsing is turned off or fails, the number text is
// used as written, so unusual input still appears in the output.
QString quantityWithUnit(const QString &number, const QString &unitText, const QString &unitTex, const SiOptions &o)
{
    if (number.trimmed().isEmpty()) return unitTex;
    std::optional<SiNumber> n;
    if (o[QStringLiteral("parse-numbers")] != QLatin1String("false"))
        if (const std::optional<SiNumber> parsed = parseNumber(number, o)) n = processNumber(*parsed, o);
    if (!n) return quantityParts(number, unitText, unitTex, o);
    if (!n->uncertainty.isEmpty() && o[QStringLiteral("uncertainty-mode")] == QLatin1String("separate")) {
        const QString mode = o[QStringLiteral("separate-uncertainty-units")];
        // With a value of 1.2, an uncertainty of 0.3 and the unit m, repeat writes the unit after
        // both numbers, single writes it once at the end, and any other mode brackets the mantissa
        // so that the exponent and unit apply to all of it.
        if (mode == QLatin1String("repeat")) {
            SiNumber value = *n;
            value.uncertainty.clear();
            const SiParts v = formatParts(value, o, true);
            const QString first = siCat(v.mantissa, v.exponent);
            // The uncertainty receives the value's count of decimal digits, 0 when it has no
            // decimal part, and the same exponent, so both halves are on one scale.
            const QString second = siCat(augment(n->uncertainty, n->decimal ? n->decimal->size() : 0, o), v.exponent);
            return quantityParts(first, unitText, unitTex, o) + QStringLiteral("\\pm ") +
                   quantityParts(second, unitText, unitTex, o);
        }
        if (mode == QLatin1String("single")) return quantityParts(formatNumber(*n, o, true), unitText, unitTex, o);
        const SiParts p = formatParts(*n, o, true);
        return quantityParts(siCat(QLatin1Char('(') + p.mantissa + QLatin1Char(')'), p.exponent), unitText, unitTex, o);
    }
    return quantityParts(formatNumber(*n, o, true), unitText, unitTex, o);
}

} // namespace si

QString quantityToTex(const QString &number, const QString &unit, const SiOptions &options)
{
    // Number and unit use the same resolved options, so settings tied to this unit also affect how
    // the number is written.
    const SiOptions o = options.forUnit(unit);
    return si::quantityWithUnit(number, unit, unitToTexWith(unit, o, 1), o);
}

QString complexQuantityToTex(const QString &number, const QString &unit, const SiOptions &options)
{
    const SiOptions o = options.forUnit(unit);
    const std::optional<SiComplex> c = parseComplex(number, o);
    // Passes the original options because quantityToTex resolves them for the unit itself.
    // Returning before the unit is formatted also keeps its expansion from being charged twice.
    if (!c) return quantityToTex(number, unit, options);
    const QString unitTex = unitToTexWith(unit, o, 1);
    auto [text, compound] = formatComplex(*c, o);
    // A number with more than one part is bracketed so that the unit applies to the whole sum.
    if (compound) text = QLatin1Char('(') + text + QLatin1Char(')');
    return si::quantityParts(text, unit, unitTex, o);
}

} // namespace tesk::latex::pkg
