/*
 * Draws the product's logo, wordmark and splash, and supplies outline paths for outside brands.
 * KestroveSplash stacks a KestroveMark over its content or a progress bar, and KestroveMark in
 * turn stacks the logo, wordmark and tagline as its flags ask. The tagline comes from one callback
 * shared by all marks, with a built-in English text behind it.
 */
#include "core/widgets/brand_views.h"
#include "core/widgets/drop_shadow.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <functional>

namespace {
std::function<QString()> g_tagline;

// The rig logo: a derrick over the drill floor on the brand blue.
const char* kLogoSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#1B5286"/><stop offset="1" stop-color="#082744"/></linearGradient></defs>
<rect width="100" height="100" rx="22" fill="url(#g)"/>
<path d="M50 14 L70 78 H63 L50 32 L37 78 H30 Z" fill="#F06422"/>
<path d="M41 52 H59 M38 63 H62 M44 41 H56" stroke="#F06422" stroke-width="3"/>
<rect x="22" y="78" width="56" height="6" rx="2" fill="#FFFFFF"/>
<circle cx="50" cy="14" r="4" fill="#FFFFFF"/>
</svg>)svg";
}  // namespace

KestroveLogo::KestroveLogo(int size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size, size);
  setAccessibleName(QStringLiteral("Kestrove drilling rig logo"));
  addDropShadow(this, 24, 10, QColor::fromRgba(0x40000000));
}

void KestroveLogo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  // The 0.22 matches the drawing's corner radius of 22 on a 100-unit box, so the clip follows its
  // corners at each size: 112 pixels gives a radius of 24.64.
  clip.addRoundedRect(QRectF(rect()), width() * 0.22, height() * 0.22);
  p.setClipPath(clip);
  // The drawing is parsed at each paint and rendered as vectors to the widget's rectangle, so no
  // picture is kept per size.
  QSvgRenderer renderer{QByteArray(kLogoSvg)};
  renderer.render(&p, QRectF(rect()));
}

KestroveWordmark::KestroveWordmark(double fontSize, QWidget* parent) : QWidget(parent) {
  font_ = font();
  // The cast drops the fraction, so 33.6 becomes 33; the lower bound of 1 is there because a
  // font's pixel size must be above zero.
  font_.setPixelSize(std::max(1, static_cast<int>(fontSize)));
  font_.setWeight(QFont::ExtraBold);
  font_.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  setAccessibleName(QStringLiteral("Kestrove"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KestroveWordmark::sizeHint() const {
  const QFontMetrics m(font_);
  // The 4 extra pixels leave 2 on each side, matching the 2 that paintEvent starts from. The text
  // measured here must stay equal to kLeading followed by kTrailing, or the hint no longer fits
  // what is drawn.
  return {m.horizontalAdvance(QStringLiteral("Kestrove")) + 4, static_cast<int>(m.height() * 1.1)};
}

void KestroveWordmark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font_);
  const QFontMetrics m(font_);
  // Baseline that centres the line: with height 44, ascent 31 and descent 9 it is 33, so the text
  // spans 2 to 42.
  const int y = (height() + m.ascent() - m.descent()) / 2;
  p.setPen(Qt::white);
  p.drawText(2, y, kLeading);
  p.setPen(QColor::fromRgba(0xFFF06422));
  // The orange part starts where the white part's advance ends, measured in the same font so that
  // the letter spacing counts.
  p.drawText(2 + m.horizontalAdvance(kLeading), y, kTrailing);
}

KestroveMark::KestroveMark(int size, bool wordmark, bool tagline, QWidget* parent) : QWidget(parent) {
  setObjectName("kestroveMark");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(new KestroveLogo(size), 0, Qt::AlignHCenter);
  // The tagline depends on the wordmark: asking for it alone still gives just the logo.
  if (!wordmark) return;
  // The gap and the wordmark scale with the logo: a size of 112 gives a gap of 20 and a font size
  // of 33.6.
  v->addSpacing(static_cast<int>(size * 0.18));
  v->addWidget(new KestroveWordmark(size * 0.3), 0, Qt::AlignHCenter);
  if (!tagline) return;
  v->addSpacing(8);
  // The text is read once, at construction; a source set afterwards does not change this label.
  auto* t = new QLabel(taglineText());
  t->setObjectName("kestroveTagline");
  t->setAlignment(Qt::AlignCenter);
  QFont f = t->font();
  f.setPixelSize(15);
  f.setWeight(QFont::Medium);
  f.setItalic(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
  t->setFont(f);
  t->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.8);"));
  v->addWidget(t, 0, Qt::AlignHCenter);
}

void KestroveMark::setTaglineSource(std::function<QString()> source) { g_tagline = std::move(source); }

QString KestroveMark::taglineText() {
  if (g_tagline) {
    const QString t = g_tagline();
    // An empty answer counts as no tagline yet and falls through to the English text.
    if (!t.isEmpty()) return t;
  }
  return QString::fromUtf8("Assign me\u2026 it\u2019s done.");
}

KestroveSplash::KestroveSplash(QWidget* content, QWidget* parent) : QWidget(parent) {
  setObjectName("kestroveSplash");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 24, 24, 24);
  // This stretch and the one at the end share the spare height, keeping the block centred
  // vertically.
  v->addStretch();
  v->addWidget(new KestroveMark(112, true, true), 0, Qt::AlignHCenter);
  v->addSpacing(36);
  if (content) {
    // Adding the content to the layout makes it a child of the splash, which then deletes it along
    // with itself.
    v->addWidget(content, 0, Qt::AlignHCenter);
  } else {
    auto* bar = new QProgressBar;
    bar->setObjectName("splash-progress");
    // A range of 0 to 0 puts QProgressBar in its busy mode, with no percentage to report.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(140, 3);
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: rgba(255,255,255,0.2); border: none; border-radius: 2px; }"
                       "QProgressBar::chunk { background: #F06422; border-radius: 2px; }"));
    v->addWidget(bar, 0, Qt::AlignHCenter);
  }
  v->addStretch();
}

void KestroveSplash::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The gradient is rebuilt from the current height, so both end colours stay at the window's
  // edges after a resize.
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor::fromRgba(0xFF123D66));
  g.setColorAt(1, QColor::fromRgba(0xFF082744));
  p.fillRect(rect(), g);
}

// The outline is SVG path data; a value outside the enum gives an empty string.
QString brandMarkPath(BrandMark mark) {
  // Simplified outlines of each brand's published glyph on a 24 by 24 box.
  switch (mark) {
    // clang-format off
    case BrandMark::windows: return "M3 5.5 10.5 4.5V11.5H3ZM11.5 4.3 21 3V11.5H11.5ZM3 12.5H10.5V19.5L3 18.5ZM11.5 12.5H21V21L11.5 19.7Z";
    case BrandMark::googlePlay: return "M4 2.5 14.5 12 4 21.5C3.6 21.3 3.5 20.9 3.5 20.4V3.6C3.5 3.1 3.6 2.7 4 2.5ZM15.5 13 18 15.5 6 22ZM15.5 11 6 2 18 8.5ZM19 9.2 21.5 10.6C22.3 11.1 22.3 12.9 21.5 13.4L19 14.8 16.3 12Z";
    case BrandMark::facebook: return "M14 8V6.5C14 5.7 14.5 5.5 15 5.5H17V2H14C11 2 10 4 10 6.2V8H7.5V12H10V22H14V12H16.8L17.2 8Z";
    case BrandMark::youtube: return "M22 8.2C21.8 6.6 20.9 5.6 19.3 5.4 16.9 5 12 5 12 5S7.1 5 4.7 5.4C3.1 5.6 2.2 6.6 2 8.2 1.7 10.8 1.7 13.2 2 15.8 2.2 17.4 3.1 18.4 4.7 18.6 7.1 19 12 19 12 19S16.9 19 19.3 18.6C20.9 18.4 21.8 17.4 22 15.8 22.3 13.2 22.3 10.8 22 8.2ZM10 15V9L15.2 12Z";
    // Direction matters: the outer square and the radius 3 circle run clockwise, the radius 5 and
    // 1.2 circles the other way. The ring and the dot are thus cut out under nonzero filling as
    // well as odd-even.
    case BrandMark::instagram: return "M7.5 2H16.5C19.5 2 22 4.5 22 7.5V16.5C22 19.5 19.5 22 16.5 22H7.5C4.5 22 2 19.5 2 16.5V7.5C2 4.5 4.5 2 7.5 2ZM12 7A5 5 0 1 0 12 17 5 5 0 1 0 12 7ZM12 9A3 3 0 1 1 12 15 3 3 0 1 1 12 9ZM17.5 5.3A1.2 1.2 0 1 0 17.5 7.7 1.2 1.2 0 1 0 17.5 5.3Z";
    case BrandMark::tiktok: return "M16.5 2H13V15.5C13 17 11.8 18.2 10.3 18.2S7.6 17 7.6 15.5 8.8 12.8 10.3 12.8C10.6 12.8 10.9 12.9 11.2 13V9.4C10.9 9.3 10.6 9.3 10.3 9.3 6.9 9.3 4.1 12.1 4.1 15.5S6.9 21.7 10.3 21.7 16.5 18.9 16.5 15.5V8.6C17.8 9.5 19.3 10 21 10V6.6C18.5 6.6 16.5 4.6 16.5 2Z";
    case BrandMark::x: return "M17.8 3H21L14 11 22.2 21H15.8L10.8 14.6 5 21H1.8L9.3 12.4 1.5 3H8L12.6 8.9ZM16.7 19.2H18.5L7.1 4.7H5.2Z";
    case BrandMark::linkedin: return "M4.5 3A2 2 0 1 0 4.5 7 2 2 0 1 0 4.5 3ZM3 8.5H6V21H3ZM9 8.5H11.9V10.2C12.4 9.3 13.6 8.3 15.5 8.3 19 8.3 20 10.6 20 13.6V21H17V14.3C17 12.6 16.7 11.2 14.9 11.2 13.1 11.2 12 12.4 12 14.3V21H9Z";
      // clang-format on
  }
  return {};
}
