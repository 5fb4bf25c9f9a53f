#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/export/report_model.h"

// The report as an Office Open XML word-processing document, written as XML text.
class ReportDocx {
 public:
  static QByteArray build(const SheetReport& report, ReportColors colors, const std::optional<QString>& company,
                          ReportLayout layout, const std::optional<QByteArray>& logo);
  // PNG bytes of the logo (grey when asked), or none when it does not decode or is
  // over the picture bound.
  static std::optional<QByteArray> png(const QByteArray& logo, bool grey);
};
