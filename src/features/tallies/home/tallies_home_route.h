#pragma once

// The tallies home as the route table builds it; kept apart from the screen's header so
// that the root view does not take in the tally records.

class QWidget;

QWidget* makeTalliesHome();
