#include "core/utils/xml_entities.h"

#include <gtest/gtest.h>

TEST(XmlEntities, ReadBackOnceWithAmpersandLast) {
  const struct {
    const char* stored;
    const char* read;
  } cases[] = {
      {"Tank 1", "Tank 1"},   {"&lt;a&gt; &quot;b&quot; &apos;c&apos; d &amp; e", "<a> \"b\" 'c' d & e"},
      {"&amp;lt;", "&lt;"},                                                      // an escaped entity stays text
      {"&amp;amp;", "&amp;"}, {"&nbsp; &#39; & alone", "&nbsp; &#39; & alone"},  // only the five XML names
  };
  for (const auto& c : cases)
    EXPECT_EQ(xmlEntitiesRead(QString::fromUtf8(c.stored)), QString::fromUtf8(c.read)) << c.stored;
}
