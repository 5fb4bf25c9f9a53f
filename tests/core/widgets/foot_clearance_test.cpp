// A floating bar stands above the controls fixed at a page's foot, and only those: fields
// of a body that scrolls can be brought out from under it, also when the body the bar
// floats over is that scroll area itself (the kill sheets' bodies).
#include "core/widgets/foot_clearance.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(FootClearance, ABarRisesOverAFixedFootButNotOverScrolledFields) {
  const QRect bar(50, 520, 300, 60);  // at the bottom of a 400 × 600 host
  {
    QWidget page;
    page.resize(400, 600);
    auto* generate = new QPushButton(QStringLiteral("Generate"), &page);
    generate->setGeometry(20, 540, 360, 40);
    page.show();
    QApplication::processEvents();
    const QRect placed = foot_clearance::above(&page, bar, 16);
    EXPECT_LT(placed.bottom(), generate->geometry().top());
  }
  {
    QScrollArea body;
    body.resize(400, 600);
    body.setWidgetResizable(true);
    body.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    for (int i = 0; i < 30; ++i) v->addWidget(new QLineEdit(content));
    body.setWidget(content);
    body.show();
    QApplication::processEvents();
    EXPECT_EQ(foot_clearance::above(&body, bar, 16), bar);
  }
}
