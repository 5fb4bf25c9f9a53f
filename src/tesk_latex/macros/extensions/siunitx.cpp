// The SI-unit commands: each reads its own option list and arguments as text, formats them
// with the settings in force, and hands "{" + TeX + "}" back (the group left open when the
// input ended inside an argument). The declarations change the settings, which live in the
// macro table's grouped state: a \sisetup inside a group ends with the group, and every
// parse starts from the defaults because every parse has its own table.
#include "tesk_latex/macros/extensions/siunitx.h"

#include "tesk_latex/macros/extensions/args.h"
#include "tesk_latex/macros/extensions/physics.h"
#include "tesk_latex/lexer/lexer.h"

#include <QRegularExpression>

namespace tesk::latex::pkg {

namespace {

// The state key of the settings: the leading control character keeps TeX source from ever
// naming it.
const QString &stateKey()
{
    static const QString k = QChar(1) + QStringLiteral("siunitx settings");
    return k;
}

void setSiOptions(MacroExpander &x, SiOptions o)
{
    o.work = nullptr;
    x.table().setState(stateKey(), std::make_any<SiOptions>(std::move(o)));
}

// The argument text of a mandatory argument cut off by the end of the input, without the
// control word still being typed at its end.
QString cutText(const MacroArgument &a)
{
    static const QRegularExpression partial(QStringLiteral("\\\\[A-Za-z]*$"));
    QString t = text(a.tokens);
    if (a.missing) t.remove(partial);
    return t;
}

using SiHandler = std::function<QString(const SiOptions &, const QStringList &, const std::optional<QString> &)>;

TokenList siCall(MacroExpander &x, const Token &t, int n, const SiHandler &handler, bool preUnit)
{
    const std::optional<MacroArgument> options = x.readOptionalArgument();
    if (options && options->missing) return out(t, options->end, Parts("{"));
    int end = options ? options->end : t.span.end;
    QStringList texts;
    std::optional<QString> pre;
    bool missing = false;
    for (int i = 0; i < n && !missing; ++i) {
        if (preUnit && i == 1) {
            const std::optional<MacroArgument> p = x.readOptionalArgument();
            if (p && p->missing) return out(t, p->end, Parts("{"));
            if (p) {
                pre = text(p->tokens);
                end = p->end;
            }
        }
        const MacroArgument a = x.readArgument();
        texts << cutText(a);
        end = std::max(end, a.end);
        missing = a.missing;
    }
    while (texts.size() < n) texts << QString();
    SiOptions o = siOptions(x);
    if (options) o = std::move(o).apply(text(options->tokens));
    SiWork work;
    // A text this long lexes to more tokens than a parse may produce: stop building it.
    work.textCap = std::max<qint64>(4 * qint64(x.limits().maxTokens), 1 << 16);
    o.work = &work;
    const QString body = handler(o, texts, pre);
    // The user units a command expanded count against the token budget like produced tokens.
    if (work.unitTokensExpanded > 0) x.chargeTokens(work.unitTokensExpanded, t);
    if (work.overflow || body.size() > work.textCap) x.chargeTokens(qint64(x.limits().maxTokens) + 1, t);
    // Each number makes a text of its own: lexed directly, not kept in the cache of fixed texts.
    TokenList tokens = tokenize(QStringLiteral("{") + body + (missing ? QString() : QStringLiteral("}")));
    const SourceSpan span(t.span.start, std::max(t.span.end, end));
    for (Token &tok : tokens) tok.span = span;
    return tokens;
}

MacroPtr si(int n, SiHandler handler, bool preUnit = false)
{
    return std::make_shared<FunctionMacro>([n, handler = std::move(handler), preUnit](MacroExpander &x,
                                               const Token &t) { return siCall(x, t, n, handler, preUnit); });
}

using DeclareHandler = std::function<SiOptions(SiOptions, const QStringList &, const std::optional<QString> &)>;

MacroPtr siDeclare(int n, DeclareHandler handler, bool option = false)
{
    return std::make_shared<FunctionMacro>(
        [n, handler = std::move(handler), option](MacroExpander &x, const Token &) -> TokenList {
            std::optional<QString> list;
            if (option) {
                const std::optional<MacroArgument> o = x.readOptionalArgument();
                if (o && o->missing) return {};
                if (o) list = text(o->tokens);
            }
            QStringList texts;
            for (int i = 0; i < n; ++i) {
                const MacroArgument a = x.readArgument();
                if (a.missing) return {};
                texts << text(a.tokens).trimmed();
            }
            SiOptions current = siOptions(x);
            // Dropping the table's copy first lets the declaration change the maps in place when
            // this group already saved the settings it must restore (10,000 declarations stay
            // linear).
            x.table().setState(stateKey(), std::any());
            setSiOptions(x, handler(std::move(current), texts, list));
            return {};
        });
}

const QRegularExpression &keysAlone()
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*[a-z]{2,}(-[a-z]{2,})+\\s*(,\\s*[a-z]{2,}(-[a-z]{2,})+\\s*)*$"));
    return re;
}

const MacroPtr &siQuantity()
{
    static const MacroPtr q = si(2, [](const SiOptions &o, const QStringList &a, const std::optional<QString> &) {
        return quantityToTex(a[0], a[1], o);
    });
    return q;
}

// \qty is both the SI quantity and the physics package's automatic brackets: a look at the
// raw input decides.
TokenList qtyDispatch(MacroExpander &x, const Token &t)
{
    auto run = [&](const MacroPtr &def) { return static_cast<const FunctionMacro &>(*def).call(x, t); };
    x.skipRawSpaces();
    const Token next = x.peekRaw();
    if (next.isChar(u'(') || next.isChar(u'|') || next.isCommand(u"\\big") || next.isCommand(u"\\Big") ||
        next.isCommand(u"\\bigg") || next.isCommand(u"\\Bigg"))
        return run(quantityCommand());
    if (!next.isChar(u'[')) return run(siQuantity());
    TokenList taken{x.popRaw()};
    int depth = 0, brackets = 1;
    for (;;) {
        const Token tok = x.popRaw();
        if (tok.isEof()) {
            x.pushAll(taken);
            return run(siQuantity());
        }
        taken.push_back(tok);
        if (isOpenBrace(tok)) ++depth;
        else if (isCloseBrace(tok)) --depth;
        else if (depth == 0 && tok.isChar(u'[')) ++brackets;
        else if (depth == 0 && tok.isChar(u']') && --brackets == 0) break;
    }
    const QString inside = text(TokenList(taken.begin() + 1, taken.end() - 1));
    x.skipRawSpaces();
    const bool brace = isOpenBrace(x.peekRaw());
    const bool siForm = brace && (inside.contains(QLatin1Char('=')) || inside.trimmed().isEmpty() ||
                                     keysAlone().match(inside).hasMatch());
    x.pushAll(taken);
    return run(siForm ? siQuantity() : quantityCommand());
}

OrderedMacros build()
{
    OrderedMacros m;
    auto add = [&m](const char *name, MacroPtr def) {
        m.names << QString::fromLatin1(name);
        m.entries.insert(QString::fromLatin1(name), std::move(def));
    };
    using A = const QStringList &;
    using O = const SiOptions &;
    using P = const std::optional<QString> &;
    const MacroPtr num = si(1, [](O o, A a, P) { return numToTex(a[0], o); });
    add("\\num", num);
    add("\\tablenum", num);
    const MacroPtr unit = si(1, [](O o, A a, P) { return unitToTex(a[0], o); });
    add("\\si", unit);
    add("\\unit", unit);
    add("\\SI", si(
                    2,
                    [](O o, A a, P pre) {
                        const QString q = quantityToTex(a[0], a[1], o);
                        return pre && !pre->trimmed().isEmpty() ? unitToTex(*pre, o) + q : q;
                    },
                    true));
    add("\\qty", std::make_shared<FunctionMacro>(qtyDispatch));
    add("\\ang", si(1, [](O o, A a, P) { return angleToTex(a[0], o); }));
    add("\\duration", si(1, [](O o, A a, P) { return durationToTex(a[0], o); }));
    add("\\numrange", si(2, [](O o, A a, P) { return rangeToTex(a[0], a[1], o); }));
    const MacroPtr range = si(3, [](O o, A a, P) { return rangeToTex(a[0], a[1], o, a[2]); });
    add("\\SIrange", range);
    add("\\qtyrange", range);
    add("\\numlist", si(1, [](O o, A a, P) { return listToTex(a[0], o); }));
    const MacroPtr list = si(2, [](O o, A a, P) { return listToTex(a[0], o, a[1]); });
    add("\\SIlist", list);
    add("\\qtylist", list);
    add("\\numproduct", si(1, [](O o, A a, P) { return productToTex(a[0], o); }));
    add("\\qtyproduct", si(2, [](O o, A a, P) { return productToTex(a[0], o, a[1]); }));
    add("\\complexnum", si(1, [](O o, A a, P) { return complexToTex(a[0], o); }));
    add("\\complexqty", si(2, [](O o, A a, P) { return complexQuantityToTex(a[0], a[1], o); }));
    add("\\sisetup", siDeclare(1, [](SiOptions o, A a, P) { return std::move(o).apply(a[0]); }));
    add("\\DeclareSIUnit",
        siDeclare(
            2, [](SiOptions o, A a, P list) { return std::move(o).declareUnit(a[0], a[1], list); }, true));
    const MacroPtr prefix = siDeclare(3, [](SiOptions o, A a, P) { return std::move(o).declarePrefix(a[0], a[1]); });
    add("\\DeclareSIPrefix", prefix);
    add("\\DeclareSIQualifier",
        siDeclare(2, [](SiOptions o, A a, P) { return std::move(o).declareQualifier(a[0], a[1]); }));
    add("\\DeclareSIPower",
        siDeclare(3, [](SiOptions o, A a, P) { return std::move(o).declarePower(a[0], a[1], a[2]); }));
    add("\\DeclareBinaryPrefix", prefix);
    add("\\DeclareSIPrePower",
        siDeclare(2, [](SiOptions o, A a, P) { return std::move(o).declarePower(a[0], QString(), a[1]); }));
    add("\\DeclareSIPostPower",
        siDeclare(2, [](SiOptions o, A a, P) { return std::move(o).declarePower(QString(), a[0], a[1]); }));
    return m;
}

} // namespace

SiOptions siOptions(const MacroExpander &x)
{
    if (const SiOptions *o = x.table().stateAs<SiOptions>(stateKey())) return *o;
    return {};
}

const OrderedMacros &siunitxCommands()
{
    static const OrderedMacros m = build();
    return m;
}

} // namespace tesk::latex::pkg
