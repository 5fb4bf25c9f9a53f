#pragma once
// The run model the renderer produces: styled text runs, placeholders holding a view, and
// the package's own kinds (block views, revealable blocks, link and code runs). Runs are
// immutable once made and shared; a placeholder holds a maker, so a cached run list can be
// shown again and the view it makes is owned by whoever shows it.
#include "vellum_view/view_style.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace vellum {

// Makes a view. `hostScale` is the ambient text scale where the view is shown: the streaming
// view passes the look's scale when it shows a block directly, a paragraph passes 1 for
// what sits in its placeholders.
using ViewMaker = std::function<QWidget *(double hostScale)>;

enum class RunKind { text, block, inlineView, revealable, link, code };
enum class InlineAlign { baseline, top, middle, bottom };

struct Run;
using RunPtr = std::shared_ptr<const Run>;
using Runs = std::vector<RunPtr>;

struct Run {
    RunKind kind = RunKind::text;
    QString text;
    std::optional<VellumTextStyle> style;
    Runs children;
    // block and inlineView
    ViewMaker view;
    // Shows this block in a view made for an earlier text of the same place (a code block
    // that grew while streaming); true when it could.
    std::function<bool(QWidget *)> refresh;
    InlineAlign align = InlineAlign::baseline;
    // link (and any tappable run)
    QString url;
    std::function<void()> onTap;
    std::optional<VellumTextStyle> hoverStyle;
    std::optional<LinkStyle> linkStyle;
    // code
    std::optional<InlineCodeStyle> codeStyle;
    // revealable: the block's inner runs as rendered with the full text
    Runs revealSpans;
};

RunPtr textRun(const QString &text, const std::optional<VellumTextStyle> &style = std::nullopt, Runs children = {});
RunPtr blockRun(ViewMaker maker);
RunPtr inlineViewRun(ViewMaker maker, InlineAlign align);
RunPtr revealableRun(Runs inner, RunPtr shown);

// The plain text of runs; placeholders count as U+FFFC when `placeholders` is set, else nothing.
QString runsPlainText(const Runs &runs, bool placeholders = false);

} // namespace vellum
