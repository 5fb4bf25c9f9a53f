#pragma once

// Reports for export tests: a kill-sheet engineering report, a 500-row tally table,
// Arabic and Chinese twins, an edge report of hostile input, and random reports.
// Shared by every test that exports a report.

#include <QByteArray>
#include <QColor>
#include <QString>

#include "core/export/report_model.h"

namespace report_fixture {

enum class Language { english, arabic, chinese };

// A PNG of the given size in one colour.
QByteArray png(int width, int height, QColor color = QColor(200, 30, 30));
// Bytes that claim to be a PNG but do not decode.
QByteArray brokenPng();
// A valid one-bit PNG whose header names width x height pixels (small file, huge bitmap).
QByteArray hugePng(int width, int height);

// Engineering page: header fields, headline, data and pumping zones, a wide zone, a
// 13-row step-down table with a write-in column, a chart, 7 checks, notes, sign-off,
// and a schematic picture.
SheetReport killSheet(Language language = Language::english);
// A tally of `rows` rows and 10 columns with theme colours, looks, formulas and a totals row.
SheetReport tally(int rows = 500, Language language = Language::english);
// Control characters, lone surrogates, "]]>", a 40000-character text, ragged rows, a
// table without headings, a broken picture.
SheetReport edge();
// A report made from a seed: any mix of sections, texts and numbers.
SheetReport random(unsigned seed);

}  // namespace report_fixture
