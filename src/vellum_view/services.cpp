#include "vellum_view/services.h"

#include "tesk_highlight/highlighter.h"
#include "tesk_highlight/theme.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace vellum {

namespace {

class QtTimers final : public VellumTimers {
public:
    int start(int ms, std::function<void()> fire) override {
        const int id = ++m_next;
        auto *t = new QTimer(&m_owner);
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, &m_owner, [this, id, fire = std::move(fire)] {
            if (QTimer *done = m_timers.take(id)) done->deleteLater();
            fire();
        });
        m_timers.insert(id, t);
        t->start(ms);
        return id;
    }
    void cancel(int id) override {
        if (QTimer *t = m_timers.take(id)) {
            t->stop();
            t->deleteLater();
        }
    }
    qint64 nowMs() const override { return m_clock.elapsed(); }

private:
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
    tesk::Highlighter highlighter{&registry};
    tesk::CodeStyles light{tesk::TeskTheme::light()};
    tesk::CodeStyles dark{tesk::TeskTheme::darkTheme()};
    Languages() {
        // Fences also say "python3" and "shellscript".
        if (auto py = registry.resolve(QStringLiteral("python"))) registry.add(py, {QStringLiteral("python3")});
        if (auto sh = registry.resolve(QStringLiteral("bash"))) registry.add(sh, {QStringLiteral("shellscript")});
    }
};
Languages &languages() {
    static Languages l;
    return l;
}

QString keyOf(const QString &language) { return language.trimmed().toLower(); }

} // namespace

std::shared_ptr<VellumTimers> qtTimers() { return std::make_shared<QtTimers>(); }

bool CodeHighlightCache::knowsLanguage(const QString &language) {
    const QString key = keyOf(language);
    return !key.isEmpty() && languages().registry.resolve(key) != nullptr;
}

std::shared_ptr<const CodeRuns> CodeHighlightCache::highlight(const QString &key, const QString &code, bool dark) {
    auto out = std::make_shared<CodeRuns>();
    const tesk::GrammarPtr grammar = key.isEmpty() ? nullptr : languages().registry.resolve(key);
    if (!grammar) {
        out->push_back({code, std::nullopt});
        return out;
    }
    ++m_highlights;
    try {
        const tesk::HighlightResult result = languages().highlighter.highlight(code, grammar);
        for (tesk::CodeSpan &s : tesk::documentSpans(result, dark ? languages().dark : languages().light))
            out->push_back({std::move(s.text), std::move(s.style)});
    } catch (...) {
        out->clear();
        out->push_back({code, std::nullopt});
    }
    return out;
}

CodeHighlightCache::View CodeHighlightCache::view(const QString &language, const QString &code, bool dark, bool open) {
    const QString key = keyOf(language);
    const Entry *prefix = nullptr;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->key != key || it->dark != dark) continue;
        if (it->code == code) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return {m_entries.front().runs, code.size()};
        }
        if (open && !prefix && code.startsWith(it->code)) prefix = &*it;
    }
    if (open && prefix && code.size() >= kSmallBlock) {
        const qsizetype done = prefix->code.size();
        // Not yet worth colouring again: the coloured prefix and the tail plain. Nothing is
        // stored, so the prefix stays the entry the next chunk finds.
        if ((code.size() - done) * 2 < done) return {prefix->runs, done};
    }
    auto result = highlight(key, code, dark);
    m_entries.push_front({key, dark, code, result});
    while (int(m_entries.size()) > kEntries) m_entries.pop_back();
    return {result, code.size()};
}

std::shared_ptr<const CodeRuns> CodeHighlightCache::runs(const QString &language, const QString &code, bool dark, bool open) {
    const View v = view(language, code, dark, open);
    if (v.plainFrom >= code.size()) return v.runs;
    auto mixed = std::make_shared<CodeRuns>(*v.runs);
    mixed->push_back({code.mid(v.plainFrom), std::nullopt});
    return mixed;
}

} // namespace vellum
