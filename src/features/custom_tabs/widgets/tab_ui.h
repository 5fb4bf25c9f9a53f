#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <functional>

class QLabel;
class QToolButton;

// Small pieces the custom-tab screens (and the dashboard's tab tiles) share.
namespace tabui {

// The app bar: a back button, the title (returned through `title`) and the actions.
QWidget* appBar(QWidget* screen, QLabel** title, const QList<QWidget*>& actions, bool back = true);
// A white tool button for an app bar, with a text glyph or a label.
QToolButton* barButton(const QString& text, const QString& objectName, QWidget* parent = nullptr);
QLabel* label(const QString& text, QWidget* parent, int px = 0, bool bold = false, const QString& name = {});

// A card that runs an action when it is clicked or activated by the keyboard.
class TapCard : public QFrame {
  Q_OBJECT
 public:
  explicit TapCard(std::function<void()> onTap, QWidget* parent = nullptr);
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  std::function<void()> onTap_;
};

}  // namespace tabui
