// \DeclareMathOperator and the paired delimiters of mathtools.
#include "tesk_latex/macros/commands.h"

namespace tesk::latex::detail {
namespace {

// What one declared delimiter command needs at each use. With x unset, the command takes a single
// argument and ignores count and body. With x set, body is a template for count arguments, where
// an absent count means none. pre and post are output outside the delimiters and stay empty except
// for the XPP form.
struct Paired {
    TokenList left, right;
    bool x = false;
    std::optional<qint64> count;
    TokenList body, pre, post;
};

void append(TokenList &out, const TokenList &t) { out.insert(out.end(), t.begin(), t.end()); }

// Reads the star, the optional size and the arguments in that order, builds the content and then
// puts one of three delimiter forms around it. Generated commands and braces carry the span of the
// use, while the stored delimiter and template tokens keep their own.
TokenList usePaired(MacroExpander &x, const Token &cmd, const Paired &p)
{
    const SourceSpan s = cmd.span;
    x.skipRawSpaces();
    bool starred = false;
    if (x.peekRaw().isChar(u'*')) {
        x.popRaw();
        starred = true;
    }
    QString size;
    // After a star no size is looked for, so a following "[" is left for the argument reading.
    if (!starred)
        if (auto o = x.readOptionalArgument()) size = argText(o->tokens);
    TokenList content;
    if (!p.x) {
        content = x.readArgument().tokens;
    } else {
        // The clamp to 9 matches TeX's parameter limit of #1 to #9. A missing count, or one that
        // parseIntText() refused, reads no arguments.
        const int n = p.count ? int(std::clamp<qint64>(*p.count, 0, 9)) : 0;
        std::vector<TokenList> args;
        for (int i = 0; i < n; ++i) args.push_back(x.readArgument().tokens);
        // The replacement for \delimsize: \middle in the starred form, the given size such as \big
        // otherwise. With neither it stays empty, and \delimsize simply disappears from the
        // content.
        TokenList delimsize;
        if (starred) delimsize = {controlWord(QStringLiteral("\\middle"), s)};
        else if (!size.isEmpty()) delimsize = lexAt(size, s);
        // Fills the template in one pass. Inserted arguments are not scanned again, so a "#" or
        // \delimsize inside an argument stays as written. A "#" without a valid parameter number
        // behind it is copied like any other token; with two arguments, #3 therefore remains #3.
        for (size_t i = 0; i < p.body.size(); ++i) {
            const Token &t = p.body[i];
            if (t.isChar(u'#') && i + 1 < p.body.size()) {
                bool ok = false;
                const int k = p.body[i + 1].text.toInt(&ok);
                if (ok && k >= 1 && size_t(k) <= args.size()) {
                    append(content, args[size_t(k - 1)]);
                    // Steps over the parameter number; the loop's own increment steps over the
                    // "#".
                    ++i;
                    continue;
                }
            }
            if (t.isCommand(u"\\delimsize")) append(content, delimsize);
            else content.push_back(t);
        }
    }
    TokenList out = p.pre;
    const Token open = charToken(QStringLiteral("{"), s), close = charToken(QStringLiteral("}"), s);
    if (starred) {
        // The content gets no braces here, because a \middle that came from \delimsize must stand
        // at the same group level as its \left and \right.
        out.push_back(controlWord(QStringLiteral("\\left"), s));
        append(out, p.left);
        append(out, content);
        out.push_back(controlWord(QStringLiteral("\\right"), s));
        append(out, p.right);
    } else if (!size.isEmpty()) {
        // The size is completed by a suffix and lexed again: "\big" becomes \bigl before the left
        // delimiter and \bigr before the right one.
        append(out, lexAt(size + QLatin1Char('l'), s));
        append(out, p.left);
        out.push_back(open);
        append(out, content);
        out.push_back(close);
        append(out, lexAt(size + QLatin1Char('r'), s));
        append(out, p.right);
    } else {
        // With the delimiters ( and ) and the argument x this produces
        // \mathopen{(}{x}\mathclose{)}, which keeps the opening and closing spacing without
        // resizing anything.
        out.insert(out.end(), {controlWord(QStringLiteral("\\mathopen"), s), open});
        append(out, p.left);
        out.insert(out.end(), {close, open});
        append(out, content);
        out.insert(out.end(), {close, controlWord(QStringLiteral("\\mathclose"), s), open});
        append(out, p.right);
        out.push_back(close);
    }
    append(out, p.post);
    return out;
}

// The callback shares ownership of the description, which must outlive the declaring command. The
// callers fill it completely before they pass it here.
MacroPtr pairedMacro(std::shared_ptr<const Paired> p)
{
    return std::make_shared<FunctionMacro>([p](MacroExpander &x, const Token &t) { return usePaired(x, t, *p); });
}

} // namespace

void addPairedDelimiters(LayerBuilder &b)
{
    b.fn(QStringLiteral("\\DeclareMathOperator"), [](MacroExpander &x, const Token &cmd) -> TokenList {
        bool star = false;
        if (x.peekRaw().isChar(u'*')) {
            x.popRaw();
            star = true;
        }
        const auto name = x.readMacroName();
        // The text is read before the name is checked, so a declaration with an unusable name
        // still consumes its argument instead of leaving it in the formula. The paired
        // declarations below keep to the same order.
        const TokenList text = x.readArgument().tokens;
        if (!name) return {};
        // The star belongs to the command token's own text. \DeclareMathOperator*{\argmax}{arg}
        // thus defines \argmax as the token \operatorname* followed by {arg}.
        TokenList body{
            controlWord(star ? QStringLiteral("\\operatorname*") : QStringLiteral("\\operatorname"), cmd.span),
            charToken(QStringLiteral("{"), cmd.span)};
        append(body, text);
        body.push_back(charToken(QStringLiteral("}"), cmd.span));
        // Set without the global flag, so the operator disappears again when the surrounding TeX
        // group ends.
        x.table().set(name->text, std::make_shared<TokenMacro>(std::move(body), 0));
        return {};
    });
    b.fn(QStringLiteral("\\DeclarePairedDelimiter"), [](MacroExpander &x, const Token &) -> TokenList {
        const auto name = x.readMacroName();
        auto p = std::make_shared<Paired>();
        p->left = x.readArgument().tokens;
        p->right = x.readArgument().tokens;
        if (name) x.table().set(name->text, pairedMacro(p));
        return {};
    });
    for (bool pp : {false, true}) {
        b.fn(pp ? QStringLiteral("\\DeclarePairedDelimiterXPP") : QStringLiteral("\\DeclarePairedDelimiterX"),
            [pp](MacroExpander &x, const Token &) -> TokenList {
                const auto name = x.readMacroName();
                auto p = std::make_shared<Paired>();
                p->x = true;
                // The reads follow the argument order of the command: name, [count], pre, left,
                // right, post, body, with pre and post present in the XPP form alone. Swapping two
                // reads would silently exchange their meaning.
                if (auto o = x.readOptionalArgument()) p->count = parseIntText(argText(o->tokens));
                if (pp) p->pre = x.readArgument().tokens;
                p->left = x.readArgument().tokens;
                p->right = x.readArgument().tokens;
                if (pp) p->post = x.readArgument().tokens;
                p->body = x.readArgument().tokens;
                if (name) x.table().set(name->text, pairedMacro(p));
                return {};
            });
    }
}

} // namespace tesk::latex::detail
