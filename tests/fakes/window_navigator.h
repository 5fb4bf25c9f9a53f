#pragma once

#include "core/routing/navigator.h"

#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

// Sizes `window` and fills it with a new navigator, as the root view holds its page stack
// (a layout without margins, so a page gets the whole window).
inline Navigator* fillWithNavigator(QWidget& window, QSize size) {
  window.resize(size);
  auto* v = new QVBoxLayout(&window);
  v->setContentsMargins(0, 0, 0, 0);
  auto* nav = new Navigator(&window);
  v->addWidget(nav);
  return nav;
}
