#include "core/export/docx_outline.h"

#include <QStringList>

QString DocxOutline::toText() const {
  QString text = QStringLiteral("Paragraphs (index: text):\n");
  for (const Paragraph& p : paragraphs) {
    if (p.text.trimmed().isEmpty()) continue;
    QString line = QString::number(p.index);
    if (p.table) line += QStringLiteral(" [table ") + QString::number(*p.table) + u']';
    line += QStringLiteral(": ") + QString(p.text).replace(u'\n', QStringLiteral(" / ")) + u'\n';
    if (text.size() + line.size() > kParagraphTextMax) {
      text += QStringLiteral("… (more paragraphs left out)\n");
      break;
    }
    text += line;
  }
  if (tables.isEmpty()) return text;
  // Tables have a bound of their own: tens of thousands of small tables would otherwise
  // reach the model as megabytes.
  text += QStringLiteral("Tables:\n");
  qsizetype tableText = 0;
  for (const Table& t : tables) {
    QString first = t.firstRow;
    if (first.size() > kFirstRowMax) first = first.left(kFirstRowMax) + QStringLiteral("…");
    const QString line = QStringLiteral("table %1: %2 rows × %3 columns; first row: %4\n")
                             .arg(t.index)
                             .arg(t.rows)
                             .arg(t.cols)
                             .arg(first);
    if (tableText + line.size() > kTableTextMax) {
      text += QStringLiteral("… (more tables left out)\n");
      break;
    }
    tableText += line.size();
    text += line;
  }
  return text;
}
