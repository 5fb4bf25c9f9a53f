#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QHBoxLayout;

// The colour-band marking of a casing or tubing joint: a side view of one joint with up to
// three bands near its coupling, and a legend naming each band. With no band it shows nothing
// and takes no room.
class PipeBandDrawing : public QWidget {
  Q_OBJECT
 public:
  PipeBandDrawing(std::optional<QString> band1, std::optional<QString> band2, std::optional<QString> band3,
                  QWidget* parent = nullptr);
  void setBands(std::optional<QString> band1, std::optional<QString> band2, std::optional<QString> band3);

  // The colour of a band word, upper-cased and compared as it stands; grey 0xFF9E9E9E for a
  // word the table lacks.
  static QColor bandColor(const QString& word);
  // The words drawn, in order: those present, not empty and not "-".
  static QStringList bandsDrawn(const std::optional<QString>& band1, const std::optional<QString>& band2,
                                const std::optional<QString>& band3);
  // Band i from x = 32 + 14 i to 42 + 14 i, inside the body (which is 0.6 of the height).
  static QRectF bandRect(int i, double height = 46);
  const QStringList& bands() const { return bands_; }

  static constexpr int kJointHeight = 46;

 private:
  void rebuildLegend();
  QStringList bands_;
  QWidget* joint_ = nullptr;
  QWidget* legend_ = nullptr;
  QHBoxLayout* legendRow_ = nullptr;
};
