#include "core/widgets/file_icons.h"

#include "core/theme/app_colors.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/material_icons.h"

#include <QGuiApplication>

FileIconChoice fileIconFor(const QString& m, const ColorScheme& cs) {
  auto has = [&m](const char* part) { return m.contains(QLatin1String(part)); };
  if (m == QLatin1String("application/pdf")) return {FileGlyph::pdf, AppColorScheme::accent(cs, AppAccent::red)};
  if (has("word") || has("wordprocessingml")) return {FileGlyph::document, AppColorScheme::accent(cs, AppAccent::blue)};
  if (has("excel") || has("spreadsheetml") || has("ms-excel"))
    return {FileGlyph::table, AppColorScheme::accent(cs, AppAccent::green)};
  if (has("powerpoint") || has("presentationml"))
    return {FileGlyph::slides, AppColorScheme::accent(cs, AppAccent::orange)};
  if (m.startsWith(QLatin1String("image/"))) return {FileGlyph::image, AppColorScheme::accent(cs, AppAccent::purple)};
  if (has("zip")) return {FileGlyph::archive, AppColorScheme::accent(cs, AppAccent::brown)};
  if (m.startsWith(QLatin1String("text/")) || has("json") || has("xml"))
    return {FileGlyph::article, AppColorScheme::accent(cs, AppAccent::teal)};
  return {FileGlyph::attachment, ColorScheme::or_(cs.onSurfaceVariant, cs.onSurface)};
}

QString mimeOfFileName(const QString& name) {
  const int dot = name.lastIndexOf(u'.');
  const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  if (ext == u"jpg" || ext == u"jpeg") return QStringLiteral("image/jpeg");
  if (ext == u"png") return QStringLiteral("image/png");
  if (ext == u"gif") return QStringLiteral("image/gif");
  if (ext == u"webp") return QStringLiteral("image/webp");
  if (ext == u"heic" || ext == u"heif" || ext == u"bmp" || ext == u"tiff") return QStringLiteral("image/") + ext;
  if (ext == u"pdf") return QStringLiteral("application/pdf");
  if (ext == u"doc" || ext == u"docx") return QStringLiteral("application/msword");
  if (ext == u"xls" || ext == u"xlsx" || ext == u"xlsm" || ext == u"csv")
    return QStringLiteral("application/vnd.ms-excel");
  if (ext == u"ppt" || ext == u"pptx") return QStringLiteral("application/vnd.ms-powerpoint");
  if (ext == u"txt" || ext == u"md" || ext == u"log") return QStringLiteral("text/plain");
  if (ext == u"json") return QStringLiteral("application/json");
  if (ext == u"zip") return QStringLiteral("application/zip");
  if (ext == u"xml") return QStringLiteral("application/xml");
  return QStringLiteral("application/octet-stream");
}

namespace {

// The icon set's name of each FileGlyph value, in the order the enum lists them.
constexpr const char* kNames[] = {"picture_as_pdf", "description", "table_chart", "slideshow",
                                  "image",          "folder_zip",  "article",     "attach_file"};
static_assert(std::size(kNames) == std::size_t(FileGlyph::attachment) + 1, "one name per value");

}  // namespace

QIcon fileGlyphIcon(FileGlyph glyph, const QColor& color, int size) {
  return material::icon(QString::fromLatin1(kNames[std::size_t(glyph)]), color, size);
}
