// What is pasted into a kill sheet's number field goes in whole or not at all: a text with
// other characters, or longer than the field takes, leaves the field and the sheet as they
// were and marks the field with the reason.
#include "core/widgets/field_marks.h"
#include "fakes/screen_shots.h"
#include "features/kill_sheet/controllers/lite_kill_sheet_controller.h"
#include "features/kill_sheet/screens/lite_surface_sheet_screen.h"
#include "features/sections/fraction_field.h"
#include "kill_page_window.h"
#include "kill_test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

class PastedInputs : public KillPageWindow {
 protected:
  void dropControllers() override { controller.reset(); }
  LiteSurfaceSheetScreen* showLite() {
    controller = std::make_unique<AutoSaved<LiteKillSheetController>>();
    auto* lite = push(new LiteSurfaceSheetScreen(controller.get()), "/kill_sheet/general");
    settle();
    return lite;
  }
  QLineEdit* edit(const char* name) const {
    auto* f = find<FractionalAwareTextField>(QString::fromLatin1(name));
    return f ? f->edit() : nullptr;
  }
  void paste(QLineEdit* e, const QString& text) {
    QApplication::clipboard()->setText(text);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    settle();
  }
  std::unique_ptr<AutoSaved<LiteKillSheetController>> controller;
};

}  // namespace

TEST_F(PastedInputs, APasteIsTakenWholeOrRefusedAndMarked) {
  showLite();
  QLineEdit* density = edit("lite_field_currentMudWeight");
  QLineEdit* sidpp = edit("lite_field_sidpp");
  ASSERT_TRUE(density && sidpp);
  paste(density, "11.2\r\n");  // a spreadsheet cell, line end and all
  paste(sidpp, "420");
  ASSERT_EQ(controller->state().currentMudWeight, "11.2");
  ASSERT_EQ(controller->state().sidpp, "420");

  const QString huge(200000, QLatin1Char('9'));
  for (const QString& pasted : {QStringLiteral("abc9.x4"), QStringLiteral("1e3"), QStringLiteral("1e400"), huge}) {
    for (QLineEdit* e : {density, sidpp}) {
      paste(e, pasted);
      EXPECT_TRUE(field_marks::isMarkedInvalid(e)) << pasted.left(8).toStdString();
      EXPECT_FALSE(e->toolTip().isEmpty());
    }
    EXPECT_EQ(density->text(), "11.2") << pasted.left(8).toStdString();
    EXPECT_EQ(sidpp->text(), "420");
    EXPECT_EQ(controller->state().currentMudWeight, "11.2");  // never 9.4, 13, 1400 or 64 nines
    EXPECT_EQ(controller->state().sidpp, "420");
  }
  // The next edit takes the mark away.
  sidpp->end(false);
  QTest::keyClick(sidpp, Qt::Key_Backspace);
  settle();
  EXPECT_FALSE(field_marks::isMarkedInvalid(sidpp));
  EXPECT_EQ(controller->state().sidpp, "42");
}

TEST_F(PastedInputs, Screenshots) {
  if (!shots::enabled()) GTEST_SKIP() << "KESTROVE_SHOTS is not set";
  shots::capture(
      "kill-lite-paste-refused",
      [this] {
        controller = std::make_unique<AutoSaved<LiteKillSheetController>>();
        auto* lite = new LiteSurfaceSheetScreen(controller.get());
        QTimer::singleShot(0, lite, [lite] {
          auto* f = lite->findChild<FractionalAwareTextField*>(QStringLiteral("lite_field_currentMudWeight"));
          auto* nf = qobject_cast<NumberField*>(f->edit());
          nf->setFocus();
          nf->pasteText(QString(200000, QLatin1Char('9')));
        });
        return lite;
      },
      QSize(900, 900));
}
