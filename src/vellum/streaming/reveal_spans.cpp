#include "vellum/streaming/reveal_spans.h"

#include <QChar>
#include <algorithm>

namespace vellum {

int64_t revealCount(const RevealRun &run)
{
    switch (run.kind) {
    case RevealRun::Kind::Revealable: return countRevealCharacters(run.revealSpans);
    case RevealRun::Kind::Placeholder: return 1;
    default: return (run.text ? run.text->size() : 0) + countRevealCharacters(run.children);
    }
}

int64_t countRevealCharacters(const RevealRuns &runs)
{
    int64_t n = 0;
    for (const auto &r : runs) n += revealCount(r);
    return n;
}

namespace {

struct Walk {
    const std::function<double(int64_t)> &opacity;
    int64_t visible;
    int64_t settled;

    void emitText(
        int64_t &cursor, RevealRuns &out, const std::shared_ptr<const void> &recognizer, const QString &text) const
    {
        const int64_t start = cursor, end = start + text.size();
        cursor = end;
        auto run = [&](const QString &t) {
            RevealRun r = RevealRun::plain(t);
            r.recognizer = recognizer;
            r.cursor = recognizer ? RevealRun::Cursor::Click : RevealRun::Cursor::Deferring;
            out.push_back(std::move(r));
        };
        if (settled >= end) {
            run(text);
        } else if (start < visible) {
            int64_t cut = std::min(end, visible);
            if (cut > start && QChar::isHighSurrogate(text[qsizetype(cut - start - 1)].unicode())) --cut;
            if (cut > start) run(text.left(qsizetype(cut - start)));
        }
    }

    void walk(int64_t &cursor, RevealColour colour, RevealRuns &out, const RevealRuns &runs) const
    {
        for (const auto &run : runs) {
            if (cursor >= visible) return;
            const int64_t k = revealCount(run);
            if (settled >= cursor + k) {
                out.push_back(run);
                cursor += k;
                continue;
            }
            if (run.kind == RevealRun::Kind::Revealable) {
                const int64_t start = cursor;
                if (run.rebuild) {
                    const RevealColour c = colour;
                    out.push_back(run.rebuild([this, start, c](const RevealRuns &inner) {
                        RevealRuns got;
                        int64_t own = start;
                        walk(own, c, got, inner);
                        return got;
                    }));
                }
                cursor = start + countRevealCharacters(run.revealSpans);
                continue;
            }
            if (run.kind == RevealRun::Kind::Placeholder) {
                out.push_back(run);
                cursor += 1;
                continue;
            }
            const RevealColour own = run.colour ? *run.colour : colour;
            RevealRuns kids;
            if (run.text) emitText(cursor, kids, run.recognizer, *run.text);
            if (!run.children.empty() && cursor < visible) walk(cursor, own, kids, run.children);
            if (kids.empty()) continue;
            RevealRun copy = run;
            copy.text.reset();
            copy.children = std::move(kids);
            out.push_back(std::move(copy));
        }
    }
};

} // namespace

RevealRuns applyReveal(
    RevealColour baseColour, const std::function<double(int64_t)> &opacity, int64_t visible, const RevealRuns &runs)
{
    Walk w{opacity, visible, std::max<int64_t>(0, visible)};
    RevealRuns out;
    int64_t cursor = 0;
    w.walk(cursor, baseColour, out, runs);
    return out;
}

} // namespace vellum
