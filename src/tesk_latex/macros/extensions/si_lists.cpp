// SI lists, ranges, products, durations and angles: several numbers or quantities joined by
// phrases, and numbers given a special shape.
#include "tesk_latex/macros/extensions/si_internal.h"

#include <cmath>

namespace tesk::latex::pkg {

namespace {

// The words a phrase key writes when nobody set it.
QString phraseDefault(const QString &key)
{
    static const QHash<QString, QString> t = {
        {QStringLiteral("list-separator"), QStringLiteral("\\text{, }")},
        {QStringLiteral("list-final-separator"), QStringLiteral("\\text{ and }")},
        {QStringLiteral("list-pair-separator"), QStringLiteral("\\text{ and }")},
        {QStringLiteral("range-phrase"), QStringLiteral("\\text{ to }")},
        {QStringLiteral("product-phrase"), QStringLiteral("\\text{ by }")},
        {QStringLiteral("duration-separator"), QStringLiteral("\\ ")},
    };
    return t.value(key);
}

QString textSetting(const SiOptions &o, const char *key)
{
    const QString k = QString::fromLatin1(key);
    if (!o.isSet(k)) return phraseDefault(k);
    const QString v = o[k];
    return v.isEmpty() ? QString() : QStringLiteral("\\text{") + v + QLatin1Char('}');
}

QStringList pieces(const QString &text, QChar separator, bool dropEmpty)
{
    QStringList out;
    for (const QString &p : text.split(separator)) {
        const QString t = p.trimmed();
        if (!dropEmpty || !t.isEmpty()) out << t;
    }
    return out;
}

// Joins texts made one at a time, stopping once the command's text cap is passed.
using Join = std::function<QString(const std::vector<QString> &)>;

std::vector<QString> each(
    const QStringList &items, const SiOptions &o, const std::function<QString(const QString &)> &make)
{
    std::vector<QString> out;
    qint64 size = 0;
    for (const QString &i : items) {
        out.push_back(make(i));
        size += out.back().size();
        if (o.work && o.work->full(size)) break;
    }
    return out;
}

QString withUnits(const QStringList &items, const QString &unit, const SiOptions &o, const QString &mode,
    const Join &join, const QString &open, const QString &close)
{
    auto number = [&o](const QString &i) { return numToTex(i, o); };
    if (unit.trimmed().isEmpty()) return join(each(items, o, number));
    const SiOptions u = o.forUnit(unit);
    // One unit argument, written once for all the items.
    const QString unitTex = unitToTexWith(unit, u, 1);
    if (mode == QLatin1String("brackets"))
        return si::quantityParts(open + join(each(items, o, number)) + close, unit, unitTex, u);
    if (mode == QLatin1String("single")) return si::quantityParts(join(each(items, o, number)), unit, unitTex, u);
    return join(each(items, o, [&](const QString &i) { return si::quantityWithUnit(i, unit, unitTex, u); }));
}

QString joined(const std::vector<QString> &items, const QString &by)
{
    QString s;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) s += by;
        s += items[i];
    }
    return s;
}

// The angle mark of a setting: a built-in unit's symbol as text, else the setting as TeX.
QString symbolFor(const QString &setting)
{
    if (const std::optional<QString> s = builtinUnitSymbol(setting.trimmed()))
        return QStringLiteral("\\text{") + *s + QLatin1Char('}');
    return setting;
}

QString withSymbolOverDecimal(const QString &number, const QString &mark, const SiOptions &o)
{
    const QString n = numToTex(number, o);
    const QString marker = ordComma(o[QStringLiteral("output-decimal-marker")]);
    const qsizetype at = marker.isEmpty() ? -1 : n.indexOf(marker);
    if (o.flag(QStringLiteral("angle-symbol-over-decimal")) && at >= 0)
        return n.left(at) + QStringLiteral("\\mathrlap{") + marker + QLatin1Char('}') + mark +
               n.mid(at + marker.size());
    return n + mark;
}

// A reading of a number as a real that arc mode can split safely: finite and not past the
// doubles' exact integers (floor and the minutes of a larger value have no meaning).
std::optional<double> arcValue(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> v = readReal(t);
    if (!v || !std::isfinite(*v) || std::abs(*v) > 9007199254740992.0) return std::nullopt;
    return v;
}

} // namespace

QString listToTex(const QString &items, const SiOptions &o, const QString &unit)
{
    const Join join = [&o](const std::vector<QString> &v) -> QString {
        if (v.empty()) return {};
        if (v.size() == 1) return v.front();
        if (v.size() == 2) return v[0] + textSetting(o, "list-pair-separator") + v[1];
        const std::vector<QString> head(v.begin(), v.end() - 1);
        return joined(head, textSetting(o, "list-separator")) + textSetting(o, "list-final-separator") + v.back();
    };
    return withUnits(pieces(items, QLatin1Char(';'), true), unit, o, o[QStringLiteral("list-units")], join,
        o[QStringLiteral("list-open-bracket")], o[QStringLiteral("list-close-bracket")]);
}

QString rangeToTex(const QString &first, const QString &last, const SiOptions &o, const QString &unit)
{
    const Join join = [&o](const std::vector<QString> &v) { return joined(v, textSetting(o, "range-phrase")); };
    return withUnits({first, last}, unit, o, o[QStringLiteral("range-units")], join,
        o[QStringLiteral("range-open-bracket")], o[QStringLiteral("range-close-bracket")]);
}

QString productToTex(const QString &factors, const SiOptions &o, const QString &unit)
{
    const QStringList parts = pieces(factors, QLatin1Char('x'), true);
    const QString by = o[QStringLiteral("product-mode")] == QLatin1String("phrase")
                           ? textSetting(o, "product-phrase")
                           : o[QStringLiteral("product-symbol")];
    const Join join = [by](const std::vector<QString> &v) { return joined(v, by); };
    const QString mode = o[QStringLiteral("product-units")];
    if (!unit.trimmed().isEmpty() && (mode == QLatin1String("power") || mode == QLatin1String("brackets-power") ||
                                         mode == QLatin1String("bracket-power"))) {
        const SiOptions u = o.forUnit(unit);
        // The unit raised to the number of factors: three lengths give a volume.
        const QString unitTex = unitToTexWith(unit, u, double(parts.size()));
        QString numbers = join(each(parts, o, [&o](const QString &i) { return numToTex(i, o); }));
        if (mode != QLatin1String("power"))
            numbers = o[QStringLiteral("product-open-bracket")] + numbers + o[QStringLiteral("product-close-bracket")];
        return si::quantityParts(numbers, unit, unitTex, u);
    }
    return withUnits(parts, unit, o, mode, join, o[QStringLiteral("product-open-bracket")],
        o[QStringLiteral("product-close-bracket")]);
}

QString durationToTex(const QString &text, const SiOptions &o)
{
    const QStringList parts = pieces(text, QLatin1Char(';'), false);
    const char *const units[] = {"duration-unit-hour", "duration-unit-minute", "duration-unit-second"};
    std::vector<QString> out;
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        if (!parts[i].isEmpty()) out.push_back(quantityToTex(parts[i], o[QString::fromLatin1(units[i])], o));
    return joined(out, textSetting(o, "duration-separator"));
}

QString angleToTex(const QString &text, const SiOptions &o)
{
    QStringList parts = pieces(text, QLatin1Char(';'), false);
    while (parts.size() > 3) parts.removeLast();
    const QString mode = o[QStringLiteral("angle-mode")];
    // The degrees of a negative angle under one degree are "-0": its sign must stay.
    bool negativeZero = false;
    if (mode == QLatin1String("decimal") && parts.size() >= 2) {
        auto value = [&parts](int i) { return i < parts.size() ? readReal(parts[i]).value_or(0) : 0.0; };
        const double s = parts[0].startsWith(QLatin1Char('-')) ? -1 : 1;
        parts = QStringList{siDouble(value(0) + s * (value(1) / 60 + value(2) / 3600))};
    } else if (mode == QLatin1String("arc")) {
        int filled = 0;
        QString only;
        for (const QString &p : parts)
            if (!p.isEmpty()) {
                ++filled;
                only = p;
            }
        const std::optional<double> v = filled == 1 ? arcValue(only) : std::nullopt;
        if (v) {
            const double b = std::abs(*v);
            qint64 d = qint64(std::floor(b));
            qint64 m = qint64(std::floor((b - double(d)) * 60));
            double sec = std::round((b - double(d) - double(m) / 60) * 3600 * 1e6) / 1e6;
            if (sec >= 60) {
                m += 1;
                sec -= 60;
            }
            if (m == 60) {
                m = 0;
                d += 1;
            }
            negativeZero = *v < 0 && d == 0;
            parts = QStringList{(*v < 0 ? QStringLiteral("-") : QString()) + QString::number(d),
                m == 0 && sec == 0 ? QString() : QString::number(m), sec == 0 ? QString() : siDouble(sec)};
        }
    }
    const QString marks[] = {symbolFor(o[QStringLiteral("angle-symbol-degree")]),
        symbolFor(o[QStringLiteral("angle-symbol-minute")]), symbolFor(o[QStringLiteral("angle-symbol-second")])};
    const bool fills[] = {o.flag(QStringLiteral("fill-angle-degrees")), o.flag(QStringLiteral("fill-angle-minutes")),
        o.flag(QStringLiteral("fill-angle-seconds"))};
    bool any = false;
    for (const QString &p : parts) any = any || !p.isEmpty();
    std::vector<QString> out;
    for (int i = 0; i < parts.size(); ++i) {
        if (i == 0 && negativeZero)
            out.push_back(withSymbolOverDecimal(parts[i], marks[i], o.apply(QStringLiteral("retain-negative-zero"))));
        else if (!parts[i].isEmpty()) out.push_back(withSymbolOverDecimal(parts[i], marks[i], o));
        else if (fills[i] && any) out.push_back(withSymbolOverDecimal(QStringLiteral("0"), marks[i], o));
    }
    return joined(out, o[QStringLiteral("angle-separator")]);
}

} // namespace tesk::latex::pkg
