#pragma once
// Macro definitions and the layered macro table of one parse.
//
// Layers, looked up in this order: the user layer (what the formula defines; an entry that
// holds no definition hides every lower layer), the extension layer (package macros of the
// enabled extensions), the base layer (builtinMacros) and the fallback layer. Lower layers
// are shared, immutable maps; when each is empty or fixed (fixedMacros) the three are
// merged once per combination into one map that later tables reuse. The table follows TeX
// grouping: definitions and state values set inside a group are restored when it ends,
// unless they were set globally.
#include "tesk_latex/lexer/token.h"

#include <QHash>
#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tesk::latex {

class MacroExpander;

enum class MacroKind { token, function, let };

class MacroDefinition {
public:
    const MacroKind macroKind;
    virtual ~MacroDefinition() = default;

protected:
    explicit MacroDefinition(MacroKind k) : macroKind(k) { }
};
using MacroPtr = std::shared_ptr<const MacroDefinition>;

// A macro with a TeX body: a source text lexed on first use (both lexer options off), or
// body tokens given directly.
class TokenMacro final : public MacroDefinition {
public:
    static constexpr MacroKind Kind = MacroKind::token;
    // Body tokens given directly (the document-definition commands).
    explicit TokenMacro(TokenList body, int numArgs = 0, std::optional<TokenList> optionalDefault = std::nullopt,
        std::optional<std::vector<TokenList>> delimiters = std::nullopt);
    // Body from TeX source; numArgs defaults to the highest "#1".."#9" in the text.
    static std::shared_ptr<const TokenMacro> parse(const QString &source, std::optional<int> numArgs = std::nullopt,
        std::optional<TokenList> optionalDefault = std::nullopt,
        std::optional<std::vector<TokenList>> delimiters = std::nullopt);
    // The largest d of any "#d" (1-9) in the text; 0 when none.
    static int highestParameter(const QString &text);

    const TokenList &body() const;
    const std::optional<QString> &source() const { return source_; }
    const int numArgs;
    // When set, the first parameter is optional ("[...]") and defaults to these tokens.
    const std::optional<TokenList> optionalDefault;
    // Element 0 must follow the name; element i ends parameter i (empty: undelimited).
    const std::optional<std::vector<TokenList>> delimiters;
    // The character this macro stands for when made by \let to a character (\ifx sees it).
    std::optional<Token> letChar;

private:
    std::optional<QString> source_;
    mutable TokenList body_;
    mutable std::once_flag lexed_;
    bool fromSource_ = false;
};

// Replacement tokens computed by a callback that reads its own arguments through the
// expander. The result is pushed back and read next.
using MacroCallback = std::function<TokenList(MacroExpander &, const Token &)>;
class FunctionMacro final : public MacroDefinition {
public:
    static constexpr MacroKind Kind = MacroKind::function;
    explicit FunctionMacro(MacroCallback cb) : MacroDefinition(Kind), callback(std::move(cb)) { }
    TokenList call(MacroExpander &x, const Token &t) const { return callback(x, t); }
    const MacroCallback callback;
};

// The result of \let to a token without macro definition (or marked noexpand): it expands to
// that token with the use site's span, marked noexpand.
class LetMacro final : public MacroDefinition {
public:
    static constexpr MacroKind Kind = MacroKind::let;
    explicit LetMacro(Token t) : MacroDefinition(Kind), token(std::move(t)) { }
    const Token token;
};

template <class T> const T *macroAs(const MacroPtr &m)
{
    return m && m->macroKind == T::Kind ? static_cast<const T *>(m.get()) : nullptr;
}

using MacroHash = QHash<QString, MacroPtr>;

// A lower layer of the macro table: a map and whether it was declared fixed (never changed
// afterwards), which lets tables merge and cache it.
struct MacroMap {
    MacroHash entries;
    bool fixed = false;
};
using MacroMapPtr = std::shared_ptr<const MacroMap>;

// Records the map as fixed and returns it; layer builders pass their results through it.
MacroMapPtr fixedMacros(MacroHash map);

class MacroTable {
public:
    explicit MacroTable(MacroMapPtr base);

    void setExtensionLayer(MacroMapPtr layer);
    void setFallbackLayer(MacroMapPtr layer);
    const MacroMapPtr &baseLayer() const { return base_; }
    const MacroMapPtr &extensionLayer() const { return extension_; }
    const MacroMapPtr &fallbackLayer() const { return fallback_; }

    // The current definition, or null.
    MacroPtr operator[](const QString &name) const { return current(name); }
    MacroPtr lookup(const QString &name) const { return current(name); }
    // Whether the name has a definition now: the expander asks this of every token.
    bool defines(const QString &name) const { return current(name) != nullptr; }
    // Defines (or, with null, hides) a name in the user layer.
    void set(const QString &name, MacroPtr definition, bool global = false);
    void beginGroup();
    void endGroup();
    int groupDepth() const { return int(groups_.size()); }
    // Changes with every change of what a name means (a definition, a group's end, a layer).
    quint64 generation() const { return generation_; }

    // Per-name state saved and restored by groups like definitions. Families in use: "v" +
    // register, "b" + name, "eqUser", "env:" + name, "cl:" + counter, "coltype:" + letter.
    const std::any *state(const QString &key) const;
    template <class T> const T *stateAs(const QString &key) const
    {
        const std::any *v = state(key);
        return v ? std::any_cast<T>(v) : nullptr;
    }
    void setState(const QString &key, std::any value, bool global = false);
    bool hasState() const { return !state_.isEmpty(); }

    // The user layer holds a definition, or (without a user entry) the extension or base
    // layer does; the fallback layer does not count.
    bool hasOwn(const QString &name) const;
    bool hasUserDefinition(const QString &name) const;
    // User-layer names that hold a definition, in insertion order.
    QStringList definedNames() const;

private:
    struct Saved {
        QString key;
        bool isState = false;
        MacroPtr macro;      // macro names
        std::any value;      // state keys
        bool absent = false; // the state key had no value
    };
    struct SaveMap {
        std::vector<Saved> entries;
        QHash<QString, int> index;
    };

    // The definition, held in the last-lookup slot (valid until the next lookup or change).
    const MacroPtr &current(const QString &name) const;
    MacroPtr inherited(const QString &name) const;
    const MacroHash *mergedBase() const;
    void forget() const;
    void setUser(const QString &name, MacroPtr def);

    MacroMapPtr base_, extension_, fallback_;
    QHash<QString, MacroPtr> user_;
    std::vector<QString> userOrder_;
    std::vector<SaveMap> groups_;
    QHash<QString, std::any> state_;
    mutable std::shared_ptr<const MacroHash> merged_; // shared with the process-wide cache
    mutable bool mergeTried_ = false;
    mutable QString lastName_; // an own copy: never compared by identity
    mutable MacroPtr lastResult_;
    mutable bool lastValid_ = false;
    quint64 generation_ = 0;
};

} // namespace tesk::latex
