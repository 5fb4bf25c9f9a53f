#include "vellum_view/blocks.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <list>

namespace vellum {

// ---- Column ----

Column::Column(double spacing, QWidget *parent) : QWidget(parent), m_spacing(spacing)
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void Column::setSpacing(double spacing)
{
    m_spacing = spacing;
    updateGeometry();
    place();
}

void Column::setChildren(const std::vector<QWidget *> &children)
{
    std::vector<QPointer<QWidget>> next;
    for (QWidget *c : children) {
        if (!c) continue;
        if (c->parentWidget() != this) c->setParent(this);
        next.emplace_back(c);
    }
    for (auto &old : m_children) {
        if (!old) continue;
        if (std::find(children.begin(), children.end(), old.data()) == children.end()) {
            old->hide();
            old->setParent(nullptr); // the owner of the widget decides its end
        }
    }
    m_children = std::move(next);
    // Shown unplaced, a view would first be sized to its own hint (a paragraph laid out at a
    // width it never gets); the column places it right after.
    for (auto &c : m_children) {
        c->setAttribute(Qt::WA_Resized);
        c->show();
    }
    updateGeometry();
    place();
}

static int childHeight(QWidget *c, int width)
{
    width = std::max(0, width);
    return std::max(0, c->hasHeightForWidth() ? c->heightForWidth(width) : c->sizeHint().height());
}

int Column::heightForWidth(int width) const
{
    int h = 0, n = 0;
    for (const auto &c : m_children) {
        if (!c) continue;
        h += childHeight(c, width);
        ++n;
    }
    return h + int(std::ceil(m_spacing * std::max(0, n - 1)));
}

QSize Column::sizeHint() const
{
    int w = 0;
    for (const auto &c : m_children)
        if (c) w = std::max(w, c->sizeHint().width());
    w = std::max(1, width() > 0 ? width() : w);
    return {w, heightForWidth(w)};
}

void Column::place()
{
    if (m_waitForSize && !testAttribute(Qt::WA_Resized)) return;
    double y = 0;
    for (const auto &c : m_children) {
        if (!c) continue;
        const int h = childHeight(c, width());
        c->setGeometry(0, int(std::lround(y)), width(), h);
        y += h + m_spacing;
    }
}

void Column::resizeEvent(QResizeEvent *) { place(); }

bool Column::event(QEvent *e)
{
    if (e->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(e);
}

// ---- InsetBox ----

namespace {
int g_smallestAsked = std::numeric_limits<int>::max();
}

int InsetBox::smallestContentWidthAsked() { return g_smallestAsked; }
void InsetBox::resetSmallestContentWidth() { g_smallestAsked = std::numeric_limits<int>::max(); }

InsetBox::InsetBox(QWidget *content, double start, double top, double end, double bottom, Qt::LayoutDirection direction,
    QWidget *parent)
    : QWidget(parent), m_content(content), m_start(start), m_top(top), m_end(end), m_bottom(bottom),
      m_direction(direction)
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    if (m_content) m_content->setParent(this);
}

int InsetBox::contentWidth(int width) const
{
    // Deep nesting can leave no room: the content is then given 0, never less.
    const int w = std::max(0, int(std::floor(width - m_start - m_end)));
    g_smallestAsked = std::min(g_smallestAsked, w);
    return w;
}

int InsetBox::placedWidth(int width) const
{
    const int room = contentWidth(width);
    if (!centreContent || !m_content) return room;
    return std::clamp(m_content->sizeHint().width(), 0, room);
}

int InsetBox::heightForWidth(int width) const
{
    const int inner = m_content ? childHeight(m_content, placedWidth(width)) : 0;
    return inner + int(std::ceil(m_top + m_bottom));
}

QSize InsetBox::sizeHint() const
{
    const int cw = m_content ? m_content->sizeHint().width() : 0;
    const int w = std::max(1, width() > 0 ? width() : int(cw + m_start + m_end));
    return {w, heightForWidth(w)};
}

QRectF InsetBox::contentRect() const
{
    double left = m_direction == Qt::RightToLeft ? m_end : m_start;
    const int cw = placedWidth(width());
    if (centreContent) left += std::floor((contentWidth(width()) - cw) / 2.0);
    return {left, m_top, double(cw), double(m_content ? childHeight(m_content, cw) : 0)};
}

void InsetBox::resizeEvent(QResizeEvent *)
{
    if (m_content) m_content->setGeometry(contentRect().toRect());
}

bool InsetBox::event(QEvent *e)
{
    if (e->type() == QEvent::LayoutRequest) {
        updateGeometry();
        if (m_content) m_content->setGeometry(contentRect().toRect());
    }
    return QWidget::event(e);
}

void InsetBox::paintEvent(QPaintEvent *)
{
    if (!paint) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(rect()), contentRect());
}

// ---- divider ----

CustomDivider::CustomDivider(QColor color, double thickness, QWidget *parent)
    : QWidget(parent), m_color(color), m_thickness(thickness)
{
    setObjectName(QStringLiteral("vellumDivider"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CustomDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRectF(0, 0, width(), m_thickness), m_color);
}

// ---- TextChip ----

TextChip::TextChip(const QString &text, const VellumTextStyle &style, Qt::LayoutDirection direction, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(style.font()), m_color(style.color.value_or(QColor(Qt::black)))
{
    setLayoutDirection(direction);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextChip::sizeHint() const
{
    if (fixedSide > 0) return {int(std::ceil(fixedSide)), int(std::ceil(fixedSide))};
    // The text and its font never change: measured once (a paragraph asks for the size of
    // its inline views at every layout, and the box around a display formula asks too).
    if (!m_textSize) {
        const QFontMetricsF fm(m_font);
        m_textSize = QSizeF(fm.horizontalAdvance(m_text.left(4096)), fm.height());
    }
    const double w = std::min(maxWidth, m_textSize->width());
    return {int(std::ceil(w + 2 * padH)), int(std::ceil(m_textSize->height() + 2 * padV))};
}

void TextChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (background.isValid() && background.alpha() > 0) {
        QPainterPath path;
        if (circle) path.addEllipse(box);
        else path.addRoundedRect(box, radius, radius);
        p.fillPath(path, background);
        if (border.isValid()) p.strokePath(path, QPen(border, 1));
    }
    QFont f = m_font;
    const QRectF inner = QRectF(rect()).adjusted(padH, padV, -padH, -padV);
    if (fixedSide > 0) {
        const QFontMetricsF fm(f);
        const double w = fm.horizontalAdvance(m_text), side = inner.width() * 0.8;
        if (w > side && w > 0) f.setPointSizeF(std::max(1.0, f.pointSizeF() * side / w));
    }
    p.setFont(f);
    p.setPen(m_color);
    const QString shown = QFontMetricsF(f).elidedText(m_text.left(4096), Qt::ElideRight, inner.width() + 0.5);
    p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

void TextChip::mouseReleaseEvent(QMouseEvent *e)
{
    if (onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        const auto tap = onTap;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

// ---- marker widths ----

namespace {
struct MarkerCache {
    std::list<std::pair<QString, double>> order;
    QHash<QString, std::list<std::pair<QString, double>>::iterator> map;
};
MarkerCache &markers()
{
    static MarkerCache c;
    return c;
}
} // namespace

double markerWidth(const QString &marker, const QFont &font)
{
    MarkerCache &c = markers();
    const QString key = marker + QChar(0x1F) + font.key();
    if (auto it = c.map.find(key); it != c.map.end()) {
        c.order.splice(c.order.begin(), c.order, *it);
        return (*it)->second;
    }
    const double w = QFontMetricsF(font).horizontalAdvance(marker);
    c.order.emplace_front(key, w);
    c.map.insert(key, c.order.begin());
    while (int(c.order.size()) > kMarkerCacheLimit) {
        c.map.remove(c.order.back().first);
        c.order.pop_back();
    }
    return w;
}

int markerCacheSize() { return int(markers().order.size()); }

// ---- icons ----

IconView::IconView(PaintedIcon icon, double side, double gapAfter, QColor color, Qt::LayoutDirection direction)
    : m_icon(icon), m_side(side), m_gap(gapAfter), m_color(color)
{
    setLayoutDirection(direction);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double x = layoutDirection() == Qt::RightToLeft ? width() - m_side : 0;
    paintIcon(p, m_icon, QRectF(x, (height() - m_side) / 2, m_side, m_side), m_color);
}

PaintedIcon alertIcon(MarkdownAlertKind kind)
{
    switch (kind) {
    case MarkdownAlertKind::note: return PaintedIcon::info;
    case MarkdownAlertKind::tip: return PaintedIcon::bulb;
    case MarkdownAlertKind::important: return PaintedIcon::feedback;
    case MarkdownAlertKind::warning: return PaintedIcon::warning;
    case MarkdownAlertKind::caution: return PaintedIcon::report;
    }
    return PaintedIcon::info;
}

void paintIcon(QPainter &p, PaintedIcon icon, const QRectF &box, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    QPen pen(color, std::max(1.2, s / 11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF in = r.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1);
    auto bang = [&](double top, double bottom) {
        p.drawLine(QPointF(in.center().x(), in.top() + in.height() * top),
            QPointF(in.center().x(), in.top() + in.height() * bottom));
        p.drawPoint(QPointF(in.center().x(), in.top() + in.height() * (bottom + 0.17)));
    };
    switch (icon) {
    case PaintedIcon::info:
        p.drawEllipse(in);
        p.drawLine(QPointF(in.center().x(), in.top() + in.height() * 0.45),
            QPointF(in.center().x(), in.top() + in.height() * 0.74));
        p.drawPoint(QPointF(in.center().x(), in.top() + in.height() * 0.29));
        break;
    case PaintedIcon::bulb: {
        const QRectF bulb(in.left() + in.width() * 0.18, in.top(), in.width() * 0.64, in.height() * 0.64);
        QPainterPath path;
        path.arcMoveTo(bulb, 220);
        path.arcTo(bulb, 220, -260);
        path.lineTo(in.left() + in.width() * 0.62, in.top() + in.height() * 0.78);
        path.lineTo(in.left() + in.width() * 0.38, in.top() + in.height() * 0.78);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(
            QPointF(in.left() + in.width() * 0.4, in.bottom()), QPointF(in.left() + in.width() * 0.6, in.bottom()));
        break;
    }
    case PaintedIcon::feedback: {
        QPainterPath path;
        path.addRoundedRect(QRectF(in.left(), in.top(), in.width(), in.height() * 0.78), s * 0.1, s * 0.1);
        p.drawPath(path);
        p.drawLine(QPointF(in.left() + in.width() * 0.2, in.top() + in.height() * 0.78),
            QPointF(in.left() + in.width() * 0.1, in.bottom()));
        bang(0.16, 0.42);
        break;
    }
    case PaintedIcon::warning: {
        QPolygonF tri{
            QPointF(in.center().x(), in.top()), QPointF(in.right(), in.bottom()), QPointF(in.left(), in.bottom())};
        p.drawPolygon(tri);
        bang(0.38, 0.66);
        break;
    }
    case PaintedIcon::report: {
        QPolygonF oct;
        for (int i = 0; i < 8; ++i) {
            const double a = (22.5 + 45 * i) * M_PI / 180;
            oct << QPointF(
                in.center().x() + in.width() / 2 * std::cos(a), in.center().y() + in.height() / 2 * std::sin(a));
        }
        p.drawPolygon(oct);
        bang(0.25, 0.55);
        break;
    }
    case PaintedIcon::terminal:
        p.drawRoundedRect(in, s * 0.12, s * 0.12);
        p.drawPolyline(QPolygonF{QPointF(in.left() + in.width() * 0.2, in.top() + in.height() * 0.3),
            QPointF(in.left() + in.width() * 0.42, in.top() + in.height() * 0.5),
            QPointF(in.left() + in.width() * 0.2, in.top() + in.height() * 0.7)});
        p.drawLine(QPointF(in.left() + in.width() * 0.5, in.top() + in.height() * 0.72),
            QPointF(in.left() + in.width() * 0.8, in.top() + in.height() * 0.72));
        break;
    case PaintedIcon::copy:
        p.drawRoundedRect(
            QRectF(in.left() + in.width() * 0.3, in.top(), in.width() * 0.7, in.height() * 0.75), s * 0.08, s * 0.08);
        p.drawPolyline(QPolygonF{QPointF(in.left(), in.top() + in.height() * 0.25), QPointF(in.left(), in.bottom()),
            QPointF(in.left() + in.width() * 0.7, in.bottom())});
        break;
    case PaintedIcon::check:
        p.drawPolyline(QPolygonF{QPointF(in.left() + in.width() * 0.1, in.center().y()),
            QPointF(in.left() + in.width() * 0.4, in.bottom() - in.height() * 0.2),
            QPointF(in.right() - in.width() * 0.05, in.top() + in.height() * 0.2)});
        break;
    }
    p.restore();
}

// ---- formula stand-in ----

QWidget *mathStandIn(const MathRequest &request, const VellumPalette &palette)
{
    const InlineCodeStyle code = InlineCodeStyle{}.resolve(palette);
    VellumTextStyle style = request.style;
    style.size = request.fontSize / 1.2; // the source reads at the text's size, not the formula's
    style = code.applyTo(style);
    if (request.color.isValid()) style.color = request.color;
    auto *chip = new TextChip(request.plain, style, request.direction);
    chip->setObjectName(
        request.isInline ? QStringLiteral("vellumInlineFormula") : QStringLiteral("vellumDisplayFormula"));
    chip->background = *code.backgroundColor;
    chip->border = *code.borderColor;
    chip->radius = *code.radius;
    chip->padH = 3;
    chip->padV = *code.paddingV;
    chip->setProperty("fontSize", request.fontSize);
    chip->setProperty("typeset", request.typeset);
    return chip;
}

} // namespace vellum
