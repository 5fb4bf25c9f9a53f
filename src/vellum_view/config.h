#pragma once
// The settings that travel down the renderer, the records handed to a table builder, and
// the seams the app fills: the table builder, the link callback and the formula view.
#include "vellum_view/view_style.h"
#include "vellum/plusparse/append_buffer.h"

#include <QString>
#include <Qt>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace vellum {

enum class MarkdownScope { content, heading, linkLabel, tableCell };

struct CustomTableField {
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool operator==(const CustomTableField &) const = default;
};
struct CustomTableRow {
    bool isHeader = false;
    std::vector<CustomTableField> fields;
    bool operator==(const CustomTableRow &) const = default;
};

struct VellumConfig;
class ViewServices;
class PictureFetcher;

// Called with a link's destination and its plain label text. The view never opens anything.
using LinkTap = std::function<void(const QString &target, const QString &label)>;
// Builds the view of a table from its plain-text rows; the first row is the header.
using TableBuilder = std::function<QWidget *(
    const std::vector<CustomTableRow> &rows, const VellumTextStyle &base, const VellumConfig &config)>;

// What the formula hook is given for one formula.
struct MathRequest {
    QString typeset; // the source, in \boldsymbol{…} when the surrounding text is bold
    QString plain;   // the source as written
    double fontSize = 14;
    QColor color;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool isInline = true;
    VellumTextStyle style; // the surrounding text style (for an error view)
};
// Builds the view of a formula; the default shows the plain source in the inline-code style.
using MathBuilder = std::function<QWidget *(const MathRequest &)>;

// What the app hands a Markdown view: the table builder of the chat panel, the formula view
// and the picture downloads; they become part of the view's configuration. Without them
// tables are a plain grid and formulas show their source.
struct VellumHooks {
    TableBuilder tableBuilder;
    MathBuilder math;
    // Picture downloads, for views whose services have none of their own; without one,
    // pictures named by a network address show the error box.
    std::shared_ptr<PictureFetcher> fetcher{};
};

struct VellumConfig {
    Qt::LayoutDirection textDirection = Qt::LeftToRight;
    VellumTextStyle style;
    LinkTap onLinkTap;
    bool blocksRenderDirectly = false;
    MarkdownScope scope = MarkdownScope::content;
    TableBuilder tableBuilder;
    // The look, the formula hook and the process-side services (timers, highlight cache);
    // shared by every copy and not compared by isSame.
    std::shared_ptr<const VellumLook> look;
    MathBuilder math;
    std::shared_ptr<ViewServices> services;

    VellumConfig copyWith(std::optional<VellumTextStyle> style = std::nullopt,
        std::optional<MarkdownScope> scope = std::nullopt,
        std::optional<bool> blocksRenderDirectly = std::nullopt) const;
    bool isSame(const VellumConfig &o) const
    {
        return style == o.style && scope == o.scope && blocksRenderDirectly == o.blocksRenderDirectly &&
               textDirection == o.textDirection;
    }
    const VellumLook &lookOr() const;
    const VellumPalette &palette() const { return lookOr().palette; }
};

// Every unpaired surrogate becomes U+FFFD, except a high surrogate at the very end, which is
// dropped. A text without any is returned as the same string.
// `clean` is the length of a prefix known to hold no unpaired surrogate.
QString wellFormed(const QString &text, qsizetype clean = 0);
// Line ends to line feeds, outer white space trimmed, surrogates mended. The flag (dollar
// signs delimit formulas) is always false here.
std::pair<bool, QString> normalizeMarkdownSource(const QString &text);

// The same for a text that grows: a text that extends the last one is checked for carriage
// returns and surrogates only past what was checked before. While the text holds neither,
// its normalised forms are cut from one growing copy, so each new one copies only what was
// appended and all of them start at the same place in memory (a later reader can tell that
// one extends another without comparing them).
class MarkdownSourceNormalizer {
public:
    QString normalize(const QString &text);

private:
    QString m_last;        // the last text, unless it is m_copy's
    qsizetype m_clean = 0; // a prefix of the last text without carriage returns or unpaired surrogates
    AppendBuffer m_copy;   // the last text, when that holds neither
};

} // namespace vellum
