#include "features/admin/views/admin_parts.h"

#include "core/widgets/dialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace admin {

QVBoxLayout* scrollColumn(QVBoxLayout* into, QWidget* owner, int width, int top, int spacing) {
  auto* scroll = new QScrollArea(owner);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(16, top, 16, 24);
  auto* col = new QWidget(inner);
  col->setMaximumWidth(width);
  row->addStretch(1);
  row->addWidget(col, 100);
  row->addStretch(1);
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(spacing);
  scroll->setWidget(inner);
  into->addWidget(scroll, 1);
  return v;
}

void centred(QVBoxLayout* column, QWidget* w) {
  column->addStretch(1);
  column->addWidget(w, 0, Qt::AlignHCenter);
  column->addStretch(2);
}

void addCancelSave(QVBoxLayout* column, DialogBody* dialog, const QString& name, QLineEdit* field) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setObjectName(name + QStringLiteral("_cancel"));
  cancel->setProperty("flat", true);
  auto* save = new QPushButton(QStringLiteral("Save"), dialog);
  save->setObjectName(name + QStringLiteral("_save"));
  buttons->addWidget(cancel);
  buttons->addWidget(save);
  column->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->dismiss(); });
  QObject::connect(save, &QPushButton::clicked, dialog,
                   [dialog, field] { dialog->finish(QVariant::fromValue(field->text())); });
  field->setFocus();
}

}  // namespace admin
