#include "agent/files/file_tools.h"

#include "core/files/office_archive.h"
#include "core/l10n/app_language.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/locale_controller.h"
#include "core/utils/json.h"
#include "file_packages.h"
#include "l10n/assistant_answers_texts.h"
#include "support/await_task.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

using namespace file_packages;

namespace {

const char* const kXlsxMime = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
const char* const kDocxMime = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

// A package with `extra` parts added after its own.
QByteArray withParts(const QByteArray& package, const PackageParts& extra) {
  PackageParts parts = unzipParts(package);
  parts.insert(parts.end(), extra.begin(), extra.end());
  return zipParts(parts);
}

// A worksheet (or a document's body) padded after `opening` with 8 MB of blanks: the part
// packs to a few kilobytes, past 200 times.
QByteArray packedTight(const QByteArray& package, const QString& part, const QByteArray& opening) {
  PackageParts parts = unzipParts(package);
  for (auto& [name, bytes] : parts)
    if (name == part) bytes.insert(bytes.indexOf(opening) + opening.size(), QByteArray(8 * 1024 * 1024, ' '));
  return zipParts(parts);
}

}  // namespace

// A file that a package bound keeps from being opened is refused by every file tool with
// the bound it met and its figure: in English for the model, and, to pass on as it is, in
// the user's language under "tell_user".
TEST(FileBounds, EveryToolSaysWhichBoundTheFileMetInTheUsersLanguage) {
  const QByteArray book = workbook({{"Log", {{"Depth", "MW"}, {"1000", "10.2"}}}});
  PackageParts dummies;
  for (int i = 0; i <= OfficeBounds::kMaxEntries; ++i)
    dummies.emplace_back(QString("extra/%1.bin").arg(i), QByteArray());
  WorkFileStore store;
  store.add(WorkFile{"packed.xlsx", kXlsxMime, packedTight(book, "xl/worksheets/sheet1.xml", "<sheetData>")});
  store.add(WorkFile{"many.xlsx", kXlsxMime, withParts(book, dummies)});
  store.add(WorkFile{"packed.docx", kDocxMime,
                     packedTight(docx(para("Casing at 3000 ft")), "word/document.xml", "<w:body>")});
  using Texts = std::function<QString(const AppLocalizations&)>;
  const Texts ratio = [](const AppLocalizations& l) {
    return assistantAnswersTexts(l).vessioFilePastRatio("packed.xlsx", QLocale().toString(200));
  };
  struct Case {
    const char* what;
    std::function<QString()> run;
    const char* english;  // in the error
    Texts user;
  } cases[] = {
      {"read_file",
       [&] {
         return FileTools::readFile(Json{{"file_name", "packed.xlsx"}, {"sheet", "Log"}}, store);
       },
       "the part xl/worksheets/sheet1.xml unpacks to more than 200 times its packed size", ratio},
      {"convert_file",
       [&] {
         return awaitTask(FileTools::convertFile(Json{{"source", "packed.xlsx"}, {"format", "pdf"}}, store, {}));
       },
       "the part xl/worksheets/sheet1.xml unpacks to more than 200 times its packed size", ratio},
      {"edit_spreadsheet",
       [&] {
         return FileTools::editSpreadsheet(
             Json{{"file_name", "many.xlsx"},
                  {"operations", Json::parse(R"([{"op":"set_cell","cell":"A1","value":1}])")}},
             store);
       },
       "the package holds more than 10,000 parts",
       [](const AppLocalizations& l) {
         return assistantAnswersTexts(l).vessioFilePastParts("many.xlsx", QLocale().toString(10000));
       }},
      {"edit_document",
       [&] {
         return FileTools::editDocument(
             Json{{"file_name", "packed.docx"},
                  {"operations", Json::parse(R"([{"op":"replace_text","find":"3000","replace":"3100"}])")}},
             store);
       },
       "the part word/document.xml unpacks to more than 200 times its packed size",
       [](const AppLocalizations& l) {
         return assistantAnswersTexts(l).vessioFilePastRatio("packed.docx", QLocale().toString(200));
       }},
  };
  for (const char* language : {"en", "es", "ar"}) {
    AppStrings::load(QLocale(QString::fromLatin1(language))).waitForFinished();
    LocaleController::instance().select(AppLanguage::find(QString::fromLatin1(language)));
    const AppLocalizations& l = AppStrings::current();
    for (const Case& c : cases) {
      const auto out = json::parse(c.run().toStdString());
      ASSERT_TRUE(out && out->contains("error")) << language << " " << c.what;
      EXPECT_NE((*out)["error"].get<std::string>().find(c.english), std::string::npos)
          << c.what << ": " << (*out)["error"].get<std::string>();
      ASSERT_TRUE(out->contains("tell_user")) << c.what << ": " << out->dump();
      EXPECT_EQ((*out)["tell_user"].get<std::string>(), c.user(l).toStdString()) << language << " " << c.what;
    }
  }
  EXPECT_NE(assistantAnswersTexts(AppStrings::current()).vessioFilePastRatio("x", "200"),
            assistantAnswersTexts(AppStrings::of(QLocale("en"))).vessioFilePastRatio("x", "200"));
  LocaleController::instance().select(AppLanguage::find(QStringLiteral("en")));
  LocaleController::resetInstance();
}
