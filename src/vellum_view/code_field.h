#pragma once
// One fenced code block: a rounded, tinted box with a header (language pill and copy
// button) above code that scrolls sideways and never wraps.
#include "vellum_view/config.h"
#include "vellum_view/services.h"

#include <QWidget>

class QScrollArea;
class QTextDocument;
class QToolButton;

namespace vellum {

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
    QString copyLabel() const;
    bool copied() const { return m_copied; }
    const CodeRuns &runs() const { return *m_runs; }
    // Copies the code unless a copy is under way or its confirmation is showing.
    void copyCode();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void place();
    int headerHeight() const;
    int codeHeight(int width) const;
    QString m_code, m_label;
    CodeBlockStyle m_style;
    std::shared_ptr<const CodeRuns> m_runs;
    std::shared_ptr<ViewServices> m_services;
    QColor m_pill, m_iconColor, m_copyFill;
    VellumTextStyle m_labelStyle;
    QWidget *m_pillView = nullptr;
    QToolButton *m_copy = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_codeView = nullptr;
    QTextDocument *m_doc = nullptr;
    bool m_copied = false, m_copying = false;
    int m_timer = -1;
};

} // namespace vellum
