// TeX's conditionals. Each evaluates its test when expanded and then lets the true branch
// through or skips the false branch, unexpanded, to the matching \else, \or or \fi. The
// skipper knows \fi, \else, \or and the conditionals by their definition objects, so a
// name let to one of them behaves like it.
#include "tesk_latex/macros/commands.h"

#include <cmath>
#include <unordered_map>

namespace tesk::latex::detail {
namespace {

using Test = std::function<bool(MacroExpander &, const Token &)>;

struct Conditionals {
    MacroPtr fi, elseDef, orDef, ifcase, iftrue, iffalse;
    std::unordered_map<const MacroDefinition *, Test> tests; // every conditional but \ifcase
};

Conditionals &conds();

enum class End { fi, elseBranch, orBranch, eof };

End skip(MacroExpander &x, bool stopAtElse, bool stopAtOr)
{
    const Conditionals &c = conds();
    int depth = 0;
    for (;;) {
        const Token t = x.popRaw();
        if (t.isEof()) return End::eof;
        if (!t.isControl() || t.noexpand) continue;
        const MacroPtr d = x.table()[t.text];
        if (!d) continue;
        if (c.tests.count(d.get()) || d == c.ifcase) {
            ++depth;
        } else if (d == c.fi) {
            if (depth == 0) return End::fi;
            --depth;
        } else if (depth == 0 && stopAtElse && d == c.elseDef) {
            return End::elseBranch;
        } else if (depth == 0 && stopAtOr && d == c.orDef) {
            return End::orBranch;
        }
    }
}

void branch(MacroExpander &x, bool result)
{
    if (result) {
        ++x.openConditionals;
        return;
    }
    if (skip(x, true, false) == End::elseBranch) ++x.openConditionals;
}

MacroPtr conditional(Conditionals &c, Test test)
{
    auto def = std::make_shared<FunctionMacro>([test](MacroExpander &x, const Token &t) -> TokenList {
        branch(x, test(x, t));
        return {};
    });
    c.tests.emplace(def.get(), std::move(test));
    return def;
}

QChar relation(MacroExpander &x, const Token &command)
{
    x.skipSpaces();
    const Token t = x.peek();
    if (t.isEof()) return QLatin1Char('=');
    if (t.isChar(u'<') || t.isChar(u'=') || t.isChar(u'>')) {
        x.pop();
        return t.text[0];
    }
    x.report(QStringLiteral("missingRelation"), QStringLiteral("Missing = inserted for %1").arg(command.text), t.span);
    return QLatin1Char('=');
}

// What \ifx compares: equal exactly when TeX finds the meanings equal.
struct Meaning {
    enum Kind { undefined, chr, noexpand, reg, cs, let, def } kind = undefined;
    int tokenKind = 0;
    QString text;
    MacroPtr definition;
};

Meaning meaning(MacroExpander &x, const Token &t)
{
    if (t.kind == TokenKind::character && !t.isChar(u'~')) return {Meaning::chr, int(t.kind), t.text, nullptr};
    if (t.isEof()) return {Meaning::chr, int(t.kind), QString(), nullptr};
    if (t.kind == TokenKind::space || t.kind == TokenKind::verb) return {Meaning::chr, int(t.kind), t.text, nullptr};
    if (t.noexpand) return {Meaning::noexpand, 0, t.text, nullptr};
    const MacroPtr d = x.table()[t.text];
    if (!d) {
        if (auto r = registerOf(x.table(), t.text)) return {Meaning::reg, 0, r->name, nullptr};
        if (x.isDefined(t.text)) return {Meaning::cs, 0, t.text, nullptr};
        return {};
    }
    if (const TokenMacro *tm = macroAs<TokenMacro>(d); tm && tm->letChar)
        return {Meaning::chr, int(tm->letChar->kind), tm->letChar->text, nullptr};
    if (const LetMacro *lm = macroAs<LetMacro>(d)) return {Meaning::let, int(lm->token.kind), lm->token.text, nullptr};
    return {Meaning::def, 0, QString(), d};
}

bool sameMeaning(const Meaning &a, const Meaning &b)
{
    if (a.kind != b.kind) return false;
    if (a.kind != Meaning::def) return a.tokenKind == b.tokenKind && a.text == b.text;
    if (a.definition == b.definition) return true;
    const TokenMacro *p = macroAs<TokenMacro>(a.definition);
    const TokenMacro *q = macroAs<TokenMacro>(b.definition);
    if (!p || !q || p->numArgs != q->numArgs || p->optionalDefault.has_value() != q->optionalDefault.has_value())
        return false;
    const TokenList &pb = p->body(), &qb = q->body();
    if (pb.size() != qb.size()) return false;
    for (size_t i = 0; i < pb.size(); ++i)
        if (pb[i] != qb[i]) return false;
    return true;
}

int category(const Token &t)
{
    if (t.isControl()) return 16;
    if (t.isSpace()) return 10;
    if (t.kind == TokenKind::character && t.noexpand) return 12;
    if (t.text.size() != 1) return 12;
    switch (t.text[0].unicode()) {
    case u'{': return 1;
    case u'}': return 2;
    case u'$': return 3;
    case u'&': return 4;
    case u'#': return 6;
    case u'^': return 7;
    case u'_': return 8;
    case u'~': return 13;
    default: break;
    }
    const char16_t c = t.text[0].unicode();
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return 11;
    return 12;
}

TokenList endBranch(MacroExpander &x, const Token &t)
{
    if (x.openConditionals == 0) {
        x.report(QStringLiteral("extraElse"), QStringLiteral("Extra %1").arg(t.text), t.span, Severity::warning);
        return {};
    }
    --x.openConditionals;
    skip(x, false, false);
    return {};
}

Conditionals &conds()
{
    static Conditionals c = [] {
        Conditionals k;
        k.fi = std::make_shared<FunctionMacro>([](MacroExpander &x, const Token &t) -> TokenList {
            if (x.openConditionals == 0)
                x.report(QStringLiteral("extraFi"), QStringLiteral("Extra %1").arg(t.text), t.span, Severity::warning);
            else --x.openConditionals;
            return {};
        });
        k.elseDef = std::make_shared<FunctionMacro>(endBranch);
        k.orDef = std::make_shared<FunctionMacro>(endBranch);
        k.ifcase = std::make_shared<FunctionMacro>([](MacroExpander &x, const Token &) -> TokenList {
            TexScanner s(x);
            qint64 n = s.scanInt().value_or(0);
            if (n < 0) n = -1;
            while (n != 0) {
                const End e = skip(x, true, true);
                if (e == End::orBranch) {
                    if (n > 0) --n;
                    continue;
                }
                if (e == End::elseBranch) break;
                return {};
            }
            ++x.openConditionals;
            return {};
        });
        k.iftrue = conditional(k, [](MacroExpander &, const Token &) { return true; });
        k.iffalse = conditional(k, [](MacroExpander &, const Token &) { return false; });
        return k;
    }();
    return c;
}

} // namespace

MacroPtr fiDefinition() { return conds().fi; }

void addConditionals(LayerBuilder &b)
{
    Conditionals &c = conds();
    b.add(QStringLiteral("\\fi"), c.fi);
    b.add(QStringLiteral("\\else"), c.elseDef);
    b.add(QStringLiteral("\\or"), c.orDef);
    b.add(QStringLiteral("\\ifcase"), c.ifcase);
    b.add(QStringLiteral("\\iftrue"), c.iftrue);
    b.add(QStringLiteral("\\iffalse"), c.iffalse);
    static const std::vector<std::pair<const char *, MacroPtr>> more = [&] {
        std::vector<std::pair<const char *, MacroPtr>> v;
        v.emplace_back("\\ifnum", conditional(c, [](MacroExpander &x, const Token &t) {
            TexScanner s(x);
            const qint64 a = s.scanInt().value_or(0);
            const QChar r = relation(x, t);
            const qint64 b = TexScanner(x).scanInt().value_or(0);
            return r == QLatin1Char('<') ? a < b : r == QLatin1Char('>') ? a > b : a == b;
        }));
        v.emplace_back("\\ifdim", conditional(c, [](MacroExpander &x, const Token &t) {
            const double a = TexScanner(x).scanDimen().value_or(TexLength()).pointEquivalent();
            const QChar r = relation(x, t);
            const double b = TexScanner(x).scanDimen().value_or(TexLength()).pointEquivalent();
            constexpr double sp = 1.0 / 65536.0;
            return r == QLatin1Char('<') ? a < b - sp : r == QLatin1Char('>') ? a > b + sp : std::fabs(a - b) < sp;
        }));
        v.emplace_back("\\ifodd", conditional(c, [](MacroExpander &x, const Token &) {
            return TexScanner(x).scanInt().value_or(0) % 2 != 0;
        }));
        v.emplace_back(
            "\\ifmmode", conditional(c, [](MacroExpander &x, const Token &) { return x.mode() == Mode::math; }));
        v.emplace_back(
            "\\ifhmode", conditional(c, [](MacroExpander &x, const Token &) { return x.mode() == Mode::text; }));
        v.emplace_back("\\ifvmode", conditional(c, [](MacroExpander &, const Token &) { return false; }));
        v.emplace_back("\\ifinner", conditional(c, [](MacroExpander &, const Token &) { return false; }));
        v.emplace_back("\\ifvoid", conditional(c, [](MacroExpander &x, const Token &) {
            TexScanner(x).scanInt();
            return true;
        }));
        v.emplace_back("\\ifx", conditional(c, [](MacroExpander &x, const Token &) {
            const Token a = x.popRaw();
            const Token b = x.popRaw();
            return sameMeaning(meaning(x, a), meaning(x, b));
        }));
        v.emplace_back("\\if", conditional(c, [](MacroExpander &x, const Token &) {
            const Token a = x.pop();
            const Token b = x.pop();
            if (a.isControl() && b.isControl()) return true;
            if (a.isControl() != b.isControl()) return false;
            return a.text == b.text;
        }));
        v.emplace_back("\\ifcat", conditional(c, [](MacroExpander &x, const Token &) {
            const Token a = x.pop();
            const Token b = x.pop();
            return category(a) == category(b);
        }));
        v.emplace_back("\\ifdefined", conditional(c, [](MacroExpander &x, const Token &) {
            const Token t = x.popRaw();
            if (t.isEof()) return false;
            if (t.kind == TokenKind::character && !t.isChar(u'~')) return true;
            return definedName(x, t.text);
        }));
        v.emplace_back("\\ifcsname", conditional(c, [](MacroExpander &x, const Token &) {
            const auto name = csnameText(x);
            return name && definedName(x, *name);
        }));
        v.emplace_back("\\unless", std::make_shared<FunctionMacro>([](MacroExpander &x, const Token &) -> TokenList {
            const Token t = x.popRaw();
            if (t.isControl()) {
                const MacroPtr d = x.table()[t.text];
                auto it = d ? conds().tests.find(d.get()) : conds().tests.end();
                if (it != conds().tests.end()) {
                    branch(x, !it->second(x, t));
                    return {};
                }
            }
            x.report(
                QStringLiteral("invalidUnless"), QStringLiteral("\\unless must be followed by a conditional"), t.span);
            if (!t.isEof()) x.push(t);
            return {};
        }));
        v.emplace_back("\\newif", std::make_shared<FunctionMacro>([](MacroExpander &x, const Token &cmd) -> TokenList {
            const Token t = x.popRaw();
            if (!t.isControl() || !t.text.startsWith(QLatin1String("\\if"))) {
                x.report(QStringLiteral("invalidDefinition"), QStringLiteral("\\newif needs a name starting with \\if"),
                    t.span);
                return {};
            }
            const QString stem = t.text.mid(3);
            x.table().set(t.text, conds().iffalse, true);
            x.table().set(QStringLiteral("\\") + stem + QStringLiteral("true"),
                std::make_shared<TokenMacro>(
                    lexAt(QStringLiteral("\\let") + t.text + QStringLiteral("\\iftrue"), cmd.span)),
                true);
            x.table().set(QStringLiteral("\\") + stem + QStringLiteral("false"),
                std::make_shared<TokenMacro>(
                    lexAt(QStringLiteral("\\let") + t.text + QStringLiteral("\\iffalse"), cmd.span)),
                true);
            return {};
        }));
        return v;
    }();
    for (const auto &[n, d] : more) b.add(QString::fromLatin1(n), d);
}

} // namespace tesk::latex::detail
