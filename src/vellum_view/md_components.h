#pragma once
// The older, pattern-driven renderer: no parser, a list of components each owning one
// ECMAScript pattern. The text is cut at the matches of all the components' patterns joined
// into one; each match goes to the first component whose own pattern accepts it, and the
// text between matches stays styled text. Components render their inner text by calling
// `generate` again, so nesting works by recursion. The reply view never uses it.
//
// Patterns run on the highlighter's backtracking matcher, whose step budget means no pattern
// and no text can hang the caller: a search that runs out of steps counts as no match.
#include "vellum_view/blocks.h"
#include "vellum_view/config.h"
#include "vellum_view/runs.h"

#include <QString>
#include <memory>
#include <vector>

namespace vellum {

// A pattern's text with its four flags.
struct MdPattern {
    QString text;
    bool multiLine = false;
    bool caseSensitive = true;
    bool unicode = false;
    bool dotAll = false;
    bool operator==(const MdPattern &) const = default;
};

class MarkdownComponent;
using MarkdownComponents = std::vector<std::shared_ptr<const MarkdownComponent>>;

class MarkdownComponent {
public:
    virtual ~MarkdownComponent() = default;
    virtual QString name() const = 0;
    virtual MdPattern exp() const = 0;
    // The run for a text the pattern matched.
    virtual RunPtr span(const QString &text, const VellumConfig &config) const = 0;
    // Every scope by default; tables never take part in link labels.
    virtual bool takesPartIn(MarkdownScope scope) const;

    // The runs of a text: with `blockLevel` through the block list (the stretches between
    // matches through the inline list), else through the inline list alone.
    static Runs generate(const QString &text, const VellumConfig &config, bool blockLevel);
    // A new list on every call, in the order that decides ties.
    static MarkdownComponents globalComponents();
    // Built once and kept.
    static const MarkdownComponents &inlineComponents();
};

class InlineMd : public MarkdownComponent { };

// A component matching whole lines: its pattern is "^\ *?" + expString + "$" (multi-line,
// dot-all, case-sensitive). Its run is its view on a line of its own, behind a small bullet
// when the text starts with two or more spaces.
class BlockMd : public MarkdownComponent {
public:
    virtual QString expString() const = 0;
    virtual ViewMaker build(const QString &text, const VellumConfig &config) const = 0;
    MdPattern exp() const override;
    RunPtr span(const QString &text, const VellumConfig &config) const override;
};

// The process-wide caches of joined and anchored patterns (64 entries each, emptied when a
// new entry finds them full). Exposed for tests.
namespace md_patterns {
int combinedCacheSize();
int anchoredCacheSize();
// The joined pattern of the components (an opaque identity, to see whether it was rebuilt).
const void *combinedFor(const MarkdownComponents &components);
const void *anchoredFor(const MdPattern &pattern);
// The first match of a pattern in a text: [start, end) and the groups (empty when a group did
// not take part); false when there is none.
struct Match {
    int start = -1, end = -1;
    std::vector<QString> groups; // group 0 first
    QString group(int i) const { return i >= 0 && i < int(groups.size()) ? groups[size_t(i)] : QString(); }
};
bool firstMatch(const MdPattern &pattern, const QString &text, Match *out);
// All matches of the joined pattern of mixed Unicode flags: each position tries the
// components in order. Offered for lists that hold a Unicode pattern (no built-in one does).
std::vector<std::pair<int, int>> mixedAllMatches(
    const std::vector<MdPattern> &patterns, bool caseSensitive, const QString &text);
} // namespace md_patterns

// The joined pattern of AutolinkMd (six alternatives, case-insensitive).
QString autolinkMdPattern();

// A view of Markdown text rendered by the components: one paragraph of the runs of
// `generate`. It keeps its runs until the text or the settings (by isSame) change.
class MdWidget : public Column {
    Q_OBJECT
public:
    MdWidget(const QString &text, bool blockLevel, const VellumConfig &config, QWidget *parent = nullptr);
    // Rebuilt with new settings: regenerates unless the text is equal and the config the same.
    void rebuild(const QString &text, bool blockLevel, const VellumConfig &config);
    const Runs &runs() const { return m_runs; }
    int generations() const { return m_generations; }
    QWidget *paragraph() const;

private:
    void regenerate();
    QString m_text;
    bool m_blockLevel;
    VellumConfig m_config;
    Runs m_runs;
    int m_generations = 0;
};

} // namespace vellum
