// The SI settings record: the option keys with their defaults, option lists, the older
// key names, the declarations and the options a unit brings along.
#include "tesk_latex/macros/extensions/siunitx.h"

namespace tesk::latex::pkg {

namespace {

// The table is built on the first call and shared read-only by every SiOptions object, so a
// settings object needs to hold only the keys that were explicitly set. There is no row for
// per-mode; perMode() supplies its fallback.
const SiOptions::Map &defaults()
{
    static const SiOptions::Map d = [] {
        SiOptions::Map m;
        const char *const rows[][2] = {
            // number input
            {"parse-numbers", "true"},
            {"input-decimal-markers", ".,"},
            {"input-complex-root", "ij"},
            {"retain-explicit-plus", "false"},
            {"retain-explicit-decimal-marker", "false"},
            {"retain-negative-zero", "false"},
            {"retain-zero-uncertainty", "false"},
            // number processing
            {"drop-uncertainty", "false"},
            {"drop-exponent", "false"},
            {"drop-zero-decimal", "false"},
            {"minimum-integer-digits", "0"},
            {"minimum-decimal-digits", "0"},
            {"exponent-mode", "input"},
            {"fixed-exponent", "0"},
            {"exponent-thresholds", "-3:3"},
            {"round-mode", "none"},
            {"round-precision", "2"},
            {"round-direction", "nearest"},
            {"round-half", "up"},
            {"round-pad", "true"},
            {"round-minimum", "0"},
            {"round-zero-positive", "true"},
            // number output
            // clang-format off
            {"output-decimal-marker", "."}, {"group-digits", "all"}, {"group-minimum-digits", "5"}, {"digit-group-size", "3"},
            {"group-separator", "\\,"}, {"print-implicit-plus", "false"}, {"print-mantissa-implicit-plus", "false"},
            {"print-exponent-implicit-plus", "false"}, {"print-unity-mantissa", "true"}, {"print-zero-exponent", "false"},
            {"print-zero-integer", "true"}, {"bracket-negative-numbers", "false"}, {"bracket-ambiguous-numbers", "true"}, {"exponent-base", "10"},
            {"exponent-product", "\\times"}, {"output-exponent-marker", ""}, {"tight-spacing", "false"}, {"uncertainty-mode", "compact"},
            {"uncertainty-separator", ""}, {"output-open-uncertainty", "("}, {"output-close-uncertainty", ")"}, {"zero-decimal-as-symbol", "false"},
            {"zero-symbol", "\\mbox{---}"}, {"color", ""}, {"number-color", ""}, {"negative-color", ""}, {"unit-color", ""},
            // clang-format on
            // units and quantities
            {"parse-units", "true"},
            {"unit-font-command", "\\mathrm"},
            {"inter-unit-product", "\\,"},
            {"per-symbol", "/"},
            {"fraction-command", "\\frac"},
            {"bracket-unit-denominator", "true"},
            {"power-half-as-sqrt", "false"},
            {"sticky-per", "false"},
            {"qualifier-mode", "subscript"},
            {"qualifier-phrase", ""},
            {"quantity-product", "\\,"},
            {"separate-uncertainty-units", "bracket"},
            // lists, ranges and products
            {"list-units", "repeat"},
            {"list-open-bracket", "("},
            {"list-close-bracket", ")"},
            {"range-units", "repeat"},
            {"range-open-bracket", "("},
            {"range-close-bracket", ")"},
            {"product-units", "repeat"},
            {"product-mode", "symbol"},
            {"product-symbol", "\\times"},
            {"product-open-bracket", "("},
            {"product-close-bracket", ")"},
            // complex numbers
            {"complex-mode", "input"},
            {"complex-angle-unit", "degrees"},
            {"complex-symbol-angle", "\\angle"},
            {"complex-root-position", "after-number"},
            {"output-complex-root", "\\mathrm{i}"},
            {"print-complex-unity", "false"},
            // angles and durations
            {"angle-mode", "input"},
            {"angle-symbol-degree", "\\degree"},
            {"angle-symbol-minute", "\\arcminute"},
            {"angle-symbol-second", "\\arcsecond"},
            {"angle-symbol-over-decimal", "false"},
            {"angle-separator", ""},
            {"fill-angle-degrees", "false"},
            {"fill-angle-minutes", "false"},
            {"fill-angle-seconds", "false"},
            {"duration-unit-hour", "\\hour"},
            {"duration-unit-minute", "\\minute"},
            {"duration-unit-second", "\\second"},
        };
        // A repeated key would silently keep the later row, because insert overwrites. The
        // conversion is Latin-1, so rows have to stay within that range.
        for (const auto &r : rows) m.insert(QString::fromLatin1(r[0]), QString::fromLatin1(r[1]));
        return m;
    }();
    return d;
}

// Options that a built-in unit brings along.
const SiOptions::Map &builtinUnitOptions()
{
    // Keys are matched against the whole trimmed unit text in forUnit(), and the values are option
    // lists in the same syntax that apply() reads. The braces matter: {} gives a present but empty
    // value, whereas a key without any value would become "true".
    static const SiOptions::Map m = {
        {QStringLiteral("\\arcminute"), QStringLiteral("quantity-product = {}")},
        {QStringLiteral("\\arcsecond"), QStringLiteral("quantity-product = {}")},
        {QStringLiteral("\\degree"), QStringLiteral("quantity-product = {}")},
        {QStringLiteral("\\kWh"), QStringLiteral("inter-unit-product = {}")},
    };
    return m;
}

// Reduces a normalised per-mode text to the three-way enum. Variants lose detail here, for example
// repeated-symbol becomes symbol and power-positive-first becomes power; the full text stays in
// settings_. Unknown text counts as power.
PerMode fallbackFor(const QString &value)
{
    if (value == QLatin1String("symbol") || value == QLatin1String("repeated-symbol") ||
        value == QLatin1String("symbol-or-fraction"))
        return PerMode::symbol;
    if (value == QLatin1String("fraction")) return PerMode::fraction;
    return PerMode::power;
}

} // namespace

// Looks in the explicit settings first, then in the default table. A key found in neither yields
// an empty string, so a mistyped key name cannot be told apart from an option whose value is
// empty.
QString SiOptions::operator[](const QString &key) const
{
    if (auto it = settings_.constFind(key); it != settings_.cend()) return *it;
    return defaults().value(key);
}

// The fallback is used when the text is not a plain decimal integer or does not fit in 64 bits. An
// unset key with a default row does not reach it: round-precision gives 2 whatever fallback is
// passed.
qint64 SiOptions::intValue(const QString &key, qint64 fallback) const
{
    const QString v = (*this)[key].trimmed();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok, 10);
    return ok ? n : fallback;
}

// Stored text wins over the enum, so callers can receive finer values such as repeated-symbol or
// power-positive-first, not just the three names listed in the switch.
QString SiOptions::perMode() const
{
    if (auto it = settings_.constFind(QStringLiteral("per-mode")); it != settings_.cend()) return *it;
    switch (perMode_) {
    case PerMode::fraction: return QStringLiteral("fraction");
    case PerMode::symbol: return QStringLiteral("symbol");
    case PerMode::power: break;
    }
    return QStringLiteral("power");
}

// Splits a list such as "a={1,2}, b" into a with value 1,2 and b with no value. Order and
// duplicates are kept, which lets a later entry override an earlier one when apply() stores them
// in turn.
KeyValues siKeyValues(const QString &text)
{
    KeyValues out;
    // Handles the text between two top-level commas. Blank pieces are dropped, so doubled or
    // trailing commas do no harm.
    auto piece = [&out](QStringView p) {
        if (p.trimmed().isEmpty()) return;
        int depth = 0;
        for (qsizetype i = 0; i < p.size(); ++i) {
            const QChar c = p[i];
            // Only the first equals sign outside braces separates key from value. Later ones
            // belong to the value, so "a=b=c" gives key a with value b=c.
            if (c == QLatin1Char('{')) ++depth;
            else if (c == QLatin1Char('}')) --depth;
            else if (c == QLatin1Char('=') && depth == 0) {
                out.emplace_back(p.left(i).trimmed().toString(), siUnbrace(p.mid(i + 1).toString()));
                return;
            }
        }
        // No separator was found. nullopt keeps a bare key distinct from "key=", whose value is an
        // empty string; apply() turns only the former into "true".
        out.emplace_back(p.trimmed().toString(), std::nullopt);
    };
    int depth = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('{')) ++depth;
        else if (c == QLatin1Char('}')) --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            piece(QStringView(text).mid(from, i - from));
            from = i + 1;
        }
    }
    // The last piece has no comma after it, so the loop has not handed it over yet.
    piece(QStringView(text).mid(from));
    return out;
}

// Trims, then removes at most one pair of braces, and only if that pair encloses the whole text.
// Blanks inside the braces survive, which is how a value can carry deliberate spaces: "{ x }"
// becomes " x ".
QString siUnbrace(const QString &value)
{
    const QString t = value.trimmed();
    if (t.size() <= 1) return t;
    if (!t.startsWith(QLatin1Char('{')) || !t.endsWith(QLatin1Char('}'))) return t;
    int depth = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // The opening brace must be closed by the very last character. For "{a}{b}" the depth
        // returns to zero at index 2, so the text stays as it is; cutting off the ends would leave
        // "a}{b".
        if (t[i] == QLatin1Char('{')) ++depth;
        else if (t[i] == QLatin1Char('}') && --depth == 0) return i == t.size() - 1 ? t.mid(1, t.size() - 2) : t;
    }
    return t;
}

// Maps older key names and value spellings to the ones the default table and the lookups use. The
// result is a list because one input may set several options. Keys must arrive trimmed, as
// siKeyValues() delivers them; an unrecognised key passes through unchanged.
std::vector<std::pair<QString, QString>> siNormalise(const QString &key, const QString &value)
{
    auto one = [](const char *k, const QString &v) {
        return std::vector<std::pair<QString, QString>>{{QString::fromLatin1(k), v}};
    };
    const QString t = value.trimmed();
    if (key == QLatin1String("separate-uncertainty"))
        return one(
            "uncertainty-mode", t == QLatin1String("false") ? QStringLiteral("compact") : QStringLiteral("separate"));
    // The untrimmed value is passed on, since blanks kept by braces can be part of a product or
    // separator.
    if (key == QLatin1String("number-unit-product") || key == QLatin1String("number-unit-separator"))
        return one("quantity-product", value);
    if (key == QLatin1String("bracket-numbers")) return one("bracket-ambiguous-numbers", value);
    if (key == QLatin1String("retain-unity-mantissa")) return one("print-unity-mantissa", value);
    if (key == QLatin1String("retain-zero-exponent")) return one("print-zero-exponent", value);
    if (key == QLatin1String("add-integer-zero")) return one("print-zero-integer", value);
    if (key == QLatin1String("zero-decimal-to-integer")) return one("drop-zero-decimal", value);
    if (key == QLatin1String("omit-uncertainty")) return one("drop-uncertainty", value);
    // A yes/no switch becomes a threshold: true gives 4, so four-digit numbers are grouped as
    // well, and false gives 5, the same as the default.
    if (key == QLatin1String("group-four-digits"))
        return one("group-minimum-digits", t == QLatin1String("false") ? QStringLiteral("5") : QStringLiteral("4"));
    if (key == QLatin1String("arc-separator")) return one("angle-separator", value);
    // Singular is the stored spelling here and for qualifier-mode, but list-units, range-units and
    // product-units below are stored with the plural "brackets". Code comparing these values has
    // to use the matching form.
    if (key == QLatin1String("multi-part-units"))
        return one(
            "separate-uncertainty-units", value == QLatin1String("brackets") ? QStringLiteral("bracket") : value);
    if (key == QLatin1String("explicit-sign"))
        return one("retain-explicit-plus", value.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"));
    if (key == QLatin1String("scientific-notation"))
        return one("exponent-mode", value == QLatin1String("true")    ? QStringLiteral("scientific")
                                    : value == QLatin1String("false") ? QStringLiteral("input")
                                                                      : value);
    // The inline and display variants share one stored key, so whichever comes last in the list
    // decides for both.
    if (key == QLatin1String("per-mode") || key == QLatin1String("inline-per-mode") ||
        key == QLatin1String("display-per-mode"))
        return one("per-mode", value == QLatin1String("reciprocal") ? QStringLiteral("power")
                               : value == QLatin1String("reciprocal-positive-first")
                                   ? QStringLiteral("power-positive-first")
                                   : value);
    if (key == QLatin1String("qualifier-mode")) {
        if (value == QLatin1String("brackets")) return one("qualifier-mode", QStringLiteral("bracket"));
        if (value == QLatin1String("text")) return one("qualifier-mode", QStringLiteral("combine"));
        // The one case that writes two options: the mode becomes phrase, and the phrase itself is
        // set to a control space, replacing any earlier qualifier-phrase.
        if (value == QLatin1String("space"))
            return {{QStringLiteral("qualifier-mode"), QStringLiteral("phrase")},
                {QStringLiteral("qualifier-phrase"), QStringLiteral("\\ ")}};
        return one("qualifier-mode", value);
    }
    if (key == QLatin1String("list-units") || key == QLatin1String("range-units") ||
        key == QLatin1String("product-units"))
        return {{key, value == QLatin1String("bracket") ? QStringLiteral("brackets") : value}};
    if (key == QLatin1String("group-digits"))
        return one("group-digits", value == QLatin1String("true")    ? QStringLiteral("all")
                                   : value == QLatin1String("false") ? QStringLiteral("none")
                                                                     : value);
    return {{key, value}};
}

// Leaves this object untouched and works on a copy. The temporary is an rvalue, so the call
// selects the overload below instead of recursing into this one.
SiOptions SiOptions::apply(const QString &optionList) const &
{
    if (optionList.trimmed().isEmpty()) return *this;
    return SiOptions(*this).apply(optionList);
}

SiOptions SiOptions::apply(const QString &optionList) &&
{
    if (optionList.trimmed().isEmpty()) return std::move(*this);
    for (const auto &[key, value] : siKeyValues(optionList)) {
        // A bare key counts as "true" before normalising, so "group-digits" alone ends up as
        // "all".
        for (const auto &[k, v] : siNormalise(key, value.value_or(QStringLiteral("true")))) {
            settings_.insert(k, v);
            // Keeps the enum in step with the stored text, whichever of the per-mode spellings was
            // given.
            if (k == QLatin1String("per-mode")) perMode_ = fallbackFor(v);
        }
    }
    return std::move(*this);
}

// Consumes the object and hands it back, so calls can be chained; use the returned value
// afterwards, not the old one.
SiOptions SiOptions::declareUnit(
    const QString &name, const QString &definition, const std::optional<QString> &options) &&
{
    const QString n = name.trimmed();
    units_.insert(n, definition.trimmed());
    // Options from an earlier declaration of the same name must not leak into the new one when it
    // brings none.
    unitOptions_.remove(n);
    if (options) unitOptions_.insert(n, *options);
    return std::move(*this);
}

SiOptions SiOptions::declarePrefix(const QString &name, const QString &symbol) &&
{
    prefixes_.insert(name.trimmed(), symbol.trimmed());
    return std::move(*this);
}

SiOptions SiOptions::declareQualifier(const QString &name, const QString &symbol) &&
{
    qualifiers_.insert(name.trimmed(), symbol.trimmed());
    return std::move(*this);
}

// Both names share one map, and the tag records on which side each was declared: value 2 is stored
// as "pre:2" and "post:2". If the two names are equal, the second insert wins.
SiOptions SiOptions::declarePower(const QString &preName, const QString &postName, const QString &value) &&
{
    const QString v = value.trimmed();
    powers_.insert(preName.trimmed(), QStringLiteral("pre:") + v);
    powers_.insert(postName.trimmed(), QStringLiteral("post:") + v);
    return std::move(*this);
}

// Returns the settings to use for one unit. The lookup needs an exact match with the whole trimmed
// text, so a compound containing \degree does not pick up the options of \degree.
SiOptions SiOptions::forUnit(const QString &unitText) const
{
    const QString u = unitText.trimmed();
    auto it = unitOptions_.constFind(u);
    QString text;
    // A declared entry hides the built-in one completely, even when its option list is empty.
    if (it != unitOptions_.cend()) {
        text = *it;
    } else {
        auto b = builtinUnitOptions().constFind(u);
        if (b == builtinUnitOptions().cend()) return *this;
        text = *b;
    }
    const SiOptions applied = apply(text);
    // What the user or the command set wins over what the unit brings.
    SiOptions r = *this;
    // Explicit settings are laid back over the unit's options. For \degree, quantity-product
    // becomes empty when unset, but an explicitly set value stays. Table defaults are not in
    // settings_, so they do not block the unit's choice.
    Map merged = applied.settings_;
    for (auto s = settings_.cbegin(); s != settings_.cend(); ++s) merged.insert(s.key(), s.value());
    r.settings_ = std::move(merged);
    return r;
}

} // namespace tesk::latex::pkg
