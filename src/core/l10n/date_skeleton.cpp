#include "core/l10n/date_skeleton.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace {

icu::UnicodeString toIcu(const QString& s) {
  return icu::UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString& s) {
  return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

}  // namespace

QString formatDateSkeleton(const QDateTime& time, const QString& skeleton, const QString& localeTag) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::forLanguageTag(localeTag.toStdString(), status);
  if (U_FAILURE(status)) return time.toString(Qt::ISODate);
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return time.toString(Qt::ISODate);
  const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
  if (U_FAILURE(status)) return time.toString(Qt::ISODate);
  icu::SimpleDateFormat format(pattern, locale, status);
  if (U_FAILURE(status)) return time.toString(Qt::ISODate);
  // ICU's default zone is the machine's, as QDateTime's local time is.
  icu::UnicodeString out;
  format.format(UDate(time.toMSecsSinceEpoch()), out);
  return fromIcu(out);
}
