#pragma once

// Guards of what a user keeps: a report's PDF read back as text, and a stored file read and
// written again, each compared with what today's build made (tests/fixtures/reports and
// tests/fixtures/stored). A difference is shown line by line; with KESTROVE_GUARD_OUT set to
// a folder, what the build makes now is written there under the fixture's name, for a person
// to compare and, when the change is meant, to copy over the committed file.

#include "core/export/report_model.h"
#include "core/utils/json_fwd.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class UnitsController;

namespace report_fixture {

// The app's language for one guard ("en", "ar"): the catalogue loaded and in force, so that
// reports are worded, laid out and set in its fonts; the device's language again afterwards.
class LanguageInForce {
 public:
  explicit LanguageInForce(const QString& code);
  ~LanguageInForce();
  LanguageInForce(const LanguageInForce&) = delete;
  LanguageInForce& operator=(const LanguageInForce&) = delete;
};

// The user's units for one guard: a unit system by id ("metric_bar"), the oilfield units
// again afterwards.
class UnitsInForce {
 public:
  explicit UnitsInForce(const char* system);
  ~UnitsInForce();
  UnitsInForce(const UnitsInForce&) = delete;
  UnitsInForce& operator=(const UnitsInForce&) = delete;

 private:
  std::unique_ptr<UnitsController> units_;
};

// The wall clock held at 2026-03-07 09:05 local time while it lives: reports print when they
// were made. Timers are left alone.
class FixedTime {
 public:
  FixedTime();
  ~FixedTime();
  FixedTime(const FixedTime&) = delete;
  FixedTime& operator=(const FixedTime&) = delete;

 private:
  Clock* before_;
  std::unique_ptr<Clock> fixed_;
};

// Whether pdftotext (poppler-utils) is installed.
bool canReadPdf();
// The text pdftotext reads from the cleaned report's PDF, built at the fixed time (the PDF
// carries its making time); none without the tool.
std::optional<QString> pdfTextOf(const SheetReport& report, ReportLayout layout);
// The difference between `text` and tests/fixtures/reports/<name>.txt: empty when they are
// equal, else the first lines that differ.
QString differenceFromReportText(const QString& name, const QString& text);

// The committed stored file tests/fixtures/stored/<name>; empty when missing.
QByteArray storedFile(const QString& name);
// The stored file parsed as the sheet hub reads it; none when it is not JSON.
std::optional<Json> storedJson(const QString& name);
// A record's map as the sheet hub and the preferences write it: compact UTF-8 JSON.
QByteArray sheetBytes(const Json& map);
// The difference between what a stored file wrote back and the file: empty when equal.
QString differenceFromStoredFile(const QString& name, const QByteArray& written);

// The map with every random UUID in it replaced by "id-1", "id-2", … in order of first
// appearance (the same UUID by the same name, so references stay whole): records made afresh
// in a test carry new UUIDs each run.
Json withSteadyIds(const Json& map);

// A record's reader and writer: the map read as the app reads that kind of file, and written
// again; none when the reader refuses it.
using ReadAndWrite = std::function<std::optional<Json>(const Json&)>;
// The guard of one kind of stored file: the tests' record as the writer writes it today is
// tests/fixtures/stored/<name>, and that file read and written back is the same bytes. Empty
// when both hold, else what differs.
QString differenceOfStoredKind(const QString& name, const Json& made, const ReadAndWrite& readAndWrite);

}  // namespace report_fixture
