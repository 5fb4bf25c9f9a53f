#pragma once

#include "features/shared/schematic/well_geometry.h"

#include <QByteArray>
#include <QList>
#include <optional>

class QPainter;
class QRectF;

// The well schematic of reports: the engineering drawing on white, on the exaggerated scale
// with every string component, laid out at 300 x 760 logical pixels like a full-screen
// drawing. The kill-sheet and hole-volume reports put the PNG into their schematic picture.

// The logical size of the report drawing.
inline constexpr double kSchematicPictureWidth = 300;
inline constexpr double kSchematicPictureHeight = 760;

// PNG bytes of the drawing at three times the logical size (900 x 2280 pixels); nothing
// when all three lists are empty or the image cannot be encoded.
std::optional<QByteArray> renderSchematicPng(const QList<SchematicCasing>& casings,
                                             const QList<SchematicDrillString>& drillStrings,
                                             const QList<SchematicHole>& holes, DrillStringOrder order);

// The same drawing as vector commands, scaled to fit `box` with its aspect kept and centred:
// for a page that takes drawings rather than pictures (a PDF page keeps its lines sharp and
// its texts searchable). Nothing is drawn when all three lists are empty.
void paintSchematicPicture(QPainter& p, const QRectF& box, const QList<SchematicCasing>& casings,
                           const QList<SchematicDrillString>& drillStrings, const QList<SchematicHole>& holes,
                           DrillStringOrder order);
