#pragma once

#include <functional>

class QWidget;

namespace theme {

// For views that write the scheme's colours into their widgets' style sheets as they
// build them: runs `rebuild` once the shell has put a different scheme in force while
// `view` lives, on the turn after the new palette reaches the view (however many of its
// widgets get it), so an open view shows the new colours. The view builds itself from the
// scheme in force as usual; `rebuild` is not run at first.
void follow(QWidget* view, std::function<void()> rebuild);

}  // namespace theme
