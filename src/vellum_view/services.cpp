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

CodeHighlightCache::Coloured CodeHighlightCache::highlight(const QString &key, const QString &code, bool dark) {
    auto out = std::make_shared<CodeRuns>();
    Coloured c;
    const tesk::GrammarPtr grammar = key.isEmpty() ? nullptr : languages().registry.resolve(key);
    if (!grammar) {
        out->push_back({code, std::nullopt});
        c.runs = out;
        return c;
    }
    ++m_highlights;
    try {
        const tesk::HighlightResult result = languages().highlighter.highlight(code, grammar);
        // The last line that starts outside every named region (its line feed is a token of
        // the root scope) and has a whole line after it: the next colouring re-reads that
        // line, which it checks against this one's colours.
        qsizetype safe = 0;
        const qsizetype lastFeed = code.lastIndexOf(QLatin1Char('\n'));
        for (int i = result.count - 1; i >= 0 && safe == 0; --i) {
            if (result.scopeIds[size_t(i)] != 0) continue;
            const int from = i == 0 ? 0 : result.ends[size_t(i - 1)], to = result.ends[size_t(i)];
            qsizetype nl = QStringView(code).mid(from, to - from).lastIndexOf(QLatin1Char('\n'));
            while (nl >= 0 && from + nl + 1 > lastFeed) nl = nl == 0 ? -1 : QStringView(code).mid(from, nl).lastIndexOf(QLatin1Char('\n'));
            if (nl >= 0) safe = from + nl + 1;
        }
        qsizetype at = 0;
        for (tesk::CodeSpan &s : tesk::documentSpans(result, dark ? languages().dark : languages().light)) {
            const qsizetype len = s.text.size();
            if (safe > at && safe < at + len) {
                // A run boundary where colouring may resume.
                out->push_back({s.text.left(safe - at), s.style});
                c.safeRun = out->size();
                out->push_back({s.text.mid(safe - at), std::move(s.style)});
            } else {
                if (safe == at) c.safeRun = out->size();
                out->push_back({std::move(s.text), std::move(s.style)});
            }
            at += len;
        }
        if (safe == at) c.safeRun = out->size();
        c.safeFrom = safe;
    } catch (...) {
        out->clear();
        out->push_back({code, std::nullopt});
        c = Coloured{};
    }
    c.runs = out;
    return c;
}

namespace {
// Whether runs from index `a` of `x` and from the start of `y` give the same formats to the
// next `length` characters.
bool sameLook(const CodeRuns &x, size_t a, const CodeRuns &y, qsizetype length) {
    size_t i = a, j = 0;
    qsizetype offX = 0, offY = 0, done = 0;
    while (done < length) {
        if (i >= x.size() || j >= y.size()) return false;
        const qsizetype leftX = x[i].text.size() - offX, leftY = y[j].text.size() - offY;
        const qsizetype step = std::min({leftX, leftY, length - done});
        if (step > 0 && x[i].format != y[j].format) return false;
        done += step;
        offX += step;
        offY += step;
        if (offX >= x[i].text.size()) { ++i; offX = 0; }
        if (offY >= y[j].text.size()) { ++j; offY = 0; }
    }
    return true;
}
} // namespace

CodeHighlightCache::View CodeHighlightCache::view(const QString &language, const QString &code, bool dark, bool open) {
    const QString key = keyOf(language);
    const Entry *prefix = nullptr;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->key != key || it->dark != dark) continue;
        if (it->code == code && (open || it->exact)) {
            m_entries.splice(m_entries.begin(), m_entries, it);
            return {m_entries.front().runs, code.size(), m_entries.front().exact};
        }
        // The most recent entry of this language that the code extends.
        if (open && !prefix && code.size() > it->code.size() && startsWithText(code, it->code)) {
            prefix = &*it;
            break;
        }
    }
    if (open && prefix && code.size() >= kSmallBlock) {
        const qsizetype done = prefix->code.size();
        // Not yet worth colouring again: the coloured prefix and the tail plain. Nothing is
        // stored, so the prefix stays the entry the next chunk finds.
        if ((code.size() - done) * 2 < done) return {prefix->runs, done, false};
    }
    Entry entry{key, dark, code, nullptr};
    Coloured tail;
    if (open && prefix && prefix->safeFrom > 0) {
        tail = highlight(key, code.mid(prefix->safeFrom), dark);
        // The lines both colourings read must look the same, else the state there was not
        // the plain one after all (a here-document, say): the block is coloured whole.
        if (!sameLook(*prefix->runs, prefix->safeRun, *tail.runs, prefix->code.size() - prefix->safeFrom)) tail = Coloured{};
    }
    if (tail.runs) {
        // Colouring resumed at the prefix's last safe line; the runs before it stay.
        auto runs = std::make_shared<CodeRuns>(prefix->runs->begin(), prefix->runs->begin() + qsizetype(prefix->safeRun));
        entry.safeRun = runs->size() + tail.safeRun;
        entry.safeFrom = prefix->safeFrom + tail.safeFrom;
        if (tail.safeFrom == 0) {
            entry.safeRun = prefix->safeRun;
            entry.safeFrom = prefix->safeFrom;
        }
        runs->insert(runs->end(), tail.runs->begin(), tail.runs->end());
        entry.runs = runs;
        entry.exact = false;
    } else {
        const Coloured whole = highlight(key, code, dark);
        entry.runs = whole.runs;
        entry.safeFrom = whole.safeFrom;
        entry.safeRun = whole.safeRun;
    }
    m_entries.push_front(std::move(entry));
    while (int(m_entries.size()) > kEntries) m_entries.pop_back();
    return {m_entries.front().runs, code.size(), m_entries.front().exact};
}

std::shared_ptr<const CodeRuns> CodeHighlightCache::runs(const QString &language, const QString &code, bool dark, bool open) {
    const View v = view(language, code, dark, open);
    if (v.plainFrom >= code.size()) return v.runs;
    auto mixed = std::make_shared<CodeRuns>(*v.runs);
    mixed->push_back({code.mid(v.plainFrom), std::nullopt});
    return mixed;
}

} // namespace vellum
