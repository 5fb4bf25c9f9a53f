/*
 * Makes and parses the placeholder keys that stand for rows a paste is about to add, supplies a
 * hook set whose callables do nothing, and flattens a copied block to tab-separated text.
 */
#include "core/sheet_grid/grid_records.h"

QString pasteRowKey(int ordinal) { return QStringLiteral("#paste") + QString::number(ordinal); }

std::optional<int> pasteRowOrdinal(const QString& rowKey) {
  if (!rowKey.startsWith(QLatin1String("#paste"))) return std::nullopt;
  const QString digits = rowKey.mid(6);
  // Nine digits at most keep the value inside int, so toInt cannot overflow.
  if (digits.isEmpty() || digits.size() > 9) return std::nullopt;
  for (QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  return digits.toInt();
}

RibbonHooks RibbonHooks::none(std::function<QString(const QString&, const QString&)> shownText) {
  RibbonHooks h;
  // An empty callback is replaced by one returning an empty text, because calling an empty
  // std::function throws.
  h.shownText = shownText ? std::move(shownText) : [](const QString&, const QString&) { return QString(); };
  h.columnTitles = [] { return QMap<QString, QString>(); };
  h.addAbove = h.addBelow = h.addColumn = h.deleteRows = h.formatAsTable = h.goTo = [] {};
  h.revealCell = [](const QString&) {};
  h.say = [](const QString&) {};
  return h;
}

QString CellClip::tsv() const {
  QStringList lines;
  lines.reserve(static_cast<int>(texts.size()));
  for (const QStringList& row : texts) lines << row.join(QLatin1Char('\t'));
  return lines.join(QLatin1Char('\n'));
}
