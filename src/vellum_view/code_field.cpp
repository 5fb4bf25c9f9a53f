#include "vellum_view/code_field.h"

#include "vellum_view/blocks.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace vellum {

namespace {

class CodeText : public QWidget {
public:
    CodeText(QTextDocument *doc, QColor color) : m_doc(doc), m_color(color) {
        setObjectName(QStringLiteral("vellumCodeText"));
        setLayoutDirection(Qt::LeftToRight);
    }
    QSize sizeHint() const override { return m_doc->size().toSize() + QSize(1, 1); }

protected:
    void paintEvent(QPaintEvent *e) override {
        QPainter p(this);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette.setColor(QPalette::Text, m_color);
        ctx.clip = e->rect();
        m_doc->documentLayout()->draw(&p, ctx);
    }

private:
    QTextDocument *m_doc;
    QColor m_color;
};

class Pill : public QWidget {
public:
    Pill(const QString &label, const VellumTextStyle &style, QColor fill, QColor icon)
        : m_label(label), m_font(style.font()), m_text(style.color.value_or(icon)), m_fill(fill), m_icon(icon) {
        setObjectName(QStringLiteral("vellumCodeLanguage"));
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(m_font);
        return {int(std::ceil(9 + 13 + 5 + std::min(240.0, fm.horizontalAdvance(m_label)) + 9)),
                int(std::ceil(std::max(13.0, fm.height()) + 10))};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 7, 7);
        p.fillPath(path, m_fill);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const double iconX = rtl ? width() - 9 - 13 : 9;
        paintIcon(p, PaintedIcon::terminal, QRectF(iconX, (height() - 13) / 2.0, 13, 13), m_icon);
        p.setFont(m_font);
        p.setPen(m_text);
        const QRectF text = rtl ? QRectF(9, 0, width() - 9 - 13 - 5 - 9, height()) : QRectF(9 + 13 + 5, 0, width() - 9 - 13 - 5 - 9, height());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                   QFontMetricsF(m_font).elidedText(m_label, Qt::ElideRight, text.width() + 0.5));
    }

private:
    QString m_label;
    QFont m_font;
    QColor m_text, m_fill, m_icon;
};

} // namespace

CodeField::CodeField(const QString &language, const QString &code, bool highlight, bool open, const CodeBlockStyle &style,
                     const VellumConfig &config, double scale, QWidget *parent)
    : QWidget(parent), m_code(code), m_style(style), m_services(config.services) {
    setObjectName(QStringLiteral("vellumCodeBlock"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    if (!m_services) m_services = std::make_shared<ViewServices>();
    const VellumPalette &pal = config.palette();
    m_label = language.trimmed().isEmpty() ? config.lookOr().labels.code : language.trimmed();
    m_runs = m_services->highlights.runs(highlight ? language : QString(), code, pal.dark, open);
    m_pill = orRole(pal.surfaceContainerHighest, pal.surface);
    m_iconColor = orRole(pal.onSurfaceVariant, pal.onSurface);
    m_copyFill = m_pill;

    // The code: the surroundings' size, the mono face, never wrapped, left to right.
    VellumTextStyle codeStyle = config.lookOr().body.merged(config.style);
    codeStyle.family = kMonoFontKey;
    codeStyle.size = codeStyle.size.value_or(14) * scale;
    codeStyle.weight = std::nullopt;
    codeStyle.italic = std::nullopt;
    m_doc = new QTextDocument(this);
    m_doc->setDocumentMargin(0);
    m_doc->setUndoRedoEnabled(false);
    m_doc->setDefaultFont(codeStyle.font());
    QTextOption opt;
    opt.setWrapMode(QTextOption::NoWrap);
    opt.setTextDirection(Qt::LeftToRight);
    opt.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    m_doc->setDefaultTextOption(opt);
    QTextCursor c(m_doc);
    QTextCharFormat base;
    base.setFont(codeStyle.font());
    for (const CodeRun &r : *m_runs) {
        QTextCharFormat f = base;
        if (r.format) f.merge(*r.format);
        f.setFont(codeStyle.font(), QTextCharFormat::FontPropertiesSpecifiedOnly);
        if (r.format && r.format->hasProperty(QTextFormat::FontWeight)) f.setFontWeight(r.format->fontWeight());
        if (r.format && r.format->hasProperty(QTextFormat::FontItalic)) f.setFontItalic(r.format->fontItalic());
        c.insertText(r.text, f);
    }
    m_codeView = new CodeText(m_doc, codeStyle.color.value_or(pal.onSurface));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("vellumCodeScroll"));
    m_scroll->setLayoutDirection(Qt::LeftToRight);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_codeView);
    m_scroll->setWidgetResizable(false);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_codeView->setAutoFillBackground(false); // setWidget turned it on: the box's tint shows through
    m_codeView->resize(m_codeView->sizeHint());

    if (m_style.showLanguage.value_or(true)) {
        m_pillView = new Pill(m_label, m_style.languageLabel.value_or(VellumTextStyle{}), m_pill, m_iconColor);
        m_pillView->setParent(this);
    }
    if (m_style.showCopy.value_or(true)) {
        m_copy = new QToolButton(this);
        m_copy->setObjectName(QStringLiteral("vellumCopyCode"));
        m_copy->setAutoRaise(true);
        m_copy->setFixedSize(32, 32);
        m_copy->setToolTip(copyLabel());
        m_copy->setAccessibleName(copyLabel());
        m_copy->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:16px;background:%1;}"
                                             "QToolButton:hover{background:%2;}QToolButton:pressed{background:%3;}")
                                  .arg(m_copyFill.name(QColor::HexArgb), withAlpha(pal.onSurface, 0.08).name(QColor::HexArgb),
                                       withAlpha(pal.onSurface, 0.12).name(QColor::HexArgb)));
        connect(m_copy, &QToolButton::clicked, this, &CodeField::copyCode);
        auto paintButton = [this] {
            QPixmap pm(QSize(34, 34) * devicePixelRatioF());
            pm.setDevicePixelRatio(devicePixelRatioF());
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            paintIcon(p, m_copied ? PaintedIcon::check : PaintedIcon::copy, QRectF(8, 8, 17, 17), m_iconColor);
            p.end();
            m_copy->setIcon(QIcon(pm));
            m_copy->setIconSize(QSize(34, 34));
        };
        paintButton();
        // The icon follows the copied state (refresh() toggles the button to say so).
        connect(m_copy, &QToolButton::toggled, this, paintButton);
    }
}

CodeField::~CodeField() {
    if (m_timer >= 0 && m_services) m_services->timers->cancel(m_timer);
}

QString CodeField::copyLabel() const {
    return m_copied ? m_style.copiedLabel.value_or(QStringLiteral("Copied!")) : m_style.copyLabel.value_or(QStringLiteral("Copy code"));
}

void CodeField::copyCode() {
    if (m_copying || m_copied) return;
    m_copying = true;
    QClipboard *cb = QGuiApplication::clipboard();
    if (!cb) {
        m_copying = false;
        return;
    }
    cb->setText(m_code);
    m_copying = false;
    m_copied = true;
    auto refresh = [this] {
        if (!m_copy) return;
        m_copy->setToolTip(copyLabel());
        m_copy->setAccessibleName(copyLabel());
        m_copy->setCheckable(true);
        m_copy->setChecked(m_copied); // repaints the icon
        m_copy->setCheckable(false);
    };
    refresh();
    QPointer<CodeField> self(this);
    m_timer = m_services->timers->start(2000, [self, refresh] {
        if (!self) return;
        self->m_timer = -1;
        self->m_copied = false;
        refresh();
    });
}

int CodeField::headerHeight() const {
    if (!m_pillView && !m_copy) return 0;
    const QMarginsF in = m_style.headerInsets.value_or(QMarginsF(10, 8, 8, 2));
    const int h = std::max(m_pillView ? m_pillView->sizeHint().height() : 0, m_copy ? 32 : 0);
    return int(std::ceil(in.top() + h + in.bottom()));
}

int CodeField::codeHeight(int width) const {
    const QMarginsF in = m_style.codeInsets.value_or(QMarginsF(16, 10, 16, 16));
    const double avail = width - in.left() - in.right();
    const QSizeF doc = m_doc->size();
    const int bar = doc.width() > avail ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0;
    return int(std::ceil(in.top() + doc.height() + bar + in.bottom()));
}

int CodeField::heightForWidth(int width) const { return headerHeight() + codeHeight(std::max(0, width)); }

QSize CodeField::sizeHint() const {
    const int w = width() > 0 ? width() : 480;
    return {w, heightForWidth(w)};
}

void CodeField::place() {
    const QMarginsF hi = m_style.headerInsets.value_or(QMarginsF(10, 8, 8, 2));
    const int hh = headerHeight();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (m_pillView) {
        const QSize s = m_pillView->sizeHint();
        const int w = std::min(s.width(), std::max(0, int(width() - hi.left() - hi.right() - (m_copy ? 40 : 0))));
        const int x = rtl ? int(width() - hi.left() - w) : int(hi.left());
        m_pillView->setGeometry(x, int(hi.top() + (hh - hi.top() - hi.bottom() - s.height()) / 2), w, s.height());
    }
    if (m_copy) {
        const int x = rtl ? int(hi.right()) : int(width() - hi.right() - 32);
        m_copy->setGeometry(x, int(hi.top() + (hh - hi.top() - hi.bottom() - 32) / 2), 32, 32);
    }
    const QMarginsF in = m_style.codeInsets.value_or(QMarginsF(16, 10, 16, 16));
    const int top = hh + int(in.top());
    m_scroll->setGeometry(int(in.left()), top, std::max(0, int(width() - in.left() - in.right())),
                          std::max(0, codeHeight(width()) - int(in.top() + in.bottom())));
}

void CodeField::resizeEvent(QResizeEvent *) { place(); }

void CodeField::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = m_style.radius.value_or(12);
    const double bw = m_style.borderColor ? m_style.borderWidth.value_or(1) : 0;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), radius, radius);
    p.fillPath(path, m_style.background.value_or(m_pill));
    if (bw > 0) p.strokePath(path, QPen(*m_style.borderColor, bw));
}

} // namespace vellum
