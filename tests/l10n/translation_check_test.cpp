// The Arabic, Spanish and French catalogues are translated through. A new English key
// arrives in them marked untranslated, and these checks send it back to its author:
// each text must be translated, keep English's placeholders and figures, give every
// plural form its language needs, and (in Arabic) actually be written in Arabic.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <filesystem>
#include <map>

namespace {

QJsonObject readCatalogue(const char* code) {
  const auto path =
      std::filesystem::path(KESTROVE_SOURCE_DIR) / "src" / "l10n" / ("app_" + std::string(code) + ".json");
  QFile f(QString::fromStdString(path.string()));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}

std::map<QString, QJsonObject> byKey(const QJsonObject& catalogue) {
  std::map<QString, QJsonObject> out;
  for (const auto& m : catalogue.value(QStringLiteral("messages")).toArray())
    out[m.toObject().value(QStringLiteral("key")).toString()] = m.toObject();
  return out;
}

// The texts of a message by form or case name ("" for a plain text).
std::map<QString, QString> textsOf(const QJsonObject& m) {
  std::map<QString, QString> out;
  if (m.contains(QStringLiteral("text"))) {
    out[QString()] = m.value(QStringLiteral("text")).toString();
  } else {
    const bool plural = m.contains(QStringLiteral("plural"));
    const QJsonObject inner = m.value(plural ? QStringLiteral("plural") : QStringLiteral("select")).toObject();
    const QJsonObject all = inner.value(plural ? QStringLiteral("forms") : QStringLiteral("cases")).toObject();
    for (auto it = all.begin(); it != all.end(); ++it) out[it.key()] = it.value().toString();
  }
  return out;
}

QStringList matches(const QRegularExpression& re, const QString& text) {
  QStringList out;
  for (auto it = re.globalMatch(text); it.hasNext();) out << it.next().captured(0);
  out.sort();
  return out;
}

const QRegularExpression kPlaceholder(QStringLiteral(R"(\{[A-Za-z][A-Za-z0-9]*\})"));
const QRegularExpression kFigure(QStringLiteral(R"(\d+(?:[.,]\d+)*)"));
// A word of English prose: two letters or more, not glued to a figure ("10th", "3D").
const QRegularExpression kWord(QStringLiteral(R"((?<![0-9A-Za-z])[A-Za-z]{2,})"));
const QRegularExpression kArabicLetter(QStringLiteral("[\\x{0621}-\\x{064A}]"));

// Words an Arabic text may carry as they are: the trade's units, product and program
// names, and key names. Words in capitals (SPM, BHA, PDF) are kept by rule.
const QSet<QString> kKeptInArabic = {
    QStringLiteral("in"),     QStringLiteral("ft"),     QStringLiteral("bbl"),      QStringLiteral("bbls"),
    QStringLiteral("psi"),    QStringLiteral("ppg"),    QStringLiteral("spm"),      QStringLiteral("gpm"),
    QStringLiteral("min"),    QStringLiteral("stk"),    QStringLiteral("stks"),     QStringLiteral("lb"),
    QStringLiteral("kPa"),    QStringLiteral("MPa"),    QStringLiteral("Kestrove"), QStringLiteral("Vessio"),
    QStringLiteral("Zephyl"), QStringLiteral("Excel"),  QStringLiteral("Word"),     QStringLiteral("Google"),
    QStringLiteral("Play"),   QStringLiteral("App"),    QStringLiteral("Store"),    QStringLiteral("Android"),
    QStringLiteral("iPhone"), QStringLiteral("iPad"),   QStringLiteral("Windows"),  QStringLiteral("Chrome"),
    QStringLiteral("Edge"),   QStringLiteral("Safari"), QStringLiteral("Office"),   QStringLiteral("Enter")};

bool hasProse(const QString& english) {
  QString bare = english;
  bare.remove(kPlaceholder);
  for (const QString& w : matches(kWord, bare))
    if (w != w.toUpper() && !kKeptInArabic.contains(w)) return true;
  return false;
}

class TranslatedCatalogue : public ::testing::TestWithParam<const char*> {};

TEST_P(TranslatedCatalogue, EveryTextIsTranslatedAndKeepsWhatEnglishFixes) {
  const char* code = GetParam();
  const QJsonObject catalogue = readCatalogue(code);
  const auto english = byKey(readCatalogue("en"));
  const auto own = byKey(catalogue);
  ASSERT_FALSE(english.empty());
  EXPECT_TRUE(catalogue.value(QStringLiteral("complete")).toBool())
      << code << " must stay marked complete, so the build refuses a text left untranslated";
  EXPECT_EQ(own.size(), english.size());

  for (const auto& [key, en] : english) {
    const auto found = own.find(key);
    if (found == own.end()) {
      ADD_FAILURE() << code << " lacks " << key.toStdString();
      continue;
    }
    const QJsonObject& m = found->second;
    const std::string where = std::string(code) + " " + key.toStdString();
    EXPECT_FALSE(m.value(QStringLiteral("untranslated")).toBool()) << where << " is still English";

    const auto enTexts = textsOf(en);
    const auto texts = textsOf(m);
    if (en.contains(QStringLiteral("plural"))) {
      // Every form this language's rules reach for this message must be written.
      const QJsonObject plural = en.value(QStringLiteral("plural")).toObject();
      QStringList wanted;
      const QJsonValue listed = plural.value(QStringLiteral("languageForms")).toObject().value(QLatin1String(code));
      if (listed.isArray()) {
        for (const auto& f : listed.toArray()) wanted << f.toString();
      } else {
        for (const auto& [form, text] : enTexts) wanted << form;
      }
      for (const QString& form : wanted)
        EXPECT_TRUE(texts.count(form)) << where << " lacks its " << form.toStdString() << " form";
    }
    for (const auto& [form, text] : texts) {
      const auto enIt = enTexts.count(form) ? enTexts.find(form) : enTexts.find(QStringLiteral("other"));
      if (enIt == enTexts.end()) continue;
      const QString& enText = enIt->second;
      const std::string at = where + (form.isEmpty() ? "" : "." + form.toStdString());
      if (!en.contains(QStringLiteral("plural"))) {
        // A plural form may spell out or leave out its count; every other text keeps
        // English's placeholders and figures (depths, sizes, limits) exactly.
        EXPECT_EQ(matches(kPlaceholder, text), matches(kPlaceholder, enText)) << at << ": " << text.toStdString();
        QString bare = text, enBare = enText;
        bare.remove(kPlaceholder);
        enBare.remove(kPlaceholder);
        EXPECT_EQ(matches(kFigure, bare), matches(kFigure, enBare)) << at << ": " << text.toStdString();
      }
      if (QLatin1String(code) == QLatin1String("ar") && hasProse(enText)) {
        EXPECT_TRUE(text.contains(kArabicLetter)) << at << " has no Arabic: " << text.toStdString();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ArabicSpanishFrench, TranslatedCatalogue, ::testing::Values("ar", "es", "fr"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
