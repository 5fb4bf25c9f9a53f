// Labels read their text as plain text unless their code marks them rich; tool tips too.
#include "core/widgets/plain_text_labels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QToolTip>

TEST(PlainTextLabels, LabelsLeftToGuessShowTheirTextAsWrittenAndMarkedOnesKeepTheirMarkup) {
  plain_text_labels::install();
  plain_text_labels::install();  // a second install changes nothing
  QWidget page;
  page.resize(300, 200);
  auto* guessed = new QLabel(QStringLiteral("<img width=900 src=x>"), &page);
  auto* rich = new QLabel(&page);
  rich->setTextFormat(Qt::RichText);
  rich->setText(QStringLiteral("<b>Total</b>"));
  auto* setLater = new QLabel(&page);
  page.show();
  setLater->setText(QStringLiteral("<a href='https://elsewhere.example'>Rig 7</a>"));
  auto* addedLater = new QLabel(QStringLiteral("<b>Omar</b>"), &page);
  addedLater->show();
  for (QLabel* plain : {guessed, setLater, addedLater}) EXPECT_EQ(plain->textFormat(), Qt::PlainText);
  EXPECT_EQ(rich->textFormat(), Qt::RichText);
  // Shown as its characters, not as a picture 900 px wide.
  EXPECT_LT(guessed->sizeHint().width(), 400);

  QToolTip::showText(page.mapToGlobal(QPoint(10, 10)), QStringLiteral("<img width=900 src=x>"), &page);
  QLabel* tip = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel")) tip = qobject_cast<QLabel*>(w);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->textFormat(), Qt::PlainText);
  QToolTip::hideText();
}
