#include "core/widgets/plain_text_labels.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace {

class PlainTextLabels final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Polish)
      if (auto* label = qobject_cast<QLabel*>(watched); label && label->textFormat() == Qt::AutoText)
        label->setTextFormat(Qt::PlainText);
    return false;
  }
};

}  // namespace

void plain_text_labels::install() {
  static PlainTextLabels* filter = nullptr;
  if (filter || !QCoreApplication::instance()) return;
  filter = new PlainTextLabels;
  filter->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}
