#include "vellum_view/vellum.h"

#include "vellum_view/bidi_text.h"
#include "vellum_view/blocks.h"
#include "vellum_view/code_field.h"
#include "vellum_view/renderer.h"
#include "vellum/plusparse/block_parser.h"
#include "vellum/plusparse/definitions.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/stream_splitter.h"
#include "vellum/streaming/inline_hold.h"
#include "vellum/streaming/math_stream.h"
#include "vellum/streaming/reveal_spans.h"

#include <QAccessible>
#include <QEvent>
#include <array>

namespace vellum {

// ---- IncrementalMdView ----

RevealRuns toRevealRuns(const Runs &runs);
Runs fromRevealRuns(const RevealRuns &runs);

namespace {
// A view that leaves the column goes at the next turn of the event loop: a link's tap may
// have replaced the text from inside the view's own event.
void dropView(QWidget *view)
{
    if (!view) return;
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}
} // namespace

// Just after the last fence that closes in a segment (0 when none does). A fence whose
// quote ends (a line with fewer ">" than its opener) counts as ended at that line.
qsizetype afterLastFence(const QString &segment)
{
    auto closes = [](QStringView line, const FenceOpen &f) {
        const QStringView t = line.trimmed();
        if (t.size() < f.length) return false;
        for (QChar c : t)
            if (c != f.fenceChar) return false;
        return true;
    };
    qsizetype result = 0, lineStart = 0;
    std::optional<FenceOpen> open;
    int openDepth = 0;
    while (lineStart <= segment.size()) {
        qsizetype end = segment.indexOf(QLatin1Char('\n'), lineStart);
        if (end < 0) end = segment.size();
        const QStringView line = QStringView(segment).mid(lineStart, end - lineStart);
        qsizetype i = 0;
        int k = 0;
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t' || line[i] == u'>')) {
            if (line[i] == u'>') ++k;
            ++i;
        }
        const QStringView stripped = line.mid(i);
        if (open && k < openDepth) {
            open.reset();
            result = lineStart;
        }
        if (!open) {
            open = fenceOpen(stripped);
            openDepth = k;
        } else if (closes(stripped, *open)) {
            open.reset();
            result = std::min(end + 1, segment.size());
        }
        lineStart = end + 1;
    }
    return result;
}

namespace {
// The view's runs as the reveal cut sees them; each keeps a pointer to the run it came from.
RevealRun toReveal(const RunPtr &r)
{
    RevealRun out;
    out.style = r;
    switch (r->kind) {
    case RunKind::block:
    case RunKind::inlineView: out.kind = RevealRun::Kind::Placeholder; return out;
    case RunKind::revealable: {
        out.kind = RevealRun::Kind::Revealable;
        out.revealSpans = toRevealRuns(r->revealSpans);
        // A block cut part way shows its inner runs cut, as a paragraph.
        const RevealRuns inner = out.revealSpans;
        out.rebuild = [inner](const std::function<RevealRuns(const RevealRuns &)> &cut) {
            RevealRun wrap;
            wrap.text = QString();
            wrap.children = cut(inner);
            return wrap;
        };
        return out;
    }
    case RunKind::link: out.kind = RevealRun::Kind::Link; break;
    case RunKind::code: out.kind = RevealRun::Kind::Code; break;
    case RunKind::text: out.kind = RevealRun::Kind::Text; break;
    }
    out.text = r->text;
    for (const RunPtr &c : r->children)
        if (c) out.children.push_back(toReveal(c));
    return out;
}

RunPtr fromReveal(const RevealRun &r)
{
    auto source = std::static_pointer_cast<const Run>(r.style);
    if (!source) return textRun(r.text.value_or(QString()), std::nullopt, fromRevealRuns(r.children));
    if (r.kind == RevealRun::Kind::Placeholder) return source;
    auto copy = std::make_shared<Run>(*source);
    copy->text = r.text.value_or(QString());
    copy->children = fromRevealRuns(r.children);
    return copy;
}
} // namespace

RevealRuns toRevealRuns(const Runs &runs)
{
    RevealRuns out;
    out.reserve(runs.size());
    for (const RunPtr &r : runs)
        if (r) out.push_back(toReveal(r));
    return out;
}

Runs fromRevealRuns(const RevealRuns &runs)
{
    Runs out;
    out.reserve(runs.size());
    for (const RevealRun &r : runs) out.push_back(fromReveal(r));
    return out;
}

IncrementalMdView::IncrementalMdView(VellumConfig config, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_segmentCache(std::make_unique<MarkdownSegmentCache>()),
      m_collector(std::make_unique<DefinitionCollector>()), m_tail(std::make_unique<IncrementalDocument>()),
      m_fenceScan(std::make_unique<OpenFenceScan>()), m_definitions(std::make_unique<MarkdownDefinitions>())
{
    setObjectName(QStringLiteral("vellumStreamingView"));
    if (!m_config.services) m_config.services = std::make_shared<ViewServices>();
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    m_column = new Column(blockGap(renderConfig()), this);
    m_column->setObjectName(QStringLiteral("vellumSegments"));
    m_column->placeOnceSized();
}

IncrementalMdView::~IncrementalMdView()
{
    if (m_arrivalTimer >= 0) m_config.services->timers->cancel(m_arrivalTimer);
    if (m_holdTimer >= 0) m_config.services->timers->cancel(m_holdTimer);
    if (m_tickTimer >= 0) m_config.services->timers->cancel(m_tickTimer);
    for (auto &v : m_views) delete v.data();
    for (auto &v : m_retired) delete v.data();
}

VellumConfig IncrementalMdView::renderConfig() const { return m_config.copyWith(std::nullopt, std::nullopt, true); }

void IncrementalMdView::setText(const QString &text, bool streaming)
{
    if (text == m_text && streaming == m_streaming && m_prepared) return;
    const QString old = m_text;
    const bool oldStreaming = m_streaming;
    // The one comparison of the whole text: the caches below are told how much of it they saw.
    const bool extends = startsWithText(text, old);
    if (text.size() > old.size() && extends && !old.isEmpty()) noteArrival();
    if (text != old || streaming != oldStreaming) cancelHold();
    m_sameUpTo = extends && m_preparedText.size() == old.size() && m_preparedText.constData() == old.constData()
                     ? old.size()
                     : 0;
    m_text = text;
    m_streaming = streaming;
    m_prepared = false;
    applyRevealRules(old, oldStreaming, extends);
    rebuild();
    if (!streaming) settleBlocks();
}

void IncrementalMdView::settleBlocks()
{
    for (CodeField *f : m_column->findChildren<CodeField *>()) f->settle();
}

void IncrementalMdView::setSwitches(bool reveal, bool dollarMath)
{
    if (reveal == m_reveal && dollarMath == m_dollarMath) return;
    m_reveal = reveal;
    m_dollarMath = dollarMath;
    if (m_text.isEmpty() && m_firstBuild) return; // nothing shown yet: the first text shows at once
    cancelHold();
    m_prepared = false;
    if (!m_reveal) {
        stopTicking();
        m_engine.snapToEnd(m_total);
    }
    rebuild();
}

void IncrementalMdView::setConfig(const VellumConfig &config)
{
    const bool same = m_config.isSame(config) && m_config.look == config.look;
    auto services = m_config.services;
    m_config = config;
    if (!m_config.services) m_config.services = services;
    if (!same) dropCaches();
    rebuild();
}

void IncrementalMdView::setLook(std::shared_ptr<const VellumLook> look)
{
    m_config.look = std::move(look);
    dropCaches();
    rebuild();
}

void IncrementalMdView::dropCaches()
{
    m_prepared = false;
    m_spans.clear();
    m_labels.clear();
    m_counts.clear();
    for (auto &v : m_views) dropView(v);
    m_views.clear();
}

size_t sampledTextHash(const QString &text, size_t seed)
{
    const qsizetype n = text.size();
    if (n <= 512) return qHash(text, seed);
    // An update looks the same long segments up in several tables: the sample's hash of the
    // last few is kept. Each is held, so the characters it was made from cannot change
    // while it is (a string never changes a buffer another one shares).
    struct Kept {
        QString text;
        size_t hash = 0;
    };
    thread_local std::array<Kept, 4> kept;
    thread_local size_t next = 0;
    const bool owned = text.data_ptr().d != nullptr;
    for (const Kept &k : kept)
        if (owned && k.text.constData() == text.constData() && k.text.size() == n) return qHashMulti(seed, k.hash);
    const QStringView v(text);
    size_t h = qHashMulti(0, n, v.first(128), v.last(128));
    for (qsizetype k = 1; k <= 64; ++k) h = h * 1000003u ^ v[n * k / 65].unicode();
    if (owned) kept[next++ % kept.size()] = Kept{text, h};
    return qHashMulti(seed, h);
}

void IncrementalMdView::updateDefinitions(const MarkdownDefinitions &next)
{
    if (next == *m_definitions) return;
    const QSet<QString> changed = next.changedKeys(*m_definitions);
    *m_definitions = next;
    QSet<QString> stale;
    for (auto it = m_lookups.cbegin(); it != m_lookups.cend(); ++it)
        if (it.value()->intersects(changed)) stale.insert(it.key().text);
    if (stale.isEmpty()) return;
    for (const QString &t : stale) {
        m_documents.remove(t);
        m_lookups.remove(t);
    }
    for (auto it = m_spans.begin(); it != m_spans.end();)
        it = stale.contains(it.key().second) ? m_spans.erase(it) : std::next(it);
    for (auto it = m_labels.begin(); it != m_labels.end();)
        it = stale.contains(it.key().second) ? m_labels.erase(it) : std::next(it);
    for (auto it = m_counts.begin(); it != m_counts.end();)
        it = stale.contains(it.key().second) ? m_counts.erase(it) : std::next(it);
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (stale.contains(it.key().second)) {
            dropView(it.value());
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
}

std::shared_ptr<const Runs> IncrementalMdView::spansFor(const QString &segment, int index)
{
    const Key key(index, segment);
    if (auto it = m_spans.find(key); it != m_spans.end()) return it.value();
    std::shared_ptr<const MdDocument> doc = m_documents.value(segment);
    if (!doc) {
        auto keys = std::make_shared<QSet<QString>>();
        if (index == m_segments.size() - 1) {
            // The growing tail: parsing goes on after the blocks the appended text cannot change.
            doc = std::make_shared<MdDocument>(m_tail->update(segment, *m_definitions, MarkdownHtml::defaults()));
            *keys = m_tail->lookups();
        } else {
            doc = std::make_shared<MdDocument>(
                parseDocument(segment, m_definitions->recording(keys.get()), MarkdownHtml::defaults()));
        }
        m_lookups.insert(segment, keys);
        m_documents.insert(segment, doc);
        ++m_parses;
    }
    auto runs = std::make_shared<const Runs>(renderDocument(*doc, renderConfig()));
    ++m_renders;
    m_spans.insert(key, runs);
    return runs;
}

void IncrementalMdView::prepare()
{
    if (m_prepared) return;
    const qsizetype same = std::exchange(m_sameUpTo, 0);
    m_allSegments = m_segmentCache->update(m_text, MarkdownHtml::defaults(), same);
    m_segments = visibleSegments(m_allSegments);
    updateDefinitions(m_collector->update(m_text, MarkdownHtml::defaults(), same));
    m_preparedText = m_text;
    QSet<TextKey> current;
    for (const QString &segment : m_segments) current.insert(segment);
    for (auto it = m_documents.begin(); it != m_documents.end();)
        it = current.contains(it.key()) ? std::next(it) : m_documents.erase(it);
    for (auto it = m_lookups.begin(); it != m_lookups.end();)
        it = current.contains(it.key()) ? std::next(it) : m_lookups.erase(it);
    auto gone = [this](const Key &k) { return k.first >= m_segments.size() || m_segments.at(k.first) != k.second; };
    for (auto it = m_spans.begin(); it != m_spans.end();) it = gone(it.key()) ? m_spans.erase(it) : std::next(it);
    for (auto it = m_labels.begin(); it != m_labels.end();) it = gone(it.key()) ? m_labels.erase(it) : std::next(it);
    for (auto it = m_counts.begin(); it != m_counts.end();) it = gone(it.key()) ? m_counts.erase(it) : std::next(it);
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (gone(it.key())) {
            if (QWidget *old = m_retired.take(it.key().first)) dropView(old);
            m_retired.insert(it.key().first, it.value());
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    m_segmentStarts.clear();
    m_segmentCounts.clear();
    int64_t sum = 0;
    for (int i = 0; i < m_segments.size(); ++i) {
        const auto runs = spansFor(m_segments.at(i), i);
        const Key key(i, m_segments.at(i));
        auto c = m_counts.find(key);
        if (c == m_counts.end()) c = m_counts.insert(key, countRevealCharacters(toRevealRuns(*runs)));
        m_segmentStarts.push_back(sum);
        m_segmentCounts.push_back(c.value());
        sum += c.value();
    }
    m_total = sum;
    m_prepared = true;
}

QWidget *IncrementalMdView::paragraph(const Runs &runs)
{
    const double scale = m_config.lookOr().textScale;
    ++m_viewBuilds;
    if (const Run *b = singleBlock(runs)) return b->view(scale);
    if (auto list = blockList(runs)) {
        auto *col = new Column(0);
        std::vector<QWidget *> views;
        for (const Run *b : *list) views.push_back(b->view(scale));
        col->setChildren(views);
        return col;
    }
    const VellumConfig rc = renderConfig();
    return getRich(rc, textRun(QString(), rc.style, runs), false, true)(scale);
}

void IncrementalMdView::rebuild()
{
    prepare();
    if (m_firstBuild) {
        // What exists when the view is first built shows at once.
        m_firstBuild = false;
        m_engine.snapToEnd(m_total);
    }
    m_animating = m_reveal;
    const int64_t shown = shownCharacters();
    const int n = visibleCount(shown);
    m_column->setSpacing(blockGap(renderConfig()));
    std::vector<QWidget *> children;
    std::vector<QPointer<QWidget>> partials;
    for (int i = 0; i < n; ++i) {
        const Key key(i, m_segments.at(i));
        const std::shared_ptr<const Runs> runs = m_spans.value(key);
        if (!runs || runs->empty()) continue;
        if (shown < m_segmentStarts[size_t(i)] + m_segmentCounts[size_t(i)]) {
            // Partly revealed: cut at the characters shown; such a view is never kept.
            if (QWidget *part = partialView(i, shown)) {
                children.push_back(part);
                partials.push_back(part);
            }
            continue;
        }
        QPointer<QWidget> &view = m_views[key];
        if (!view) {
            // A block that grew in place (a streaming code block) keeps its view.
            const Run *block = singleBlock(*runs);
            QPointer<QWidget> old = m_retired.value(i);
            if (block && block->refresh && old && block->refresh(old)) {
                m_retired.remove(i);
                view = old;
                ++m_viewReuses;
            } else {
                view = paragraph(*runs);
            }
        }
        children.push_back(view);
    }
    m_column->setChildren(children);
    for (QWidget *part : std::exchange(m_partials, std::move(partials))) dropView(part);
    for (auto &old : m_retired) dropView(old);
    m_retired.clear();
    placeColumn();
    if (!m_animating) stopTicking();
    else if (m_engine.stillRevealing(m_total)) startTicking();
    applySemantics();
    updateGeometry();
}

int64_t IncrementalMdView::shownCharacters() const { return m_animating ? m_engine.revealed() : m_total; }

int IncrementalMdView::visibleCount(int64_t characters) const
{
    return int(std::lower_bound(m_segmentStarts.begin(), m_segmentStarts.end(), characters) - m_segmentStarts.begin());
}

QWidget *IncrementalMdView::partialView(int index, int64_t shown)
{
    const Key key(index, m_segments.at(index));
    const auto runs = m_spans.value(key);
    const int64_t start = m_segmentStarts[size_t(index)];
    const VellumConfig rc = renderConfig();
    const QColor base = rc.style.color ? *rc.style.color : rc.palette().onSurface;
    const RevealRuns cut = applyReveal(
        base.rgba(), [this, start](int64_t k) { return m_engine.progressFor(start + k); }, shown - start,
        toRevealRuns(*runs));
    const Runs back = fromRevealRuns(cut);
    if (back.empty()) return nullptr;
    QWidget *w = paragraph(back);
    w->setProperty("vellumPartial", true);
    return w;
}

// ---- hold and reveal ----

QStringList IncrementalMdView::visibleSegments(const QStringList &segments)
{
    if (!m_streaming || segments.isEmpty()) return segments;
    const QString last = segments.last();
    const bool hold = m_reveal && !m_holdReleased;
    auto replaced = [&](const QString &x) {
        QStringList out = segments.mid(0, segments.size() - 1);
        if (!x.trimmed().isEmpty()) out << x;
        return out;
    };
    // An unclosed fenced block is shown as it stands.
    if (m_fenceScan->update(last)) return segments;
    const qsizetype a = afterLastFence(last);
    const QString tail = last.mid(a);
    std::optional<OpenMathCompletion> formula;
    if (m_appended) formula = completeOpenMath(tail, m_dollarMath);
    const qsizetype cut = formula ? a + formula->start : last.size();
    if (!hold) {
        // After a hold was released, what it showed counts as shown.
        if (m_reveal) {
            const qsizetype at = m_text.lastIndexOf(last);
            if (at >= 0) m_shownEnd = std::max(m_shownEnd, at + (formula ? cut : last.size()));
        }
        return formula ? replaced(last.left(cut) + formula->completion) : segments;
    }
    if (!formula && last.trimmed().startsWith(QLatin1String("\\[")) && !last.contains(QLatin1String("\\]"))) {
        armHoldRelease();
        return replaced(QString());
    }
    qsizetype safe = a + inlineSafeLength(last.mid(a, cut - a), m_dollarMath, MarkdownHtml::defaults());
    const qsizetype at = m_text.lastIndexOf(last);
    if (at >= 0) {
        // What was shown once is not taken back.
        if (safe < m_shownEnd - at) safe = std::min(m_shownEnd - at, last.size());
        safe = std::min(safe, cut);
        m_shownEnd = at + safe;
    }
    if (formula && safe >= cut) return replaced(last.left(cut) + formula->completion);
    if (safe >= last.size()) return segments;
    armHoldRelease();
    return replaced(last.left(safe));
}

void IncrementalMdView::armHoldRelease()
{
    if (m_holdArmed) return;
    m_holdArmed = true;
    QPointer<IncrementalMdView> self(this);
    m_holdTimer = m_config.services->timers->start(1500, [self] {
        if (!self) return;
        self->m_holdTimer = -1;
        self->m_holdReleased = true;
        self->m_prepared = false;
        self->rebuild();
    });
}

void IncrementalMdView::cancelHold()
{
    if (m_holdTimer >= 0) m_config.services->timers->cancel(m_holdTimer);
    m_holdTimer = -1;
    m_holdArmed = false;
    m_holdReleased = false;
}

void IncrementalMdView::applyRevealRules(const QString &old, bool oldStreaming, bool extends)
{
    if (!m_reveal) {
        stopTicking();
        m_engine.snapToEnd(m_total);
        return;
    }
    if (!extends) {
        qsizetype p = 0;
        const qsizetype most = std::min(old.size(), m_text.size());
        while (p < most && old.at(p) == m_text.at(p)) ++p;
        const bool dollarRewrite = p < most && old.at(p) == u'$' && m_text.at(p) == u'\\';
        if (p == 0 || (!dollarRewrite && old.size() - p > 168)) {
            m_engine.reset();
            m_shownEnd = 0;
            m_appended = false;
            startTicking();
            return;
        }
    }
    if (m_streaming) m_engine.clearFastForward();
    else if (oldStreaming) m_engine.beginFastForward();
    else return;
    startTicking();
}

void IncrementalMdView::startTicking()
{
    if (m_ticking) return;
    m_ticking = true;
    m_tickStart = m_config.services->timers->nowMs();
    m_lastElapsed = 0;
    scheduleTick();
}

void IncrementalMdView::stopTicking()
{
    m_ticking = false;
    if (m_tickTimer >= 0) m_config.services->timers->cancel(m_tickTimer);
    m_tickTimer = -1;
}

void IncrementalMdView::scheduleTick()
{
    if (m_tickTimer >= 0) return;
    QPointer<IncrementalMdView> self(this);
    m_tickTimer = m_config.services->timers->start(16, [self] {
        if (!self) return;
        self->m_tickTimer = -1;
        if (!self->m_ticking) return;
        self->onTick(self->m_config.services->timers->nowMs() - self->m_tickStart);
        if (self && self->m_ticking) self->scheduleTick();
    });
}

void IncrementalMdView::onTick(int64_t elapsedMs)
{
    const double dt = double(elapsedMs - m_lastElapsed) / 1000.0;
    m_lastElapsed = elapsedMs;
    if (dt <= 0) return;
    const int64_t before = m_engine.revealed();
    const int segmentsBefore = visibleCount(before);
    const bool busy = m_engine.tick(m_total, dt);
    const int segmentsAfter = visibleCount(m_engine.revealed());
    if (!busy) stopTicking();
    if (!m_animating) return;
    // A new segment became visible, or the segments holding the last 64 characters revealed
    // (and every later visible one) change: both mean rebuilding.
    const int from = visibleCount(std::max<int64_t>(0, before - 64));
    if (segmentsBefore != segmentsAfter || std::max(0, from - 1) < segmentsAfter) rebuild();
}

std::shared_ptr<const MdDocument> IncrementalMdView::documentAt(int index) const
{
    return index >= 0 && index < m_segments.size() ? m_documents.value(m_segments.at(index)) : nullptr;
}
std::shared_ptr<const Runs> IncrementalMdView::runsAt(int index) const
{
    return index >= 0 && index < m_segments.size() ? m_spans.value(Key(index, m_segments.at(index))) : nullptr;
}
QWidget *IncrementalMdView::viewAt(int index) const
{
    return index >= 0 && index < m_segments.size() ? m_views.value(Key(index, m_segments.at(index))).data() : nullptr;
}

QString IncrementalMdView::semanticsLabel() const
{
    QStringList parts;
    for (int i = 0; i < m_segments.size(); ++i) {
        const Key key(i, m_segments.at(i));
        QString label = m_labels.value(key);
        if (label.isNull()) {
            const auto runs = m_spans.value(key);
            label = runs ? runsPlainText(*runs) : QString();
            const_cast<IncrementalMdView *>(this)->m_labels.insert(key, label.isNull() ? QStringLiteral("") : label);
        }
        if (!label.trimmed().isEmpty()) parts << label;
    }
    return parts.join(QLatin1Char('\n'));
}

void IncrementalMdView::noteArrival()
{
    m_arriving = true;
    m_appended = true;
    auto timers = m_config.services->timers;
    if (m_arrivalTimer >= 0) timers->cancel(m_arrivalTimer);
    QPointer<IncrementalMdView> self(this);
    m_arrivalTimer = timers->start(250, [self] {
        if (!self) return;
        self->m_arrivalTimer = -1;
        self->m_arriving = false;
        self->settleBlocks(); // the reply paused: what shows is coloured as a finished one
        self->applySemantics();
    });
}

void IncrementalMdView::applySemantics()
{
    // While chunks arrive, assistive technology sees one container with one label instead
    // of a tree that changes under it.
    // Asked on every chunk: a name or a flag that stays is not set again (each setting looks
    // the property up by name and tells assistive technology of a change).
    const bool navigation = m_accessibleNavigation.value_or(QAccessible::isActive());
    const auto name = [](QWidget *w, const QString &text) {
        if (w->accessibleName() != text) w->setAccessibleName(text);
    };
    const bool container = m_arriving || (m_animating && m_engine.stillRevealing(m_total));
    if (container) {
        name(this, navigation ? semanticsLabel() : QString());
        name(m_column, QString());
    } else {
        name(this, QString());
    }
    if (m_semanticsContainer != container) {
        setProperty("vellumSemanticsContainer", container);
        m_semanticsContainer = container;
    }
}

int IncrementalMdView::heightForWidth(int width) const { return m_column->heightForWidth(width); }
QSize IncrementalMdView::sizeHint() const
{
    // Before it is sized its width is a new widget's default, no width it will get.
    const int w = testAttribute(Qt::WA_Resized) && width() > 0 ? width() : 640;
    return {w, heightForWidth(w)};
}
void IncrementalMdView::placeColumn()
{
    // Not sized yet (just built, before its owner gives it a width): its paragraphs would be
    // laid out at the default size of a new widget and again at the real width. Heights
    // asked for before then lay them out at the width asked for.
    if (!testAttribute(Qt::WA_Resized)) return;
    m_column->setGeometry(rect());
}
void IncrementalMdView::resizeEvent(QResizeEvent *) { placeColumn(); }
bool IncrementalMdView::event(QEvent *e)
{
    if (e->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeColumn();
    }
    return QWidget::event(e);
}

// ---- Vellum ----

VellumConfig Vellum::buildConfig(Qt::LayoutDirection direction, const VellumTextStyle &style, LinkTap onLinkTap,
    std::shared_ptr<const VellumLook> look, std::shared_ptr<ViewServices> services, VellumHooks hooks)
{
    VellumConfig c;
    c.textDirection = direction;
    if (!look) look = std::make_shared<const VellumLook>(VellumLook::defaults());
    c.style = look->body.merged(style);
    c.onLinkTap = std::move(onLinkTap);
    c.blocksRenderDirectly = false;
    c.scope = MarkdownScope::content;
    c.tableBuilder = std::move(hooks.tableBuilder);
    c.math = std::move(hooks.math);
    c.look = std::move(look);
    c.services = services ? std::move(services) : std::make_shared<ViewServices>();
    if (!c.services->fetcher) c.services->fetcher = std::move(hooks.fetcher);
    return c;
}

Vellum::Vellum(Qt::LayoutDirection direction, const QString &text, const VellumTextStyle &style, LinkTap onLinkTap,
    bool streaming, std::shared_ptr<const VellumLook> look, std::shared_ptr<ViewServices> services, VellumHooks hooks,
    QWidget *parent)
    : QWidget(parent), m_style(style)
{
    setObjectName(QStringLiteral("vellum"));
    setLayoutDirection(direction);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    m_view = new IncrementalMdView(
        buildConfig(direction, style, std::move(onLinkTap), std::move(look), std::move(services), std::move(hooks)),
        this);
    setText(text, streaming);
}

void Vellum::setText(const QString &text, bool streaming) { m_view->setText(m_normalizer.normalize(text), streaming); }
void Vellum::setLook(std::shared_ptr<const VellumLook> look)
{
    VellumConfig c = m_view->config();
    c.style = (look ? look->body : VellumLook::defaults().body).merged(m_style);
    c.look = std::move(look);
    m_view->setConfig(c);
}
int Vellum::heightForWidth(int width) const { return m_view->heightForWidth(width); }
QSize Vellum::sizeHint() const { return m_view->sizeHint(); }
void Vellum::resizeEvent(QResizeEvent *) { m_view->setGeometry(rect()); }
bool Vellum::event(QEvent *e)
{
    if (e->type() == QEvent::LayoutRequest) {
        updateGeometry();
        m_view->setGeometry(rect());
    }
    return QWidget::event(e);
}

} // namespace vellum
