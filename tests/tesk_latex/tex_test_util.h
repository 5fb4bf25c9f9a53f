#pragma once
// Helpers of the TeX library tests: an expander over the built-in layer with a name test
// made from the symbol tables (the parser supplies the real one), and a compact text form of
// token lists.
#include "tesk_latex/macros/builtins.h"
#include "tesk_latex/macros/expander.h"
#include "tesk_latex/macros/registers.h"
#include "tesk_latex/macros/scanner.h"
#include "tesk_latex/symbols/symbols.h"

#include <QString>
#include <optional>
#include <ostream>
#include <vector>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace tesk::latex::test {

// Token texts joined; a control word gets a blank before a following letter.
inline QString show(const TokenList &tokens)
{
    QString s;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        s += t.isSpace() ? QStringLiteral(" ") : t.text;
        if (t.kind == TokenKind::controlWord && i + 1 < tokens.size()) {
            const Token &n = tokens[i + 1];
            if (n.kind == TokenKind::character && !n.text.isEmpty() && n.text[0].isLetter() &&
                n.text[0].unicode() < 128)
                s += QLatin1Char(' ');
        }
    }
    return s;
}

struct Expansion {
    TokenList tokens;
    std::vector<Diagnostic> diagnostics;
    std::optional<LimitExceeded> limit;
    QString text() const { return show(tokens); }
    QString codes() const
    {
        QStringList c;
        for (const auto &d : diagnostics) c << d.code;
        return c.join(QLatin1Char(','));
    }
};

inline bool knownName(const MacroTable &table, const QString &name)
{
    return table.hasOwn(name) || mathSymbols().contains(name) || textSymbols().contains(name) ||
           accents().contains(name) ||
           (name.startsWith(QLatin1Char('{')) &&
               (name == QLatin1String("{matrix}") || name == QLatin1String("{align}")));
}

// One parse's engine: a table over the built-in layer with a group open, and an expander.
class Engine {
public:
    explicit Engine(const QString &source, Mode mode = Mode::math, ExpanderLimits limits = {})
        : source_(source), table(builtinMacroMap()),
          x(
              Lexer(source_), table, [this](const QString &n) { return knownName(table, n); },
              [this](const Diagnostic &d) { diagnostics.push_back(d); }, limits)
    {
        table.beginGroup();
        x.setMode(mode);
    }
    // Every expanded token up to the end, or up to a limit. A register command standing
    // where the parser would meet it is assigned, as the parser does.
    Expansion run()
    {
        Expansion e;
        try {
            for (;;) {
                Token t = x.pop();
                if (t.isEof()) break;
                // Braces open and close groups, as the parser's groups do.
                if (isOpenBrace(t)) table.beginGroup();
                if (isCloseBrace(t)) table.endGroup();
                if (t.isControl() && !t.noexpand && (isNumbered(t.text) || registerOf(table, t.text))) {
                    x.push(t);
                    TexScanner s(x);
                    if (auto r = s.reg(t)) {
                        assignRegister(x, *r);
                        continue;
                    }
                    x.popRaw();
                }
                e.tokens.push_back(std::move(t));
            }
        } catch (const LimitExceeded &l) {
            e.limit = l;
        }
        e.diagnostics = diagnostics;
        return e;
    }

    static bool isNumbered(const QString &n)
    {
        return n == QLatin1String("\\count") || n == QLatin1String("\\dimen") || n == QLatin1String("\\skip") ||
               n == QLatin1String("\\muskip") || n == QLatin1String("\\toks");
    }

    QString source_;
    MacroTable table;
    std::vector<Diagnostic> diagnostics;
    MacroExpander x;
};

inline Expansion expand(const QString &source, Mode mode = Mode::math) { return Engine(source, mode).run(); }
inline QString expanded(const QString &source, Mode mode = Mode::math) { return expand(source, mode).text(); }

} // namespace tesk::latex::test
