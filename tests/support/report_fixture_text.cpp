/*
 * Compares reports and stored records with committed fixtures, answering an empty string for a
 * match and a readable description otherwise. Report text comes from a PDF built under a held
 * clock and is compared line by line; stored records are compared byte by byte, so even spacing
 * counts. Both comparisons first hand the new output to keepActual. The guards for language, units
 * and time change process-wide state and undo it when they end.
 */
#include "support/report_fixture_text.h"

#include "core/export/export_job.h"
#include "core/export/report_pdf.h"
#include "core/l10n/app_language.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/locale_controller.h"
#include "core/runtime/clock.h"
#include "core/units/units_controller.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"
#include "support/export_readback.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace report_fixture {

namespace {

// The wall clock of the report's making, and nothing else: the PDF prints when it was made.
class FixedClock final : public Clock {
 public:
  QDateTime now() const override { return QDateTime(QDate(2026, 3, 7), QTime(9, 5), Qt::LocalTime); }
  std::chrono::milliseconds monotonic() const override { return std::chrono::milliseconds(0); }
};

QString fixturePath(const QString& folder, const QString& name) {
  return QStringLiteral(KESTROVE_FIXTURES_DIR "/") + folder + QLatin1Char('/') + name;
}

// A missing, unreadable or empty file gives an empty array, which the comparisons below take as no
// committed fixture.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the build makes now, kept for a person when KESTROVE_GUARD_OUT names a folder.
void keepActual(const QString& folder, const QString& name, const QByteArray& bytes) {
  const QString out = qEnvironmentVariable("KESTROVE_GUARD_OUT");
  if (out.isEmpty()) return;
  QDir().mkpath(out + QLatin1Char('/') + folder);
  QFile f(out + QLatin1Char('/') + folder + QLatin1Char('/') + name);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// The first few lines where the two texts part, numbered from 1.
QString firstDifferences(const QString& want, const QString& got) {
  const QStringList a = want.split(QLatin1Char('\n'));
  const QStringList b = got.split(QLatin1Char('\n'));
  QStringList out;
  for (int i = 0; i < std::max(a.size(), b.size()) && out.size() < 12; ++i) {
    const QString x = i < a.size() ? a[i] : QStringLiteral("<none>");
    const QString y = i < b.size() ? b[i] : QStringLiteral("<none>");
    if (x == y) continue;
    // Both texts go into one arg call, so a %3 inside the committed line is not taken as a
    // placeholder.
    out << QStringLiteral("line %1\n  committed: %2\n  now:       %3").arg(i + 1).arg(x, y);
  }
  if (out.isEmpty() && a.size() != b.size())
    out << QStringLiteral("%1 lines committed, %2 now").arg(a.size()).arg(b.size());
  return out.join(QLatin1Char('\n'));
}

}  // namespace

LanguageInForce::LanguageInForce(const QString& code) {
  for (const AppLanguage& l : AppLanguage::all())
    if (l.code == code) {
      // Waits for the catalogue before selecting the language, so nothing is worded from one still
      // loading. A code that matches no language changes nothing.
      AppStrings::load(l.locale()).waitForFinished();
      LocaleController::instance().select(&l);
    }
}

LanguageInForce::~LanguageInForce() { LocaleController::instance().select(nullptr); }

UnitsInForce::UnitsInForce(const char* system) : units_(std::make_unique<UnitsController>()) {
  UnitsController::setInstance(units_.get());
  units_->selectSystem(UnitSystem::byId(QString::fromLatin1(system)));
}

UnitsInForce::~UnitsInForce() {
  // Withdrawn before the member units_ is destroyed, so the global pointer is not left dangling.
  UnitsController::setInstance(nullptr);
  Preferences::instance().remove(QString::fromLatin1(UnitsController::prefKey));
}

bool canReadPdf() { return readback::hasTool(QStringLiteral("pdftotext")); }

// The clock in force is noted before it is replaced, so these guards can nest: each puts back the
// one it found.
FixedTime::FixedTime() : before_(&Clock::instance()), fixed_(std::make_unique<FixedClock>()) {
  Clock::setInstance(fixed_.get());
}

FixedTime::~FixedTime() { Clock::setInstance(before_); }

std::optional<QString> pdfTextOf(const SheetReport& report, ReportLayout layout) {
  QByteArray pdf;
  {
    // The guard's scope covers the build alone; the earlier clock is back before the text is
    // extracted.
    FixedTime at;
    pdf = ReportPdf::build(cleanReport(report), ReportBranding{}, ReportColors::color, layout);
  }
  return readback::pdfText(pdf);
}

QString differenceFromReportText(const QString& name, const QString& text) {
  const QString file = name + QStringLiteral(".txt");
  // Kept before the fixture is looked for, so a report with no committed text yet still leaves one
  // to copy.
  keepActual(QStringLiteral("reports"), file, text.toUtf8());
  const QByteArray committed = readAll(fixturePath(QStringLiteral("reports"), file));
  if (committed.isEmpty()) return QStringLiteral("no committed text tests/fixtures/reports/") + file;
  const QString want = QString::fromUtf8(committed);
  return want == text ? QString() : firstDifferences(want, text);
}

QByteArray storedFile(const QString& name) { return readAll(fixturePath(QStringLiteral("stored"), name)); }

std::optional<Json> storedJson(const QString& name) {
  const QByteArray bytes = storedFile(name);
  if (bytes.isEmpty()) return std::nullopt;
  return json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QByteArray sheetBytes(const Json& map) {
  // Indent -1 writes no line breaks, false leaves non-ASCII characters as UTF-8, and replace turns
  // invalid UTF-8 into U+FFFD instead of throwing.
  return QByteArray::fromStdString(map.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString differenceFromStoredFile(const QString& name, const QByteArray& written) {
  keepActual(QStringLiteral("stored"), name, written);
  const QByteArray committed = storedFile(name);
  if (committed.isEmpty()) return QStringLiteral("no committed file tests/fixtures/stored/") + name;
  if (committed == written) return QString();
  // When one is a prefix of the other, the count stops at the shorter length. The excerpts start
  // up to 40 bytes earlier and run for at most 120: parting at byte 100 shows from byte 60,
  // parting at byte 10 from byte 0.
  int at = 0;
  while (at < committed.size() && at < written.size() && committed[at] == written[at]) ++at;
  return QStringLiteral("they part at byte %1 of %2 (%3 written)\n  committed: …%4\n  written:   …%5")
      .arg(at)
      .arg(committed.size())
      .arg(written.size())
      .arg(QString::fromUtf8(committed.mid(std::max(0, at - 40), 120)),
           QString::fromUtf8(written.mid(std::max(0, at - 40), 120)));
}

Json withSteadyIds(const Json& map) {
  static const QRegularExpression uuid(
      QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
  QString text = QString::fromUtf8(sheetBytes(map));
  QHash<QString, QString> names;
  QString out;
  qsizetype from = 0;
  for (auto it = uuid.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(from, m.capturedStart() - from);
    QString& name = names[m.captured()];
    // The lookup above has already inserted the entry, so size counts it: the first UUID becomes
    // id-1, the second id-2, and a repeat of the first finds id-1 again.
    if (name.isEmpty()) name = QStringLiteral("id-%1").arg(names.size());
    out += name;
    from = m.capturedEnd();
  }
  out += QStringView(text).mid(from);
  const QByteArray bytes = out.toUtf8();
  return json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))).value_or(Json());
}

QString differenceOfStoredKind(const QString& name, const Json& made, const ReadAndWrite& readAndWrite) {
  QStringList out;
  if (const QString d = differenceFromStoredFile(name, sheetBytes(made)); !d.isEmpty())
    out << QStringLiteral("written today: ") + d;
  // The second check runs even when the first found a difference, so a changed writer and a
  // changed reader show in one result.
  const std::optional<Json> map = storedJson(name);
  if (!map) return out.join(QLatin1Char('\n'));
  const std::optional<Json> back = readAndWrite(*map);
  if (!back) {
    out << QStringLiteral("the committed file was refused");
  } else if (const QString d = differenceFromStoredFile(name, sheetBytes(*back)); !d.isEmpty()) {
    out << QStringLiteral("read and written back: ") + d;
  }
  return out.join(QLatin1Char('\n'));
}

}  // namespace report_fixture
