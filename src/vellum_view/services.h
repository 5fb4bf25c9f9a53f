#pragma once
// What the views share beyond their settings: the timers they wait on (QTimer unless a test
// hands its own) and the highlight cache of code blocks.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QTextCharFormat>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace tesk {
class GrowingHighlight;
}

namespace vellum {

// Whether `text` starts with `prefix`. Strings that start at the same place in memory share
// one buffer, which no string ever changes under another, so the shorter is then the start of
// the longer without comparing them.
inline bool startsWithText(const QString &text, const QString &prefix)
{
    if (prefix.size() > text.size()) return false;
    return prefix.isEmpty() || text.constData() == prefix.constData() ||
           QStringView(text).startsWith(QStringView(prefix));
}

// Single-shot timers on the UI thread. A test advances its own by hand.
class VellumTimers {
public:
    virtual ~VellumTimers() = default;
    // Calls `fire` once after `ms`; the id cancels it.
    virtual int start(int ms, std::function<void()> fire) = 0;
    virtual void cancel(int id) = 0;
    // A monotonic clock in milliseconds (the frame ticker of the reveal reads it).
    virtual qint64 nowMs() const = 0;
};
std::shared_ptr<VellumTimers> qtTimers();

struct CodeRun {
    QString text;
    std::optional<QTextCharFormat> format;
};
using CodeRuns = std::vector<CodeRun>;

// Coloured runs of code blocks, kept by (language, brightness, code). The highlighter runs on
// the UI thread, so a block that is still streaming must not be coloured in full on every
// chunk: an open block's colouring resumes at a line start near the end of the part coloured
// before, with the highlighter's state there, and it is done again only once the uncoloured
// tail reaches half of the part already coloured (or while the whole block is small), the
// tail showing plain until then. The colours are those of colouring the code in one pass.
class CodeHighlightCache {
public:
    CodeHighlightCache();
    ~CodeHighlightCache();
    // The coloured part of `code` and where its plain tail starts: `runs` cover the code up
    // to `plainFrom`, the rest shows uncoloured. `language` is the fence's info string.
    struct View {
        std::shared_ptr<const CodeRuns> runs;
        qsizetype plainFrom = 0;
        // The whole code is coloured (false: the tail shows plain for now).
        bool exact = true;
    };
    // `extends`: the caller checked that `code` starts with the code it was last given `extends` for.
    View view(const QString &language, const QString &code, bool dark, bool open, const View *extends = nullptr);
    // The same as one list of runs covering the whole code.
    std::shared_ptr<const CodeRuns> runs(const QString &language, const QString &code, bool dark, bool open);
    // How many times the highlighter ran (for tests and the benchmark).
    int highlightCount() const { return m_highlights; }
    // How many of those read the code from its start.
    int wholeHighlightCount() const { return m_wholeHighlights; }
    // Below this many characters an open block is coloured on every change.
    static constexpr int kSmallBlock = 1024;
    static constexpr int kEntries = 32;
    // The grammar for a fence's info string, or none (also says whether it would colour).
    static bool knowsLanguage(const QString &language);

private:
    struct Entry {
        QString key;
        bool dark;
        QString code;
        std::shared_ptr<const CodeRuns> runs;
        // The highlight of an open block's code, to colour a longer code from near its end;
        // it moves on to the entry that does.
        std::shared_ptr<tesk::GrowingHighlight> growing;
    };
    std::shared_ptr<const CodeRuns> colour(const QString &key, const QString &code, bool dark, bool open, Entry *prefix,
        std::shared_ptr<tesk::GrowingHighlight> *growing);
    std::list<Entry> m_entries; // most recent first
    int m_highlights = 0, m_wholeHighlights = 0;
};

// The answer to one picture download. `failed` means no answer to use: refused, no
// connection, the time-out, or a body past the byte cap.
struct FetchAnswer {
    int status = 0;
    QByteArray body;
    bool failed = false;
    bool ok() const { return !failed && status >= 200 && status < 300; }
};

// Downloads for pictures named in replies. The view never opens a connection itself; the app
// supplies this on its own HTTP path. `progress` gets (received, expected or -1); `done`
// runs once, on the UI thread.
class PictureFetcher {
public:
    virtual ~PictureFetcher() = default;
    virtual void fetch(const QUrl &url, qint64 maxBytes, int timeoutMs, std::function<void(qint64, qint64)> progress,
        std::function<void(FetchAnswer)> done) = 0;
};

class ViewServices {
public:
    explicit ViewServices(std::shared_ptr<VellumTimers> timers = qtTimers()) : timers(std::move(timers)) { }
    std::shared_ptr<VellumTimers> timers;
    CodeHighlightCache highlights;
    // The picture downloads of these views; without one, pictures named by a network address
    // show the error box.
    std::shared_ptr<PictureFetcher> fetcher;
};

} // namespace vellum
