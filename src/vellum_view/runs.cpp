/*
 * Makes the runs that views are built from, and flattens a tree of them back into a string. Each
 * maker fills a new run and hands it out as const; the flattening walks the children depth first
 * and adds to one shared string.
 */
#include "vellum_view/runs.h"

namespace vellum {

RunPtr textRun(const QString &text, const std::optional<VellumTextStyle> &style, Runs children)
{
    auto r = std::make_shared<Run>();
    r->text = text;
    r->style = style;
    r->children = std::move(children);
    return r;
}

RunPtr blockRun(ViewMaker maker)
{
    auto r = std::make_shared<Run>();
    r->kind = RunKind::block;
    r->view = std::move(maker);
    return r;
}

RunPtr inlineViewRun(ViewMaker maker, InlineAlign align)
{
    auto r = std::make_shared<Run>();
    r->kind = RunKind::inlineView;
    r->view = std::move(maker);
    r->align = align;
    return r;
}

// Only `shown` becomes a child, so flattening skips the inner runs and doesn't count the block
// twice.
RunPtr revealableRun(Runs inner, RunPtr shown)
{
    auto r = std::make_shared<Run>();
    r->kind = RunKind::revealable;
    r->revealSpans = std::move(inner);
    r->children = {std::move(shown)};
    return r;
}

namespace {
void plain(const Runs &runs, bool placeholders, QString &out, int depth)
{
    // Bounds the recursion: text nested more than 256 levels below the top list is dropped.
    if (depth > 256) return;
    for (const RunPtr &r : runs) {
        if (!r) continue;
        if (r->kind == RunKind::block || r->kind == RunKind::inlineView) {
            if (placeholders) out.append(QChar(0xFFFC));
            continue;
        }
        // A run's own text comes before its children's.
        out.append(r->text);
        plain(r->children, placeholders, out, depth + 1);
    }
}
} // namespace

QString runsPlainText(const Runs &runs, bool placeholders)
{
    QString out;
    plain(runs, placeholders, out, 0);
    return out;
}

} // namespace vellum
