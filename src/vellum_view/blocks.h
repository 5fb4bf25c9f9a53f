#pragma once
// The small views of rendered Markdown: a column, a box with insets and its own decoration
// (quotes, alerts, list and task items), the divider, the formula stand-in and the badges.
#include "vellum_view/config.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace vellum {

// Children stacked top to bottom across the full width, `spacing` apart. Replacing the
// children keeps the widgets that stay (the same objects).
class Column : public QWidget {
    Q_OBJECT
public:
    explicit Column(double spacing = 0, QWidget *parent = nullptr);
    void setChildren(const std::vector<QWidget *> &children);
    const std::vector<QPointer<QWidget>> &children() const { return m_children; }
    void setSpacing(double spacing);
    // Children are placed only once the column was given a size: a place at the default size
    // of a new widget would lay them out at a width they never get (a whole reply built
    // before its owner sizes it, or a list or heading column built before the paragraph or
    // column around it places it). Every column waits so; this stays for callers that say so.
    void placeOnceSized() { m_waitForSize = true; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override;
    bool event(QEvent *e) override;

private:
    void place();
    std::vector<QPointer<QWidget>> m_children;
    double m_spacing;
    bool m_waitForSize = true;
};

// One content view inside insets given at the start and end edges (they follow the text
// direction); `paint` draws the box's own decoration (bar, marker, background) first.
class InsetBox : public QWidget {
    Q_OBJECT
public:
    InsetBox(QWidget *content, double start, double top, double end, double bottom, Qt::LayoutDirection direction,
        QWidget *parent = nullptr);
    std::function<void(QPainter &, const QRectF &box, const QRectF &content)> paint;
    // The content at its own width (never wider than the room), centred between the insets.
    bool centreContent = false;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }
    QWidget *content() const { return m_content; }
    // The smallest width this box ever asked its content for (tests watch for negatives).
    static int smallestContentWidthAsked();
    static void resetSmallestContentWidth();
    QRectF contentRect() const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *e) override;

private:
    int contentWidth(int width) const;
    int placedWidth(int width) const;
    QPointer<QWidget> m_content;
    double m_start, m_top, m_end, m_bottom;
    Qt::LayoutDirection m_direction;
};

// A horizontal rule. Its own meta-object lets findChild and qobject_cast tell it from other
// widgets (without one they take any widget for a divider).
class CustomDivider : public QWidget {
    Q_OBJECT

public:
    CustomDivider(QColor color, double thickness, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {1, int(std::ceil(m_thickness))}; }
    QSize minimumSizeHint() const override { return {0, int(std::ceil(m_thickness))}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color;
    double m_thickness;
};

// A short text on one line (footnote numbers, formula stand-ins, badges, labels).
class TextChip : public QWidget {
    Q_OBJECT
public:
    TextChip(
        const QString &text, const VellumTextStyle &style, Qt::LayoutDirection direction, QWidget *parent = nullptr);
    QColor background;
    QColor border;
    double radius = 0, padH = 0, padV = 0;
    bool circle = false;
    double fixedSide = 0;        // a square badge of this side, the text scaled down to fit
    double maxWidth = 600;       // a longer text is cut with an ellipsis
    std::function<void()> onTap; // a badge that opens its source
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QString text() const { return m_text; }
    QFont font() const { return m_font; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    mutable std::optional<QSizeF> m_textSize; // the text's advance and the font's height, once measured
};

// The marker column of list items: widths of markers measured once per (text, font) in a
// cache of 128 entries.
double markerWidth(const QString &marker, const QFont &font);
int markerCacheSize();
constexpr int kMarkerCacheLimit = 128;

// The painted icons of alerts and code blocks.
enum class PaintedIcon { info, bulb, feedback, warning, report, terminal, copy, check };
// An icon of `side` with `gapAfter` free at its end edge, for the text flow.
class IconView : public QWidget {
public:
    IconView(PaintedIcon icon, double side, double gapAfter, QColor color, Qt::LayoutDirection direction);
    QSize sizeHint() const override { return {int(std::ceil(m_side + m_gap)), int(std::ceil(m_side))}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    PaintedIcon icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    PaintedIcon m_icon;
    double m_side, m_gap;
    QColor m_color;
};
void paintIcon(QPainter &p, PaintedIcon icon, const QRectF &box, const QColor &color);
PaintedIcon alertIcon(MarkdownAlertKind kind);

// Shows a formula's plain source in the inline-code style until the math view is installed.
QWidget *mathStandIn(const MathRequest &request, const VellumPalette &palette);

} // namespace vellum
