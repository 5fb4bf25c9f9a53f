#include "features/datasheets/widgets/pipe_band_drawing.h"

#include "core/theme/app_theme.h"
#include "core/widgets/clear_layout.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The steel shading, top to bottom of the shape it fills.
QLinearGradient steel(double top, double bottom) {
  QLinearGradient g(0, top, 0, bottom);
  g.setColorAt(0, QColor(0xFF424242));
  g.setColorAt(0.25, QColor(0xFF000000));
  g.setColorAt(0.5, QColor(0xFF616161));
  g.setColorAt(0.75, QColor(0xFF000000));
  g.setColorAt(1.0, QColor::fromRgba(0xDD000000));
  return g;
}

QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

QColor at(QColor c, double opacity) {
  c.setAlphaF(opacity);
  return c;
}

// The painted joint; its bands come from the drawing above it.
class JointPainter : public QWidget {
 public:
  explicit JointPainter(const QStringList* bands, QWidget* parent) : QWidget(parent), bands_(bands) {
    setFixedHeight(PipeBandDrawing::kJointHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double W = width(), H = height();
    const double A = 0.6 * H, T = (H - A) / 2, B = T + A;
    const QPen outline(withOpacity(schemeInForce().onSurface, 30), 1);
    // Body.
    QPainterPath body;
    body.addRoundedRect(QRectF(QPointF(20, T), QPointF(W - 20, B)), 2, 2);
    p.fillPath(body, steel(T, B));
    p.strokePath(body, outline);
    // The coupling.
    QPainterPath coupling;
    coupling.addRoundedRect(QRectF(QPointF(0, T - 4), QPointF(24, B + 4)), 3, 3);
    p.fillPath(coupling, steel(T - 4, B + 4));
    p.strokePath(coupling, outline);
    // The pin.
    QPainterPath pin;
    pin.moveTo(W - 20, T);
    pin.lineTo(W, T + 0.15 * A);
    pin.lineTo(W, T + 0.85 * A);
    pin.lineTo(W - 20, B);
    pin.closeSubpath();
    p.fillPath(pin, steel(T, B));
    p.strokePath(pin, outline);
    p.setPen(QPen(QColor::fromRgba(0x4DFFFFFF), 1));
    for (double x = W - 17; x < W - 2; x += 3.5) {
      const double d = x - (W - 20);
      p.drawLine(QPointF(x, T + 0.15 * d), QPointF(x, B - 0.15 * d));
    }
    // Bands, packed from the left.
    for (int i = 0; i < bands_->size(); ++i) {
      const QColor c = PipeBandDrawing::bandColor(bands_->at(i));
      const QRectF r = PipeBandDrawing::bandRect(i, H);
      QLinearGradient g(0, r.top(), 0, r.bottom());
      g.setColorAt(0, at(c, 0.7));
      g.setColorAt(0.3, at(c, 1.0));
      g.setColorAt(0.7, at(c, 0.9));
      g.setColorAt(1.0, at(c, 0.6));
      p.fillRect(r, g);
      p.setPen(QPen(QColor::fromRgba(0xCCFFFFFF), 1.2));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r);
    }
  }

 private:
  const QStringList* bands_;
};

}  // namespace

QColor PipeBandDrawing::bandColor(const QString& word) {
  static const QHash<QString, quint32> table{
      {"BLACK", 0xFF000000},  {"WHITE", 0xFFFFFFFF},  {"RED", 0xFFF44336},    {"BLUE", 0xFF2196F3},
      {"BULE", 0xFF2196F3},   {"GREEN", 0xFF4CAF50},  {"YELLOW", 0xFFFFEB3B}, {"ORANGE", 0xFFFF9800},
      {"PURPLE", 0xFF9C27B0}, {"GRAY", 0xFF9E9E9E},   {"GREY", 0xFF9E9E9E},   {"BROWN", 0xFF795548},
      {"PINK", 0xFFE91E63},   {"SILVER", 0xFFBDBDBD},
  };
  return QColor::fromRgba(table.value(word.toUpper(), 0xFF9E9E9E));
}

QStringList PipeBandDrawing::bandsDrawn(const std::optional<QString>& band1, const std::optional<QString>& band2,
                                        const std::optional<QString>& band3) {
  QStringList out;
  for (const auto* b : {&band1, &band2, &band3})
    if (*b && !(*b)->isEmpty() && **b != QLatin1String("-")) out << **b;
  return out;
}

QRectF PipeBandDrawing::bandRect(int i, double height) {
  const double A = 0.6 * height, T = (height - A) / 2, B = T + A;
  return QRectF(QPointF(32 + 14 * i, T + 1), QPointF(42 + 14 * i, B - 1));
}

PipeBandDrawing::PipeBandDrawing(std::optional<QString> band1, std::optional<QString> band2,
                                 std::optional<QString> band3, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("pipe_band_drawing"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  joint_ = new JointPainter(&bands_, this);
  joint_->setObjectName(QStringLiteral("pipe_band_joint"));
  legend_ = new QWidget(this);
  legendRow_ = new QHBoxLayout(legend_);
  legendRow_->setContentsMargins(0, 0, 0, 0);
  legendRow_->setSpacing(0);
  v->addWidget(joint_);
  v->addWidget(legend_);
  // The joint is drawn left to right in every language: the coupling end stays on the left.
  joint_->setLayoutDirection(Qt::LeftToRight);
  legend_->setLayoutDirection(Qt::LeftToRight);
  setBands(std::move(band1), std::move(band2), std::move(band3));
}

void PipeBandDrawing::setBands(std::optional<QString> band1, std::optional<QString> band2,
                               std::optional<QString> band3) {
  bands_ = bandsDrawn(band1, band2, band3);
  rebuildLegend();
  setVisible(!bands_.isEmpty());
  setSizePolicy(QSizePolicy::Expanding, bands_.isEmpty() ? QSizePolicy::Ignored : QSizePolicy::Fixed);
  joint_->update();
}

void PipeBandDrawing::rebuildLegend() {
  clearLayout(legendRow_);
  const QColor ink = schemeInForce().onSurface;
  legendRow_->addStretch();
  for (int i = 0; i < bands_.size(); ++i) {
    auto* entry = new QWidget(legend_);
    entry->setObjectName(QStringLiteral("pipe_band_legend_%1").arg(i));
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(3);
    auto* swatch = new QLabel(entry);
    swatch->setFixedSize(10, 10);
    swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px; border: 0.5px solid %2;")
                              .arg(bandColor(bands_[i]).name(), rgba(withOpacity(ink, 30))));
    auto* word = new QLabel(bands_[i], entry);
    word->setObjectName(QStringLiteral("word"));
    word->setStyleSheet(QStringLiteral("font-size: 9px; color: %1;").arg(rgba(withOpacity(ink, 60))));
    row->addWidget(swatch);
    row->addWidget(word);
    legendRow_->addWidget(entry);
  }
  legendRow_->addStretch();
}
