#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "core/export/report_model.h"
#include "core/files/out_file.h"

// An export that failed, with the stage that was running.
class ExportFailure : public std::exception {
 public:
  ExportFailure(ExportStage stage, ReportFormat format, ReportLayout layout, std::exception_ptr cause,
                QString stack = {});
  ExportStage stage() const { return stage_; }
  ReportFormat format() const { return format_; }
  ReportLayout layout() const { return layout_; }
  std::exception_ptr cause() const { return cause_; }
  const QString& stack() const { return stack_; }
  QString causeText() const;
  // What the sheet still lacks, when the cause is a SheetNotReady.
  std::optional<QString> notReadyReason() const;
  QString toString() const;
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  ExportStage stage_;
  ReportFormat format_;
  ReportLayout layout_;
  std::exception_ptr cause_;
  QString stack_;
  std::string what_;
};

// A sheet that cannot give a report yet (nothing to calculate from, or entries that contradict
// each other). The reason is in the reader's language and says what is missing; trying again
// or another format cannot help, so it is no fault to record.
class SheetNotReady : public std::runtime_error {
 public:
  explicit SheetNotReady(const QString& reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}
  const QString& reason() const { return reason_; }

 private:
  QString reason_;
};

// A check that found a problem; its text reads "Bad state: " + the sentence.
class BadState : public std::logic_error {
 public:
  explicit BadState(const QString& message) : std::logic_error(("Bad state: " + message).toStdString()) {}
};

using ReportBuilder = std::function<QCoro::Task<SheetReport>()>;

struct ExportJob {
  ReportBuilder build;
  ReportFormat format = ReportFormat::pdf;
  ReportLayout layout = ReportLayout::onePage;
  ReportColors colors = ReportColors::color;
  ReportBranding branding;

  // Runs report, render and check, announcing each; throws ExportFailure.
  QCoro::Task<OutFile> make(std::function<void(ExportStage)> onStage) const;

  // Called once for every failure but a SheetNotReady, with the kind key (empty when the report builder or
  // the cleaning failed). Replaceable; its own errors are swallowed.
  static std::function<void(const ExportFailure&, const QString& kind)> record;
  // The localized name of the user's unit set for non-English exports. The app shell
  // sets it; without it the English name serves.
  static std::function<QString()> localizedUnitsName;
};

QString extensionOf(ReportFormat format);
QString mimeTypeOf(ReportFormat format);
QString displayNameOf(ReportFormat format);  // "PDF", "Word", "Excel"

// A copy in which every text has the characters XML forbids removed and is cut to
// 32000 UTF-16 units (never inside a pair) plus "…"; the units line is added when the
// user's units are not the API set.
SheetReport cleanReport(const SheetReport& report);
QString cleanText(const QString& text);
// The file's bytes from the writer of the format.
QByteArray renderReport(const SheetReport& report, ReportFormat format, ReportLayout layout,
                        const ReportBranding& branding = {}, ReportColors colors = ReportColors::color);
// The first problem found, as a sentence, or none when the file passes.
std::optional<QString> fileProblem(const QByteArray& bytes, ReportFormat format);
// Whether the tags of an XML text balance (declarations, comments and CDATA ignored).
bool tagsBalance(const QString& xml);
