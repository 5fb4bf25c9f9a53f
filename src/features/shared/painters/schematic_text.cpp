#include "features/shared/painters/schematic_text.h"

#include "core/units/unit_text.h"
#include "core/units/units_controller.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLine>
#include <algorithm>
#include <cmath>

namespace schematic_format {

QString num(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  // Rounded as a double and written without a cast, so any finite value is safe.
  const double r = std::round(value);
  QString digits = QString::number(std::abs(r), 'f', 0);
  for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return r < 0 ? QLatin1Char('-') + digits : digits;
}

QString lengthSymbol() { return UnitText::apiSymbol(QStringLiteral("ft")); }

QString ft(double feet) {
  const AppUnit unit = UnitsController::instance().unitFor(UnitKind::length);
  return num(unit.fromBase(feet)) + QLatin1Char(' ') + lengthSymbol();
}

QString decimals3(double value) {
  QString s = QString::number(value, 'f', 3);
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s;
}

QString inch(const std::optional<QString>& text, double diameter) {
  if (text && !text->isEmpty()) return text->endsWith(QLatin1Char('"')) ? *text : *text + QLatin1Char('"');
  return decimals3(diameter) + QLatin1Char('"');
}

}  // namespace schematic_format

namespace {
constexpr QChar kEllipsis(0x2026);
}

SchematicText::SchematicText(const QList<Run>& runs, const QPaintDevice* device, double maxWidth, int maxLines)
    : device_(device), maxWidth_(std::max(maxWidth, 20.0)), maxLines_(maxLines) {
  if (layOut(runs) || maxLines_ <= 0) return;
  // Too many lines: keep the lines that fit and end the last one with an ellipsis. The cut
  // is first measured character by character, then checked by laying the text out; a
  // bisection settles the rare case where shaping makes the measure too generous.
  const int lastStart = layout_->lineAt(maxLines_ - 1).textStart();
  auto shortened = [&](int cut) {
    QList<Run> out;
    int used = 0;
    for (const Run& r : runs) {
      if (used >= cut) break;
      out.append({r.first.left(cut - used), r.second});
      used += static_cast<int>(r.first.size());
    }
    while (!out.isEmpty() && out.back().first.isEmpty()) out.removeLast();
    if (out.isEmpty()) out.append({QString(), runs.front().second});
    QString& tail = out.back().first;
    while (!tail.isEmpty() && (tail.back().isSpace() || tail.back() == QChar::LineSeparator || tail.back() == u'\n'))
      tail.chop(1);
    tail += kEllipsis;
    return out;
  };
  int guess = lastStart;
  {
    double width = 0;
    int pos = 0;
    bool done = false;
    for (const Run& r : runs) {
      const QFontMetricsF metrics(fontOf(r.second), const_cast<QPaintDevice*>(device_));
      const double room = maxWidth_ - metrics.horizontalAdvance(kEllipsis);
      for (const QChar ch : r.first) {
        if (pos >= lastStart) {
          if (ch == u'\n' || ch == QChar::LineSeparator) {
            done = true;
            break;
          }
          width += metrics.horizontalAdvance(ch);
          if (width > room) {
            done = true;
            break;
          }
          guess = pos + 1;
        }
        ++pos;
      }
      if (done) break;
    }
  }
  if (layOut(shortened(guess))) return;
  int lo = lastStart, hi = guess - 1;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (layOut(shortened(mid))) lo = mid;
    else hi = mid - 1;
  }
  layOut(shortened(lo));
}

QFont SchematicText::fontOf(const SchematicTextStyle& style) const {
  QFont f;
  const double dpi = device_ ? device_->logicalDpiY() : 96.0;
  f.setPointSizeF(std::max(style.size, 0.5) * 72.0 / (dpi > 0 ? dpi : 96.0));
  f.setWeight(static_cast<QFont::Weight>(std::clamp(style.weight, 100, 900)));
  f.setItalic(style.italic);
  if (style.letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
  return f;
}

bool SchematicText::layOut(const QList<Run>& runs) {
  QString text;
  QList<QTextLayout::FormatRange> formats;
  struct Span {
    int start, end;
    double lineHeight;
  };
  std::vector<Span> spans;
  for (const Run& r : runs) {
    QString piece = r.first;
    piece.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(text.size());
    range.length = static_cast<int>(piece.size());
    range.format.setFont(fontOf(r.second));
    range.format.setForeground(r.second.color);
    formats.append(range);
    const double lh = r.second.lineHeight > 0 ? r.second.lineHeight * r.second.size : 0;
    spans.push_back({range.start, range.start + range.length, lh});
    text += piece;
  }
  layout_ = std::make_shared<QTextLayout>(text, runs.isEmpty() ? QFont() : fontOf(runs.front().second),
                                          const_cast<QPaintDevice*>(device_));
  layout_->setFormats(formats);
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  option.setAlignment(Qt::AlignLeft);
  option.setWrapMode(std::isfinite(maxWidth_) ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  layout_->setTextOption(option);
  layout_->setCacheEnabled(true);
  layout_->beginLayout();
  double y = 0, width = 0;
  int count = 0;
  bool fits = true;
  while (true) {
    QTextLine line = layout_->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(std::isfinite(maxWidth_) ? maxWidth_ : 1e6);
    double want = 0;
    const int a = line.textStart(), b = line.textStart() + std::max(line.textLength(), 1);
    for (const Span& s : spans)
      if (s.start < b && s.end > a) want = std::max(want, s.lineHeight);
    const double natural = line.height();
    const double h = want > 0 ? want : natural;
    line.setPosition(QPointF(0, y + (h - natural) / 2));
    y += h;
    width = std::max(width, line.naturalTextWidth());
    ++count;
    // Lines past the limit are never shown: stop at the first one that would be needed.
    if (maxLines_ > 0 && count == maxLines_ && line.textStart() + line.textLength() < text.size()) {
      fits = false;
      break;
    }
  }
  layout_->endLayout();
  width_ = width;
  height_ = y;
  lines_ = count;
  return fits;
}

void SchematicText::draw(QPainter& p, QPointF topLeft) const { layout_->draw(&p, topLeft); }
