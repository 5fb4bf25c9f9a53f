/*
 * Turns a short question into a ready tool call with regular expressions alone. match lower-cases
 * the text, turns away follow-ups and why or how questions, tries a unit conversion, and then
 * takes the first formula whose trigger fits. once reads each input of that formula by its own
 * patterns, and one missing or ambiguous value gives up the whole question. The patterns are
 * joined from shared pieces in which group 1 is the number and group 2 its unit, and the readers
 * count on that numbering.
 */
#include "agent/answers/direct_formula.h"

#include "agent/bridge/tool_names.h"
#include "core/units/unit_table.h"
#include "core/utils/json.h"
#include "core/utils/number_parser.h"

#include <QRegularExpression>
#include <cmath>
#include <map>
#include <vector>

namespace {

using FormulaPattern = QRegularExpression;

// The order of the alternatives matters: the mixed fraction comes first so that "9 5/8" is one
// number and not 9 and 5/8, and the thousands form comes before the plain one so that "1,250,000"
// is not cut into 1,250 and 000. It holds exactly one capture group; another would shift the unit
// out of group 2.
const QString kN = QStringLiteral(R"((\d+(?:[ -]\d+/\d+)|\d+/\d+|\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+(?:[.,]\d+)?))");
const QString kP = QStringLiteral(R"(\s*(psi|bar|kpa|mpa|kg/cm2|kgf/cm2)(?![a-z0-9]))");
const QString kL = QStringLiteral(R"(\s*(ft|feet|foot|metres|meters|metre|meter|m)\b)");
const QString kW = QStringLiteral(R"(\s*(ppg|sg|kg/l|g/cm3|g/cc|kg/m3|pcf)(?![a-z0-9]))");
// The boundary is written per alternative because the inch mark is not a word character, and \b
// would fail between it and a space.
const QString kS = QStringLiteral(R"(\s*(inches\b|inch\b|in\b|"|mm\b))");

struct Input {
  QString name;
  std::vector<FormulaPattern> patterns;
  // When true, the patterns must capture a unit in group 2, which once converts to the base unit;
  // when false, the number is taken as written.
  bool withUnit = true;
};

struct Formula {
  QString title;
  FormulaPattern trigger;
  std::vector<Input> inputs;
  // Words that turn the question down even though the trigger matched; no later formula is tried
  // then.
  std::optional<FormulaPattern> exclusion;
};

FormulaPattern formulaRe(const QString& text) { return FormulaPattern(text); }

// With these words a depth may not be the vertical one the formula takes: "hydrostatic at the shoe
// 9000 ft 10 ppg" is given up instead of using 9000 as the TVD.
const FormulaPattern& depthWords() {
  static const FormulaPattern p =
      formulaRe(QStringLiteral(R"(\b(shoe|md|measured|bit depth|casing depth|liner|kick off|kop)\b)"));
  return p;
}

// The first trigger that matches is the one used, so annular capacity stands before tubular
// capacity, whose "capacity of" would also match "annular capacity of".
const std::vector<Formula>& formulas() {
  static const std::vector<Formula> table = [] {
    // An optional link, so "sidpp 500 psi", "sidpp = 500 psi" and "sidpp of 500 psi" read alike.
    const QString is = QStringLiteral(R"(\s*(?:=|:|of|is)?\s*)");
    std::vector<Formula> t;
    t.push_back(
        {QStringLiteral("Kill Mud Density (ppg)"),
         formulaRe(QStringLiteral(R"(\b(kill mud|kill weight|kmw|kill fluid)\b)")),
         {{QStringLiteral("SIDPP (psi)"),
           {formulaRe(QStringLiteral("sidpp") + is + kN + kP), formulaRe(kN + kP + QStringLiteral(R"(\s*sidpp)"))}},
          {QStringLiteral("TVD (ft)"), {formulaRe(kN + kL)}},
          {QStringLiteral("Original Mud Density (ppg)"), {formulaRe(kN + kW)}}},
         depthWords()});
    t.push_back({QStringLiteral("Hydrostatic Pressure (psi)"),
                 formulaRe(QStringLiteral(R"(\bhydrostatic\b)")),
                 {{QStringLiteral("Mud Density (ppg)"), {formulaRe(kN + kW)}},
                  {QStringLiteral("TVD (ft)"), {formulaRe(kN + kL)}}},
                 depthWords()});
    t.push_back({QStringLiteral("Annular Capacity (bbls/ft)"),
                 formulaRe(QStringLiteral(R"(\bannul\w*\s+capacity\b)")),
                 {{QStringLiteral("D"),
                   {formulaRe(QStringLiteral("(?:hole|hole size|casing id|id of (?:the )?casing)") + is + kN + kS),
                    formulaRe(kN + kS + QStringLiteral(R"(\s*(?:hole|open hole)\b)"))}},
                  {QStringLiteral("d"),
                   {formulaRe(QStringLiteral("(?:pipe od|dp od|od of (?:the )?pipe|od)") + is + kN + kS),
                    formulaRe(kN + kS + QStringLiteral(R"(\s*(?:od|drill pipe|dp|pipe|tubing)\b)"))}}},
                 std::nullopt});
    t.push_back(
        {QStringLiteral("Tubular Capacity (bbls/ft)"),
         formulaRe(QStringLiteral(R"(\b(pipe|tubular|tubing|casing|drill pipe|dp)\s+capacity\b|\bcapacity of\b)")),
         {{QStringLiteral("ID"),
           {formulaRe(QStringLiteral(R"(\bid)") + is + kN + kS), formulaRe(kN + kS + QStringLiteral(R"(\s*id\b)"))}}},
         formulaRe(QStringLiteral(R"(\bannul)"))});
    t.push_back({QStringLiteral("Pump Output (bbl/min)"),
                 formulaRe(QStringLiteral(R"(\bpump output\b)")),
                 {{QStringLiteral("Pump Displacement (bbl/stroke)"),
                   {formulaRe(kN + QStringLiteral(R"(\s*(?:bbls?/stk|bbls?/stroke|bbls? per stroke)\b)"))},
                   false},
                  {QStringLiteral("Pump Rate (SPM)"), {formulaRe(kN + QStringLiteral(R"(\s*spm\b)"))}, false}},
                 std::nullopt});
    return t;
  }();
  return table;
}

// The written units of a conversion and the converter's names for them, in order.
const std::vector<std::pair<QString, QString>>& conversionUnits() {
  static const std::vector<std::pair<QString, QString>> units{
      {"ppg", "ppg"},
      {"sg", "SG"},
      {"psi", "psi"},
      {"bar", "bar"},
      {"kpa", "kPa"},
      {"ft", "ft"},
      {"feet", "ft"},
      {"m", "m"},
      {"bbl", "bbl"},
      {"gal", "gal"},
      {"gpm", "gpm"},
      {"m3", "m³"},
      {QStringLiteral("m³"), "m³"},
  };
  return units;
}

// The dash becomes a space so that "9-5/8" and "9 5/8" reach the parser in the same form. No minus
// sign is lost by this, since kN starts at a digit.
std::optional<double> readNumber(const QString& written) {
  QString text = written;
  text.replace(u'-', u' ');
  const std::optional<double> v = NumberParser::parse(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Takes a question with exactly one "number unit to unit" phrase. "5000 psi to bar" gives the
// value 5000 from psi to bar; two such phrases, or two spellings of one unit as in "5 ft to feet",
// give none.
std::optional<std::pair<QString, Json>> conversion(const QString& text) {
  static const FormulaPattern pattern = [] {
    QStringList written;
    for (const auto& [w, name] : conversionUnits()) written << FormulaPattern::escape(w);
    const QString units = written.join(u'|');
    // The lookahead makes the last unit whole: in "5 bbl to m3" the alternative "m" fails before
    // the 3, and "m3" is found further on.
    return formulaRe(QStringLiteral(R"(\b(?:convert\s+)?)") + kN + QStringLiteral(R"(\s*()") + units +
                     QStringLiteral(R"()\s+(?:to|in|into)\s+()") + units + QStringLiteral(R"()(?=[\s?.!,]|$))"));
  }();
  // A bare "in" is not a request by itself: "10 ft in m" gives none, "convert 10 ft in m" is
  // taken.
  static const FormulaPattern asks = formulaRe(QStringLiteral(R"(\bconvert\b|\bto\b|\binto\b)"));
  auto it = pattern.globalMatch(text);
  if (!it.hasNext()) return std::nullopt;
  const QRegularExpressionMatch m = it.next();
  if (it.hasNext() || !asks.match(text).hasMatch()) return std::nullopt;
  const std::optional<double> value = readNumber(m.captured(1));
  auto nameOf = [](const QString& w) -> std::optional<QString> {
    for (const auto& [written, name] : conversionUnits())
      if (written == w) return name;
    return std::nullopt;
  };
  const auto from = nameOf(m.captured(2)), to = nameOf(m.captured(3));
  if (!value || !from || !to || *from == *to) return std::nullopt;
  return std::pair{agenttools::convertUnits,
                   Json{{"value", *value}, {"from_unit", from->toStdString()}, {"to_unit", to->toStdString()}}};
}

// The input's one value: every number its patterns find must agree (one number found by
// two patterns counts once).
std::optional<double> once(const Input& input, const QString& text) {
  // Keyed by the position of the number, so a number matched by two patterns fills one entry.
  // Different values at two places, as in "hole 8.5 in hole 12.25 in", leave the input undecided.
  std::map<qsizetype, double> found;
  for (const FormulaPattern& p : input.patterns) {
    for (auto it = p.globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      std::optional<double> v = readNumber(m.captured(1));
      if (!v) return std::nullopt;
      // The conversion comes before the comparison, so that values are compared in one unit; a
      // unit the table does not know leaves the number as written.
      if (input.withUnit) {
        if (const auto unit = UnitTable::fromMark(m.captured(2).trimmed()); unit && !unit->isBase())
          v = unit->toBase(*v);
      }
      found[m.capturedStart(1)] = *v;
    }
  }
  if (found.empty()) return std::nullopt;
  const double first = found.begin()->second;
  for (const auto& [at, v] : found)
    if (std::abs(v - first) > 1e-9) return std::nullopt;
  return first;
}

}  // namespace

std::optional<std::pair<QString, Json>> DirectFormula::match(const QString& question) {
  static const FormulaPattern followUp =
      formulaRe(QStringLiteral(R"(\b(it|that|this|these|those|them|same|again|instead|above|previous|last one)\b)"));
  static const FormulaPattern why = formulaRe(QStringLiteral(R"(\b(why|explain|how (do|does|is|to)|what if)\b)"));
  static const FormulaPattern number = formulaRe(kN);
  const QString text = u' ' + NumberParser::normalizeDigits(question).toLower() + u' ';
  // Asked before anything else, so "convert that to bar" and "how to convert 5 psi to bar" do not
  // reach the number patterns.
  if (followUp.match(text).hasMatch() || why.match(text).hasMatch()) return std::nullopt;
  if (auto converted = conversion(text)) return converted;

  const Formula* formula = nullptr;
  for (const Formula& f : formulas())
    if (f.trigger.match(text).hasMatch()) {
      formula = &f;
      break;
    }
  if (!formula || (formula->exclusion && formula->exclusion->match(text).hasMatch())) return std::nullopt;
  // Counts the numbers of the whole text, wherever they stand. "kill mud sidpp 500 psi tvd 10000
  // ft 10 ppg" has three for three inputs; a fourth would be a number the formula ignores, so the
  // question is given up. Too few are caught below, when once finds nothing for an input.
  int numbers = 0;
  for (auto it = number.globalMatch(text); it.hasNext(); it.next()) ++numbers;
  if (numbers > int(formula->inputs.size())) return std::nullopt;
  Json inputs = Json::object();
  for (const Input& input : formula->inputs) {
    const std::optional<double> v = once(input, text);
    if (!v) return std::nullopt;
    inputs[input.name.toStdString()] = *v;
  }
  return std::pair{agenttools::formula,
                   Json{{"formula_name", formula->title.toStdString()}, {"inputs", std::move(inputs)}}};
}

QString DirectFormula::answer(const QString& closingQuestion, const QString& table) {
  return table.trimmed() + QStringLiteral("\n\n") + closingQuestion.trimmed();
}
