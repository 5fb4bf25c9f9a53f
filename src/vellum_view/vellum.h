#pragma once
// The Markdown view of one block of a reply, and the streaming view under it that re-renders
// only the segments that changed while the reply grows.
#include "vellum_view/config.h"
#include "vellum_view/runs.h"
#include "vellum_view/services.h"
#include "vellum/streaming/reveal_engine.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

namespace vellum {

class Column;
class MarkdownSegmentCache;
class DefinitionCollector;
class IncrementalDocument;
class OpenFenceScan;
class MarkdownDefinitions;
struct MdDocument;

// Offset just after the last fence that closes in a stream segment; 0 when none does.
qsizetype afterLastFence(const QString &segment);

// A hash of a text from its length and a fixed sample of its characters (for keys compared
// whole, whose texts can be long).
size_t sampledTextHash(const QString &text, size_t seed);

class IncrementalMdView : public QWidget {
    Q_OBJECT
public:
    explicit IncrementalMdView(VellumConfig config, QWidget *parent = nullptr);
    ~IncrementalMdView() override;

    // A new text (normalised) and whether it is still arriving.
    void setText(const QString &text, bool streaming);
    // A new configuration: rendered caches go when it is not the same (parses stay).
    void setConfig(const VellumConfig &config);
    // A new look (theme change): rendered caches go, parses stay.
    void setLook(std::shared_ptr<const VellumLook> look);
    // With `reveal` on, arriving text that is not yet safe to show is held back and the rest
    // appears character by character; with `dollarMath` on, "$" delimits formulas. The app
    // keeps both off: all arrived text shows at once and only an open formula is closed.
    void setSwitches(bool reveal, bool dollarMath);
    bool reveal() const { return m_reveal; }
    // Characters shown now (all of them unless the reveal is drawing) and in all segments.
    int64_t shownCharacters() const;
    int64_t totalCharacters() const { return m_total; }
    const RevealEngine &engine() const { return m_engine; }
    bool ticking() const { return m_ticking; }
    bool holdPending() const { return m_holdTimer >= 0; }
    // One frame of the reveal ticker at `elapsedMs` since it started (the ticker's callback).
    void frame(int64_t elapsedMs) { onTick(elapsedMs); }
    // How many segments start before `characters`.
    int visibleCount(int64_t characters) const;
    // The segments of the text before the hold rules chose what to show.
    const QStringList &allSegments() const { return m_allSegments; }

    const QString &text() const { return m_text; }
    const QStringList &segments() const { return m_segments; }
    std::shared_ptr<const MdDocument> documentAt(int index) const;
    std::shared_ptr<const Runs> runsAt(int index) const;
    QWidget *viewAt(int index) const;
    bool arriving() const { return m_arriving; }
    QString semanticsLabel() const;
    // Whether assistive navigation is on (the platform's answer unless a test sets it).
    void setAccessibleNavigation(std::optional<bool> on) { m_accessibleNavigation = on; }
    int parseCount() const { return m_parses; }
    int renderCount() const { return m_renders; }
    int viewBuildCount() const { return m_viewBuilds; }
    // Views of a replaced segment shown again for its new text (a growing code block).
    int viewReuseCount() const { return m_viewReuses; }
    const VellumConfig &config() const { return m_config; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;
    bool event(QEvent *e) override;

private:
    // Segment texts as keys, hashed from their length and a fixed sample of their characters
    // (equality still compares them whole): a long open block is not hashed in full at every
    // lookup of every chunk.
    struct TextKey {
        QString text;
        TextKey(const QString &t) : text(t) { } // NOLINT: used in place of the text
        bool operator==(const TextKey &o) const { return text == o.text; }
        friend size_t qHash(const TextKey &k, size_t seed = 0) { return sampledTextHash(k.text, seed); }
    };
    struct Key {
        int first;
        QString second;
        Key(int index, const QString &text) : first(index), second(text) { }
        bool operator==(const Key &o) const { return first == o.first && second == o.second; }
        friend size_t qHash(const Key &k, size_t seed = 0) { return sampledTextHash(k.second, seed ^ size_t(k.first)); }
    };
    void prepare();
    void rebuild();
    void dropCaches();
    void updateDefinitions(const MarkdownDefinitions &next);
    std::shared_ptr<const Runs> spansFor(const QString &segment, int index);
    QWidget *paragraph(const Runs &runs);
    void noteArrival();
    // Code blocks left open by text that stopped arriving are coloured in full.
    void settleBlocks();
    QStringList visibleSegments(const QStringList &segments);
    void armHoldRelease();
    void cancelHold();
    void applyRevealRules(const QString &old, bool oldStreaming, bool extends);
    void startTicking();
    void stopTicking();
    void scheduleTick();
    void onTick(int64_t elapsedMs);
    QWidget *partialView(int index, int64_t shown);
    void applySemantics();
    void placeColumn();
    VellumConfig renderConfig() const;

    VellumConfig m_config;
    QString m_text;
    // The text the caches last saw, and how much of it the text now starts with (0: unknown).
    QString m_preparedText;
    qsizetype m_sameUpTo = 0;
    bool m_streaming = false;
    bool m_prepared = false;
    QStringList m_segments;
    std::unique_ptr<MarkdownSegmentCache> m_segmentCache;
    std::unique_ptr<DefinitionCollector> m_collector;
    // The last segment grows while a reply streams: it is parsed on from where it was.
    std::unique_ptr<IncrementalDocument> m_tail;
    std::unique_ptr<OpenFenceScan> m_fenceScan; // whether the last segment ends in an open fence
    std::unique_ptr<MarkdownDefinitions> m_definitions;
    QHash<TextKey, std::shared_ptr<const MdDocument>> m_documents;
    QHash<TextKey, std::shared_ptr<QSet<QString>>> m_lookups;
    QHash<Key, std::shared_ptr<const Runs>> m_spans;
    QHash<Key, QPointer<QWidget>> m_views;
    QHash<Key, QString> m_labels;
    QHash<Key, int64_t> m_counts; // reveal characters of each segment
    QStringList m_allSegments;
    std::vector<int64_t> m_segmentStarts, m_segmentCounts;
    int64_t m_total = 0;
    bool m_reveal = false, m_dollarMath = false;
    bool m_appended = false; // the text has grown by appending at least once
    bool m_firstBuild = true, m_animating = false;
    RevealEngine m_engine;
    bool m_ticking = false;
    int m_tickTimer = -1;
    qint64 m_tickStart = 0, m_lastElapsed = 0;
    int m_holdTimer = -1;
    bool m_holdArmed = false, m_holdReleased = false;
    qsizetype m_shownEnd = 0;
    std::vector<QPointer<QWidget>> m_partials; // cut views of partly revealed segments, never kept
    std::optional<bool> m_semanticsContainer;  // the last "vellumSemanticsContainer" set
    QHash<int, QPointer<QWidget>> m_retired;   // views of replaced segments, by index, until reused or dropped
    Column *m_column = nullptr;
    bool m_arriving = false;
    int m_arrivalTimer = -1;
    std::optional<bool> m_accessibleNavigation;
    int m_parses = 0, m_renders = 0, m_viewBuilds = 0, m_viewReuses = 0;
};

// One block of a reply in one text direction. Stateless in spirit: each new text is
// normalised and handed to the streaming view, which keeps the caches.
class Vellum : public QWidget {
    Q_OBJECT
public:
    Vellum(Qt::LayoutDirection direction, const QString &text, const VellumTextStyle &style, LinkTap onLinkTap,
        bool streaming, std::shared_ptr<const VellumLook> look = nullptr,
        std::shared_ptr<ViewServices> services = nullptr, VellumHooks hooks = {}, QWidget *parent = nullptr);
    // The reply grew (or changed).
    void setText(const QString &text, bool streaming);
    void setLook(std::shared_ptr<const VellumLook> look);
    IncrementalMdView *streamingView() const { return m_view; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;
    bool event(QEvent *e) override;

private:
    static VellumConfig buildConfig(Qt::LayoutDirection direction, const VellumTextStyle &style, LinkTap onLinkTap,
        std::shared_ptr<const VellumLook> look, std::shared_ptr<ViewServices> services, VellumHooks hooks);
    IncrementalMdView *m_view = nullptr;
    VellumTextStyle m_style;
    MarkdownSourceNormalizer m_normalizer;
};

} // namespace vellum
