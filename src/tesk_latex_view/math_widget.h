#pragma once
// The Math widget: one TeX formula typeset in display mode, parsed and prepared through the
// shared MathCache, painted by its RenderMath, selectable with the mouse (Ctrl+C copies the
// TeX slice, Ctrl+A selects all), and announced to screen readers in spoken words for the
// whole formula and each visible part. A source with parse errors shows the error view (by
// default the source around the first error over its message) instead. The one widget of
// the in-house libraries.
#include "tesk_latex/ast/values.h"
#include "tesk_latex_view/render_math.h"
#include "tesk_latex_view/text_fonts.h"
#include "tesk_latex_view/theme.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tesk::latex::view {

struct MathTextStyle {
    std::optional<double> fontSize; // logical pixels; 14 when neither this nor the widget says
    std::optional<QColor> color;    // the palette's text colour when unset
    bool operator==(const MathTextStyle &o) const = default;
};

class Math : public QWidget {
    Q_OBJECT
public:
    using ErrorBuilder = std::function<QWidget *(QWidget *parent, const ParseResult &result)>;

    explicit Math(const QString &source = QString(), QWidget *parent = nullptr);
    ~Math() override;

    // What the Markdown view's formula hook passes: strictness ignore, mhchem and siunitx, and
    // sizes clamped at maxSize.
    static ParseOptions markdownParseOptions();
    // No screen shows a length of 800 em: at the 10 px of the smallest text that is 8,000
    // pixels, past an 8K screen's 7,680. A larger one (a \rule of \maxdimen) is clamped to
    // it, with the parser's warning.
    static constexpr double maxSize = 800;

    // The default error view: the source around the first error (its start when it has
    // none), at most excerptContext characters either side and of the error itself, over
    // that error's message. Sizing it costs the same for a formula of any length.
    static constexpr int excerptContext = 40;
    static QWidget *errorView(QWidget *parent, const ParseResult &result, double fontSize, std::optional<QColor> color);
    static QString errorExcerpt(const ParseResult &result, SourceSpan at);

    void setSource(const QString &source);
    void setParseOptions(const ParseOptions &options);
    void setTextFonts(const MathTextFonts &fonts);
    void setTextStyle(const MathTextStyle &style);
    void setErrorBuilder(ErrorBuilder builder);
    void setTheme(const MathThemeData &theme);
    // Platform settings the toolkit does not report on its own.
    void setHighContrast(bool on);
    void setBoldText(bool on);
    void setSelectionColor(std::optional<QColor> color);

    const QString &source() const { return source_; }
    const std::shared_ptr<const ParseResult> &parseResult() const { return result_; }
    std::shared_ptr<const MathLayout> mathLayout();
    RenderMath &renderObject() { return render_; }
    // The error view while the source has errors, else null.
    QWidget *errorView() const { return error_; }
    double resolvedFontSize() const;
    QColor resolvedColor() const;
    TextRunDirection runDirection() const;
    // Distance from the top to the formula's baseline.
    int baseline();
    // Where the formula is drawn in the widget: its baseline on whole pixels at baseline(), so
    // that ink reaching the box's top (a capital or a numerator standing on the box edge)
    // is never rounded above the widget and clipped, and its left edge as many whole pixels
    // in as its ink reaches past it.
    QPointF drawOffset() const;
    QString spokenLabel() { return render_.label(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    // The room the formula is given: the widget less the margins kept for its ink.
    QSizeF room() const;
    void compute();
    void rebuild();
    void pushToRender();
    void readAmbient();

    QString source_;
    ParseOptions options_;
    MathTextFonts fonts_;
    MathTextStyle style_;
    ErrorBuilder errorBuilder_;
    MathThemeData theme_;
    bool highContrast_ = false, boldText_ = false;
    std::optional<QColor> selectionColor_;
    TextRunDirection direction_ = TextRunDirection::automatic;
    bool ambientRead_ = false;

    std::shared_ptr<const ParseResult> result_;
    std::shared_ptr<const MathLayout> layout_;
    QWidget *error_ = nullptr;
    RenderMath render_;
    QMetaObject::Connection fontsLoaded_;
};

} // namespace tesk::latex::view
