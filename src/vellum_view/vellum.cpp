#include "vellum_view/vellum.h"

#include "vellum_view/bidi_text.h"
#include "vellum_view/blocks.h"
#include "vellum_view/renderer.h"
#include "vellum/plusparse/block_parser.h"
#include "vellum/plusparse/definitions.h"
#include "vellum/plusparse/html_tags.h"
#include "vellum/plusparse/stream_splitter.h"

#include <QAccessible>
#include <QEvent>

namespace vellum {

namespace {
VellumHooks &hooks() {
    static VellumHooks h;
    return h;
}
} // namespace

void installVellumHooks(VellumHooks h) { hooks() = std::move(h); }
const VellumHooks &vellumHooks() { return hooks(); }

// ---- IncrementalMdView ----

namespace {
// A view that leaves the column goes at the next turn of the event loop: a link's tap may
// have replaced the text from inside the view's own event.
void dropView(QWidget *view) {
    if (!view) return;
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}
} // namespace

IncrementalMdView::IncrementalMdView(VellumConfig config, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_segmentCache(std::make_unique<MarkdownSegmentCache>()),
      m_collector(std::make_unique<DefinitionCollector>()), m_tail(std::make_unique<IncrementalDocument>()),
      m_definitions(std::make_unique<MarkdownDefinitions>()) {
    setObjectName(QStringLiteral("vellumStreamingView"));
    if (!m_config.services) m_config.services = std::make_shared<ViewServices>();
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    m_column = new Column(blockGap(renderConfig()), this);
    m_column->setObjectName(QStringLiteral("vellumSegments"));
}

IncrementalMdView::~IncrementalMdView() {
    if (m_arrivalTimer >= 0) m_config.services->timers->cancel(m_arrivalTimer);
    for (auto &v : m_views) delete v.data();
    for (auto &v : m_retired) delete v.data();
}

VellumConfig IncrementalMdView::renderConfig() const { return m_config.copyWith(std::nullopt, std::nullopt, true); }

void IncrementalMdView::setText(const QString &text, bool streaming) {
    if (text == m_text && streaming == m_streaming && m_prepared) return;
    if (text != m_text && text.startsWith(m_text) && !m_text.isEmpty()) noteArrival();
    m_text = text;
    m_streaming = streaming;
    m_prepared = false;
    rebuild();
}

void IncrementalMdView::setConfig(const VellumConfig &config) {
    const bool same = m_config.isSame(config) && m_config.look == config.look;
    auto services = m_config.services;
    m_config = config;
    if (!m_config.services) m_config.services = services;
    if (!same) dropCaches();
    rebuild();
}

void IncrementalMdView::setLook(std::shared_ptr<const VellumLook> look) {
    m_config.look = std::move(look);
    dropCaches();
    rebuild();
}

void IncrementalMdView::dropCaches() {
    m_prepared = false;
    m_spans.clear();
    m_labels.clear();
    for (auto &v : m_views) dropView(v);
    m_views.clear();
}

void IncrementalMdView::updateDefinitions(const MarkdownDefinitions &next) {
    if (next == *m_definitions) return;
    const QSet<QString> changed = next.changedKeys(*m_definitions);
    *m_definitions = next;
    QSet<QString> stale;
    for (auto it = m_lookups.cbegin(); it != m_lookups.cend(); ++it)
        if (it.value()->intersects(changed)) stale.insert(it.key());
    if (stale.isEmpty()) return;
    for (const QString &t : stale) {
        m_documents.remove(t);
        m_lookups.remove(t);
    }
    for (auto it = m_spans.begin(); it != m_spans.end();) it = stale.contains(it.key().second) ? m_spans.erase(it) : std::next(it);
    for (auto it = m_labels.begin(); it != m_labels.end();) it = stale.contains(it.key().second) ? m_labels.erase(it) : std::next(it);
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (stale.contains(it.key().second)) {
            dropView(it.value());
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
}

std::shared_ptr<const Runs> IncrementalMdView::spansFor(const QString &segment, int index) {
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
            doc = std::make_shared<MdDocument>(parseDocument(segment, m_definitions->recording(keys.get()), MarkdownHtml::defaults()));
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

void IncrementalMdView::prepare() {
    if (m_prepared) return;
    // Until the hold and reveal rules come, every segment is shown as it stands.
    m_segments = m_segmentCache->update(m_text, MarkdownHtml::defaults());
    updateDefinitions(m_collector->update(m_text, MarkdownHtml::defaults()));
    QSet<QString> current(m_segments.cbegin(), m_segments.cend());
    for (auto it = m_documents.begin(); it != m_documents.end();) it = current.contains(it.key()) ? std::next(it) : m_documents.erase(it);
    for (auto it = m_lookups.begin(); it != m_lookups.end();) it = current.contains(it.key()) ? std::next(it) : m_lookups.erase(it);
    auto gone = [this](const Key &k) { return k.first >= m_segments.size() || m_segments.at(k.first) != k.second; };
    for (auto it = m_spans.begin(); it != m_spans.end();) it = gone(it.key()) ? m_spans.erase(it) : std::next(it);
    for (auto it = m_labels.begin(); it != m_labels.end();) it = gone(it.key()) ? m_labels.erase(it) : std::next(it);
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (gone(it.key())) {
            if (QWidget *old = m_retired.take(it.key().first)) dropView(old);
            m_retired.insert(it.key().first, it.value());
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = 0; i < m_segments.size(); ++i) spansFor(m_segments.at(i), i);
    m_prepared = true;
}

QWidget *IncrementalMdView::paragraph(const Runs &runs) {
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

void IncrementalMdView::rebuild() {
    prepare();
    m_column->setSpacing(blockGap(renderConfig()));
    std::vector<QWidget *> children;
    for (int i = 0; i < m_segments.size(); ++i) {
        const Key key(i, m_segments.at(i));
        const std::shared_ptr<const Runs> runs = m_spans.value(key);
        if (!runs || runs->empty()) continue;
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
    for (auto &old : m_retired) dropView(old);
    m_retired.clear();
    m_column->setGeometry(rect());
    applySemantics();
    updateGeometry();
}

std::shared_ptr<const MdDocument> IncrementalMdView::documentAt(int index) const {
    return index >= 0 && index < m_segments.size() ? m_documents.value(m_segments.at(index)) : nullptr;
}
std::shared_ptr<const Runs> IncrementalMdView::runsAt(int index) const {
    return index >= 0 && index < m_segments.size() ? m_spans.value(Key(index, m_segments.at(index))) : nullptr;
}
QWidget *IncrementalMdView::viewAt(int index) const {
    return index >= 0 && index < m_segments.size() ? m_views.value(Key(index, m_segments.at(index))).data() : nullptr;
}

QString IncrementalMdView::semanticsLabel() const {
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

void IncrementalMdView::noteArrival() {
    m_arriving = true;
    auto timers = m_config.services->timers;
    if (m_arrivalTimer >= 0) timers->cancel(m_arrivalTimer);
    QPointer<IncrementalMdView> self(this);
    m_arrivalTimer = timers->start(250, [self] {
        if (!self) return;
        self->m_arrivalTimer = -1;
        self->m_arriving = false;
        self->applySemantics();
    });
}

void IncrementalMdView::applySemantics() {
    // While chunks arrive, assistive technology sees one container with one label instead
    // of a tree that changes under it.
    const bool navigation = m_accessibleNavigation.value_or(QAccessible::isActive());
    if (m_arriving) {
        setAccessibleName(navigation ? semanticsLabel() : QString());
        m_column->setAccessibleName(QString());
        setProperty("vellumSemanticsContainer", true);
    } else {
        setAccessibleName(QString());
        setProperty("vellumSemanticsContainer", false);
    }
}

int IncrementalMdView::heightForWidth(int width) const { return m_column->heightForWidth(width); }
QSize IncrementalMdView::sizeHint() const {
    const int w = width() > 0 ? width() : 640;
    return {w, heightForWidth(w)};
}
void IncrementalMdView::resizeEvent(QResizeEvent *) { m_column->setGeometry(rect()); }
bool IncrementalMdView::event(QEvent *e) {
    if (e->type() == QEvent::LayoutRequest) {
        updateGeometry();
        m_column->setGeometry(rect());
    }
    return QWidget::event(e);
}

// ---- Vellum ----

VellumConfig Vellum::buildConfig(Qt::LayoutDirection direction, const VellumTextStyle &style, LinkTap onLinkTap,
                                 std::shared_ptr<const VellumLook> look, std::shared_ptr<ViewServices> services) {
    VellumConfig c;
    c.textDirection = direction;
    if (!look) look = std::make_shared<const VellumLook>(VellumLook::defaults());
    c.style = look->body.merged(style);
    c.onLinkTap = std::move(onLinkTap);
    c.blocksRenderDirectly = false;
    c.scope = MarkdownScope::content;
    c.tableBuilder = vellumHooks().tableBuilder; // the app's, whatever a caller would pass
    c.math = vellumHooks().math;
    c.look = std::move(look);
    c.services = services ? std::move(services) : std::make_shared<ViewServices>();
    return c;
}

Vellum::Vellum(Qt::LayoutDirection direction, const QString &text, const VellumTextStyle &style, LinkTap onLinkTap,
               bool streaming, std::shared_ptr<const VellumLook> look, std::shared_ptr<ViewServices> services, QWidget *parent)
    : QWidget(parent), m_style(style) {
    setObjectName(QStringLiteral("vellum"));
    setLayoutDirection(direction);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    m_view = new IncrementalMdView(buildConfig(direction, style, std::move(onLinkTap), std::move(look), std::move(services)), this);
    setText(text, streaming);
}

void Vellum::setText(const QString &text, bool streaming) { m_view->setText(normalizeMarkdownSource(text).second, streaming); }
void Vellum::setLook(std::shared_ptr<const VellumLook> look) {
    VellumConfig c = m_view->config();
    c.style = (look ? look->body : VellumLook::defaults().body).merged(m_style);
    c.look = std::move(look);
    m_view->setConfig(c);
}
int Vellum::heightForWidth(int width) const { return m_view->heightForWidth(width); }
QSize Vellum::sizeHint() const { return m_view->sizeHint(); }
void Vellum::resizeEvent(QResizeEvent *) { m_view->setGeometry(rect()); }
bool Vellum::event(QEvent *e) {
    if (e->type() == QEvent::LayoutRequest) {
        updateGeometry();
        m_view->setGeometry(rect());
    }
    return QWidget::event(e);
}

} // namespace vellum
