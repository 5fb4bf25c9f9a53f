#include "features/formulas/models/formula_texts.h"

#include "features/formulas/models/drilling_formula.h"
#include "core/l10n/app_strings.h"
#include "core/utils/size_text.h"
#include "l10n/app_localizations.h"

#include <QGuiApplication>
#include <QHash>
#include <algorithm>
#include <array>

namespace {

using Text = QString (AppLocalizations::*)() const;

// The catalogue's texts of the rows, in table order.
constexpr std::array<Text, 111> kTitles{
      &AppLocalizations::fmtTitle1,
      &AppLocalizations::fmtTitle2,
      &AppLocalizations::fmtTitle3,
      &AppLocalizations::fmtTitle4,
      &AppLocalizations::fmtTitle5,
      &AppLocalizations::fmtTitle6,
      &AppLocalizations::fmtTitle7,
      &AppLocalizations::fmtTitle8,
      &AppLocalizations::fmtTitle9,
      &AppLocalizations::fmtTitle10,
      &AppLocalizations::fmtTitle11,
      &AppLocalizations::fmtTitle12,
      &AppLocalizations::fmtTitle13,
      &AppLocalizations::fmtTitle14,
      &AppLocalizations::fmtTitle15,
      &AppLocalizations::fmtTitle16,
      &AppLocalizations::fmtTitle17,
      &AppLocalizations::fmtTitle18,
      &AppLocalizations::fmtTitle19,
      &AppLocalizations::fmtTitle20,
      &AppLocalizations::fmtTitle21,
      &AppLocalizations::fmtTitle22,
      &AppLocalizations::fmtTitle23,
      &AppLocalizations::fmtTitle24,
      &AppLocalizations::fmtTitle25,
      &AppLocalizations::fmtTitle26,
      &AppLocalizations::fmtTitle27,
      &AppLocalizations::fmtTitle28,
      &AppLocalizations::fmtTitle29,
      &AppLocalizations::fmtTitle30,
      &AppLocalizations::fmtTitle31,
      &AppLocalizations::fmtTitle32,
      &AppLocalizations::fmtTitle33,
      &AppLocalizations::fmtTitle34,
      &AppLocalizations::fmtTitle35,
      &AppLocalizations::fmtTitle36,
      &AppLocalizations::fmtTitle37,
      &AppLocalizations::fmtTitle38,
      &AppLocalizations::fmtTitle39,
      &AppLocalizations::fmtTitle40,
      &AppLocalizations::fmtTitle41,
      &AppLocalizations::fmtTitle42,
      &AppLocalizations::fmtTitle43,
      &AppLocalizations::fmtTitle44,
      &AppLocalizations::fmtTitle45,
      &AppLocalizations::fmtTitle46,
      &AppLocalizations::fmtTitle47,
      &AppLocalizations::fmtTitle48,
      &AppLocalizations::fmtTitle49,
      &AppLocalizations::fmtTitle50,
      &AppLocalizations::fmtTitle51,
      &AppLocalizations::fmtTitle52,
      &AppLocalizations::fmtTitle53,
      &AppLocalizations::fmtTitle54,
      &AppLocalizations::fmtTitle55,
      &AppLocalizations::fmtTitle56,
      &AppLocalizations::fmtTitle57,
      &AppLocalizations::fmtTitle58,
      &AppLocalizations::fmtTitle59,
      &AppLocalizations::fmtTitle60,
      &AppLocalizations::fmtTitle61,
      &AppLocalizations::fmtTitle62,
      &AppLocalizations::fmtTitle63,
      &AppLocalizations::fmtTitle64,
      &AppLocalizations::fmtTitle65,
      &AppLocalizations::fmtTitle66,
      &AppLocalizations::fmtTitle67,
      &AppLocalizations::fmtTitle68,
      &AppLocalizations::fmtTitle69,
      &AppLocalizations::fmtTitle70,
      &AppLocalizations::fmtTitle71,
      &AppLocalizations::fmtTitle72,
      &AppLocalizations::fmtTitle73,
      &AppLocalizations::fmtTitle74,
      &AppLocalizations::fmtTitle75,
      &AppLocalizations::fmtTitle76,
      &AppLocalizations::fmtTitle77,
      &AppLocalizations::fmtTitle78,
      &AppLocalizations::fmtTitle79,
      &AppLocalizations::fmtTitle80,
      &AppLocalizations::fmtTitle81,
      &AppLocalizations::fmtTitle82,
      &AppLocalizations::fmtTitle83,
      &AppLocalizations::fmtTitle84,
      &AppLocalizations::fmtTitle85,
      &AppLocalizations::fmtTitle86,
      &AppLocalizations::fmtTitle87,
      &AppLocalizations::fmtTitle88,
      &AppLocalizations::fmtTitle89,
      &AppLocalizations::fmtTitle90,
      &AppLocalizations::fmtTitle91,
      &AppLocalizations::fmtTitle92,
      &AppLocalizations::fmtTitle93,
      &AppLocalizations::fmtTitle94,
      &AppLocalizations::fmtTitle95,
      &AppLocalizations::fmtTitle96,
      &AppLocalizations::fmtTitle97,
      &AppLocalizations::fmtTitle98,
      &AppLocalizations::fmtTitle99,
      &AppLocalizations::fmtTitle100,
      &AppLocalizations::fmtTitle101,
      &AppLocalizations::fmtTitle102,
      &AppLocalizations::fmtTitle103,
      &AppLocalizations::fmtTitle104,
      &AppLocalizations::fmtTitle105,
      &AppLocalizations::fmtTitle106,
      &AppLocalizations::fmtTitle107,
      &AppLocalizations::fmtTitle108,
      &AppLocalizations::fmtTitle109,
      &AppLocalizations::fmtTitle110,
      &AppLocalizations::fmtTitle111};
constexpr std::array<Text, 111> kDescriptions{
      &AppLocalizations::fmtDesc1,
      &AppLocalizations::fmtDesc2,
      &AppLocalizations::fmtDesc3,
      &AppLocalizations::fmtDesc4,
      &AppLocalizations::fmtDesc5,
      &AppLocalizations::fmtDesc6,
      &AppLocalizations::fmtDesc7,
      &AppLocalizations::fmtDesc8,
      &AppLocalizations::fmtDesc9,
      &AppLocalizations::fmtDesc10,
      &AppLocalizations::fmtDesc11,
      &AppLocalizations::fmtDesc12,
      &AppLocalizations::fmtDesc13,
      &AppLocalizations::fmtDesc14,
      &AppLocalizations::fmtDesc15,
      &AppLocalizations::fmtDesc16,
      &AppLocalizations::fmtDesc17,
      &AppLocalizations::fmtDesc18,
      &AppLocalizations::fmtDesc19,
      &AppLocalizations::fmtDesc20,
      &AppLocalizations::fmtDesc21,
      &AppLocalizations::fmtDesc22,
      &AppLocalizations::fmtDesc23,
      &AppLocalizations::fmtDesc24,
      &AppLocalizations::fmtDesc25,
      &AppLocalizations::fmtDesc26,
      &AppLocalizations::fmtDesc27,
      &AppLocalizations::fmtDesc28,
      &AppLocalizations::fmtDesc29,
      &AppLocalizations::fmtDesc30,
      &AppLocalizations::fmtDesc31,
      &AppLocalizations::fmtDesc32,
      &AppLocalizations::fmtDesc33,
      &AppLocalizations::fmtDesc34,
      &AppLocalizations::fmtDesc35,
      &AppLocalizations::fmtDesc36,
      &AppLocalizations::fmtDesc37,
      &AppLocalizations::fmtDesc38,
      &AppLocalizations::fmtDesc39,
      &AppLocalizations::fmtDesc40,
      &AppLocalizations::fmtDesc41,
      &AppLocalizations::fmtDesc42,
      &AppLocalizations::fmtDesc43,
      &AppLocalizations::fmtDesc44,
      &AppLocalizations::fmtDesc45,
      &AppLocalizations::fmtDesc46,
      &AppLocalizations::fmtDesc47,
      &AppLocalizations::fmtDesc48,
      &AppLocalizations::fmtDesc49,
      &AppLocalizations::fmtDesc50,
      &AppLocalizations::fmtDesc51,
      &AppLocalizations::fmtDesc52,
      &AppLocalizations::fmtDesc53,
      &AppLocalizations::fmtDesc54,
      &AppLocalizations::fmtDesc55,
      &AppLocalizations::fmtDesc56,
      &AppLocalizations::fmtDesc57,
      &AppLocalizations::fmtDesc58,
      &AppLocalizations::fmtDesc59,
      &AppLocalizations::fmtDesc60,
      &AppLocalizations::fmtDesc61,
      &AppLocalizations::fmtDesc62,
      &AppLocalizations::fmtDesc63,
      &AppLocalizations::fmtDesc64,
      &AppLocalizations::fmtDesc65,
      &AppLocalizations::fmtDesc66,
      &AppLocalizations::fmtDesc67,
      &AppLocalizations::fmtDesc68,
      &AppLocalizations::fmtDesc69,
      &AppLocalizations::fmtDesc70,
      &AppLocalizations::fmtDesc71,
      &AppLocalizations::fmtDesc72,
      &AppLocalizations::fmtDesc73,
      &AppLocalizations::fmtDesc74,
      &AppLocalizations::fmtDesc75,
      &AppLocalizations::fmtDesc76,
      &AppLocalizations::fmtDesc77,
      &AppLocalizations::fmtDesc78,
      &AppLocalizations::fmtDesc79,
      &AppLocalizations::fmtDesc80,
      &AppLocalizations::fmtDesc81,
      &AppLocalizations::fmtDesc82,
      &AppLocalizations::fmtDesc83,
      &AppLocalizations::fmtDesc84,
      &AppLocalizations::fmtDesc85,
      &AppLocalizations::fmtDesc86,
      &AppLocalizations::fmtDesc87,
      &AppLocalizations::fmtDesc88,
      &AppLocalizations::fmtDesc89,
      &AppLocalizations::fmtDesc90,
      &AppLocalizations::fmtDesc91,
      &AppLocalizations::fmtDesc92,
      &AppLocalizations::fmtDesc93,
      &AppLocalizations::fmtDesc94,
      &AppLocalizations::fmtDesc95,
      &AppLocalizations::fmtDesc96,
      &AppLocalizations::fmtDesc97,
      &AppLocalizations::fmtDesc98,
      &AppLocalizations::fmtDesc99,
      &AppLocalizations::fmtDesc100,
      &AppLocalizations::fmtDesc101,
      &AppLocalizations::fmtDesc102,
      &AppLocalizations::fmtDesc103,
      &AppLocalizations::fmtDesc104,
      &AppLocalizations::fmtDesc105,
      &AppLocalizations::fmtDesc106,
      &AppLocalizations::fmtDesc107,
      &AppLocalizations::fmtDesc108,
      &AppLocalizations::fmtDesc109,
      &AppLocalizations::fmtDesc110,
      &AppLocalizations::fmtDesc111};

// The input names of the expressions and the worked examples. Each is found by its English
// text, read from the English catalogue, so the names are written down once.
constexpr std::array<Text, 164> kVariables{
    &AppLocalizations::fmvName1,
    &AppLocalizations::fmvName2,
    &AppLocalizations::fmvName3,
    &AppLocalizations::fmvName4,
    &AppLocalizations::fmvName5,
    &AppLocalizations::fmvName6,
    &AppLocalizations::fmvName7,
    &AppLocalizations::fmvName8,
    &AppLocalizations::fmvName9,
    &AppLocalizations::fmvName10,
    &AppLocalizations::fmvName11,
    &AppLocalizations::fmvName12,
    &AppLocalizations::fmvName13,
    &AppLocalizations::fmvName14,
    &AppLocalizations::fmvName15,
    &AppLocalizations::fmvName16,
    &AppLocalizations::fmvName17,
    &AppLocalizations::fmvName18,
    &AppLocalizations::fmvName19,
    &AppLocalizations::fmvName20,
    &AppLocalizations::fmvName21,
    &AppLocalizations::fmvName22,
    &AppLocalizations::fmvName23,
    &AppLocalizations::fmvName24,
    &AppLocalizations::fmvName25,
    &AppLocalizations::fmvName26,
    &AppLocalizations::fmvName27,
    &AppLocalizations::fmvName28,
    &AppLocalizations::fmvName29,
    &AppLocalizations::fmvName30,
    &AppLocalizations::fmvName31,
    &AppLocalizations::fmvName32,
    &AppLocalizations::fmvName33,
    &AppLocalizations::fmvName34,
    &AppLocalizations::fmvName35,
    &AppLocalizations::fmvName36,
    &AppLocalizations::fmvName37,
    &AppLocalizations::fmvName38,
    &AppLocalizations::fmvName39,
    &AppLocalizations::fmvName40,
    &AppLocalizations::fmvName41,
    &AppLocalizations::fmvName42,
    &AppLocalizations::fmvName43,
    &AppLocalizations::fmvName44,
    &AppLocalizations::fmvName45,
    &AppLocalizations::fmvName46,
    &AppLocalizations::fmvName47,
    &AppLocalizations::fmvName48,
    &AppLocalizations::fmvName49,
    &AppLocalizations::fmvName50,
    &AppLocalizations::fmvName51,
    &AppLocalizations::fmvName52,
    &AppLocalizations::fmvName53,
    &AppLocalizations::fmvName54,
    &AppLocalizations::fmvName55,
    &AppLocalizations::fmvName56,
    &AppLocalizations::fmvName57,
    &AppLocalizations::fmvName58,
    &AppLocalizations::fmvName59,
    &AppLocalizations::fmvName60,
    &AppLocalizations::fmvName61,
    &AppLocalizations::fmvName62,
    &AppLocalizations::fmvName63,
    &AppLocalizations::fmvName64,
    &AppLocalizations::fmvName65,
    &AppLocalizations::fmvName66,
    &AppLocalizations::fmvName67,
    &AppLocalizations::fmvName68,
    &AppLocalizations::fmvName69,
    &AppLocalizations::fmvName70,
    &AppLocalizations::fmvName71,
    &AppLocalizations::fmvName72,
    &AppLocalizations::fmvName73,
    &AppLocalizations::fmvName74,
    &AppLocalizations::fmvName75,
    &AppLocalizations::fmvName76,
    &AppLocalizations::fmvName77,
    &AppLocalizations::fmvName78,
    &AppLocalizations::fmvName79,
    &AppLocalizations::fmvName80,
    &AppLocalizations::fmvName81,
    &AppLocalizations::fmvName82,
    &AppLocalizations::fmvName83,
    &AppLocalizations::fmvName84,
    &AppLocalizations::fmvName85,
    &AppLocalizations::fmvName86,
    &AppLocalizations::fmvName87,
    &AppLocalizations::fmvName88,
    &AppLocalizations::fmvName89,
    &AppLocalizations::fmvName90,
    &AppLocalizations::fmvName91,
    &AppLocalizations::fmvName92,
    &AppLocalizations::fmvName93,
    &AppLocalizations::fmvName94,
    &AppLocalizations::fmvName95,
    &AppLocalizations::fmvName96,
    &AppLocalizations::fmvName97,
    &AppLocalizations::fmvName98,
    &AppLocalizations::fmvName99,
    &AppLocalizations::fmvName100,
    &AppLocalizations::fmvName101,
    &AppLocalizations::fmvName102,
    &AppLocalizations::fmvName103,
    &AppLocalizations::fmvName104,
    &AppLocalizations::fmvName105,
    &AppLocalizations::fmvName106,
    &AppLocalizations::fmvName107,
    &AppLocalizations::fmvName108,
    &AppLocalizations::fmvName109,
    &AppLocalizations::fmvName110,
    &AppLocalizations::fmvName111,
    &AppLocalizations::fmvName112,
    &AppLocalizations::fmvName113,
    &AppLocalizations::fmvName114,
    &AppLocalizations::fmvName115,
    &AppLocalizations::fmvName116,
    &AppLocalizations::fmvName117,
    &AppLocalizations::fmvName118,
    &AppLocalizations::fmvName119,
    &AppLocalizations::fmvName120,
    &AppLocalizations::fmvName121,
    &AppLocalizations::fmvName122,
    &AppLocalizations::fmvName123,
    &AppLocalizations::fmvName124,
    &AppLocalizations::fmvName125,
    &AppLocalizations::fmvName126,
    &AppLocalizations::fmvName127,
    &AppLocalizations::fmvName128,
    &AppLocalizations::fmvName129,
    &AppLocalizations::fmvName130,
    &AppLocalizations::fmvName131,
    &AppLocalizations::fmvName132,
    &AppLocalizations::fmvName133,
    &AppLocalizations::fmvName134,
    &AppLocalizations::fmvName135,
    &AppLocalizations::fmvName136,
    &AppLocalizations::fmvName137,
    &AppLocalizations::fmvName138,
    &AppLocalizations::fmvName139,
    &AppLocalizations::fmvName140,
    &AppLocalizations::fmvName141,
    &AppLocalizations::fmvName142,
    &AppLocalizations::fmvName143,
    &AppLocalizations::fmvName144,
    &AppLocalizations::fmvName145,
    &AppLocalizations::fmvName146,
    &AppLocalizations::fmvName147,
    &AppLocalizations::fmvName148,
    &AppLocalizations::fmvName149,
    &AppLocalizations::fmvName150,
    &AppLocalizations::fmvName151,
    &AppLocalizations::fmvName152,
    &AppLocalizations::fmvName153,
    &AppLocalizations::fmvName154,
    &AppLocalizations::fmvName155,
    &AppLocalizations::fmvName156,
    &AppLocalizations::fmvName157,
    &AppLocalizations::fmvName158,
    &AppLocalizations::fmvName159,
    &AppLocalizations::fmvName160,
    &AppLocalizations::fmvName161,
    &AppLocalizations::fmvName162,
    &AppLocalizations::fmvName163,
    &AppLocalizations::fmvName164};

constexpr std::array<Text, 4> kExamples{
    &AppLocalizations::fmvExample1,
    &AppLocalizations::fmvExample2,
    &AppLocalizations::fmvExample3,
    &AppLocalizations::fmvExample4};

template <size_t N>
QHash<QString, Text> byEnglish(const std::array<Text, N>& texts) {
  QHash<QString, Text> out;
  const AppLocalizations& en = AppStrings::english();
  for (Text t : texts) out.insert((en.*t)(), t);
  return out;
}

QString shown(const AppLocalizations& l, const QHash<QString, Text>& texts, const QString& english) {
  const auto it = texts.constFind(english);
  return it == texts.constEnd() ? english : (l.**it)();
}

// The row's place in the table, found by its title; -1 for a row not in the table.
int rowOf(const DrillingFormula& formula) {
  static const QHash<QString, int> rows = [] {
    QHash<QString, int> out;
    const auto& table = drillingFormulaTable();
    for (size_t i = 0; i < table.size(); ++i) out.insert(table[i].title, static_cast<int>(i));
    return out;
  }();
  const int row = rows.value(formula.title, -1);
  return row >= 0 && row < static_cast<int>(kTitles.size()) ? row : -1;
}

}  // namespace

QString shownFormulaTitle(const AppLocalizations& l, const DrillingFormula& formula) {
  const int row = rowOf(formula);
  return row < 0 ? formula.title : (l.*kTitles[static_cast<size_t>(row)])();
}

QString shownFormulaDescription(const AppLocalizations& l, const DrillingFormula& formula) {
  const int row = rowOf(formula);
  if (row < 0 || drillingFormulaTable()[static_cast<size_t>(row)].description != formula.description) return formula.description;
  return (l.*kDescriptions[static_cast<size_t>(row)])();
}

QString shownFormulaVariable(const AppLocalizations& l, const QString& variable) {
  static const QHash<QString, Text> names = byEnglish(kVariables);
  return shown(l, names, variable);
}

QString shownFormulaExample(const AppLocalizations& l, const DrillingFormula& formula) {
  static const QHash<QString, Text> examples = byEnglish(kExamples);
  return shown(l, examples, formula.example);
}

QString shownFormulaExpression(const AppLocalizations& l, const DrillingFormula& formula) {
  // Longest names first, each through a private-use mark, so that a short name ("d") never
  // hits a longer one ("Pipe OD") or a translation put in before it.
  QStringList names = formula.variables();
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  QString text = formula.expression;
  for (int i = 0; i < names.size(); ++i) text.replace(names[i], QChar(0xE000 + i));
  bool translated = false;
  QStringList shownNames;
  for (const QString& name : names) {
    shownNames << shownFormulaVariable(l, name);
    translated = translated || shownNames.back() != name;
  }
  // Right to left, a translated expression reads from the right term by term: each name is
  // its own run (a Latin "TVD (ft)" would otherwise pull the figures and operators around
  // it into one left-to-right run), and the letter "x" becomes the sign "×", which takes the
  // line's direction. An expression left all in Latin letters reads left to right as stored.
  const bool rtl = translated && QGuiApplication::isRightToLeft();
  if (rtl) text.replace(QStringLiteral(" x "), QStringLiteral(" \u00D7 "));
  for (int i = 0; i < names.size(); ++i)
    text.replace(QChar(0xE000 + i), rtl ? SizeText::own(shownNames[i]) : shownNames[i]);
  return rtl ? SizeText::readingSide(text) : text;
}
