#pragma once

#include "features/mud_tanks/widgets/tank_dialog_frame.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QStringList>
#include <optional>

class MudTankController;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The combine groups of one tank system: create, edit, colour and delete them. Every change
// goes through the controller, which levels the group's tanks and saves the system.
class GroupManagementDialog : public TankDialogFrame {
  Q_OBJECT
 public:
  using Result = bool;
  GroupManagementDialog(MudTankController& controller, QString systemId);

  static QCoro::Task<void> show(QWidget* context, MudTankController& controller, QString systemId);
  // The 20 colours offered: the primary shades of the standard palette, then black.
  static const QList<quint32>& swatches();

  bool isEditing() const;
  const std::optional<QString>& editingGroup() const { return editing_; }
  qint64 color() const { return color_; }
  const QStringList& selectedTanks() const { return selected_; }

 private:
  void _build();
  void _buildMain();
  void _buildEdit();
  void _startAdd();
  void _startEdit(const QString& groupId);
  void _refreshSave();
  QCoro::Task<void> _deleteGroup(QString groupId);
  QCoro::Task<void> _saveGroup();
  QCoro::Task<void> _pickColor();

  QPointer<MudTankController> controller_;
  QString systemId_;
  bool editView_ = false;
  std::optional<QString> editing_;
  qint64 color_ = 0;
  QStringList selected_;
  QLabel* title_ = nullptr;
  QWidget* main_ = nullptr;
  QWidget* edit_ = nullptr;
  QVBoxLayout* groupsList_ = nullptr;
  QVBoxLayout* tanksList_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPushButton* colorBar_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* close_ = nullptr;
};

// The colour picker over the group dialog: a block of swatches, the current one marked.
class GroupColorPicker : public TankDialogFrame {
  Q_OBJECT
 public:
  using Result = qint64;
  explicit GroupColorPicker(qint64 current);
};
