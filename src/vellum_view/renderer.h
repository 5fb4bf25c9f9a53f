#pragma once
// Turns a parsed Markdown document into runs: text stays text, and rules, formulas, code
// blocks, quotes, alerts, list and task items and tables become views held by placeholders.
#include "vellum_view/config.h"
#include "vellum_view/runs.h"
#include "vellum/plusparse/ast.h"

#include <optional>
#include <vector>

namespace vellum {

// Runs of the document's blocks with "\n\n" between them.
Runs renderDocument(const MdDocument &document, const VellumConfig &config);
Runs blockSpans(const MdNodes &blocks, const VellumConfig &config, const QString &separator = QStringLiteral("\n\n"));
Runs inlineSpans(const MdNodes &nodes, const VellumConfig &config, const std::function<void()> &linkTap = {});
// The plain text of inline nodes: a link gives its label, an image its alternative text.
QString nodesPlainText(const MdNodes &nodes);
// The gap between stream segments: (base size, 14 when none) x 1.15, text-scaled.
double blockGap(const VellumConfig &config);
// The paragraph view of a run tree (a BidiText). It follows the ambient text scaling when
// `isRoot` or `ambientScaling`, else its sizes are left unscaled.
ViewMaker getRich(const VellumConfig &config, const RunPtr &tree, bool ambientScaling = false, bool isRoot = false);
// The view a single block run carries, through revealable and empty text wrappers; null
// when the runs are anything else.
const Run *singleBlock(const Runs &runs);
// The block runs of runs that are blocks separated by blank text (at least two), else none.
std::optional<std::vector<const Run *>> blockList(const Runs &runs);

// An HTML table resolved into a grid of cells.
struct HtmlGridCell {
    const HtmlElementData *element = nullptr;
    int row = 0, column = 0, rowSpan = 1, colSpan = 1;
    bool isHeader = false;
    MdAlign align = MdAlign::none;
};
struct HtmlTableGrid {
    const HtmlElementData *caption = nullptr;
    std::vector<HtmlGridCell> cells;
    int rowCount = 0, columnCount = 0;
    std::vector<bool> headerRows;
    // A model can write spans that would make millions of fields: past these bounds the
    // grid keeps what fits and says it was cut.
    static constexpr int kMaxColumns = 1000;
    static constexpr int kMaxCells = 100000;
    bool cut = false;
    static HtmlTableGrid of(const HtmlElementData &table);
    // Plain-text rows for a table builder (covered positions of spans stay empty).
    std::vector<CustomTableRow> rows() const;
};
std::vector<CustomTableRow> pipeTableRows(const MdTable &table);
Qt::Alignment alignmentOf(MdAlign a);

// The builder used when the configuration carries none: a plain grid of the rows.
QWidget *plainTableView(
    const std::vector<CustomTableRow> &rows, const VellumTextStyle &base, const VellumConfig &config);

} // namespace vellum
