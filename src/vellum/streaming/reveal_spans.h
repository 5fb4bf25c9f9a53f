#pragma once
// Counting reveal characters in a tree of styled runs, and cutting such a tree at a count.
// The renderer maps its own runs onto RevealRun; the fields a cut must keep ride along untouched.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellum {

struct RevealRun;
using RevealRuns = std::vector<RevealRun>;
// A colour as 0xAARRGGBB; the library stays on Qt Core, the renderer converts.
using RevealColour = quint32;

struct RevealRun {
    enum class Kind { Text, Code, Link, Tappable, Placeholder, Revealable };
    enum class Cursor { Deferring, Click };

    Kind kind = Kind::Text;
    std::optional<QString> text;
    RevealRuns children;
    std::optional<RevealColour> colour; // the style's colour, when it sets one
    std::shared_ptr<const void> style;  // the run's style and kind fields (destination, tap callback, hover style...)
    std::shared_ptr<const void> recognizer; // tap gesture, or none
    Cursor cursor = Cursor::Deferring;
    // Revealable block views: their inner runs, and a rebuild that applies a transform to them.
    RevealRuns revealSpans;
    std::function<RevealRun(const std::function<RevealRuns(const RevealRuns &)> &)> rebuild;

    static RevealRun plain(const QString &t)
    {
        RevealRun r;
        r.text = t;
        return r;
    }
};

int64_t countRevealCharacters(const RevealRuns &runs);
int64_t revealCount(const RevealRun &run);

// The runs showing only the first visible reveal characters. The opacity callback maps a
// character index to its opacity; this system never fades (the reveal animation is off), so
// it only matters to callers that draw fading themselves.
RevealRuns applyReveal(
    RevealColour baseColour, const std::function<double(int64_t)> &opacity, int64_t visible, const RevealRuns &runs);

} // namespace vellum
