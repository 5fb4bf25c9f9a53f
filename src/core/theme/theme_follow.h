#pragma once

#include <functional>

class QColor;
class QWidget;

namespace theme {

// For views that write the scheme's colours into their widgets' style sheets as they
// build them: runs `rebuild` once the shell has put a different scheme in force while
// `view` lives, on the turn after the new palette reaches the view (however many of its
// widgets get it), so an open view shows the new colours. The view builds itself from the
// scheme in force as usual; `rebuild` is not run at first.
void follow(QWidget* view, std::function<void()> rebuild);

// For a picture drawn in one of the scheme's colours (an icon baked into a pixmap): runs
// `draw` with `colour` now, and again with the new theme's colour of the same name (see
// styleColourName) whenever a theme change reaches `view`. A colour the scheme does not
// name is a colour of the view's own and is drawn once.
void followColour(QWidget* view, const QColor& colour, std::function<void(const QColor&)> draw);

}  // namespace theme
