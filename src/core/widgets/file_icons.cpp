#include "core/widgets/file_icons.h"

#include "core/theme/app_colors.h"
#include "core/theme/color_scheme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

FileIconChoice fileIconFor(const QString& m, const ColorScheme& cs) {
  auto has = [&m](const char* part) { return m.contains(QLatin1String(part)); };
  if (m == QLatin1String("application/pdf")) return {FileGlyph::pdf, AppColorScheme::accent(cs, AppAccent::red)};
  if (has("word") || has("wordprocessingml")) return {FileGlyph::document, AppColorScheme::accent(cs, AppAccent::blue)};
  if (has("excel") || has("spreadsheetml") || has("ms-excel")) return {FileGlyph::table, AppColorScheme::accent(cs, AppAccent::green)};
  if (has("powerpoint") || has("presentationml")) return {FileGlyph::slides, AppColorScheme::accent(cs, AppAccent::orange)};
  if (m.startsWith(QLatin1String("image/"))) return {FileGlyph::image, AppColorScheme::accent(cs, AppAccent::purple)};
  if (has("zip")) return {FileGlyph::archive, AppColorScheme::accent(cs, AppAccent::brown)};
  if (m.startsWith(QLatin1String("text/")) || has("json") || has("xml")) return {FileGlyph::article, AppColorScheme::accent(cs, AppAccent::teal)};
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
  if (ext == u"xls" || ext == u"xlsx" || ext == u"xlsm" || ext == u"csv") return QStringLiteral("application/vnd.ms-excel");
  if (ext == u"ppt" || ext == u"pptx") return QStringLiteral("application/vnd.ms-powerpoint");
  if (ext == u"txt" || ext == u"md" || ext == u"log") return QStringLiteral("text/plain");
  if (ext == u"json") return QStringLiteral("application/json");
  if (ext == u"zip") return QStringLiteral("application/zip");
  if (ext == u"xml") return QStringLiteral("application/xml");
  return QStringLiteral("application/octet-stream");
}

namespace {

// A page with a folded corner, in a 24-unit box.
QPainterPath page() {
  QPainterPath p;
  p.moveTo(6, 3);
  p.lineTo(14, 3);
  p.lineTo(19, 8);
  p.lineTo(19, 21);
  p.lineTo(6, 21);
  p.closeSubpath();
  return p;
}

void paintGlyph(QPainter& p, FileGlyph g, const QColor& c) {
  QPen pen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  auto label = [&](const char* text) {
    p.drawPath(page());
    QFont f = QGuiApplication::font();
    f.setBold(true);
    f.setPixelSize(6);
    p.setFont(f);
    p.drawText(QRectF(4, 11, 17, 8), Qt::AlignCenter, QString::fromLatin1(text));
  };
  switch (g) {
    case FileGlyph::pdf: label("PDF"); break;
    case FileGlyph::document:
      p.drawPath(page());
      for (int y : {11, 14, 17}) p.drawLine(QPointF(9, y), QPointF(16, y));
      break;
    case FileGlyph::table:
      p.drawRoundedRect(QRectF(4, 5, 16, 14), 2, 2);
      p.drawLine(QPointF(4, 10), QPointF(20, 10));
      p.drawLine(QPointF(4, 14.5), QPointF(20, 14.5));
      p.drawLine(QPointF(10, 5), QPointF(10, 19));
      break;
    case FileGlyph::slides:
      p.drawRoundedRect(QRectF(3, 5, 18, 12), 2, 2);
      p.drawLine(QPointF(12, 17), QPointF(12, 20));
      p.drawLine(QPointF(8, 21), QPointF(16, 21));
      break;
    case FileGlyph::image:
      p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
      p.drawEllipse(QPointF(9, 9), 1.6, 1.6);
      p.drawPolyline(QPolygonF({QPointF(5, 18), QPointF(10, 13), QPointF(13, 16), QPointF(15, 14), QPointF(19, 18)}));
      break;
    case FileGlyph::archive:
      p.drawRoundedRect(QRectF(4, 6, 16, 14), 2, 2);
      p.drawLine(QPointF(4, 6), QPointF(8, 3));
      p.drawLine(QPointF(8, 3), QPointF(12, 6));
      for (int y : {9, 12, 15}) p.drawLine(QPointF(12, y), QPointF(14, y));
      break;
    case FileGlyph::article:
      p.drawRoundedRect(QRectF(5, 4, 14, 16), 2, 2);
      for (int y : {8, 11, 14}) p.drawLine(QPointF(8, y), QPointF(16, y));
      p.drawLine(QPointF(8, 17), QPointF(13, 17));
      break;
    case FileGlyph::attachment: {
      QPainterPath clip;
      clip.moveTo(15, 7);
      clip.lineTo(15, 16);
      clip.arcTo(QRectF(9, 13, 6, 6), 0, -180);
      clip.lineTo(9, 6);
      clip.arcTo(QRectF(9, 3, 8, 6), 180, -180);
      clip.lineTo(17, 15);
      p.drawPath(clip);
      break;
    }
  }
}

}  // namespace

QIcon fileGlyphIcon(FileGlyph glyph, const QColor& color, int size) {
  QIcon icon;
  for (qreal dpr : {1.0, 2.0}) {
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    paintGlyph(p, glyph, color);
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}
