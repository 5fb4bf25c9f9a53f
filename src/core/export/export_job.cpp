#include "core/export/export_job.h"

#include <QDebug>
#include <QStringDecoder>

#include "core/export/office_tools.h"
#include "core/export/report_docx.h"
#include "core/export/report_excel.h"
#include "core/export/report_pdf.h"
#include "core/files/file_delivery.h"
#include "core/l10n/app_strings.h"
#include "core/runtime/delay.h"
#include "core/units/units_controller.h"
#include "core/utils/error_text.h"
#include "l10n/report_export_texts.h"

ExportFailure::ExportFailure(ExportStage stage, ReportFormat format, ReportLayout layout, std::exception_ptr cause,
                             QString stack)
    : stage_(stage), format_(format), layout_(layout), cause_(std::move(cause)), stack_(std::move(stack)) {
  what_ = toString().toStdString();
}

QString ExportFailure::causeText() const { return errorText(cause_); }

std::optional<QString> ExportFailure::notReadyReason() const {
  if (!cause_) return std::nullopt;
  try {
    std::rethrow_exception(cause_);
  } catch (const SheetNotReady& e) {
    return e.reason();
  } catch (...) {
  }
  return std::nullopt;
}

QString ExportFailure::toString() const {
  return QStringLiteral("Export failed at ") + enumName(stage_) + QStringLiteral(" (") + enumName(format_) +
         QStringLiteral(", ") + enumName(layout_) + QStringLiteral("): ") + causeText();
}

std::function<void(const ExportFailure&, const QString&)> ExportJob::record = [](const ExportFailure& f,
                                                                                 const QString& kind) {
  const QString context = QStringLiteral("export ") + enumName(f.stage()) + QLatin1Char(' ') + enumName(f.format()) +
                          QLatin1Char(' ') + enumName(f.layout()) + QLatin1Char(' ') + kind + QStringLiteral(", ") +
                          IoFileDelivery::describeDeviceText();
  if (FileDelivery::record) FileDelivery::record(f.causeText(), f.stack(), context);
};

std::function<QString()> ExportJob::localizedUnitsName;

QString extensionOf(ReportFormat format) {
  switch (format) {
    case ReportFormat::pdf: return QStringLiteral("pdf");
    case ReportFormat::word: return QStringLiteral("docx");
    case ReportFormat::excel: return QStringLiteral("xlsx");
  }
  return {};
}

QString mimeTypeOf(ReportFormat format) {
  switch (format) {
    case ReportFormat::pdf: return QStringLiteral("application/pdf");
    case ReportFormat::word:
      return QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    case ReportFormat::excel:
      return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  }
  return {};
}

QString displayNameOf(ReportFormat format) {
  switch (format) {
    case ReportFormat::pdf: return QStringLiteral("PDF");
    case ReportFormat::word: return QStringLiteral("Word");
    case ReportFormat::excel: return QStringLiteral("Excel");
  }
  return {};
}

namespace {

bool xmlForbidden(char16_t u) {
  return (u <= 0x08) || u == 0x0B || u == 0x0C || (u >= 0x0E && u <= 0x1F) || u == 0xFFFE || u == 0xFFFF;
}

ReportField cleanField(const ReportField& f) {
  return {cleanText(f.label), cleanText(f.value), cleanText(f.unit), f.key};
}

std::vector<ReportField> cleanFields(const std::vector<ReportField>& fields) {
  std::vector<ReportField> out;
  out.reserve(fields.size());
  for (const auto& f : fields) out.push_back(cleanField(f));
  return out;
}

std::vector<QString> cleanTexts(const std::vector<QString>& texts) {
  std::vector<QString> out;
  out.reserve(texts.size());
  for (const auto& t : texts) out.push_back(cleanText(t));
  return out;
}

}  // namespace

QString cleanText(const QString& text) {
  QString out;
  bool clean = true;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n && clean; ++i) {
    const QChar c = text[i];
    if (xmlForbidden(c.unicode())) clean = false;
    else if (c.isHighSurrogate()) clean = i + 1 < n && text[i + 1].isLowSurrogate() && (++i, true);
    else if (c.isLowSurrogate()) clean = false;
  }
  if (clean) {
    out = text;
  } else {
    // A lone surrogate is no character: it becomes the replacement character, which
    // every writer and pattern can handle.
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
      const QChar c = text[i];
      if (xmlForbidden(c.unicode())) continue;
      if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
        out += c;
        out += text[++i];
      } else if (c.isSurrogate()) {
        out += QChar(0xFFFD);
      } else {
        out += c;
      }
    }
  }
  if (out.size() > 32000) out = cutUnits(out, 32000) + QChar(0x2026);
  return out;
}

SheetReport cleanReport(const SheetReport& r) {
  SheetReport c;
  c.sheetName = cleanText(r.sheetName);
  c.kind = r.kind;
  c.headerFields = cleanFields(r.headerFields);
  c.schematicPng = r.schematicPng;
  c.style = r.style;
  c.headline = cleanFields(r.headline);
  c.checks = cleanTexts(r.checks);
  c.signOff = cleanTexts(r.signOff);
  c.notes = cleanFields(r.notes);
  c.excelTableFirst = r.excelTableFirst;
  c.excelWholeSheet = r.excelWholeSheet;
  for (const ReportSection& s : r.sections) {
    if (!s.isTable()) {
      c.sections.push_back(ReportSection::fieldSection(
          cleanText(s.title), s.fields ? cleanFields(*s.fields) : std::vector<ReportField>{}, s.role, s.zone));
      if (!s.fields) c.sections.back().fields.reset();
      continue;
    }
    ReportSection t = s;
    t.role = SectionRole::table;
    t.fields.reset();
    t.title = cleanText(s.title);
    t.headers = cleanTexts(*s.headers);
    if (s.writeIn) t.writeIn = cleanText(*s.writeIn);
    if (s.note) t.note = cleanText(*s.note);
    if (s.rows) {
      for (ReportRow& row : *t.rows)
        for (ReportCell& cell : row) cell.text = cleanText(cell.text);
    } else {
      t.rows = std::vector<ReportRow>{};
    }
    c.sections.push_back(std::move(t));
  }
  if (r.chart) {
    ReportChart ch = *r.chart;
    ch.title = cleanText(ch.title);
    ch.xLabel = cleanText(ch.xLabel);
    ch.yLabel = cleanText(ch.yLabel);
    ch.note = cleanText(ch.note);
    c.chart = std::move(ch);
  }
  const UnitsController& units = UnitsController::instance();
  if (!units.isApi()) {
    const QString name = ExportWords::english() || !ExportJob::localizedUnitsName ? units.englishName()
                                                                                  : ExportJob::localizedUnitsName();
    c.headerFields.push_back(
        {cleanText(reportExportTexts(AppStrings::current()).exUnits()), cleanText(name), QString(), false});
  }
  return c;
}

QByteArray renderReport(const SheetReport& report, ReportFormat format, ReportLayout layout,
                        const ReportBranding& branding, ReportColors colors) {
  switch (format) {
    case ReportFormat::excel: return ReportExcel::build(report, colors, layout);
    case ReportFormat::word: return ReportDocx::build(report, colors, branding.company, layout, branding.logo);
    case ReportFormat::pdf: return ReportPdf::build(report, branding, colors, layout);
  }
  throw std::logic_error("unknown format");
}

bool tagsBalance(const QString& xml) {
  std::vector<QStringView> stack;
  const QStringView s(xml);
  const qsizetype n = s.size();
  auto nameStart = [](QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           c == QLatin1Char('_');
  };
  auto nameChar = [&](QChar c) {
    return nameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(':') ||
           c == QLatin1Char('.') || c == QLatin1Char('-');
  };
  qsizetype i = 0;
  while (i < n) {
    const qsizetype lt = s.indexOf(QLatin1Char('<'), i);
    if (lt < 0) break;
    auto skipTo = [&](QLatin1String end) {
      const qsizetype e = s.indexOf(end, lt);
      return e < 0 ? n : e + end.size();
    };
    if (s.mid(lt).startsWith(QLatin1String("<?"))) {
      i = skipTo(QLatin1String("?>"));
      continue;
    }
    if (s.mid(lt).startsWith(QLatin1String("<!--"))) {
      i = skipTo(QLatin1String("-->"));
      continue;
    }
    if (s.mid(lt).startsWith(QLatin1String("<![CDATA["))) {
      i = skipTo(QLatin1String("]]>"));
      continue;
    }
    qsizetype j = lt + 1;
    const bool closing = j < n && s[j] == QLatin1Char('/');
    if (closing) ++j;
    if (j >= n || !nameStart(s[j])) {
      i = lt + 1;
      continue;
    }
    const qsizetype ns = j;
    while (j < n && nameChar(s[j])) ++j;
    const QStringView name = s.mid(ns, j - ns);
    const qsizetype gt = s.indexOf(QLatin1Char('>'), j);
    if (gt < 0) {
      // An opening tag that never closes cannot balance.
      return false;
    }
    const bool selfClosing = s[gt - 1] == QLatin1Char('/');
    i = gt + 1;
    if (selfClosing && !closing) continue;
    if (closing) {
      if (stack.empty() || stack.back() != name) return false;
      stack.pop_back();
    } else {
      stack.push_back(name);
    }
  }
  return stack.empty();
}

std::optional<QString> fileProblem(const QByteArray& bytes, ReportFormat format) {
  if (bytes.size() < 64)
    return QStringLiteral("The file is empty (") + QString::number(bytes.size()) + QStringLiteral(" bytes).");
  if (format == ReportFormat::pdf) {
    if (QLatin1String(bytes.left(5)) != QLatin1String("%PDF-")) return QStringLiteral("The PDF has no header.");
    if (!bytes.right(64).contains("%%EOF")) return QStringLiteral("The PDF has no end.");
    return std::nullopt;
  }
  if (bytes[0] != 'P' || bytes[1] != 'K') return QStringLiteral("Not a zip package.");
  PackageParts parts;
  try {
    parts = unzipParts(bytes);
  } catch (const std::exception& e) {
    return QStringLiteral("The package does not unzip: ") + QString::fromUtf8(e.what());
  }
  auto has = [&](const QString& name) {
    for (const auto& p : parts)
      if (p.first == name) return true;
    return false;
  };
  const QString main =
      format == ReportFormat::word ? QStringLiteral("word/document.xml") : QStringLiteral("xl/workbook.xml");
  for (const QString& need : {QStringLiteral("[Content_Types].xml"), main})
    if (!has(need)) return QStringLiteral("The package has no ") + need + QLatin1Char('.');
  for (const auto& [name, data] : parts) {
    if (!name.endsWith(QLatin1String(".xml")) && !name.endsWith(QLatin1String(".rels"))) continue;
    QStringDecoder dec(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = dec.decode(data);
    if (dec.hasError()) return name + QStringLiteral(" is not UTF-8.");
    for (const QChar c : text)
      if (xmlForbidden(c.unicode())) return name + QStringLiteral(" holds characters XML forbids.");
    if (!tagsBalance(text)) return name + QStringLiteral(" is not well-formed.");
  }
  return std::nullopt;
}

QCoro::Task<OutFile> ExportJob::make(std::function<void(ExportStage)> onStage) const {
  ExportStage stage = ExportStage::report;
  QString kind;
  std::exception_ptr error;
  OutFile file;
  try {
    if (onStage) onStage(ExportStage::report);
    auto building = build();
    const SheetReport raw = co_await building;
    const SheetReport report = cleanReport(raw);
    kind = report.kind;
    stage = ExportStage::render;
    if (onStage) onStage(ExportStage::render);
    auto yielding = delay(std::chrono::milliseconds(16));
    co_await yielding;
    const QByteArray bytes = renderReport(report, format, layout, branding, colors);
    stage = ExportStage::check;
    if (onStage) onStage(ExportStage::check);
    if (const auto problem = fileProblem(bytes, format)) throw BadState(*problem);
    file = OutFile{bytes, safeFileName(report.fileBaseName() + QLatin1Char('.') + extensionOf(format)),
                   mimeTypeOf(format)};
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return file;
  std::optional<ExportFailure> failure;
  try {
    std::rethrow_exception(error);
  } catch (const ExportFailure& f) {
    failure = f;
  } catch (...) {
    failure.emplace(stage, format, layout, error);
  }
  try {
    if (record && !failure->notReadyReason()) record(*failure, kind);
  } catch (...) {
  }
  throw *failure;
}
