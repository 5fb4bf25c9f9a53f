#pragma once

#include <QColor>
#include <QIcon>

// The small icons of the schematic's controls, from the app's icon set, in one colour.
enum class SchematicGlyph {
  engineering,   // a gear
  layers,        // stacked plates
  architecture,  // a drawing compass
  terrain,       // mountains
  lineChart,     // stacked lines rising
  straighten,    // a ruler
  unfoldMore,    // two chevrons apart
  viewAgenda,    // two stacked blocks
  viewList,      // a list
  openInFull,    // arrows to two corners
};

QIcon schematicIcon(SchematicGlyph glyph, const QColor& colour, int size);
