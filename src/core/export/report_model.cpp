#include "core/export/report_model.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include "core/l10n/app_strings.h"
#include "core/units/unit_text.h"
#include "l10n/report_export_texts.h"
#include "l10n/reports_texts.h"

namespace {

template <typename E, size_t N>
QString nameIn(E v, const char* const (&names)[N]) {
  const auto i = static_cast<size_t>(v);
  return i < N ? QLatin1String(names[i]) : QString();
}

}  // namespace

QString enumName(ReportStyle v) { return nameIn(v, {"standard", "engineeringPage"}); }
QString enumName(SectionRole v) { return nameIn(v, {"inputs", "outputs", "table"}); }
QString enumName(ReportZone v) { return nameIn(v, {"data", "pumping", "wide"}); }
QString enumName(ReportAlign v) { return nameIn(v, {"left", "center", "right"}); }
QString enumName(ReportFormat v) { return nameIn(v, {"pdf", "word", "excel"}); }
QString enumName(ReportLayout v) { return nameIn(v, {"onePage", "multiPage"}); }
QString enumName(ReportColors v) { return nameIn(v, {"color", "blackAndWhite"}); }
QString enumName(ExportStage v) { return nameIn(v, {"report", "render", "check", "deliver"}); }
QString enumName(ExportAction v) { return nameIn(v, {"share", "save", "print"}); }
QString enumName(FileStage v) { return nameIn(v, {"reading", "uploading", "done", "failed"}); }
QString enumName(DeliveredHow v) {
  return nameIn(v, {"saved", "downloaded", "shared", "sharedInstead", "savedInstead", "printed", "printedToFile"});
}
QString enumName(DeliveryProblem v) {
  return nameIn(v, {"fileInUse", "noPermission", "noSpace", "blocked", "needsAccount", "unsupported", "unknown"});
}

ReportField ReportField::measure(const QString& label, const QString& storedValue, const QString& apiSymbol, bool key) {
  const auto [unit, value] = UnitText::report(storedValue, apiSymbol);
  return ReportField{label, value, unit, key};
}

ReportField ReportField::quantity(const QString& label, double value, UnitKind kind, int decimals, bool key) {
  return ReportField{label, UnitText::reportFigure(value, kind, decimals), UnitText::symbol(kind), key};
}

QString ReportField::display() const { return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit; }

bool ReportSection::isEmpty() const {
  if (!headers) return !fields || fields->empty();
  // A table without columns has nothing to show either.
  return !rows || rows->empty() || headers->empty();
}

ReportSection ReportSection::fieldSection(const QString& title, std::vector<ReportField> fields, SectionRole role,
                                          ReportZone zone) {
  ReportSection s;
  s.title = title;
  s.fields = std::move(fields);
  s.role = role;
  s.zone = zone;
  return s;
}

ReportSection ReportSection::table(const QString& title, std::vector<QString> headers, std::vector<ReportRow> rows,
                                   ReportZone zone) {
  ReportSection s;
  s.title = title;
  s.role = SectionRole::table;
  s.zone = zone;
  s.headers = std::move(headers);
  s.rows = std::move(rows);
  return s;
}

ReportSection ReportSection::unitTable(const std::vector<QString>& headings, const std::vector<ReportRow>& rows,
                                       const QString& title, std::optional<QString> writeIn, ReportZone zone) {
  return unitTable(headings, std::vector<ReportRow>(rows), title, std::move(writeIn), zone);
}

ReportSection ReportSection::unitTable(const std::vector<QString>& headings, std::vector<ReportRow>&& rows,
                                       const QString& title, std::optional<QString> writeIn, ReportZone zone) {
  static const QStringList sizeHeadings = {QStringLiteral("OD"),           QStringLiteral("ID"),
                                           QStringLiteral("Size"),         QStringLiteral("Shoe size"),
                                           QStringLiteral("Hole size"),    QStringLiteral("Pipe OD"),
                                           QStringLiteral("Hole / casing")};
  const AppLocalizations& words = AppStrings::current();
  const QStringList localSizes = {reportsTexts(words).exShoeSize(), reportsTexts(words).exHoleSize(),
                                  reportExportTexts(words).exPipeOd(), reportsTexts(words).exHoleCasing()};
  std::vector<std::optional<QString>> units;
  std::vector<QString> shown;
  for (const QString& h : headings) {
    if (const auto api = UnitText::apiUnitOf(h)) {
      units.push_back(api);
      const auto kind = UnitText::kindOfApi(*api);
      shown.push_back(kind ? UnitText::relabel(h, *kind) : h);
    } else {
      // The size columns are known by their English headings and, since reports are written in
      // the user's language, by those headings' texts in that language too.
      const QString t = h.trimmed();
      const bool size = sizeHeadings.contains(t) || localSizes.contains(t);
      units.push_back(size ? std::optional<QString>(QStringLiteral("in")) : std::nullopt);
      shown.push_back(h);
    }
  }
  // A column in its stored unit reads as it stands: its cells need no conversion.
  for (auto& api : units) {
    if (!api) continue;
    const auto kind = UnitText::kindOfApi(*api);
    if (!kind || UnitText::unit(*kind).isBase()) api.reset();
  }
  for (ReportRow& r : rows) {
    for (size_t i = 0; i < r.size() && i < units.size(); ++i) {
      if (!units[i] || r[i].formula) continue;
      if (r[i].figure) r[i].text = UnitText::reportFigure(*r[i].figure, *UnitText::kindOfApi(*units[i]), r[i].decimals);
      else r[i].text = UnitText::report(r[i].text, *units[i]).second;
    }
  }
  ReportSection s = table(title, std::move(shown), std::move(rows), zone);
  s.writeIn = std::move(writeIn);
  return s;
}

SheetReport SheetReport::withSchematic(std::optional<QByteArray> png) const {
  SheetReport r = *this;
  r.schematicPng = std::move(png);
  return r;
}

QString SheetReport::fileBaseName() const {
  QString out;
  bool gap = false;
  const auto cps = sheetName.toUcs4();
  for (char32_t cp : cps) {
    if (QChar::isLetterOrNumber(cp)) {
      if (gap && !out.isEmpty()) out += QLatin1Char('_');
      gap = false;
      out += QString::fromUcs4(&cp, 1);
    } else {
      gap = true;
    }
  }
  // Underscores are not letters, so runs of them already fold into the gaps above.
  return out.isEmpty() ? kind : out;
}

QString ExportWords::codeOf(const QString& localeName) {
  int cut = localeName.size();
  for (int i = 0; i < localeName.size(); ++i)
    if (localeName[i] == QLatin1Char('_') || localeName[i] == QLatin1Char('-')) {
      cut = i;
      break;
    }
  return localeName.left(cut);
}

QString ExportWords::code() { return codeOf(localeNameOf(AppStrings::current())); }

bool ReportImages::fits(const QByteArray& bytes) {
  QByteArray copy = bytes;
  QBuffer buf(&copy);
  if (!buf.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&buf);
  const QByteArray format = reader.format();
  if (format != "png" && format != "jpeg" && format != "jpg") return false;
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return false;
  if (size.width() > kMaxSide || size.height() > kMaxSide) return false;
  return static_cast<qint64>(size.width()) * size.height() <= kMaxPixels;
}

QByteArray grayscalePng(const QByteArray& bytes) {
  if (!ReportImages::fits(bytes)) return bytes;
  QImage img;
  if (!img.loadFromData(bytes)) return bytes;
  img = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const int g = qGray(line[x]);
      line[x] = qRgba(g, g, g, qAlpha(line[x]));
    }
  }
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  if (!img.save(&buf, "PNG")) return bytes;
  return out;
}
