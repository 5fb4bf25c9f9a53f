#pragma once

#include "features/files/widgets/store_icons.h"

#include <QIcon>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

// Small views the store's screens and sheets share.
namespace storeviews {

// A rounded chip: checkable, its own colours when checked.
QPushButton* chip(const QString& text, QWidget* parent, const QIcon& icon = {});
// The bar at the top of a bottom sheet.
QWidget* dragHandle(QWidget* parent);
// A title in the medium title style.
QLabel* sheetTitle(const QString& text, QWidget* parent);
// A muted, wrapping text.
QLabel* mutedText(const QString& text, QWidget* parent);
// Keeps a one-line label at the leading edge of its layout direction (a label on its own
// aligns by its text's direction, so a Latin title would sit at the left of an Arabic bar).
void alignToStart(QLabel* label);
// An icon button of an app bar or a row, with its tooltip as its accessible name.
class IconButton : public QPushButton {
  Q_OBJECT
 public:
  IconButton(StoreIcon icon, const QString& tooltip, QWidget* parent, int size = 22);
  void setGlyph(StoreIcon icon);
  void setGlyphColor(const QColor& c);
  void setTip(const QString& tooltip);
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void refresh();
  StoreIcon icon_;
  QColor color_;
  int size_;
};

// One row of a list: a leading icon, a title and a subtitle, and a trailing widget; a tap
// runs `onTap`. Selected rows are tinted.
class ListTile : public QWidget {
  Q_OBJECT
 public:
  ListTile(QWidget* parent = nullptr);
  void setLeading(QWidget* w);
  void setLeadingIcon(const QIcon& icon, int size = 24);
  void setTitle(const QString& text);
  void setSubtitle(const QString& text);
  // A small icon in front of the subtitle (status marks), with its tooltip.
  void addSubtitleIcon(const QIcon& icon, const QString& tooltip, const QString& name);
  void setTrailing(QWidget* w);
  void setSelected(bool on);
  bool isSelected() const { return selected_; }
  QString title() const;
  QString subtitle() const;
  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }

 signals:
  void tapped();
  void longPressed();

 protected:
  void changeEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void alignTexts();
  QWidget* leading_ = nullptr;
  QWidget* trailing_ = nullptr;
  QLabel* title_;
  QLabel* subtitle_;
  QHBoxLayout* row_;
  QHBoxLayout* subRow_;
  QWidget* subLine_;
  bool selected_ = false;
  bool hover_ = false;
  qint64 pressedAt_ = -1;
};

}  // namespace storeviews
