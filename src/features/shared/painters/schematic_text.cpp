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
  // The layout's text has two isolate marks around each run of right-to-left text:
  // positions are mapped back to the runs as given.
  bool anyRtl = false;
  for (const Run& r : runs) anyRtl = anyRtl || r.first.isRightToLeft();
  const int lastStart = [&] {
    const int at = layout_->lineAt(maxLines_ - 1).textStart();
    int layoutStart = 0, sourceStart = 0;
    for (const Run& r : runs) {
      const int len = static_cast<int>(r.first.size()), marks = anyRtl ? 2 : 0;
      if (at < layoutStart + len + marks) return sourceStart + std::clamp(at - layoutStart - marks / 2, 0, len);
      layoutStart += len + marks;
      sourceStart += len;
    }
    return sourceStart;
  }();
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
  // Right-to-left words (the Arabic catalogue) read in their own direction: the text takes
  // the direction of its first run, and each run is isolated, so a value after a word
  // stays where that language puts it and a translated detail under an English title
  // reads right to left on its own line.
  bool anyRtl = false;
  for (const Run& r : runs) anyRtl = anyRtl || r.first.isRightToLeft();
  const bool rtl = !runs.isEmpty() && runs.front().first.isRightToLeft();
  for (const Run& r : runs) {
    QString piece = r.first;
    piece.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (anyRtl) {
      // The line break stays outside the isolate, which ends at a paragraph's end.
      const bool leadingBreak = piece.startsWith(QChar::LineSeparator);
      if (leadingBreak) piece.remove(0, 1);
      piece = QChar(0x2068) + piece + QChar(0x2069);
      if (leadingBreak) piece.prepend(QChar::LineSeparator);
    }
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
  option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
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
  if (rtl)  // right-to-left lines end at the text's right edge
    for (int i = 0; i < layout_->lineCount(); ++i) {
      QTextLine line = layout_->lineAt(i);
      line.setPosition(QPointF(width - line.naturalTextWidth(), line.position().y()));
    }
  width_ = width;
  height_ = y;
  lines_ = count;
  return fits;
}

void SchematicText::draw(QPainter& p, QPointF topLeft) const { layout_->draw(&p, topLeft); }
