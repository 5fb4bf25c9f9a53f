/*
 * Splits a reply into paragraphs and fenced code, gives each a writing direction, then merges
 * neighbours that share one. A line scan fills a buffer that is closed into a chunk at blank lines
 * and fences; a second pass over the chunks sets directions and joins them.
 */
#include "features/assistant/text_direction.h"

#include <QStringList>

namespace {

bool isRtl(char16_t u) {
  return (u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
}

bool isLtr(char16_t u) {
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 0x00C0 && u <= 0x024F) ||
         (u >= 0x0370 && u <= 0x03FF) || (u >= 0x0400 && u <= 0x04FF);
}

bool isBlank(QStringView line) {
  // An empty line has nothing to fail the test, so it counts as blank.
  for (QChar c : line)
    if (!c.isSpace()) return false;
  return true;
}

bool isFence(QStringView line) {
  qsizetype i = 0;
  while (i < line.size() && line.at(i).isSpace()) ++i;
  return line.mid(i).startsWith(QLatin1String("```"));
}

struct Chunk {
  QString text;
  bool code = false;
};

}  // namespace

Qt::LayoutDirection directionOf(QStringView text, Qt::LayoutDirection fallback) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (isRtl(u)) return Qt::RightToLeft;
    if (isLtr(u)) return Qt::LeftToRight;
  }
  return fallback;
}

QList<DirectedBlock> splitByDirection(const QString& text, Qt::LayoutDirection fallback) {
  QList<Chunk> chunks;
  QString buffer;
  bool inFence = false;
  auto close = [&](bool code) {
    if (!isBlank(buffer)) {
      // Only the end is trimmed; leading spaces stay, so indentation survives.
      qsizetype end = buffer.size();
      while (end > 0 && buffer.at(end - 1).isSpace()) --end;
      chunks << Chunk{buffer.left(end), code};
    }
    buffer.clear();
  };
  auto put = [&](QStringView line) {
    buffer += line;
    buffer += QLatin1Char('\n');
  };
  qsizetype from = 0;
  // The bound includes the size itself, so a last line without a line break is read; the step past
  // it then ends the loop.
  while (from <= text.size()) {
    qsizetype to = text.indexOf(QLatin1Char('\n'), from);
    if (to < 0) to = text.size();
    const QStringView line = QStringView(text).mid(from, to - from);
    if (isFence(line)) {
      if (!inFence) {
        close(false);
        put(line);
        inFence = true;
      } else {
        // The closing fence goes in before the chunk is closed, so it stays with its code.
        put(line);
        close(true);
        inFence = false;
      }
    } else if (inFence) {
      // Comes before the blank test, so blank lines inside code do not split it.
      put(line);
    } else if (isBlank(line)) {
      close(false);
    } else {
      put(line);
    }
    from = to + 1;
  }
  close(inFence);

  QList<DirectedBlock> blocks;
  for (const Chunk& c : chunks) {
    const Qt::LayoutDirection d = c.code ? Qt::LeftToRight : directionOf(c.text, fallback);
    if (!blocks.isEmpty() && blocks.last().direction == d) {
      blocks.last().text += QStringLiteral("\n\n") + c.text;
    } else {
      blocks << DirectedBlock{c.text, d};
    }
  }
  return blocks;
}
