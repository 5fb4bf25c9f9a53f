// The expression evaluator of the formula screens: any text parsed, and a parsed
// expression evaluated with values read from the input, by slot and by name alike.

#include "core/utils/expression.h"
#include "fuzz_support.h"

#include <QHash>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 32 * 1024) return 0;
  const QList<QByteArray> parts = fuzz::split(fuzz::bytes(data, size), '\0', 2);
  const auto e = Expression::parse(fuzz::text(parts[0]));
  if (!e) return 0;
  // Values for the variables: doubles taken from the bytes after the text, else 1.5.
  const QByteArray& raw = parts.size() > 1 ? parts[1] : QByteArray();
  std::vector<double> values;
  QHash<QString, double> scope;
  for (qsizetype i = 0; i < e->variables().size(); ++i) {
    double v = 1.5;
    if ((i + 1) * 8 <= raw.size()) std::memcpy(&v, raw.constData() + i * 8, 8);
    values.push_back(v);
    scope.insert(e->variables()[i], v);
  }
  const auto bySlot = e->evaluate(values);
  const auto byName = e->evaluate(scope);
  fuzz::check(bySlot.has_value() == byName.has_value(), "slots and names evaluate differently");
  if (bySlot && !std::isnan(*bySlot)) fuzz::check(*bySlot == *byName, "slots and names give other values");
  return 0;
}
