#include "core/export/docx_outline.h"

#include <QStringList>

QString DocxOutline::toText() const {
  QString text = QStringLiteral("Paragraphs (index: text):\n");
  auto oneLine = [](const QString& t) { return QString(t).replace(u'\n', QStringLiteral(" / ")); };
  bool full = false;
  auto add = [&](const QString& line) {
    if (full) return;
    if (text.size() + line.size() > kParagraphTextMax) {
      text += QStringLiteral("… (more paragraphs left out)\n");
      full = true;
      return;
    }
    text += line;
  };
  for (const Paragraph& p : paragraphs) {
    if (full) break;
    if (!p.text.trimmed().isEmpty()) {
      QString line = QString::number(p.index);
      if (p.table) line += QStringLiteral(" [table ") + QString::number(*p.table) + u']';
      // The label is the list's own: an edit of the text keeps it.
      if (!p.label.isEmpty()) line += QStringLiteral(" (list item ") + p.label + u')';
      add(line + QStringLiteral(": ") + oneLine(p.text) + u'\n');
    }
    for (const QString& box : p.textBoxes)
      if (!box.trimmed().isEmpty())
        add(QStringLiteral("  text box in ") + QString::number(p.index) + QStringLiteral(": ") + oneLine(box) + u'\n');
  }
  if (!headers.isEmpty() || !footers.isEmpty() || !footnotes.isEmpty()) {
    add(QStringLiteral("Around the body (the edits do not change these):\n"));
    for (const QString& h : headers) add(QStringLiteral("header: ") + oneLine(h) + u'\n');
    for (const QString& f : footers) add(QStringLiteral("footer: ") + oneLine(f) + u'\n');
    for (const auto& [n, note] : footnotes)
      add(QStringLiteral("footnote ") + QString::number(n) + QStringLiteral(": ") + oneLine(note) + u'\n');
  }
  // Said, not left out without a word: a photo of a test chart may be what the user asks about.
  if (pictures > 0) add(QStringLiteral("Pictures (not read here): ") + QString::number(pictures) + u'\n');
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
