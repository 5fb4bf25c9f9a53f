#include "support/record_texts.h"

#include "core/widgets/plain_text_labels.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextDocument>

namespace record_texts {

void useAppRules() { plain_text_labels::install(); }

int expectShownAsText(QWidget* root) {
  QList<QLabel*> labels = root->findChildren<QLabel*>();
  if (auto* self = qobject_cast<QLabel*>(root)) labels.prepend(self);
  int shown = 0;
  for (QLabel* l : labels) {
    if (!l->text().contains(QLatin1String("<img width=900"))) continue;
    ++shown;
    l->ensurePolished();  // as before it is first shown or measured
    const bool markup =
        l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    EXPECT_FALSE(markup) << "the label \"" << l->objectName().toStdString() << "\" (" << l->metaObject()->className()
                         << ") reads a record's text as markup: " << l->text().toStdString();
  }
  return shown;
}

}  // namespace record_texts
