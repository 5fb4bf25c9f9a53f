#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class QToolButton;
struct ColorScheme;

// Small views the sheet frame's screens share.

// One line of text cut with an ellipsis where it does not fit, laid out in the text's own
// direction unless told.
class ElidedLabel : public QWidget {
  Q_OBJECT
 public:
  explicit ElidedLabel(QString text = QString(), QWidget* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& text);
  void setColor(const QColor& c);
  // Whether the whole text is shown (nothing was cut).
  bool isWhole() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  QColor color_;
};

// A short text in bold small letters in a colour, on a light tint of it.
class SheetBadge : public QWidget {
  Q_OBJECT
 public:
  SheetBadge(QString text, QColor color, QWidget* parent = nullptr);
  void setText(const QString& text);
  const QString& text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  QColor color_;
};

namespace sheetviews {
// Buttons of the dialogs: a text button, a filled one, and a filled one in the error colours.
QPushButton* textButton(const QString& text, QWidget* parent);
QPushButton* filledButton(const QString& text, QWidget* parent);
QPushButton* dangerButton(const QString& text, QWidget* parent);
QPushButton* dangerTextButton(const QString& text, QWidget* parent);
void setTitleFont(QWidget* w);
}  // namespace sheetviews
