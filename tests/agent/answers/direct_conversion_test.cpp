/*
 * Checks which file format DirectConversion reads out of a request, and whether the user asked for
 * the data only or for the layout as it is.
 */
#include "agent/answers/direct_conversion.h"

#include <gtest/gtest.h>

TEST(DirectConversion, PlainConversionsNameTheirFormat) {
  // An empty format means no conversion was recognised: naming a format is not enough, as the bare
  // "pdf" and the totals "in excel" show.
  const std::pair<const char*, const char*> cases[] = {
      {"convert this to pdf", "pdf"},
      {"make it a word file", "docx"},
      {"export as CSV", "csv"},
      {"convert the pdf to excel", "xlsx"},
      {"add these rows to the excel", ""},
      {"calculate the totals in excel", ""},
      {"pdf", ""},
      {"in excel please", "xlsx"},
      {"the output pdf", "pdf"},
      {"حوله إلى اكسل", "xlsx"},
      {"turn it into slides", "pptx"},
      {"convert 5000 psi to bar", ""},
      {"save the doc as a wordle", "docx"},
  };
  for (const auto& [request, format] : cases)
    EXPECT_EQ(DirectConversion::formatFor(QString::fromUtf8(request)).value_or(QString()), QString::fromUtf8(format))
        << request;
  EXPECT_EQ(DirectConversion::modeFor("convert it, just the data"), "extract");
  EXPECT_EQ(DirectConversion::modeFor("to pdf as it is"), "as_is");
  EXPECT_FALSE(DirectConversion::modeFor("to pdf"));
}
