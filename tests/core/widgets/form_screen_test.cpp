#include "core/units/unit_text.h"
#include "core/widgets/back_button.h"
#include "core/widgets/form_builder.h"
#include "core/widgets/screen_page.h"
#include "fakes/units_fixture.h"

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The widgets laid out in `layout`, in their order.
QList<QWidget*> laidOut(QLayout* layout) {
  QList<QWidget*> out;
  for (int i = 0; i < layout->count(); ++i)
    if (QWidget* w = layout->itemAt(i)->widget()) out << w;
  return out;
}

}  // namespace

// The bar, what stands under it and the body are the screen's own children, in that order,
// the body taking the height that is left; the actions follow the title in the order given.
TEST(ScreenPage, LaysTheScreenOutInPlace) {
  QWidget screen;
  auto page = std::make_unique<ScreenPage>(&screen, QStringLiteral("thing_back"));
  auto* first = new QToolButton(page->bar());
  auto* second = new QToolButton;
  page->addAction(first);
  page->addAction(second);
  auto* loading = new QProgressBar(&screen);
  page->addUnderBar(loading);
  auto* col = page->addBody<QVBoxLayout>();
  QScrollArea* scroll = page->scroll();
  // The page goes into the scroll area when the build is done.
  EXPECT_FALSE(scroll->widget());

  EXPECT_EQ(page->back()->objectName(), QStringLiteral("thing_back"));
  EXPECT_EQ(second->parentWidget(), page->bar());
  EXPECT_EQ(laidOut(page->bar()->layout()), (QList<QWidget*>{page->back(), page->title(), first, second}));
  auto* column = qobject_cast<QVBoxLayout*>(screen.layout());
  ASSERT_TRUE(column);
  EXPECT_EQ(laidOut(column), (QList<QWidget*>{page->bar(), loading, scroll}));
  EXPECT_EQ(column->contentsMargins(), QMargins());
  EXPECT_EQ(column->spacing(), 0);
  EXPECT_EQ(column->stretch(2), 1);
  EXPECT_EQ(scroll->parentWidget(), &screen);
  EXPECT_EQ(col->contentsMargins(), QMargins(16, 16, 16, 24));
  page.reset();
  EXPECT_EQ(scroll->widget(), col->parentWidget());
}

// A page taller than the screen scrolls up and down, never sideways, and follows the
// screen's width.
TEST(ScreenPage, TheBodyScrollsAPageTallerThanTheScreen) {
  QWidget screen;
  QScrollArea* scroll = nullptr;
  auto* tall = new QWidget;
  {
    ScreenPage page(&screen, QStringLiteral("thing_back"));
    auto* row = page.addBody<QHBoxLayout>();
    tall->setMinimumSize(100, 2000);
    row->addWidget(tall);
    scroll = page.scroll();
  }
  screen.resize(400, 500);
  screen.show();
  QApplication::processEvents();

  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(scroll->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(scroll->widget()->width(), scroll->viewport()->width());
  EXPECT_GE(tall->width(), 400 - 16 - 16 - scroll->verticalScrollBar()->width());
}

class FormBuilderTest : public UnitsFixture {
 protected:
  QWidget form;
  QVBoxLayout* column = new QVBoxLayout(&form);
  FormBuilder build{&form, column, QStringLiteral("pump_")};
};

// Every part carries the form's prefix and its key; the label names its field, the message
// under it waits hidden, and a heading shows in capitals.
TEST_F(FormBuilderTest, NamesEveryPartAfterTheFormAndTheKey) {
  QLabel* heading = build.addSection(QStringLiteral("limits"));
  QLineEdit* name = build.addField(QStringLiteral("name"));
  QPlainTextEdit* notes = build.addNotes(QStringLiteral("remarks"), 3);
  build.setHeading(QStringLiteral("limits"), QStringLiteral("Limits & notes"));
  build.setLabel(QStringLiteral("name"), QStringLiteral("Pump name"));
  build.setLabel(QStringLiteral("remarks"), QStringLiteral("Remarks"));
  build.setLabel(QStringLiteral("nothing"), QStringLiteral("ignored"));  // no such field: nothing happens

  EXPECT_EQ(heading->objectName(), QStringLiteral("pump_section_limits"));
  EXPECT_EQ(heading->text(), QStringLiteral("LIMITS & NOTES"));
  EXPECT_EQ(name->objectName(), QStringLiteral("pump_field_name"));
  EXPECT_EQ(name->parentWidget()->objectName(), QStringLiteral("pump_box_name"));
  ASSERT_TRUE(build.label(QStringLiteral("name")));
  EXPECT_EQ(build.label(QStringLiteral("name"))->text(), QStringLiteral("Pump name"));
  EXPECT_EQ(build.label(QStringLiteral("name"))->buddy(), name);
  QLabel* error = build.error(QStringLiteral("name"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->objectName(), QStringLiteral("pump_field_name.error"));
  EXPECT_TRUE(error->isHidden());
  EXPECT_EQ(notes->objectName(), QStringLiteral("pump_field_remarks"));
  EXPECT_EQ(build.label(QStringLiteral("remarks"))->buddy(), notes);
  EXPECT_EQ(notes->height(), notes->fontMetrics().lineSpacing() * 3 + 20);
  EXPECT_EQ(laidOut(column), (QList<QWidget*>{heading, name->parentWidget(), notes->parentWidget()}));
}

// Two boxes of a pair share one row, the first at the start, each half of the width.
TEST_F(FormBuilderTest, APairStandsSideBySide) {
  QLineEdit* make = build.field(QStringLiteral("make"));
  QLineEdit* model = build.field(QStringLiteral("model"));
  build.addPair(make->parentWidget(), model->parentWidget());
  form.resize(600, 200);
  form.show();
  QApplication::processEvents();

  ASSERT_EQ(laidOut(column).size(), 1);
  QWidget* row = laidOut(column).front();
  EXPECT_EQ(laidOut(row->layout()), (QList<QWidget*>{make->parentWidget(), model->parentWidget()}));
  EXPECT_EQ(make->parentWidget()->y(), model->parentWidget()->y());
  EXPECT_LT(make->parentWidget()->x(), model->parentWidget()->x());
  EXPECT_NEAR(make->parentWidget()->width(), model->parentWidget()->width(), 1);
}

// A unit label names the unit in force; a label of another kind, or without a unit, is
// left as written.
TEST_F(FormBuilderTest, AUnitLabelNamesTheUnitInForce) {
  build.addField(QStringLiteral("stroke"));
  const struct {
    const char* system;
    const char* text;
    UnitKind kind;
    const char* shown;
  } cases[] = {
      {"api", "Stroke Length (in)", UnitKind::size, "Stroke Length (in)"},
      {"metric_bar", "Stroke Length (in)", UnitKind::size, "Stroke Length (mm)"},
      {"metric_bar", "Max Pressure (psi)", UnitKind::pressure, "Max Pressure (bar)"},
      {"metric_bar", "Max Pressure (psi)", UnitKind::size, "Max Pressure (psi)"},
      {"metric_bar", "Efficiency (%)", UnitKind::size, "Efficiency (%)"},
  };
  for (const auto& c : cases) {
    useSystem(c.system);
    build.setLabel(QStringLiteral("stroke"), QString::fromUtf8(c.text), c.kind);
    EXPECT_EQ(build.label(QStringLiteral("stroke"))->text(), QString::fromUtf8(c.shown)) << c.system << " " << c.text;
  }
}

// A field bound to a unit controller shows the figure in the user's unit, and either side
// of the two follows the other.
TEST_F(FormBuilderTest, AUnitFieldAndItsControllerStayTheSame) {
  useSystem("metric_bar");
  UnitTextController unit(UnitKind::size, QStringLiteral("12"));
  QLineEdit* stroke = build.addField(QStringLiteral("stroke"), &unit);
  EXPECT_EQ(stroke->text(), unit.text());
  EXPECT_NEAR(NumberParser::parse(stroke->text()).value_or(0), 304.8, 1e-9);

  stroke->setText(QStringLiteral("25.4"));
  EXPECT_EQ(unit.text(), QStringLiteral("25.4"));
  EXPECT_NEAR(NumberParser::parse(unit.stored()).value_or(0), 1, 1e-9);

  unit.setStored(QStringLiteral("2"));
  EXPECT_NEAR(NumberParser::parse(stroke->text()).value_or(0), 50.8, 1e-9);
}
