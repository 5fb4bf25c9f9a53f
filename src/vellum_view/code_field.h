#pragma once
// One fenced code block: a rounded, tinted box with a header (language pill and copy
// button) above code that scrolls sideways and never wraps.
#include "vellum_view/config.h"
#include "vellum_view/services.h"

#include <QWidget>

class QAbstractButton;
class QScrollArea;

namespace vellum {

class CodeLines;

class CodeField : public QWidget {
    Q_OBJECT
public:
    CodeField(const QString &language, const QString &code, bool highlight, bool open, const CodeBlockStyle &style,
        const VellumConfig &config, double scale, QWidget *parent = nullptr);
    ~CodeField() override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }
    QString label() const { return m_label; }
    QString language() const { return m_language; }
    const QString &code() const { return m_code; }
    QString copyLabel() const;
    bool copied() const { return m_copied; }
    // The fence has not closed yet (the block is still arriving).
    bool isOpen() const { return m_open; }
    // The runs shown, as one list covering the code (the plain tail included).
    const CodeRuns &runs() const;
    // The same block grown while it streams (same language and look): the view stays, the
    // lines it already laid out stay, and only the new ones are added.
    // `extendsShown`: the caller checked that `code` starts with the code shown.
    void setCode(const QString &code, bool highlight, bool open, bool extendsShown = false);
    // The text stopped arriving (it is final, or no chunk came for a while): an open block
    // whose tail showed plain, or whose colours were resumed part way, is coloured in one
    // pass, as a build of the same text at once colours it.
    void settle();
    // Copies the code unless a copy is under way or its confirmation is showing.
    void copyCode();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void place();
    int headerHeight() const;
    int codeHeight(int width) const;
    void refreshCopy();
    QString m_code, m_label, m_language;
    CodeBlockStyle m_style;
    CodeHighlightCache::View m_view;
    mutable std::shared_ptr<const CodeRuns> m_allRuns;
    std::shared_ptr<ViewServices> m_services;
    bool m_dark = false;
    QColor m_pill, m_iconColor;
    QWidget *m_pillView = nullptr;
    QAbstractButton *m_copy = nullptr;
    QScrollArea *m_scroll = nullptr;
    CodeLines *m_lines = nullptr;
    bool m_copied = false, m_copying = false, m_open = false, m_highlight = true;
    int m_timer = -1;
};

} // namespace vellum
