#include "core/widgets/heading_label.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QLabel>
#include <QWidget>

// Headings, totals and tile figures take their size and weight from the call, read their
// text as plain text (a heading may be a name a user chose) and keep every other way of a
// plain label: a change there would move text on every screen that sets one.
TEST(HeadingLabel, SetsSizeWeightAndPlainTextAndNothingElse) {
  QWidget page;
  QFont pageFont = page.font();
  pageFont.setItalic(true);
  page.setFont(pageFont);
  const QLabel plain(QStringLiteral("x"), &page);

  struct Case {
    int px;
    QFont::Weight weight;
    const char* name;
  };
  for (const Case& c :
       {Case{18, QFont::DemiBold, "admin_totals"}, Case{28, QFont::Bold, nullptr}, Case{12, QFont::Medium, nullptr}}) {
    SCOPED_TRACE(c.px);
    QLabel* l = headingLabel(&page, QStringLiteral("Left: <b>$5</b>"), c.px, c.weight, c.name);
    EXPECT_EQ(l->parent(), &page);
    EXPECT_EQ(l->text(), QStringLiteral("Left: <b>$5</b>"));
    EXPECT_EQ(l->objectName(), c.name ? QString::fromLatin1(c.name) : QString());
    EXPECT_EQ(l->font().pixelSize(), c.px);
    EXPECT_EQ(l->font().weight(), c.weight);
    EXPECT_TRUE(l->font().italic());  // the rest of the font is the page's
    EXPECT_EQ(l->wordWrap(), plain.wordWrap());
    EXPECT_EQ(l->textFormat(), Qt::PlainText);
    EXPECT_EQ(l->alignment(), plain.alignment());
  }
}
