#include "core/widgets/dialog_button_row.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

DialogButtonRow addDialogButtonRow(QVBoxLayout* column, QWidget* parent, const QString& cancelText,
                                   const QString& cancelName, const QString& acceptText, const QString& acceptName) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  DialogButtonRow out;
  out.cancel = new QPushButton(cancelText, parent);
  out.cancel->setObjectName(cancelName);
  out.cancel->setProperty("flat", true);
  out.accept = new QPushButton(acceptText, parent);
  out.accept->setObjectName(acceptName);
  row->addWidget(out.cancel);
  row->addWidget(out.accept);
  column->addLayout(row);
  return out;
}
