#include "features/tallies/services/cell_edit.h"

#include "core/sheet_grid/cell_value.h"
#include "core/utils/number_parser.h"
#include "features/tallies/models/tally_columns.h"

#include <QRegularExpression>
#include <limits>

namespace {

bool isCustom(const QString& column) { return column.startsWith(QLatin1String("c:")); }

bool sizeKey(const QString& c) {
  return c == QLatin1String("length") || c == QLatin1String("od") || c == QLatin1String("id") ||
         c == QLatin1String("weight");
}

struct Words {
  const char* member;
  std::initializer_list<const char*> words;
};

const Words kStatusWords[] = {
    {"instring", {"In string", "في العمود", "En sarta", "Dans la colonne", "Na coluna", "В колонне", "入井"}},
    {"spare", {"Spare", "احتياطي", "Reserva", "Réserve", "Запас", "备用"}},
    {"rejected", {"Rejected", "مرفوض", "Rechazado", "Rebuté", "Rejeitado", "Брак", "不合格"}},
    {"laiddown", {"Laid down", "على الرف", "Retirado", "Couché", "Deitado", "На мостках", "已甩下"}},
};
const Words kEndWords[] = {
    {"pin", {"Pin", "ذكر", "Mâle", "Pino", "Ниппель", "公扣"}},
    {"box", {"Box", "أنثى", "Caja", "Femelle", "Caixa", "Муфта", "母扣"}},
};

template <size_t N>
std::optional<int> wordIndex(const QString& text, const Words (&table)[N]) {
  const QString t = text.trimmed().toLower();
  if (t.isEmpty()) return std::nullopt;
  for (size_t i = 0; i < N; ++i) {
    if (t == QLatin1String(table[i].member)) return static_cast<int>(i);
    for (const char* w : table[i].words)
      if (t == QString::fromUtf8(w).toLower()) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::optional<int> wholeCount(const QString& text) {
  const auto v = NumberParser::parseInt(text);
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*v);
}

}  // namespace

bool CellEdit::typed(const QString& column) {
  if (isCustom(column)) return true;
  const auto c = tallyColumnByName(column);
  if (!c || isComputed(*c)) return false;
  return *c != TallyColumn::status && *c != TallyColumn::bottomConnection && *c != TallyColumn::topConnection;
}

bool CellEdit::numeric(const QString& column) {
  const auto c = tallyColumnByName(column);
  return c && isNumeric(*c);
}

std::optional<ItemStatus> CellEdit::statusOf(const QString& text) {
  const auto i = wordIndex(text, kStatusWords);
  return i ? std::optional<ItemStatus>(static_cast<ItemStatus>(*i)) : std::nullopt;
}

std::optional<ThreadEnd> CellEdit::endOf(const QString& text) {
  const auto i = wordIndex(text, kEndWords);
  return i ? std::optional<ThreadEnd>(static_cast<ThreadEnd>(*i)) : std::nullopt;
}

std::optional<Connection> CellEdit::connectionOf(const QString& text) {
  QString t = text;
  t.replace(QChar(0x00B7), QLatin1Char(' '));
  QStringList words = t.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (words.isEmpty()) return std::nullopt;
  Connection c;
  if (auto end = endOf(words.last())) {
    c.end = end;
    words.removeLast();
  }
  c.thread = words.join(QLatin1Char(' '));
  if (c.isEmpty()) return std::nullopt;
  return c;
}

QString CellEdit::textOf(const QString& column, const StringItem& row) const {
  if (const QString* f = row.formulas.find(column)) return formulas_.show(*f);
  if (const QString* o = row.overrides.find(column)) return *o;
  if (isCustom(column)) return row.custom.valueOr(column.mid(2), QString());
  const auto c = tallyColumnByName(column);
  if (!c) return {};
  switch (*c) {
    case TallyColumn::item: return row.name;
    case TallyColumn::length: return format_.length(row.length);
    case TallyColumn::fishNeckLength: return format_.length(row.fishNeckLength);
    case TallyColumn::od: return format_.size(row.od);
    case TallyColumn::id: return format_.size(row.id);
    case TallyColumn::fishNeckOd: return format_.size(row.fishNeckOd);
    case TallyColumn::gaugeOd: return format_.size(row.gaugeOd);
    case TallyColumn::weight: return format_.weightPerFt(row.weight);
    case TallyColumn::serial: return row.serial;
    case TallyColumn::grade: return row.grade;
    case TallyColumn::vendor: return row.vendor;
    case TallyColumn::remarks: return row.remarks;
    case TallyColumn::centralizers: return row.centralizers ? QString::number(*row.centralizers) : QString();
    default: return {};
  }
}

StringItem CellEdit::setField(const QString& column, StringItem row, const QString& text, bool compact) const {
  if (isCustom(column)) {
    if (text.isEmpty()) row.custom.remove(column.mid(2));
    else row.custom.set(column.mid(2), text);
    return row;
  }
  const auto c = tallyColumnByName(column);
  if (!c) return row;
  switch (*c) {
    case TallyColumn::item: row.name = text; break;
    case TallyColumn::length: row.length = format_.parseLength(text, compact); break;
    case TallyColumn::serial: row.serial = text; break;
    case TallyColumn::od: row.od = format_.parseSize(text); break;
    case TallyColumn::id: row.id = format_.parseSize(text); break;
    case TallyColumn::fishNeckOd: row.fishNeckOd = format_.parseSize(text); break;
    case TallyColumn::gaugeOd: row.gaugeOd = format_.parseSize(text); break;
    case TallyColumn::weight: row.weight = format_.parseWeightPerFt(text); break;
    case TallyColumn::grade: row.grade = text; break;
    case TallyColumn::vendor: row.vendor = text; break;
    case TallyColumn::remarks: row.remarks = text; break;
    case TallyColumn::fishNeckLength: row.fishNeckLength = format_.parseLength(text); break;
    case TallyColumn::centralizers: row.centralizers = wholeCount(text); break;
    default: break;
  }
  return row;
}

CellEdit::Applied CellEdit::apply(const QString& column, const StringItem& row, const QString& typedText, bool compact,
                                  bool sheetMode) const {
  const QString text = typedText.trimmed();
  const bool formula = FormulaText::isFormula(text);
  auto stored = [&](const QString& key, StringItem r) -> Applied {
    try {
      r.formulas.set(key, formulas_.store(text));
    } catch (const FormulaError& e) {
      return {row, e.code()};
    }
    return {std::move(r), {}};
  };

  if (!sheetMode) {
    const bool hasKey = isCustom(column) || sizeKey(column);
    if (hasKey && formula) return stored(column, row);
    StringItem r = row;
    if (hasKey) r.formulas.remove(column);
    return {setField(column, std::move(r), text, compact), {}};
  }

  StringItem r = row;
  r.formulas.remove(column);
  const auto c = tallyColumnByName(column);
  const bool computed = c && isComputed(*c);
  if (formula && column != QLatin1String("number") && column != QLatin1String("status")) {
    if (computed) r.overrides.remove(column);
    return stored(column, std::move(r));
  }
  if (computed) {
    r.overrides.remove(column);
    if (!text.isEmpty()) r.overrides.set(column, text);
    return {std::move(r), {}};
  }
  if (column == QLatin1String("number")) {
    r.number = text;
    return {std::move(r), {}};
  }
  if (column == QLatin1String("status")) {
    if (text.isEmpty()) return {std::move(r), {}};
    const auto s = statusOf(text);
    if (!s) return {row, QStringLiteral("#VALUE!")};
    r.status = *s;
    return {std::move(r), {}};
  }
  if (column == QLatin1String("bottomConnection")) {
    r.bottom = connectionOf(text);
    return {std::move(r), {}};
  }
  if (column == QLatin1String("topConnection")) {
    r.top = connectionOf(text);
    return {std::move(r), {}};
  }
  return {setField(column, std::move(r), text, compact), {}};
}
