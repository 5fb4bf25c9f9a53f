/*
 * Copies the header's fields into a JSON object, turning each text into UTF-8 and the date into
 * text.
 */
#include "core/models/general_info.h"

#include "core/utils/json.h"

Json GeneralInfo::toJson() const {
  Json j;
  j["country"] = country.toStdString();
  j["wellName"] = wellName.toStdString();
  j["rigName"] = rigName.toStdString();
  j["date"] = date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
  j["remarks"] = remarks.toStdString();
  return j;
}
