#pragma once

// The string drawn from the bottom up: one block per part, as wide as its outside
// diameter allows, a tapered bit at the bottom, gauge marks on bladed and cutting tools,
// and on the right a label per block on a leader line, spread so that no two overlap.
// Drawn on screen at scale 1 in the theme's colours and as the reports' picture.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// One block of the diagram.
struct DiagramPart {
  QString label;
  QString detail;
  double length = 0;  // ft: its share of the height
  QColor color;
  std::optional<double> od;       // in: its width; none draws the default width
  std::optional<double> gaugeOd;  // in
  bool showsGauge = false;
  bool isBit = false;
  bool operator==(const DiagramPart&) const = default;
};

using DiagramParts = std::shared_ptr<const QList<DiagramPart>>;

class StringDiagramPainter {
 public:
  // Where everything goes in an area of a given size.
  struct Block {
    double top = 0;
    double height = 0;
    double width = 0;       // of the body
    double drawnWidth = 0;  // the wider of body and gauge
  };
  struct Geometry {
    double bar = 0;
    double axis = 0;
    double labelStart = 0;
    double labelWidth = 0;
    bool labels = false;
    std::vector<Block> blocks;
  };

  StringDiagramPainter(DiagramParts parts, QColor text, QColor muted, QColor line, double scale = 1.0);

  Geometry geometry(QSizeF size) const;
  void paint(QPainter& p, QSizeF size) const;
  // True unless the other painter has the very same parts list and the same colours.
  bool shouldRepaint(const StringDiagramPainter& old) const;
  const DiagramParts& parts() const { return parts_; }

 private:
  DiagramParts parts_;
  QColor _text, muted_, _line;
  double scale_;
};

// The picture for the reports: 300 x 760 drawn at scale 2 on white (600 x 1520 pixels),
// as PNG bytes; none for no blocks or when the encoder gives nothing.
std::optional<QByteArray> renderStringDiagramPng(const QList<DiagramPart>& parts);
