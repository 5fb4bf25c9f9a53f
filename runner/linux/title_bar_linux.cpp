#include "title_bar.h"

void applyTitleBarTheme(QWidget*) {}
