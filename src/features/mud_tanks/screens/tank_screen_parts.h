#pragma once

#include "features/mud_tanks/widgets/tank_dialog_frame.h"
#include "features/mud_tanks/widgets/tank_icons.h"

#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;

// The bar at the top of the tank pages: a back arrow while there is a page to go back to,
// the title and the page's action buttons.
class TankAppBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 56;
  explicit TankAppBar(QWidget* parent = nullptr, bool centredTitle = false);
  void setTitle(const QString& title);
  QLabel* title() const { return title_; }
  QToolButton* addAction(TankIcon icon, const QString& tooltip, const QString& objectName,
                         std::function<void()> onClick);
  void addWidget(QWidget* w);
  // Replaces the back arrow's action (the default pops the page through its navigator).
  void setBack(std::function<void()> onBack) { onBack_ = std::move(onBack); }

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void _alignTitle();
  bool centred_ = false;
  QToolButton* back_;
  QLabel* title_;
  QHBoxLayout* actions_;
  std::function<void()> onBack_;
};

// A dialog with one line of text: a new name, or a system's name to change.
class TankNameDialog : public TankDialogFrame {
  Q_OBJECT
 public:
  using Result = QString;
  struct Texts {
    QString title;
    QString label;  // empty: no label
    QString hint;
    QString ok;
  };
  // With `needsText`, the main action does nothing while the field is empty.
  TankNameDialog(Texts texts, QString initial, bool needsText, QString objectName);
  static QCoro::Task<std::optional<QString>> ask(QWidget* context, Texts texts, QString initial, bool needsText,
                                                 QString objectName);

 private:
  QLineEdit* field_;
};

// The question that leaves the board editor: "cancel", "discard" or "keep".
class UnsavedChangesDialog : public TankDialogFrame {
  Q_OBJECT
 public:
  using Result = QString;
  UnsavedChangesDialog();
};

// A button of an icon over a one-line bold label on a colour (the system page's row).
QWidget* tankActionButton(const QString& label, TankIcon icon, const QColor& color, const QString& objectName,
                          std::function<void()> onClick, QWidget* parent);
