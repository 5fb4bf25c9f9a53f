#include "fakes/data_layer_env.h"
#include "features/tallies/inventory/inventory_controller.h"

#include <gtest/gtest.h>

namespace {

class InventoryControl : public ::testing::Test {
 protected:
  void SetUp() override {
    c.startNew({InventoryField::make("Good", CountsIn::location, QString("good")),
                InventoryField::make("Damaged", CountsIn::location, QString("damaged")),
                InventoryField::make("Repair", CountsIn::all, QString("repair"))});
  }
  InventoryItem pipe(const QString& grade, qint64 good, qint64 damaged = 0) {
    InventoryItem i = InventoryItem::make();
    i.od = 5;
    i.grade = grade;
    return i.withQuantity("good", good).withQuantity("damaged", damaged);
  }
  const InventoryItem& item(int i) const { return c.inventory().items.at(i); }
  QList<InventoryAction> actions() const {
    QList<InventoryAction> out;
    for (const InventoryChange& x : c.pending()) out << x.action;
    return out;
  }

  DataLayerEnv env;
  InventoryController c;
};

TEST_F(InventoryControl, MovingJointsIsBoundedByTheSource) {
  c.addItem(pipe("G105", 4));
  const QString key = item(0).key;
  c.moveJoints(key, 10, "good", "damaged");
  EXPECT_EQ(item(0).quantity("damaged"), 4);
  EXPECT_FALSE(item(0).quantities.find("good"));  // all moved out: the entry goes
  ASSERT_EQ(c.pending().size(), 2);
  EXPECT_EQ(c.pending()[1].action, InventoryAction::moved);
  EXPECT_EQ(c.pending()[1].joints, 4);
  EXPECT_EQ(c.pending()[1].from, "Good");
  EXPECT_EQ(c.pending()[1].to, "Damaged");

  // Nothing to move, nothing asked, the same field, an unknown item: no step at all.
  const int steps = c.canUndo();
  c.moveJoints(key, 3, "good", "damaged");
  c.moveJoints(key, 0, "damaged", "good");
  c.moveJoints(key, 2, "damaged", "damaged");
  c.moveJoints("nope", 2, "damaged", "good");
  EXPECT_EQ(c.pending().size(), 2);
  EXPECT_EQ(c.canUndo(), steps);
  c.undo();
  EXPECT_EQ(item(0).quantity("good"), 4);
  EXPECT_EQ(c.pending().size(), 1);
}

TEST_F(InventoryControl, UpdateRecordsTotalsThenCountsThenEdit) {
  c.addItem(pipe("G105", 5, 1));
  const InventoryItem old = item(0);
  c.updateItem(old);  // equal: no step, no record
  EXPECT_EQ(c.pending().size(), 1);

  InventoryItem e = old.withQuantity("good", 6).withQuantity("repair", 3).withQuantity("damaged", 0);
  e.totalAll = 20;
  c.updateItem(e);
  ASSERT_EQ(actions(),
            (QList<InventoryAction>{InventoryAction::added, InventoryAction::total, InventoryAction::quantity,
                                    InventoryAction::quantity, InventoryAction::quantity}));
  EXPECT_EQ(c.pending()[1].to, "#all");
  EXPECT_EQ(c.pending()[1].joints, 20);
  EXPECT_EQ(c.pending()[1].before, std::nullopt);
  EXPECT_EQ(c.pending()[2].to, "Good");
  EXPECT_EQ(c.pending()[3].to, "Damaged");
  EXPECT_EQ(c.pending()[3].joints, 0);
  EXPECT_EQ(c.pending()[3].before, 1);
  EXPECT_EQ(c.pending()[4].to, "Repair");

  // A note only is one edit; a count under an unknown id records nothing but is a step.
  c.updateItem(item(0).withNote("good", "two with bent pins"));
  EXPECT_EQ(c.pending().last().action, InventoryAction::edited);
  const qsizetype before = c.pending().size();
  c.updateItem(item(0).withQuantity("ghost", 2));
  EXPECT_EQ(c.pending().size(), before);
  EXPECT_EQ(item(0).quantity("ghost"), 2);
  c.undo();
  EXPECT_EQ(item(0).quantity("ghost"), 0);
}

TEST_F(InventoryControl, FieldsAddRenameCountAndMove) {
  EXPECT_EQ(c.addField("   ", CountsIn::none), std::nullopt);
  const std::optional<QString> id = c.addField("  Inspection ", CountsIn::none);
  ASSERT_TRUE(id);
  EXPECT_EQ(c.inventory().fields.last().name, "Inspection");
  c.renameField(*id, " Inspection  ");  // the same name: nothing
  c.renameField(*id, "");
  c.renameField(*id, "Sent for inspection");
  c.setCounting(*id, CountsIn::none);  // already so: nothing
  c.setCounting(*id, CountsIn::all);
  EXPECT_EQ(actions(), (QList<InventoryAction>{InventoryAction::fieldAdded, InventoryAction::fieldRenamed,
                                               InventoryAction::fieldCounting}));
  EXPECT_EQ(c.pending()[2].from, "none");
  EXPECT_EQ(c.pending()[2].to, "all");
  c.moveField(*id, +1);  // already last
  c.moveField(*id, -1);
  EXPECT_EQ(c.inventory().fields[2].id, *id);
  EXPECT_EQ(c.pending().size(), 3);  // a move is a step without a record
}

TEST_F(InventoryControl, RemovingAFieldMovesOrDropsItsJoints) {
  InventoryItem a = pipe("G105", 5, 3).withNote("damaged", "crushed");
  c.addItem(a);
  c.setFilter(QString("damaged"));
  c.removeField("damaged", QString("good"));
  EXPECT_EQ(item(0).quantity("good"), 8);
  EXPECT_FALSE(item(0).quantities.find("damaged"));
  EXPECT_TRUE(item(0).notes.isEmpty());  // the note of a removed field is gone
  EXPECT_EQ(c.filter(), std::nullopt);
  EXPECT_EQ(c.pending().last().from, "Damaged");
  EXPECT_EQ(c.pending().last().to, "Good");
  c.undo();
  c.removeField("damaged", std::nullopt);
  EXPECT_EQ(item(0).quantity("good"), 5);
  EXPECT_EQ(c.pending().last().to, "");
  c.removeField("good", QString("good"));  // into itself: nothing
  EXPECT_TRUE(c.inventory().field("good"));
}

// Undo restores the pending changes with the inventory, also across a save.
TEST_F(InventoryControl, UndoRedoAndSaves) {
  c.addItem(pipe("G105", 5));
  c.addItem(pipe("S135", 2));
  const Inventory saved = c.withLogEntry("  first count ");
  EXPECT_TRUE(c.inventory().log.isEmpty());  // the controller itself does not change
  ASSERT_EQ(saved.log.size(), 1);
  EXPECT_EQ(saved.log[0].comment, "first count");
  EXPECT_EQ(saved.log[0].changes.size(), 2);
  c.markSaved("Rig 7", saved);
  EXPECT_FALSE(c.dirty());
  EXPECT_TRUE(c.pending().isEmpty());

  c.undo();  // before the second add, without the log entry, with the first add pending
  EXPECT_TRUE(c.dirty());
  EXPECT_EQ(c.inventory().items.size(), 1);
  EXPECT_TRUE(c.inventory().log.isEmpty());
  EXPECT_EQ(actions(), QList<InventoryAction>{InventoryAction::added});
  c.redo();
  EXPECT_EQ(c.inventory().log.size(), 1);
  EXPECT_TRUE(c.pending().isEmpty());

  c.undo();
  c.setDetails("Rig 8", "");
  EXPECT_FALSE(c.canRedo());  // a new commit ends the redo history
}

TEST_F(InventoryControl, HistoryKeepsAHundredSteps) {
  for (int i = 0; i < 101; ++i) c.setDetails(QString::number(i), {});
  int undos = 0;
  while (c.canUndo()) {
    c.undo();
    ++undos;
  }
  EXPECT_EQ(undos, 100);
  EXPECT_EQ(c.inventory().title, "0");  // the empty start is out of reach
  while (c.canRedo()) c.redo();
  EXPECT_EQ(c.inventory().title, "100");
}

TEST_F(InventoryControl, ShownFiltersAndSearches) {
  InventoryItem a = pipe("G105", 5);
  InventoryItem b = pipe("S135", 0, 2).withNote("damaged", "Box needs recut");
  b.place = "Yard";
  InventoryItem d = InventoryItem::make(InventoryType::casing);
  c.addItem(a);
  c.addItem(b);
  c.addItem(d);
  const auto grades = [&] {
    QStringList out;
    for (const InventoryItem& i : c.shown()) out << (i.grade.isEmpty() ? "-" : i.grade);
    return out;
  };
  struct Case {
    std::optional<QString> filter;
    QString query;
    QStringList grades;
  };
  const Case cases[] = {
      {std::nullopt, "", {"G105", "S135", "-"}}, {std::nullopt, "  g105 ", {"G105"}}, {std::nullopt, "recut", {"S135"}},
      {std::nullopt, "yard", {"S135"}},          {std::nullopt, "casing", {}},  // the type is not searched
      {QString("good"), "", {"G105"}},           {QString("good"), "s135", {}},
  };
  for (const Case& x : cases) {
    c.setFilter(x.filter);
    c.setQuery(x.query);
    EXPECT_EQ(grades(), x.grades) << x.query.toStdString();
  }
}

TEST_F(InventoryControl, TotalsAndLoad) {
  InventoryItem a = pipe("G105", 5, 1).withQuantity("ghost", 4);
  a.length = 155.5;
  InventoryItem b = pipe("S135", 2);
  b.totalAll = 10;
  c.addItem(a);
  c.addItem(b);
  const InventoryController::Sums s = c.totals();
  EXPECT_EQ(s.all, 16);
  EXPECT_EQ(s.location, 8);
  EXPECT_DOUBLE_EQ(s.length, 155.5);
  EXPECT_EQ(*s.byField.find("good"), 7);
  EXPECT_EQ(*s.byField.find("ghost"), 4);

  c.setFilter(QString("repair"));
  Inventory other = c.inventory();
  other.fields.removeLast();
  c.load(other, "Yard");
  EXPECT_EQ(c.filter(), std::nullopt);  // the field is gone with the load
  EXPECT_FALSE(c.canUndo());
  EXPECT_FALSE(c.dirty());
  EXPECT_EQ(c.sheetName(), QString("Yard"));
}

}  // namespace
