// The app's side of the Markdown view: the reply table and the link callback.
#include "core/markdown/markdown_reply.h"

#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "vellum_view/vellum.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace vellum;

TEST(ReplyTable, CellsLoseMarkupHeadersAreBoldOnThePrimaryContainer) {
  ColorScheme s = schemeInForce();
  s.primaryContainer = QColor(0x11, 0x22, 0x33);
  s.onPrimaryContainer = QColor(0xEE, 0xDD, 0xCC);
  setSchemeInForce(s);
  const std::vector<CustomTableRow> rows = {
      {true, {{QStringLiteral(" **Pump** "), Qt::AlignLeft}, {QStringLiteral("`Rate`"), Qt::AlignRight}}},
      {false, {{QStringLiteral("1"), Qt::AlignLeft}}},  // a short row: its missing cell is empty
  };
  std::unique_ptr<QWidget> view(markdown::replyTable(rows, VellumTextStyle{}, VellumConfig{}));
  const auto cells = view->findChildren<QLabel*>(QStringLiteral("replyTableCell"));
  ASSERT_EQ(cells.size(), 4);
  EXPECT_EQ(cells[0]->text(), QStringLiteral("Pump"));
  EXPECT_EQ(cells[1]->text(), QStringLiteral("Rate"));
  EXPECT_EQ(cells[3]->text(), QString());
  EXPECT_EQ(cells[0]->font().weight(), QFont::Bold);
  EXPECT_EQ(cells[0]->palette().color(QPalette::Window), s.primaryContainer);
  EXPECT_EQ(cells[0]->palette().color(QPalette::WindowText), s.onPrimaryContainer);
  EXPECT_NE(cells[2]->font().weight(), QFont::Bold);
  EXPECT_TRUE(cells[1]->alignment() & Qt::AlignRight);
  EXPECT_NE(qobject_cast<QScrollArea*>(view.get()), nullptr);  // wider than the reply: it scrolls
  std::unique_ptr<QWidget> none(markdown::replyTable({}, VellumTextStyle{}, VellumConfig{}));
  EXPECT_EQ(none->size(), QSize(0, 0));
}

TEST(ReplyLinks, OnlyWebAddressesOpenAndOnlyAfterTheUserSaidYes) {
  struct Case {
    const char* target;
    bool openable;
  };
  for (const Case& c : std::vector<Case>{{"https://example.com/a", true}, {"http://example.com", true},
                                         {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
                                         {"kestrove://open", false}, {"just words", false},
                                         {"https://user:pw@example.com", false}, {"https://", false}})
    EXPECT_EQ(markdown::openableLink(QString::fromLatin1(c.target)).has_value(), c.openable) << c.target;

  std::vector<QUrl> asked, opened;
  bool answer = false;
  const LinkTap tap = markdown::replyLinkTap(
      nullptr,
      [&](QWidget*, const QUrl& url, std::function<void(bool)> reply) {
        asked.push_back(url);
        reply(answer);
      },
      [&](const QUrl& url) {
        opened.push_back(url);
        return true;
      });
  tap(QStringLiteral("file:///etc/passwd"), QStringLiteral("x"));
  EXPECT_TRUE(asked.empty());
  tap(QStringLiteral("https://example.com/k"), QStringLiteral("kill sheet"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QUrl(QStringLiteral("https://example.com/k")));  // the dialog shows the target
  EXPECT_TRUE(opened.empty());
  answer = true;
  tap(QStringLiteral("https://example.com/k"), QStringLiteral("kill sheet"));
  ASSERT_EQ(opened.size(), 1u);
}

TEST(ReplyView, TheInstalledBuilderDrawsEveryTableOfAReply) {
  markdown::installMarkdownView();
  Vellum v(Qt::LeftToRight, QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |"), {}, {}, false);
  v.resize(600, 200);
  EXPECT_NE(v.findChild<QScrollArea*>(QStringLiteral("replyTable")), nullptr);
  installVellumHooks({});
}
