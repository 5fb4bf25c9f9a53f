/*
 * Decodes the five predefined XML entities by replacing each across the whole text in turn;
 * numeric references stay as they are.
 */
#include "core/utils/xml_entities.h"

QString xmlEntitiesRead(QString text) {
  if (!text.contains(u'&')) return text;
  text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
  text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return text;
}
