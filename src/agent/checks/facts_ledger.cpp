/*
 * Pulls named measurements such as "MW = 10.5 ppg" out of user texts with two regular expressions
 * and keeps one current value per normalised key. Texts are read in list order, and a later fact
 * replaces an earlier one with the same key. Lookups normalise the asked field in the same way and
 * then fall back on aliases, while the note prints the most recently stored facts.
 */
#include "agent/checks/facts_ledger.h"

#include <QRegularExpression>
#include <cstdlib>
#include <utility>

namespace {

// The comma-grouped form must come first: with plain digits ahead of it, "3,500 psi" would match
// as 3, because a comma may follow a fact.
#define VALUE_PART R"((\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+(?:\.\d+)?(?:[ -]\d+/\d+)?|\d+/\d+))"
#define UNIT_PART                                                                                         \
  R"((?:\s*(bbl/ft|bbl/min|bbls?|ft|feet|m|psi|ppg|sg|pcf|lb/ft|lbs?|in|inch|"|spm|gpm|%|stks?|strokes|)" \
  R"(joints?|jts?|kg/m3|bar|kpa|mpa|kg/cm2|kg/cm²|kg/l|g/cm3|g/cc|mm|m3|m³|kg/m³|l/min|l/m|kg/m|metres?|meters?))?)"

const QRegularExpression& withSign() {
  static const QRegularExpression re(
      QStringLiteral(R"((?:^|[\s,;(])([A-Za-z\x{0600}-\x{06FF}][A-Za-z0-9\x{0600}-\x{06FF} ./#-]{0,28}?|\d{1,3}))"
                     R"(\s*(?:=|:)\s*)" VALUE_PART UNIT_PART R"((?=$|[\s,;)]))"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

const QRegularExpression& withoutSign() {
  static const QRegularExpression re(
      QStringLiteral(R"(\b((?:tvd|md|mw|omw|kmw|sidpp|sicp|scr|spm|maasp|ecd|lot|fit|pit gain|hole size|bit size|)"
                     R"(casing shoe|shoe depth|dp od|dp id|liner|stroke|depth)))"
                     R"(\s+(?:of\s+|is\s+)?)" VALUE_PART UNIT_PART R"((?=$|[\s,;.)]))"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

#undef VALUE_PART
#undef UNIT_PART

// Long names the model asks for, and the short keys users type.
const std::pair<const char*, const char*> kAliases[] = {
    {"mud_weight", "mw"},
    {"mud_density", "mw"},
    {"original_mud_weight", "mw"},
    {"omw", "mw"},
    {"true_vertical_depth", "tvd"},
    {"measured_depth", "md"},
    {"kill_mud_weight", "kmw"},
    {"shut_in_drill_pipe_pressure", "sidpp"},
    {"shut_in_casing_pressure", "sicp"},
    {"slow_circulation_rate", "scr"},
    {"slow_circ_rate", "scr"},
};

// Accepts lower-case Latin only, so callers must lower the text first.
bool keyChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || (u >= 0x0600 && u <= 0x06FF);
}

}  // namespace

QString Fact::keyOf(const QString& name) {
  const QString lower = name.toLower();
  QString out;
  out.reserve(lower.size());
  bool gap = false;
  for (QChar c : lower) {
    if (keyChar(c)) {
      // The separator is written only once another key character follows, so runs collapse and the
      // ends stay bare: " Mud  Weight:" gives "mud_weight".
      if (gap && !out.isEmpty()) out += u'_';
      gap = false;
      out += c;
    } else {
      gap = true;
    }
  }
  return out;
}

QList<Fact> extractFacts(const QString& text) {
  QList<Fact> facts;
  QList<qsizetype> starts;
  // A fact with a sign needs an "=" or a ":": a long text without one costs no try of the
  // pattern at every blank.
  const bool signs = text.contains(u'=') || text.contains(u':');
  auto signedMatches = signs ? withSign().globalMatch(text) : QRegularExpressionMatchIterator();
  while (signs && signedMatches.hasNext()) {
    const auto m = signedMatches.next();
    const QString name = m.captured(1).trimmed();
    if (name.isEmpty()) continue;
    starts << m.capturedStart(0);
    facts << Fact{name, m.captured(2), m.captured(3).trimmed()};
  }
  auto plain = withoutSign().globalMatch(text);
  while (plain.hasNext()) {
    const auto m = plain.next();
    const qsizetype at = m.capturedStart(0);
    bool near = false;
    // A signed match can start on the separator before the name, so equal offsets are not enough.
    // In " depth 9 = 5" the signed match starts at 0 and the signless one at 1, and the second is
    // dropped.
    for (qsizetype s : starts) near = near || std::abs(s - at) <= 2;
    if (near) continue;
    facts << Fact{m.captured(1).trimmed().toUpper(), m.captured(2), m.captured(3).trimmed()};
  }
  return facts;
}

void FactsLedger::put(const Fact& f) {
  const QString key = f.key();
  // Removing before appending moves a restated fact to the end, which keeps the list ordered by
  // latest mention; note() relies on that.
  facts_.removeIf([&](const Fact& old) { return old.key() == key; });
  facts_ << f;
}

// The pointer refers into facts_, so it must not be kept across a put().
const Fact* FactsLedger::find(const QString& key) const {
  for (const Fact& f : facts_)
    if (f.key() == key) return &f;
  return nullptr;
}

FactsLedger FactsLedger::fromUserTexts(const QStringList& texts) {
  FactsLedger ledger;
  for (const QString& t : texts)
    for (const Fact& f : extractFacts(t)) ledger.put(f);
  return ledger;
}

std::optional<Fact> FactsLedger::answerFor(const std::optional<QString>& field) const {
  const QString key = Fact::keyOf(field.value_or(QString()));
  if (key.isEmpty()) return std::nullopt;
  // An exact key wins over an alias: "omw" returns its own fact if one is held, and otherwise the
  // one under "mw".
  if (const Fact* f = find(key)) return *f;
  for (const auto& [asked, held] : kAliases)
    if (key == QLatin1String(asked))
      if (const Fact* f = find(QString::fromLatin1(held))) return *f;
  return std::nullopt;
}

std::optional<QString> FactsLedger::note() const {
  if (facts_.isEmpty()) return std::nullopt;
  QStringList lines{kNoteHead};
  // Starts at the last kNoteFacts entries; the clamp to 0 covers a ledger holding fewer than that.
  for (qsizetype i = std::max<qsizetype>(0, facts_.size() - kNoteFacts); i < facts_.size(); ++i)
    lines << QStringLiteral("- ") + facts_[i].printed();
  return lines.join(u'\n');
}
