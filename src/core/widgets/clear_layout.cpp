#include "core/widgets/clear_layout.h"

#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace {
void clearInto(QLayout* layout, std::initializer_list<QWidget*> keep, int depth) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      if (std::find(keep.begin(), keep.end(), w) == keep.end()) {
        w->hide();
        w->setParent(nullptr);
        w->setObjectName(QString());
        w->deleteLater();
      }
    } else if (QLayout* inner = item->layout()) {
      // Layouts nest only as deep as code writes them; the bound guards a cycle.
      if (depth < 64) clearInto(inner, keep, depth + 1);
    }
    delete item;
  }
}
}  // namespace

void clearLayout(QLayout* layout, std::initializer_list<QWidget*> keep) {
  if (layout) clearInto(layout, keep, 0);
}

void showRebuiltNow(QWidget* root) {
  if (!root || !root->isVisible()) return;
  // Parents come before their children in the list, so each is shown into a shown parent.
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (w->isWindow() || !w->isHidden() || w->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
    if (w->parentWidget() && w->parentWidget()->isVisible()) w->setVisible(true);
  }
  if (QLayout* l = root->layout()) l->activate();
}
