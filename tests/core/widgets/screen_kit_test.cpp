#include "core/widgets/clear_layout.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/list_scaffold.h"
#include "fakes/dialog_host.h"
#include "fakes/screen_shots.h"
#include "support/spawn.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {
void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
}  // namespace

// The old rows leave at once, nested rows too, and are freed only once the event loop
// comes back; the kept ones stay for the caller to place again.
TEST(ClearLayout, RowsLeaveAtOnceAndAreFreedLater) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* top = new QLabel("top", &page);
  top->setObjectName("row");
  column->addWidget(top);
  auto* inner = new QHBoxLayout;
  auto* nested = new QLabel("nested", &page);
  nested->setObjectName("nested");
  inner->addWidget(nested);
  column->addLayout(inner);
  column->addStretch();
  auto* kept = new QLabel("kept", &page);
  kept->setObjectName("kept");
  column->addWidget(kept);
  page.show();

  QPointer<QLabel> topAlive(top), nestedAlive(nested);
  clearLayout(column, {kept});
  EXPECT_EQ(column->count(), 0);
  EXPECT_FALSE(page.findChild<QLabel*>("row"));
  EXPECT_FALSE(page.findChild<QLabel*>("nested"));  // a nested layout's widgets go too
  ASSERT_TRUE(topAlive && nestedAlive);             // not yet freed
  EXPECT_FALSE(topAlive->isVisible());
  EXPECT_EQ(kept->parent(), &page);
  EXPECT_TRUE(kept->isVisible());
  runDeferredDeletes();
  EXPECT_FALSE(topAlive);
  EXPECT_FALSE(nestedAlive);
  clearLayout(nullptr);  // nothing to clear, nothing done
}

// A list rebuilt from a click on one of its own rows: the row is still there while its
// click returns.
TEST(ClearLayout, ARowMayClearItsOwnList) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* row = new QPushButton("Delete", &page);
  column->addWidget(row);
  bool cleared = false;
  QObject::connect(row, &QPushButton::clicked, &page, [&] {
    clearLayout(column);
    cleared = true;
    column->addWidget(new QLabel("rebuilt", &page));
  });
  page.show();
  QPointer<QPushButton> alive(row);
  QTest::mouseClick(row, Qt::LeftButton);
  EXPECT_TRUE(cleared);
  EXPECT_EQ(column->count(), 1);
  runDeferredDeletes();
  EXPECT_FALSE(alive);
}

namespace {
ConfirmQuestion deleteQuestion() {
  ConfirmQuestion q;
  q.name = QStringLiteral("thing_delete_dialog");
  q.title = QStringLiteral("Delete thing?");
  q.body = QStringLiteral("This cannot be undone.");
  q.confirmText = QStringLiteral("Delete");
  q.titleName = QStringLiteral("thing_delete_title");
  return q;
}
}  // namespace

// True only for the confirming tap; Cancel, Escape and the navigator going away say no.
TEST(ConfirmDialog, AnswersTrueOnlyForTheConfirmingTap) {
  struct Case {
    const char* how;
    bool expected;
  };
  for (const Case c : {Case{"confirm", true}, Case{"cancel", false}, Case{"escape", false}}) {
    SCOPED_TRACE(c.how);
    DialogHost host;
    std::optional<bool> answer;
    auto t = spawn([&]() -> QCoro::Task<void> { answer = co_await confirmQuestion(host.page(), deleteQuestion()); });
    auto* dialog = host.find<ConfirmDialog>("thing_delete_dialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(host.find<QLabel>("thing_delete_title")->text(), QStringLiteral("Delete thing?"));
    auto* yes = host.find<QPushButton>("thing_delete_confirm");
    auto* no = host.find<QPushButton>("thing_delete_cancel");
    ASSERT_TRUE(yes && no);
    EXPECT_TRUE(yes->property("danger").toBool());
    EXPECT_EQ(no->text(), QStringLiteral("Cancel"));
    if (QLatin1String(c.how) == QLatin1String("confirm")) DialogHost::click(yes);
    else if (QLatin1String(c.how) == QLatin1String("cancel")) DialogHost::click(no);
    else QTest::keyClick(dialog, Qt::Key_Escape);
    for (int i = 0; i < 5 && !answer; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, c.expected);
    EXPECT_EQ(host.nav()->depth(), 1);
  }
}

// The confirming work runs while the question stays open, and the answer comes after it;
// a question that is not dangerous draws its button plainly.
TEST(ConfirmDialog, WorkRunsBeforeTheAnswer) {
  DialogHost host;
  QList<QString> steps;
  std::optional<bool> answer;
  ConfirmQuestion q = deleteQuestion();
  q.danger = false;
  auto t = spawn([&]() -> QCoro::Task<void> {
    answer = co_await confirmQuestion(host.page(), q, [&]() -> QCoro::Task<void> {
      steps << QStringLiteral("work, dialog open: %1").arg(host.nav()->depth() == 2);
      co_return;
    });
    steps << QStringLiteral("answer");
  });
  auto* yes = host.find<QPushButton>("thing_delete_confirm");
  ASSERT_TRUE(yes);
  EXPECT_FALSE(yes->property("danger").toBool());
  DialogHost::click(yes);
  for (int i = 0; i < 5 && !answer; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(steps, (QList<QString>{QStringLiteral("work, dialog open: 1"), QStringLiteral("answer")}));
  EXPECT_EQ(answer, std::optional<bool>(true));
}

TEST(ConfirmDialog, Shots) {
  shots::capture(
      "confirm_dialog",
      [] {
        auto* body = new ConfirmDialog(deleteQuestion());
        body->resize(420, 160);
        return body;
      },
      QSize(420, 160));
}

// The frame of a list: named parts, a search that reports each edit, the empty view in the
// column, and a rebuild that leaves the column empty.
TEST(ListScaffold, PartsSearchAndEmptyView) {
  ListScaffold list(QStringLiteral("things"));
  list.resize(800, 600);
  list.title()->setText(QStringLiteral("Things"));
  EXPECT_TRUE(list.findChild<QWidget*>("things_back"));
  EXPECT_EQ(list.findChild<QWidget*>("things_body"), list.body());
  QStringList heard;
  QLineEdit* search = list.addSearch([&](const QString& t) { heard << t; });
  EXPECT_EQ(list.addSearch({}), search);  // one field however often it is asked for
  EXPECT_EQ(search->objectName(), QStringLiteral("things_search"));
  QTest::keyClicks(search, "ab");
  EXPECT_EQ(heard, (QStringList{"a", "ab"}));

  QLabel* empty =
      list.addEmptyView(QStringLiteral("\u23F2"), QStringLiteral("No things yet."), QStringLiteral("things_empty"));
  EXPECT_EQ(list.findChild<QLabel*>("things_empty"), empty);
  EXPECT_EQ(empty->property("tone").toString(), QStringLiteral("muted"));
  list.show();
  list.clearRows();
  EXPECT_EQ(list.rows()->count(), 0);
  EXPECT_FALSE(list.findChild<QLabel*>("things_empty"));
}

TEST(ListScaffold, Shots) {
  shots::capture(
      "list_scaffold",
      [] {
        auto* list = new ListScaffold(QStringLiteral("things"));
        list->title()->setText(QStringLiteral("Things"));
        list->addSearch({});
        list->addEmptyView(QStringLiteral("\u23F2"), QStringLiteral("No things yet."), QStringLiteral("things_empty"));
        list->rows()->addStretch();
        return list;
      },
      QSize(800, 500));
}
