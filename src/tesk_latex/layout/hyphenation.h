#pragma once
// Where an English word may be hyphenated: Liang's pattern method over the American English
// patterns, with a short table of words whose hyphenation is given outright. Used when a
// justified paragraph cell breaks its text into lines.
#include <QList>
#include <QStringView>

namespace tesk::latex {

// The hyphenation points of a word, ascending: a point p allows a break after the first p
// letters. Words of four letters or fewer, and words that are not made of the letters a–z
// alone (in either case), have none; at least two letters stay before the first break and
// three after the last.
QList<int> hyphenationPoints(QStringView word);

} // namespace tesk::latex
