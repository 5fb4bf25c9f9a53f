/*
 * Colours code blocks through a small cache and runs single-shot timers on Qt's event loop. A
 * lookup returns the entry with the same code, or finds a shorter one that the code extends; that
 * one's runs are shown with a plain tail for now, or its highlight is taken over to colour the
 * longer code. Newly coloured code goes to the front of the list. The grammars and colour styles
 * sit in one static object that the caches share, built on first use.
 */
#include "vellum_view/services.h"

#include "tesk_highlight/highlighter.h"
#include "tesk_highlight/theme.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace vellum {

namespace {

// Pending timers are children of `m_owner`, so they die with this object and their calls never
// run.
class QtTimers final : public VellumTimers {
public:
    int start(int ms, std::function<void()> fire) override
    {
        const int id = ++m_next;
        auto *t = new QTimer(&m_owner);
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, &m_owner, [this, id, fire = std::move(fire)] {
            // Taken out of the map before `fire` runs, so cancelling this id from inside it does
            // nothing. The timer is still emitting its signal here, hence deleteLater instead of
            // delete.
            if (QTimer *done = m_timers.take(id)) done->deleteLater();
            fire();
        });
        m_timers.insert(id, t);
        t->start(ms);
        return id;
    }
    void cancel(int id) override
    {
        if (QTimer *t = m_timers.take(id)) {
            t->stop();
            t->deleteLater();
        }
    }
    qint64 nowMs() const override { return m_clock.elapsed(); }

private:
    // Started at construction, because an elapsed time means nothing on a clock that was never
    // started.
    QElapsedTimer m_clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    QObject m_owner;
    QHash<int, QTimer *> m_timers;
    int m_next = 0;
};

struct Languages {
    tesk::LanguageRegistry registry;
    // Takes the registry's address, so the registry must stay declared, and thus built, before it.
    tesk::Highlighter highlighter{&registry};
    tesk::CodeStyles light{tesk::TeskTheme::light()};
    tesk::CodeStyles dark{tesk::TeskTheme::darkTheme()};
    Languages()
    {
        // Fences also say "python3" and "shellscript".
        if (auto py = registry.resolve(QStringLiteral("python"))) registry.add(py, {QStringLiteral("python3")});
        if (auto sh = registry.resolve(QStringLiteral("bash"))) registry.add(sh, {QStringLiteral("shellscript")});
    }
};
Languages &languages()
{
    static Languages l;
    return l;
}

QString keyOf(const QString &language) { return language.trimmed().toLower(); }

} // namespace

std::shared_ptr<VellumTimers> qtTimers() { return std::make_shared<QtTimers>(); }

bool CodeHighlightCache::knowsLanguage(const QString &language)
{
    const QString key = keyOf(language);
    return !key.isEmpty() && languages().registry.resolve(key) != nullptr;
}

CodeHighlightCache::CodeHighlightCache() = default;
CodeHighlightCache::~CodeHighlightCache() = default;

namespace {
// Runs of the highlight's lines from `fromLine` on, after the first `keep` of `before`.
void appendSpans(CodeRuns &out, const tesk::HighlightResult &result, int fromLine, bool dark,
    const CodeRuns *before = nullptr, size_t keep = 0)
{
    std::vector<tesk::CodeSpan> spans =
        tesk::documentSpans(result, dark ? languages().dark : languages().light, fromLine);
    // Sized once: a block's runs are large, and each regrowth would copy them into new pages.
    out.reserve(keep + spans.size());
    // assign replaces the contents of `out`, so it has to come before the new spans are added.
    if (before) out.assign(before->begin(), before->begin() + qsizetype(keep));
    for (tesk::CodeSpan &s : spans) out.push_back({std::move(s.text), std::move(s.style)});
}
} // namespace

std::shared_ptr<const CodeRuns> CodeHighlightCache::colour(const QString &key, const QString &code, bool dark,
    bool open, Entry *prefix, std::shared_ptr<tesk::GrowingHighlight> *growing)
{
    auto out = std::make_shared<CodeRuns>();
    const tesk::GrammarPtr grammar = key.isEmpty() ? nullptr : languages().registry.resolve(key);
    if (!grammar) {
        // Without a grammar the code is one plain run, and the highlight counters don't move.
        out->push_back({code, std::nullopt});
        return out;
    }
    ++m_highlights;
    try {
        // The highlight's state is moved out of the older entry, which keeps its runs for exact
        // matches but can't be extended again.
        if (prefix && prefix->growing) {
            // Resumed near the end of the code coloured before: its runs up to there stay.
            std::shared_ptr<tesk::GrowingHighlight> g = std::move(prefix->growing);
            const int from = g->update(code, true);
            if (g->scannedWhole()) ++m_wholeHighlights;
            const tesk::HighlightResult result = g->result();
            const auto &starts = result.lineStarts();
            const int fromLine = int(std::lower_bound(starts.begin(), starts.end(), from) - starts.begin());
            // Counts the old runs that cover the code up to `from`. With runs of 4, 6 and 5
            // characters and `from` at 10, two are kept; with `from` at 8 the count overshoots to
            // 10.
            qsizetype at = 0;
            size_t keep = 0;
            while (from > 0 && keep < prefix->runs->size() && at < from) at += (*prefix->runs)[keep++].text.size();
            // Old runs are reused only when `from` is both a run boundary and a line start;
            // otherwise text would be repeated or lost at the seam, so all runs are built anew.
            if (at == from && fromLine < int(starts.size()) && starts[size_t(fromLine)] == from)
                appendSpans(*out, result, fromLine, dark, prefix->runs.get(), keep);
            else appendSpans(*out, result, 0, dark);
            if (open) *growing = std::move(g);
            return out;
        }
        ++m_wholeHighlights;
        // Only an open block keeps a resumable highlight; a closed one is coloured in one go and
        // leaves no state behind.
        if (open) {
            auto g = std::make_shared<tesk::GrowingHighlight>(&languages().registry, grammar);
            g->update(code, false);
            appendSpans(*out, g->result(), 0, dark);
            *growing = std::move(g);
        } else {
            appendSpans(*out, languages().highlighter.highlight(code, grammar), 0, dark);
        }
    } catch (...) {
        // `out` may be partly filled by now. The code falls back to one plain run, and without a
        // highlight its entry is never taken as a prefix.
        out->clear();
        out->push_back({code, std::nullopt});
        growing->reset();
    }
    return out;
}

CodeHighlightCache::View CodeHighlightCache::view(
    const QString &language, const QString &code, bool dark, bool open, const View *extends)
{
    const QString key = keyOf(language);
    Entry *prefix = nullptr;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->key != key || it->dark != dark) continue;
        if (it->code == code) {
            // splice relinks the node without copying it, which keeps the list in order of use.
            m_entries.splice(m_entries.begin(), m_entries, it);
            return {m_entries.front().runs, code.size(), true};
        }
        // The most recent entry of this language that the code extends.
        // The entry that made the caller's last view holds a start of the code the caller had
        // then, which the caller found this one to extend.
        const bool known = extends && it->runs == extends->runs && it->code.size() == extends->plainFrom;
        // `known` spares comparing the whole text on each chunk.
        if (!prefix && it->growing && code.size() > it->code.size() && (known || startsWithText(code, it->code))) {
            prefix = &*it;
            break;
        }
    }
    // A closed block skips this and is coloured to its end. For an open one with 2000 characters
    // done, a code of 2999 still shows a plain tail, and one of 3000 is coloured again.
    if (open && prefix && code.size() >= kSmallBlock) {
        const qsizetype done = prefix->code.size();
        // Not yet worth colouring again: the coloured prefix and the tail plain. Nothing is
        // stored, so the prefix stays the entry the next chunk finds.
        if ((code.size() - done) * 2 < done) return {prefix->runs, done, false};
    }
    Entry entry{key, dark, code, nullptr, nullptr};
    // `prefix` points into the list, so colouring has to finish before old entries are dropped
    // below.
    entry.runs = colour(key, code, dark, open, prefix, &entry.growing);
    m_entries.push_front(std::move(entry));
    while (int(m_entries.size()) > kEntries) m_entries.pop_back();
    return {m_entries.front().runs, code.size(), true};
}

std::shared_ptr<const CodeRuns> CodeHighlightCache::runs(
    const QString &language, const QString &code, bool dark, bool open)
{
    const View v = view(language, code, dark, open);
    if (v.plainFrom >= code.size()) return v.runs;
    // The cached runs are shared, so the plain tail goes onto a copy.
    auto mixed = std::make_shared<CodeRuns>(*v.runs);
    mixed->push_back({code.mid(v.plainFrom), std::nullopt});
    return mixed;
}

} // namespace vellum
