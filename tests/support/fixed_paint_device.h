#pragma once

#include <QPaintDevice>
#include <QSize>

// A paint device of a fixed size at 96 dpi, for tests that record what a painter draws
// through an engine of their own: each says which engine, this says what the device is.
class FixedPaintDevice : public QPaintDevice {
 public:
  explicit FixedPaintDevice(QSize size) : size_(size) {}

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmNumColors: return 0x7fffffff;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
  }

 private:
  QSize size_;
};
