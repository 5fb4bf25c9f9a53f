// A new user's kill sheet, from the first start to a delivered PDF: the units question,
// the advanced sheet typed field by field, an account made on the local backend, the sheet
// saved, the app closed and started again, the user signed in again (this system keeps no
// sign-in), the sheet reopened with the same figures and exported through Qt's own save
// dialog.
#include "app_life.h"
#include "user_steps.h"
#include "support/export_readback.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

using namespace e2e;

namespace {

// The well, worked by hand: 9 5/8" casing (ID 8.681") set at 6050 ft, 8 1/2" hole to
// 10,000 ft (vertical), 9200 ft of 5" drill pipe (ID 4.276") over 800 ft of 6 1/2" collars
// (ID 2 13/16"), a pump of 0.1 bbl/stk with its slow rate at 40 spm and 604 psi, 10.0 ppg mud,
// a leak-off of 1420 psi with 9.5 ppg at the shoe, and the well shut in on 500 psi SIDPP.
struct Well {
  double shoe = 6050, depth = 10000;
  double pipeLength = 9200, pipeId = 4.276, collarLength = 800, collarId = 2.8125;
  double output = 0.1, scrPressure = 604;
  double mud = 10.0, leakOff = 1420, shoeTestMud = 9.5, sidpp = 500;
};

// The sheet's own roundings: kill mud up to the next tenth, the allowable mud down to one,
// pressures to the nearest psi (MAASP down), strokes up to the next whole one. For this well:
//   kill mud   10 + 500 / (0.052 x 10000)            = 10.96 -> 11.0 ppg
//   ICP        604 + 500                              = 1104 psi
//   FCP        604 x 11.0 / 10.0                      = 664.4 -> 664 psi
//   max mud    9.5 + 1420 / (0.052 x 6050)            = 14.01 -> 14.0 ppg
//   MAASP      (14.0 - 10.0) x 0.052 x 6050           = 1258.4 -> 1258 psi
//   to the bit 9200 x 4.276^2 / 1029.4 + 800 x 2.8125^2 / 1029.4 = 169.56 bbl, / 0.1 -> 1696 stks
double upToTenth(double v) { return std::ceil(v * 10 - 1e-9) / 10; }
double downToTenth(double v) { return std::floor(v * 10 + 1e-9) / 10; }

struct Figures {
  QString killMud, icp, fcp, maasp, strokesToBit;
};

Figures byHand(const Well& w) {
  const double g = 0.052;  // psi/ft per ppg
  const double kmw = upToTenth(w.mud + w.sidpp / (g * w.depth));
  const double icp = std::round(w.scrPressure + w.sidpp);
  const double fcp = std::round(w.scrPressure * kmw / w.mud);
  const double maxMud = downToTenth(w.shoeTestMud + w.leakOff / (g * w.shoe));
  const double maasp = std::floor((maxMud - w.mud) * g * w.shoe + 1e-9);
  // Inside the string: capacity in bbl/ft is ID² / 1029.4.
  const double inside = w.pipeLength * w.pipeId * w.pipeId / 1029.4 + w.collarLength * w.collarId * w.collarId / 1029.4;
  const double strokes = std::ceil(inside / w.output - 1e-9);
  return {QString::number(kmw, 'f', 1) + " ppg", QString::number(icp, 'f', 0) + " psi",
          QString::number(fcp, 'f', 0) + " psi", QString::number(maasp, 'f', 0) + " psi",
          QString::number(strokes, 'f', 0) + " stks"};
}

const QString kSheetName = QStringLiteral("Well K-7 kick");
const QString kPassword = QStringLiteral("Kill-sheet-1");

QString valueOf(const char* row) { return textOf(QStringLiteral("value"), shown(QString::fromLatin1(row))); }

// The figures on the results card, as the screen shows them.
Figures shownFigures() {
  return {valueOf("advanced_res_kmw"), valueOf("advanced_res_icp"), valueOf("advanced_res_fcp"),
          valueOf("advanced_res_maasp"),
          textOf(QStringLiteral("stage_strokes"), shown(QStringLiteral("adv_stage_string")))};
}

void expectFigures(const Figures& shown, const Figures& hand) {
  EXPECT_EQ(shown.killMud, hand.killMud);
  EXPECT_EQ(shown.icp, hand.icp);
  EXPECT_EQ(shown.fcp, hand.fcp);
  EXPECT_EQ(shown.maasp, hand.maasp);
  EXPECT_EQ(shown.strokesToBit, hand.strokesToBit);
}

// A dialog's fields, one after the other, then Confirm.
QCoro::Task<bool> fillDialog(QList<std::pair<QString, QString>> fields) {
  for (const auto& [name, text] : fields) {
    auto typing = type(name, text);
    if (!co_await typing) co_return false;
  }
  auto confirming = click(QStringLiteral("confirm"));
  if (!co_await confirming) co_return false;
  auto closing = waitGone(QStringLiteral("dialogScrim"));
  co_return co_await closing;
}

E2E_LIFE(killSheetFirstRun) {
  const QString email = args.value(0);
  const Well w;
  // The first start asks for the units once, over the dashboard.
  E2E_STEP(keepApiUnits());
  E2E_STEP(click("tile:/kill_sheet"));
  E2E_STEP(click("kill_sheet_list_advanced"));
  E2E_STEP(showing("advanced_sheet"));

  E2E_STEP(click("geometry_add"));
  E2E_STEP(click("section_type_Casing"));
  E2E_STEP(fillDialog({{"field_od", "9.625"}, {"field_id", "8.681"}, {"field_md", "6050"}, {"field_tvd", "6050"}}));
  E2E_STEP(click("geometry_add"));
  E2E_STEP(click("section_type_Open Hole"));
  E2E_STEP(fillDialog({{"field_od", "8.5"}, {"field_md", "10000"}, {"field_tvd", "10000"}}));
  // The string from the bit up: the collars, then the drill pipe to surface.
  E2E_STEP(click("string_add"));
  E2E_STEP(click("section_type_Drill Collar"));
  E2E_STEP(fillDialog({{"field_od", "6.5"}, {"field_id", "2 13/16"}, {"field_length", "800"}}));
  E2E_STEP(click("string_add"));
  E2E_STEP(click("section_type_Drill Pipe"));
  E2E_STEP(fillDialog({{"field_od", "5"}, {"field_id", "4.276"}, {"field_length", "9200"}}));
  E2E_STEP(click("pump_add"));
  E2E_STEP(click("pump_choice_new"));
  E2E_STEP(fillDialog({{"field_output", "0.1"}, {"field_scr_spm", "40"}, {"field_scr_pressure", "604"}}));
  E2E_STEP(type("advanced_field_mud_weight_original", "10"));
  E2E_STEP(type("advanced_field_lot_pressure", "1420"));
  E2E_STEP(type("advanced_field_shoe_test_mw", "9.5"));
  E2E_STEP(type("advanced_field_sidpp", "500"));
  E2E_STEP(type("advanced_field_sicp", "700"));
  E2E_STEP(type("advanced_field_pit_gain", "15"));
  E2E_STEP(click("advanced_calculate"));
  E2E_STEP(showing("advanced_results"));
  expectFigures(shownFigures(), byHand(w));
  keepShot("kill-sheet-results");

  // Saving asks a guest for an account; the sign-up page makes one on the local backend.
  E2E_STEP(click("sheetAppBar.save"));
  E2E_STEP(click("guest-sign-up"));
  E2E_STEP(signUpHere(email, kPassword));
  // What the guest typed came along into the account, and the save goes on.
  E2E_STEP(type("sheetNameDialog.field", kSheetName));
  E2E_STEP(click("sheetNameDialog.save"));
  E2E_STEP(waitFor([] { return shownTexts().contains(QStringLiteral("Saved “Well K-7 kick”")); }, "the saved message"));
  keepShot("kill-sheet-saved");
}

E2E_LIFE(killSheetAfterRestart) {
  const QString email = args.value(0), pdf = args.value(1);
  const Well w;
  // Without a keychain the sign-in did not outlast the first run: the user signs in again.
  E2E_STEP(signInFromDashboard(email, kPassword));
  E2E_STEP(click("tile:/kill_sheet"));
  E2E_STEP(click("kill_sheet_list_advanced"));
  E2E_STEP(chooseFromMenu("sheetAppBar.file", "sheetAppBar.open"));
  E2E_STEP(click("savedSheetCard"));
  E2E_STEP(waitFor([] { return textOf("sheetAppBar.name") == kSheetName; }, "the saved sheet to open"));
  E2E_STEP(click("advanced_calculate"));
  E2E_STEP(showing("advanced_results"));
  expectFigures(shownFigures(), byHand(w));

  // Export: a PDF saved where the user says in Qt's own save dialog.
  E2E_STEP(click("sheetAppBar.share"));
  E2E_STEP(click("export-format-pdf"));
  E2E_STEP(click("export-save"));
  E2E_STEP(answerFileDialog(pdf));
  E2E_STEP(waitFor([pdf] { return QFile::exists(pdf); }, "the PDF to be written"));
  E2E_STEP(waitGone("export-sheet"));
  // And the app says where it went.
  const QString fileName = QFileInfo(pdf).fileName();
  E2E_STEP(waitFor([fileName] { return shownTexts().contains(fileName); }, "the note that says where the PDF went"));
  keepShot("kill-sheet-exported");
}

}  // namespace

TEST(E2eKillSheet, FirstRunToASignedInSheetReopenedAfterARestartAndItsPdf) {
  if (const QString why = emulatorsMissing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  UserHome user;
  const QString email = uniqueEmail();
  const QString pdf = user.home() + "/Reports/K-7 kill sheet.pdf";
  QDir().mkpath(user.home() + "/Reports");
  ASSERT_TRUE(runLife("killSheetFirstRun", user, {email}));
  ASSERT_TRUE(runLife("killSheetAfterRestart", user, {email, pdf}));

  keepFile(pdf, "kill-sheet.pdf");
  // The PDF as another program reads it: the figures the sheet showed, beside their names.
  if (!readback::hasTool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::optional<QString> text = readback::pdfText(file.readAll(), {"-layout"});
  ASSERT_TRUE(text);
  // The report's headline: the names in one row, their figures in the next row, each under
  // its name.
  const QStringList lines = text->split('\n');
  int names = -1;
  for (int i = 0; i + 1 < lines.size() && names < 0; ++i)
    if (lines[i].contains("KILL MUD WEIGHT", Qt::CaseInsensitive) &&
        lines[i].contains("STROKES TO BIT", Qt::CaseInsensitive))
      names = i;
  ASSERT_GE(names, 0) << text->toStdString();
  int figures = names + 1;
  while (figures < lines.size() && lines[figures].trimmed().isEmpty()) ++figures;
  ASSERT_LT(figures, lines.size());
  auto figureUnder = [&](const QString& name) -> double {
    const int at = lines[names].indexOf(name, 0, Qt::CaseInsensitive);
    const QString row = lines[figures];
    int from = at;
    while (from > 0 && from < row.size() && !row[from].isSpace()) --from;  // the figure may start a little before
    const QString figure = row.mid(from).trimmed().section(' ', 0, 0);
    bool ok = false;
    const double v = figure.toDouble(&ok);
    return ok ? v : -1;
  };
  const Well w;
  const Figures hand = byHand(w);
  const auto number = [](const QString& shown) { return shown.section(' ', 0, 0).toDouble(); };
  EXPECT_DOUBLE_EQ(figureUnder("KILL MUD WEIGHT"), number(hand.killMud));
  EXPECT_DOUBLE_EQ(figureUnder("ICP"), number(hand.icp));
  EXPECT_DOUBLE_EQ(figureUnder("FCP"), number(hand.fcp));
  EXPECT_DOUBLE_EQ(figureUnder("MAASP"), number(hand.maasp));
  EXPECT_DOUBLE_EQ(figureUnder("STROKES TO BIT"), number(hand.strokesToBit));
  if (HasFailure()) ADD_FAILURE() << "the report reads:\n" << text->toStdString();
}
