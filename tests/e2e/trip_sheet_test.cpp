// A trip out of the hole on the lite set-up: ten stands of 5" drill pipe pulled dry two
// stands a row, the trip tank at 50 bbl, three readings typed row after row as the crew takes
// them, the measured and theoretical volumes the sheet works out, and the trip report exported
// as a PDF through Qt's own save dialog.
#include "app_life.h"
#include "user_steps.h"

#include "features/trip_sheet/widgets/trip_entry_table.h"
#include "support/export_readback.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

using namespace e2e;

namespace {

// The lite set-up's section as it stands: 5" drill pipe (metal 0.0076 bbl/ft), joints of
// 31.5 ft, three to a stand; ten stands, two a row.
constexpr double kMetal = 0.0076, kJoint = 31.5;
constexpr int kPerStand = 3, kPerRow = 2;
constexpr double kStartLevel = 50.0;
// The trip tank as read after each row: it feeds the hole what the pipe pulled out displaced.
const QList<double> kReadings = {48.6, 47.1, 45.7};

// Pulled dry, a row's pipe takes its metal out of the hole: the tank gives that much.
double theoreticalPerRow() { return kPerRow * kPerStand * kJoint * kMetal; }

QString cellText(TripEntryTable* table, const QString& key) {
  const QModelIndex i = table->model().indexOfKey(key);
  return i.isValid() ? plain(i.data(Qt::DisplayRole).toString()) : QStringLiteral("no cell %1").arg(key);
}

// The column of a named title in the entry table, or -1.
int columnTitled(TripEntryTable* table, const QString& title) {
  for (int c = 0; c < table->model().columnCount(); ++c)
    if (table->model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().simplified() == title) return c;
  return -1;
}

E2E_LIFE(tripOutOfTheHole) {
  const QString email = args.value(0), pdf = args.value(1);
  E2E_STEP(keepApiUnits());
  // The report needs an account: made first, on the local backend.
  E2E_STEP(signUpFromDashboard(email, "Trip-tank-1"));
  E2E_STEP(click("tile:/trip_sheet"));
  E2E_STEP(click("trip.mode.lite"));
  E2E_STEP(click("trip.lite.pooh"));
  E2E_STEP(type("trip.lite.count.0", "10"));
  E2E_STEP(type("trip.lite.perRow.0", QString::number(kPerRow)));
  E2E_STEP(click("trip.generate"));
  E2E_STEP(type("trip.gen.level", QString::number(kStartLevel, 'f', 1)));
  E2E_STEP(click("trip.gen.go"));
  auto waitingTable = waitShown("trip.entryTable");
  QPointer<QWidget> w = co_await waitingTable;
  QPointer<TripEntryTable> table = qobject_cast<TripEntryTable*>(w.data());
  E2E_CHECK(table);
  EXPECT_EQ(textOf("trip.tt.0"), "50.0 bbl");

  // The first row's trip-tank cell, then each reading with Enter: the next row's dialog
  // follows by itself.
  const QModelIndex first = table->model().indexOfKey("trip.tt.1");
  E2E_CHECK(first.isValid());
  E2E_STEP(clickAt(table->viewport(), table->visualRect(first).center()));
  for (int row = 1; row <= kReadings.size(); ++row) {
    const QString dialog = QStringLiteral("trip.ttDialog.%1").arg(row);
    auto showingDialog = waitShown(dialog);
    QPointer<QWidget> d = co_await showingDialog;
    E2E_CHECK(d);
    E2E_STEP(type("trip.ttField", QString::number(kReadings[row - 1], 'f', 1), d));
    E2E_STEP(pressOn(lineEditOf(shown("trip.ttField", d)), Qt::Key_Return));
    E2E_STEP(waitGone(dialog));
  }
  // The fourth row's dialog stands open; the crew has not read it yet.
  E2E_STEP(showing("trip.ttDialog.4"));
  E2E_STEP(press(Qt::Key_Escape));
  E2E_STEP(waitGone("trip.ttDialog.4"));

  // What the sheet made of them, row by row: the tank's drop against the pipe's metal.
  const int theoColumn = columnTitled(table, "Theo. Volume"), measColumn = columnTitled(table, "Meas. Volume");
  E2E_CHECK(theoColumn >= 0 && measColumn >= 0);
  double previous = kStartLevel;
  for (int row = 0; row < kReadings.size(); ++row) {
    EXPECT_EQ(cellText(table, QStringLiteral("trip.tt.%1").arg(row + 1)),
              QString::number(kReadings[row], 'f', 1) + " bbl")
        << row;
    EXPECT_EQ(plain(table->model().index(row, theoColumn).data().toString()),
              QString::number(theoreticalPerRow(), 'f', 2));
    EXPECT_EQ(plain(table->model().index(row, measColumn).data().toString()),
              QString::number(previous - kReadings[row], 'f', 2))
        << row;
    previous = kReadings[row];
  }
  keepShot("trip-readings");

  E2E_STEP(click("sheetAppBar.share"));
  E2E_STEP(click("export-format-pdf"));
  E2E_STEP(click("export-save"));
  E2E_STEP(answerFileDialog(pdf));
  E2E_STEP(waitFor([pdf] { return QFile::exists(pdf); }, "the trip report to be written"));
  E2E_STEP(waitGone("export-sheet"));
}

}  // namespace

TEST(E2eTripSheet, ALiteTripOutWithThreeTankReadingsAndItsReport) {
  if (const QString why = emulatorsMissing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  UserHome user;
  const QString pdf = user.home() + "/Reports/trip out.pdf";
  QDir().mkpath(user.home() + "/Reports");
  ASSERT_TRUE(runLife("tripOutOfTheHole", user, {uniqueEmail(), pdf}));
  keepFile(pdf, "trip.pdf");

  if (!readback::hasTool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const std::optional<QString> text = readback::pdfText(f.readAll(), {"-layout"});
  ASSERT_TRUE(text);
  // Each reading on its row of the report, with the pipe's theoretical volume and the
  // tank's drop for that row; the net discrepancy is what the tank gave less what the pipe
  // took.
  double previous = kStartLevel, given = 0;
  for (double reading : kReadings) {
    const QString drop = QString::number(previous - reading, 'f', 2);
    bool found = false;
    for (const QString& line : text->split('\n'))
      if (line.contains(QString::number(reading, 'f', 1)) &&
          line.contains(QString::number(theoreticalPerRow(), 'f', 2)) && line.contains(drop))
        found = true;
    EXPECT_TRUE(found) << reading << " with " << drop.toStdString() << " in:\n" << text->toStdString();
    given += previous - reading;
    previous = reading;
  }
  const QString net = QString::number(given - kReadings.size() * theoreticalPerRow(), 'f', 2);
  // The summary's names in one line, its figures in the next.
  EXPECT_TRUE(
      text->contains(QRegularExpression("Net discrepancy[^\\n]*\\n[^\\n]*" + QRegularExpression::escape(net) + " bbl")))
      << net.toStdString() << " in:\n"
      << text->toStdString();
}
