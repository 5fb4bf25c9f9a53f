#include "core/widgets/waiting_bar.h"

#include <QBoxLayout>
#include <QProgressBar>

QProgressBar* addWaitingBar(QBoxLayout* column, QWidget* parent, const QString& name) {
  column->addStretch();
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(160, 4);
  column->addWidget(bar, 0, Qt::AlignHCenter);
  column->addStretch();
  return bar;
}
