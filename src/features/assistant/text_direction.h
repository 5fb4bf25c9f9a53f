#pragma once

// Cuts a reply into blocks of one writing direction, so an Arabic paragraph lays out right
// to left and an English one left to right inside the same reply.

#include <QList>
#include <QString>
#include <Qt>

struct DirectedBlock {
  QString text;
  Qt::LayoutDirection direction = Qt::LeftToRight;
  bool operator==(const DirectedBlock&) const = default;
};

// The direction of the first character that has one (Hebrew and Arabic ranges right to
// left; Latin, accented Latin, Greek, Cyrillic left to right), else `fallback`. Digits,
// punctuation, symbols and Chinese have none.
Qt::LayoutDirection directionOf(QStringView text, Qt::LayoutDirection fallback);

// Paragraphs (cut at blank lines) and fenced code blocks, each given a direction (code is
// always left to right, an unclosed fence runs to the end), neighbours of the same
// direction joined with a blank line. White space alone gives no blocks.
QList<DirectedBlock> splitByDirection(const QString& text, Qt::LayoutDirection fallback);
