#include "features/formulas/models/drilling_formula.h"

#include "core/units/pressure_gradient.h"
#include "core/utils/expression.h"
#include "core/utils/json.h"
#include "core/utils/number_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

bool isPlainDecimal(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
  return number.match(text).hasMatch();
}

// Two rows print what their sheets meant wrongly; the texts stay as printed (they are an
// interface), the calculation follows the sheet's intent.
//  - "Usable Fluid Volume Per Bottle" lacks the bracket around the difference, so the bottle
//    volume multiplied only the second ratio (1,000/1,200/3,000 psi, 10 gal gave -2.5, not 5).
//  - The duplex output multiplies by "Eff%" as typed: 97 % gave 13.58 bbl/stk, not 0.1358. An
//    efficiency above 1 is read as a percentage.
const QString kBottleTitle = QStringLiteral("Usable Fluid Volume Per Bottle");
const QString kBottleEvaluated = QStringLiteral(
    "((Precharge Pressure ÷ Minimum Operating Press) - (Precharge Pressure ÷ Maximum Operating pressure)) x "
    "Bottle Volume");
const QString kDuplexTitle = QStringLiteral("Duplex Pumps (Double Acting) Output (bbl/stk)");
const QString kEfficiency = QStringLiteral("Eff%");

const QString& evaluatedExpression(const DrillingFormula& f) {
  if (f.title == kBottleTitle) return kBottleEvaluated;
  return f.expression;
}

double boundValue(const DrillingFormula& f, const QString& variable, double value) {
  if (f.title == kDuplexTitle && variable == kEfficiency && value > 1) return value / 100.0;
  return value;
}

// Parsed once per expression and gradient factor: the evaluator's slots mapped to variables.
struct Compiled {
  std::optional<Expression> expression;
  std::vector<QString> slotVariables;  // per evaluator slot, the variable it reads
};

std::shared_ptr<const Compiled> compiled(const DrillingFormula& f, double factor) {
  static QHash<QString, std::shared_ptr<const Compiled>> cache;
  const QString key = f.title + QChar(0x1F) + f.expression + QChar(0x1F) + numtext::shortest(factor);
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  auto c = std::make_shared<Compiled>();
  const drillingformula::Prepared p = drillingformula::prepare(f, factor);
  c->expression = Expression::parse(p.text);
  if (c->expression) {
    for (const QString& name : c->expression->variables()) {
      bool ok = false;
      const int i = name.startsWith(u'v') ? name.mid(1).toInt(&ok) : -1;
      // A name that is no placeholder (a letter left over from the text) has no binding.
      if (!ok || i < 0 || i >= p.bindings.size()) {
        c->expression.reset();
        break;
      }
      c->slotVariables.push_back(p.bindings[i]);
    }
  }
  if (cache.size() > 4096) cache.clear();
  cache.insert(key, c);
  return c;
}

}  // namespace

namespace drillingformula {

QStringList variablesOf(const QString& expression) {
  static const QString separators[] = {" x ", " × ", " ÷ ", " / ", " + ", " - ", " = ",
                                       "[",   "]",   "√",   "^2",  "^ 2", "²"};
  QString t = expression;
  for (const QString& s : separators) t.replace(s, QStringLiteral("|"));
  QStringList out;
  for (QString piece : t.split(u'|')) {
    piece = piece.trimmed();
    while (!piece.isEmpty()) {
      const auto open = piece.count(u'('), close = piece.count(u')');
      if (close < open && piece.startsWith(u'(')) {
        piece = piece.mid(1).trimmed();
      } else if (open >= close) {
        break;
      } else if (piece.endsWith(u')')) {
        piece.chop(1);
        piece = piece.trimmed();
      } else {
        break;
      }
    }
    if (piece.isEmpty() || isPlainDecimal(piece)) continue;
    if (!out.contains(piece)) out << piece;
  }
  return out;
}

Prepared prepare(const DrillingFormula& formula, double gradientFactor) {
  QStringList byLength = formula.variables();
  std::stable_sort(byLength.begin(), byLength.end(),
                   [](const QString& a, const QString& b) { return a.size() > b.size(); });
  static const QRegularExpression factor(QStringLiteral("(?<![\\d.])0\\.052(?![\\d])"));
  QString text = evaluatedExpression(formula);
  text.replace(factor, numtext::shortest(gradientFactor));
  for (int i = 0; i < byLength.size(); ++i) text.replace(byLength[i], QStringLiteral("v") + QString::number(i));
  static const std::pair<const char*, const char*> operators[] = {{"[", "("},      {"]", ")"},     {" x ", " * "},
                                                                  {" × ", " * "},  {" ÷ ", " / "}, {" = ", " == "},
                                                                  {"√(", "sqrt("}, {"²", "^ 2"},   {"^2", "^ 2"}};
  for (const auto& [from, to] : operators) text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
  return {text, byLength};
}

QSet<QString> words(const QString& text) {
  QSet<QString> out;
  QString word;
  for (const QChar c : text.toLower()) {
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
      word += c;
    } else if (!word.isEmpty()) {
      out.insert(word);
      word.clear();
    }
  }
  if (!word.isEmpty()) out.insert(word);
  return out;
}

QSet<QString> variableWords(const QString& variable) {
  static const QHash<QString, QString> abbreviations{
      {"d", "diameter hole pipe"},
      {"id", "inside inner internal diameter pipe"},
      {"od", "outside outer external diameter pipe"},
      {"mw", "mud weight density"},
      {"omw", "original old current mud weight density"},
      {"kwm", "kill mud weight density"},
      {"mamw", "maximum allowable mud weight density"},
      {"yp", "yield point"},
      {"pv", "plastic viscosity"},
      {"sg", "specific gravity"},
      {"q", "flow rate gpm"},
      {"dch", "choke diameter"},
      {"pl", "line pressure"},
  };
  QSet<QString> out = words(variable);
  const QSet<QString> own = out;
  for (const QString& w : own)
    if (auto it = abbreviations.constFind(w); it != abbreviations.constEnd())
      for (const QString& e : it->split(u' ')) out.insert(e);
  return out;
}

namespace {
double score(const QSet<QString>& q, const QSet<QString>& t) {
  if (q.isEmpty() || t.isEmpty()) return 0;
  int c = 0;
  for (const QString& w : q) c += t.contains(w) ? 1 : 0;
  if (c == 0) return 0;
  return static_cast<double>(c) / q.size() + static_cast<double>(c) / (10.0 * t.size());
}
}  // namespace

double titleScore(const QString& query, const QString& title) { return score(words(query), words(title)); }

}  // namespace drillingformula

QStringList DrillingFormula::variables() const { return drillingformula::variablesOf(expression); }

std::optional<double> DrillingFormula::calculate(const QHash<QString, double>& values) const {
  const auto c = compiled(*this, PressureGradient::current());
  if (!c->expression) return std::nullopt;
  std::vector<double> bound;
  bound.reserve(c->slotVariables.size());
  for (const QString& v : c->slotVariables) bound.push_back(boundValue(*this, v, values.value(v, 0.0)));
  return c->expression->evaluate(bound);
}

std::optional<double> DrillingFormula::calculate(const FormulaValues& values) const {
  QHash<QString, double> map;
  for (const auto& [k, v] : values) map.insert(k, v);
  return calculate(map);
}

const DrillingFormula* drillingFormulaByTitle(const QString& title) {
  for (const DrillingFormula& f : drillingFormulaTable())
    if (f.title == title) return &f;
  return nullptr;
}

const DrillingFormula* findDrillingFormula(const QString& query) {
  const QSet<QString> q = drillingformula::words(query);
  if (q.isEmpty()) return nullptr;
  // The titles' words, made once: the catalogue never changes.
  static const std::vector<QSet<QString>> titles = [] {
    std::vector<QSet<QString>> t;
    for (const DrillingFormula& f : drillingFormulaTable()) t.push_back(drillingformula::words(f.title));
    return t;
  }();
  const auto& table = drillingFormulaTable();
  const DrillingFormula* best = nullptr;
  double bestScore = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    const double s = drillingformula::score(q, titles[i]);
    if (s > bestScore) {
      bestScore = s;
      best = &table[i];
    }
  }
  return bestScore >= 0.5 ? best : nullptr;
}

FormulaValues mapFormulaInputs(const DrillingFormula& formula, const Json& inputs) {
  FormulaValues out;
  if (!inputs.is_object()) return out;
  QStringList unmatched = formula.variables();
  for (auto it = inputs.begin(); it != inputs.end(); ++it) {
    const QString name = QString::fromStdString(it.key());
    std::optional<double> value;
    if (it.value().is_number()) {
      value = it.value().get<double>();
    } else {
      const QString text =
          (it.value().is_string() ? QString::fromStdString(it.value().get<std::string>()) : json::dump(it.value()))
              .trimmed();
      if (isPlainDecimal(text)) value = text.toDouble();
    }
    if (!value) continue;
    QString target;
    if (unmatched.contains(name)) {
      target = name;
    } else {
      for (const QString& v : unmatched)
        if (v.compare(name, Qt::CaseInsensitive) == 0) {
          target = v;
          break;
        }
    }
    if (target.isEmpty()) {
      const QSet<QString> nameWords = drillingformula::words(name);
      int best = 0;
      for (const QString& v : unmatched) {
        const int shared = static_cast<int>(drillingformula::variableWords(v).intersect(nameWords).size());
        if (shared > best) {
          best = shared;
          target = v;
        }
      }
    }
    if (target.isEmpty()) continue;
    out.emplace_back(target, *value);
    unmatched.removeOne(target);
  }
  auto find = [&out](const QString& key) {
    return std::find_if(out.begin(), out.end(), [&key](const auto& e) { return e.first == key; });
  };
  auto big = find(QStringLiteral("D")), small = find(QStringLiteral("d"));
  if (big != out.end() && small != out.end() && big->second < small->second) std::swap(big->second, small->second);
  return out;
}
