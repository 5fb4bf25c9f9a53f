#pragma once
// Reads TeX quantities from the expanded input the way TeX's scanning routines do:
// integers with radix prefixes, dimensions with units, glue, keywords, registers, internal
// quantities and the e-TeX expressions \numexpr, \dimexpr, \glueexpr and \muexpr. Written for
// source that may stop early: a diagnostic that would point at the end of the input is held
// back and the incomplete flag set instead. Nested scans (\count\count..., parentheses,
// unary minus chains) are bounded by the expander's nesting limit.
#include "tesk_latex/macros/expander.h"
#include "tesk_latex/macros/registers.h"

#include <functional>

namespace tesk::latex {

class TexScanner {
public:
    using ErrorCallback = std::function<void(const QString &code, const QString &message, SourceSpan span)>;

    explicit TexScanner(MacroExpander &x, ErrorCallback onError = {}, bool box = false);

    std::optional<qint64> scanInt();
    std::optional<TexLength> scanDimen();
    std::optional<TexGlue> scanGlue(bool mu = false);
    bool keyword(const QString &word);
    // The register the token names (it must be next; it is taken, with the number after
    // \count and its kin); none when it names none (then it stays).
    std::optional<RegisterRef> reg(const Token &token);
    // The value after a register command, by kind (optional "=" first).
    std::optional<RegisterValue> value(const RegisterRef &ref);
    // An internal quantity starting with the token (taken); none when it starts none.
    std::optional<RegisterValue> internal(const Token &t);

    bool incomplete() const { return incomplete_; }
    bool keywordAtEnd() const { return keywordAtEnd_; }
    MacroExpander &expander() { return x_; }

    static RegisterValue add(const RegisterValue &a, const RegisterValue &b, int sign);
    static RegisterValue mul(const RegisterValue &v, double factor);

    // Runs a scan over a token list followed by the end-of-scan marker and reports
    // "Invalid value '...'" at span when the scan left anything but spaces.
    template <class R>
    static R scanTokens(
        MacroExpander &x, const TokenList &tokens, SourceSpan span, const std::function<R(TexScanner &)> &scan);

private:
    enum class ExprKind { number, dimen, glue, mu };
    int sign();
    std::optional<QString> decimal();
    TexLength unit(const Token &t, bool mu, double x);
    std::pair<double, int> stretch(bool mu);
    void optionalSpace();
    void skipSpaces();
    void reportError(const QString &code, const QString &message, SourceSpan span);
    RegisterValue expression(ExprKind k);
    RegisterValue exprSum(ExprKind k);
    RegisterValue exprTerm(ExprKind k);
    RegisterValue exprFactor(ExprKind k);

    MacroExpander &x_;
    ErrorCallback onError_;
    bool box_;
    bool incomplete_ = false;
    bool keywordAtEnd_ = false;
};

// The marker a scan must not read past: "\@endscan" marked noexpand.
Token scanEnd(SourceSpan span);
// The tokens as source text: a space gives " ", a control word is followed by one blank.
QString tokensText(const TokenList &tokens);
void finishScanTokens(MacroExpander &x, const TokenList &tokens, SourceSpan span);

template <class R>
R TexScanner::scanTokens(
    MacroExpander &x, const TokenList &tokens, SourceSpan span, const std::function<R(TexScanner &)> &scan)
{
    TokenList all = tokens;
    all.push_back(scanEnd(span));
    x.pushAll(all);
    TexScanner s(x);
    R result = scan(s);
    finishScanTokens(x, tokens, span);
    return result;
}

} // namespace tesk::latex
