#pragma once

// A message with files that asks for nothing but a conversion ("make this a PDF",
// "حوله إلى اكسل"): the format it asks for, so the conversion runs without a model.

#include <QString>
#include <optional>

class DirectConversion {
 public:
  // "xlsx", "docx", "pdf", "csv" or "pptx"; none when the request is more than a
  // conversion or names no format. Excel wins over the formats after it.
  static std::optional<QString> formatFor(const QString& request);
  // "extract" (the data only), "as_is" (the same layout), or none.
  static std::optional<QString> modeFor(const QString& request);
};
