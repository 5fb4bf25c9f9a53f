#include "agent/answers/answer_number_check.h"

#include "agent/answers/answer_gate.h"
#include "agent/bridge/agent_lookups.h"
#include "l10n/assistant_answers_texts.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using Pattern = QRegularExpression;

const QString& number() {
  static const QString n = QStringLiteral(R"((\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+(?:\.\d+)?))");
  return n;
}

Pattern pattern(const QString& text) { return Pattern(text, Pattern::CaseInsensitiveOption); }

const Pattern& sidpp() {
  static const Pattern p =
      pattern(QStringLiteral(R"(\bsidpp\b[^0-9\n]{0,14})") + number() + QStringLiteral(R"(\s*psi)"));
  return p;
}
const std::vector<Pattern>& tvd() {
  static const std::vector<Pattern> p{
      pattern(QStringLiteral(R"(\btvd\b[^0-9\n]{0,14})") + number() + QStringLiteral(R"(\s*(?:ft|feet)\b)")),
      pattern(number() + QStringLiteral(R"(\s*(?:ft|feet)\s*(?:\(\s*)?tvd\b)")),
  };
  return p;
}
const Pattern& mudWeight() {
  static const Pattern p = pattern(
      QStringLiteral(
          R"((?<!kill\s)(?<!new\s)\b(?:omw|mw|(?:(?:original|current|active)\s+)?mud\s*(?:weight|density))\b[^0-9\n]{0,14})") +
      number() + QStringLiteral(R"(\s*ppg)"));
  return p;
}
const Pattern& killMudWeight() {
  static const Pattern p =
      pattern(QStringLiteral(R"(\b(?:kmw|kill\s*mud\s*(?:weight|density)|kill\s*weight)\b[^0-9\n]{0,14})") + number() +
              QStringLiteral(R"(\s*ppg)"));
  return p;
}
const Pattern& hydrostatic() {
  static const Pattern p = pattern(QStringLiteral(R"(\bhydrostatic(?:\s*pressure)?\b[^0-9\n]{0,14})") + number() +
                                   QStringLiteral(R"(\s*psi)"));
  return p;
}
const Pattern& capacity() {
  static const Pattern p = pattern(QStringLiteral(R"((?<!annular\s)\bcapacity\b[^0-9\n]{0,24})") + number() +
                                   QStringLiteral(R"(\s*bbls?\s*/\s*ft)"));
  return p;
}
const Pattern& diameter() {
  static const Pattern p =
      pattern(number() + QStringLiteral(R"(\s*(?:-\s*)?(?:(?:in|inch|inches)\b|"|\x{201D})\s*\b(?:hole|id|bore)\b)"));
  return p;
}
const Pattern& shoe() {
  static const Pattern p = pattern(QStringLiteral(R"(\bshoe\b)"));
  return p;
}

// Arabic-Indic digits and the Arabic separators as ASCII; Persian digits stay.
QString western(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
    else if (u == 0x066B) c = u'.';
    else if (u == 0x066C) c = u',';
  }
  return out;
}

// The one value every mention agrees on, or none (no mention, or mentions that differ).
// A mention that does not read as a finite number is passed over: 400 nines are no value.
std::optional<double> single(const QString& text, const std::vector<const Pattern*>& patterns) {
  std::optional<double> first;
  for (const Pattern* p : patterns) {
    for (auto it = p->globalMatch(text); it.hasNext();) {
      QString written = it.next().captured(1);
      written.remove(u',');
      bool ok = false;
      const double v = written.toDouble(&ok);
      if (!ok || !std::isfinite(v)) continue;
      if (!first) first = v;
      else if (std::abs(v - *first) > 1e-9) return std::nullopt;
    }
  }
  return first;
}

struct Check {
  const char* what;
  const char* unit;
  const char* title;
  std::optional<double> stated;
  std::vector<std::pair<QString, std::optional<double>>> inputs;
  double tolerance;
  bool relative;
};

}  // namespace

NumberCheckResult checkAnswerNumbers(const QString& answer, const QString& question) {
  const QString reply = western(answer);
  const QString all = western(question) + u'\n' + reply;
  const std::vector<const Pattern*> tvds{&tvd()[0], &tvd()[1]};
  const std::optional<double> depth = single(all, tvds);
  const std::optional<double> mud = single(all, {&mudWeight()});
  const bool mentionsShoe = shoe().match(question).hasMatch() || shoe().match(answer).hasMatch();

  const Check checks[] = {
      {"KMW",
       "ppg",
       "Kill Mud Density (ppg)",
       single(reply, {&killMudWeight()}),
       {{QStringLiteral("SIDPP (psi)"), single(all, {&sidpp()})},
        {QStringLiteral("TVD (ft)"), depth},
        {QStringLiteral("Original Mud Density (ppg)"), mud}},
       0.15,
       false},
      {"Hydrostatic pressure",
       "psi",
       "Hydrostatic Pressure (psi)",
       mentionsShoe ? std::nullopt : single(reply, {&hydrostatic()}),
       {{QStringLiteral("Mud Density (ppg)"), mud}, {QStringLiteral("TVD (ft)"), depth}},
       0.02,
       true},
      {"Capacity",
       "bbl/ft",
       "Tubular Capacity (bbls/ft)",
       single(reply, {&capacity()}),
       {{QStringLiteral("ID"), single(all, {&diameter()})}},
       0.03,
       true},
  };

  NumberCheckResult result;
  const FormulaLookup& formula = AgentLookups::formula();
  for (const Check& c : checks) {
    if (!c.stated || !formula) continue;
    std::vector<std::pair<QString, double>> inputs;
    bool usable = true;
    for (const auto& [name, value] : c.inputs) {
      if (!value || !(*value > 0)) usable = false;
      else inputs.emplace_back(name, *value);
    }
    if (!usable) continue;
    const std::optional<double> computed = formula(QString::fromLatin1(c.title), inputs);
    // A division by zero or an overflow gives no figure to hold the answer against.
    if (!computed || !std::isfinite(*computed) || !(*computed > 0)) continue;
    ++result.checked;
    const double limit = c.relative ? c.tolerance * *computed : c.tolerance;
    if (std::abs(*c.stated - *computed) > limit)
      result.mismatches << NumberMismatch{QString::fromLatin1(c.what), *c.stated, *computed,
                                          QString::fromLatin1(c.unit), QString::fromLatin1(c.title)};
  }
  return result;
}

QStringList EstimateCheck::notes(const QList<NumberMismatch>& mismatches, const AppLocalizations& strings) {
  QStringList lines;
  for (const NumberMismatch& m : mismatches)
    lines << QStringLiteral("<warn>") +
                 assistantAnswersTexts(strings).vessioNumberCheck(m.what, AnswerGate::fixed(m.computed) + u' ' + m.unit,
                                                                  AnswerGate::fixed(m.stated) + u' ' + m.unit,
                                                                  m.formulaTitle) +
                 QStringLiteral("</warn>");
  return lines;
}

std::pair<QString, bool> EstimateCheck::of(bool serverRoute, const QString& answer, const QString& question,
                                           const AppLocalizations& strings) {
  const NumberCheckResult result = checkAnswerNumbers(answer, question);
  if (result.mismatches.isEmpty()) return {answer, false};
  if (serverRoute) return {answer, true};
  return {answer + QStringLiteral("\n\n") + notes(result.mismatches, strings).join(u'\n'), true};
}
