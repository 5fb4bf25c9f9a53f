// A new drill-pipe tally: twenty lengths copied from elsewhere and pasted into it empty from
// a cell that holds no lengths, the joints, total and average the summary shows, and the
// tally exported to Excel through Qt's own save dialog; LibreOffice reads the workbook back
// with the same lengths and total.
#include "app_life.h"
#include "user_steps.h"

#include "core/sheet_grid/sheet_grid_view.h"
#include "support/export_readback.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <numeric>

using namespace e2e;

namespace {

// Twenty joints of range 2 drill pipe as a tally book lists them, in feet.
const QList<double> kLengths = {31.12, 30.87, 31.45, 30.98, 31.20, 31.02, 30.76, 31.33, 31.08, 30.91,
                                31.27, 30.84, 31.15, 31.39, 30.95, 31.06, 30.79, 31.41, 31.00, 31.18};

double total() { return std::accumulate(kLengths.begin(), kLengths.end(), 0.0); }

QString column() {
  QStringList lines;
  for (double l : kLengths) lines << QString::number(l, 'f', 2);
  return lines.join('\n') + '\n';
}

// The summary's tiles: label to value.
QMap<QString, QString> summaryTiles() {
  QMap<QString, QString> out;
  QWidget* tiles = shown(QStringLiteral("summaryTiles"));
  if (!tiles) return out;
  for (QWidget* tile : tiles->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^summaryTile-\\d+$")))) {
    auto* label = tile->findChild<QLabel*>(QStringLiteral("summaryLabel"));
    auto* value = tile->findChild<QLabel*>(QStringLiteral("summaryValue"));
    if (label && value) out[label->text()] = plain(value->text());
  }
  return out;
}

E2E_LIFE(tallyPastedAndExported) {
  const QString email = args.value(0), xlsx = args.value(1);
  E2E_STEP(keepApiUnits());
  // Exporting needs an account: made first, on the local backend.
  E2E_STEP(signUpFromDashboard(email, "Tally-book-1"));
  E2E_STEP(click("tile:/tallies"));
  E2E_STEP(click("talliesCreate_drillPipe"));
  auto waitingTable = waitShown("tallyTable");
  QPointer<QWidget> w = co_await waitingTable;
  auto* table = qobject_cast<SheetGrid*>(w.data());
  E2E_CHECK(table);

  // Copied from a spreadsheet or a message, one length a line, and pasted with Ctrl+V on the
  // empty tally with the Edit/Format panel on and the new line's first cell chosen, as a
  // user clicks into an empty sheet: the column still lands in Length.
  QGuiApplication::clipboard()->setText(column());
  E2E_STEP(click("listTab-ribbon"));
  E2E_STEP(waitFor([table] { return !table->cellRect("#new", "item").isEmpty(); }, "the new line to show"));
  E2E_STEP(clickAt(table->viewport(), table->cellRect("#new", "item").center()));
  E2E_STEP(pressOn(shown("tableKeys"), Qt::Key_V, Qt::ControlModifier));
  E2E_STEP(click("listTab-summary"));
  const QString joints = QString::number(kLengths.size());
  E2E_STEP(
      waitFor([joints] { return summaryTiles().value("Joints") == joints; }, "the summary to count the pasted joints"));
  const QMap<QString, QString> tiles = summaryTiles();
  EXPECT_EQ(tiles.value("Length"), QString::number(total(), 'f', 2));
  EXPECT_EQ(tiles.value("Average joint"), QString::number(total() / kLengths.size(), 'f', 2));
  keepShot("tally-pasted");

  E2E_STEP(click("sheetAppBar.share"));
  E2E_STEP(click("export-format-excel"));
  E2E_STEP(click("export-save"));
  E2E_STEP(answerFileDialog(xlsx));
  E2E_STEP(waitFor([xlsx] { return QFile::exists(xlsx); }, "the workbook to be written"));
  E2E_STEP(waitGone("export-sheet"));
}

}  // namespace

TEST(E2eTally, TwentyLengthsPastedAsAColumnTotalledAndExportedToExcel) {
  if (const QString why = emulatorsMissing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  UserHome user;
  const QString xlsx = user.home() + "/Documents/DP tally.xlsx";
  QDir().mkpath(user.home() + "/Documents");
  ASSERT_TRUE(runLife("tallyPastedAndExported", user, {uniqueEmail(), xlsx}));
  keepFile(xlsx, "tally.xlsx");

  if (!readback::hasLibreOffice()) GTEST_SKIP() << "LibreOffice is not installed: the workbook is not read back";
  QFile f(xlsx);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const std::optional<QByteArray> csv = readback::convert(f.readAll(), "xlsx", "csv");
  ASSERT_TRUE(csv) << "LibreOffice did not convert the workbook";
  const QString text = QString::fromUtf8(*csv);
  // The joints' table: its Length column holds the pasted lengths in order, and its total
  // row the tally's total.
  const QStringList rows = text.split('\n');
  int head = -1, lengthColumn = -1;
  for (int r = 0; r < rows.size() && head < 0; ++r) {
    const QStringList cells = rows[r].split(',');
    for (int c = 0; c < cells.size(); ++c)
      if (cells[c].trimmed() == "Length (ft)") lengthColumn = c;
    if (lengthColumn >= 0) head = r;
  }
  ASSERT_GE(head, 0) << text.toStdString();
  auto number = [&](int row, int column) {
    const QStringList cells = row < rows.size() ? rows[row].split(',') : QStringList();
    bool ok = false;
    const double v = column < cells.size() ? cells[column].trimmed().toDouble(&ok) : 0;
    return ok ? v : -1.0;
  };
  for (int i = 0; i < kLengths.size(); ++i) EXPECT_NEAR(number(head + 1 + i, lengthColumn), kLengths[i], 0.005) << i;
  const int totalRow = head + 1 + static_cast<int>(kLengths.size());
  EXPECT_TRUE(rows.value(totalRow).contains("Total")) << rows.value(totalRow).toStdString();
  EXPECT_NEAR(number(totalRow, lengthColumn), total(), 0.005);
  if (HasFailure()) ADD_FAILURE() << "LibreOffice read:\n" << text.toStdString();
}
