#pragma once
// The builders both renderers share: the syntax-tree renderer calls them with runs of parsed
// nodes, the pattern renderer (md_components.h) with runs of matched text. Each returns the
// run that shows one element; block views come back as block runs.
#include "vellum_view/config.h"
#include "vellum_view/runs.h"

#include <functional>
#include <optional>

namespace vellum {

// Runs made for the configuration a builder hands on (a heading's own style, a link's
// label style, a quote's inner settings).
using RunsFor = std::function<Runs(const VellumConfig &)>;

RunPtr paragraphBreakSpan(const VellumConfig &c);
RunPtr dividerSpan(const VellumConfig &c);
RunPtr codeBlockSpan(const QString &language, const QString &code, bool closed, const VellumConfig &c);
// A formula through the installed hook: inline at the text's baseline, or a display formula
// centred on a line of its own.
RunPtr latexSpan(const QString &source, bool isInline, const VellumConfig &c);
RunPtr inlineCodeSpan(const QString &text, const VellumConfig &c);
RunPtr sourceTagSpan(const QString &label, const std::optional<QString> &url, const VellumConfig &c);
RunPtr headingSpan(int level, const RunsFor &content, const VellumConfig &c);
RunPtr quoteSpan(const RunsFor &content, const VellumConfig &c);
RunPtr alertSpan(MarkdownAlertKind kind, const RunsFor &content, const VellumConfig &c);
// Task and list items around a content view (`inner` is what a reveal shows; may be empty).
RunPtr taskSpan(ViewMaker content, Runs inner, bool on, bool radio, const VellumConfig &c);
RunPtr listItemSpan(ViewMaker content, Runs inner, bool ordered, const QString &label, const VellumConfig &c);
// A link whose label runs are made in the link style and the link-label scope; a tap gives
// the target and `plainLabel` to the configuration's callback.
RunPtr linkSpan(const QString &plainLabel, const QString &target,
    const std::function<Runs(const VellumConfig &, const std::function<void()> &)> &label, const VellumConfig &c);
RunPtr pictureSpan(const QString &src, std::optional<double> width, std::optional<double> height, const QString &alt,
    const VellumConfig &c);

// One cell of a table the view draws itself: runs made into a paragraph, or a view of its own.
struct TableCellSpec {
    Runs content;   // none (and no view): an empty cell
    ViewMaker view; // set: this view is the cell's content
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    bool header = false;
    Qt::Alignment alignment = Qt::AlignLeft;
};
RunPtr selfDrawnTableSpan(std::vector<TableCellSpec> cells, int rowCount, int columnCount, std::vector<bool> headerRows,
    bool cut, const VellumConfig &c);
// The table builder's view of the rows (the plain grid when none is installed).
RunPtr builtTableSpan(const std::vector<CustomTableRow> &rows, bool cut, const VellumConfig &c);

} // namespace vellum
