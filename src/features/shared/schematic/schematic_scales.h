#pragma once

#include <vector>

// The two scales of a schematic drawing. A well is thousands of feet deep and a few inches
// wide, and its telling features (a liner lap, a short BHA) are tiny beside a long run of
// drill pipe; each scale is either true (linear) or exaggerated.

// Depth (feet) to y (logical pixels). The exaggerated form cuts the well into bands at the
// depths where the geometry changes and gives each band a minimum height plus a share of
// the rest that grows only slowly with its length.
class DepthScale {
 public:
  struct Segment {
    double from, to;  // depths
    double stretch;   // magnification against the true scale: above 1 stretched
  };

  double top = 0, bottom = 0, totalDepth = 1;
  bool isExaggerated = false;  // banded: break marks and the stretch stripe are drawn
  std::vector<double> depths;  // ascending: 0 ... totalDepth
  std::vector<double> ys;      // top ... bottom

  static DepthScale linear(double bottom, double totalDepth, double top);
  // The true scale when the area has no height or the stops give no band.
  static DepthScale exaggerated(const std::vector<double>& breakpoints, double bottom, double totalDepth,
                                double minBand, double top);
  // A step near x of 1, 2.5, 5 or 10 times a power of ten; 1 for x not above zero.
  static double niceStep(double x);

  double y(double depth) const;
  std::vector<Segment> segments() const;
  // The depths the depth track labels, at least minGap pixels apart.
  std::vector<double> ticks(double minGap = 26) const;
};

// Diameter (inches) to full drawn width (logical pixels).
class RadialScale {
 public:
  std::vector<double> diameters;  // ascending, first 0
  std::vector<double> widths;     // same length, first 0

  static RadialScale linear(double maxDiameter, double maxWidth);
  // Distinct diameters spread so that neighbours stay at least minStep pixels apart.
  static RadialScale exaggerated(const std::vector<double>& diameters, double maxWidth, double minStep);

  double width(double diameter) const;
};
