#pragma once

#include "core/utils/json_fwd.h"
#include "features/mud_tanks/models/mud_tank_system.h"
#include "features/mud_tanks/widgets/tank_dialog_frame.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QMetaType>
#include <optional>

class MudTankSettingsProvider;
class NumberField;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class TextEditingController;
class UnitTextController;

// What the user stated in the operation dialog. All in stored units; the weight and the
// viscosity only when the user changed them.
struct TankOperationResult {
  TankOpType type = TankOpType::fill;
  double volume = 0;  // bbl
  std::optional<QString> targetId;
  std::optional<double> weight;     // ppg
  std::optional<double> viscosity;  // s
  // The result map: "type", "volume", "targetId" (null unless a transfer), then "weight"
  // and "viscosity" when present.
  Json toJson() const;
};
Q_DECLARE_METATYPE(TankOperationResult)

// One operation on one tank: fill, received, pump, transfer, dump or backload, by a volume
// or a change of level, optionally with new mud properties. While the user types, the
// amount is checked against the capacity, contents and dead volume of the tank or of its
// whole combine group, and the projected volume is shown. It changes no tank itself.
class MudTankOperationDialog : public TankDialogFrame {
  Q_OBJECT
 public:
  using Result = TankOperationResult;

  MudTankOperationDialog(QList<MudTank> tanks, MudTank tank, MudTankSettingsProvider& settings);
  ~MudTankOperationDialog() override;

  static QCoro::Task<std::optional<TankOperationResult>> show(QWidget* context, QList<MudTank> tanks, MudTank tank,
                                                              MudTankSettingsProvider& settings);

  // What the checks found at the last rebuild.
  struct Check {
    double amount = 0;  // bbl
    double contents = 0;
    double projected = 0;
    std::optional<QString> sourceError;
    std::optional<QString> targetError;
    std::optional<QString> warning;
    bool canConfirm = false;
  };
  const Check& check() const { return check_; }
  TankOpType type() const { return type_; }
  const QString& levelMode() const { return levelMode_; }

 private:
  void _buildTitle();
  void _buildNoCapacity();
  void _buildTypes();
  void _buildTarget();
  void _buildAmount();
  void _buildMudProperties();
  void _buildProjected();
  void _buildActions();
  void _setUp();
  struct Figures {
    double capacity = 0;
    double contents = 0;
    double dead = 0;
  };
  Figures figuresOf(const MudTank& tank) const;
  void _setType(TankOpType type);
  void _setLevelMode(const QString& mode);
  void _onChanged(const QString& source);
  void _refresh();
  QString _buildEquivalentLabel() const;
  QCoro::Task<void> _confirm();
  double _amount() const;
  const MudTank* _target() const;
  NumberField* _field(TextEditingController* controller, const QString& objectName, const QString& label);

  QList<MudTank> tanks_;
  MudTank tank_;
  MudTankSettingsProvider& settings_;
  TankOpType type_ = TankOpType::fill;
  std::optional<QString> targetId_;
  Check check_;
  QString levelMode_ = QStringLiteral("ft");
  bool syncing_ = false;
  QString weightShown_;  // the texts the property fields opened with
  QString viscShown_;

  TextEditingController* volumeCtrl_;
  UnitTextController* volumeUnits_;
  TextEditingController* feetCtrl_;
  TextEditingController* inchesCtrl_;
  TextEditingController* metersCtrl_;
  TextEditingController* totalInchesCtrl_;
  TextEditingController* weightCtrl_;
  TextEditingController* viscCtrl_;
  QHash<TextEditingController*, QString> seenText_;

  QHash<TankOpType, QToolButton*> typeButtons_;
  QWidget* targetRow_ = nullptr;
  QComboBox* target_ = nullptr;
  QLabel* targetError_ = nullptr;
  QLabel* volumeLabel_ = nullptr;
  NumberField* volume_ = nullptr;
  QHash<QString, QPushButton*> chips_;
  QWidget* feetBox_ = nullptr;
  QWidget* inchesBox_ = nullptr;
  QWidget* totalBox_ = nullptr;
  QWidget* metersBox_ = nullptr;
  QList<NumberField*> levelFields_;
  QLabel* feetEquivalent_ = nullptr;
  QLabel* totalEquivalent_ = nullptr;
  QLabel* weightLabel_ = nullptr;
  QFrame* projected_ = nullptr;
  QLabel* projectedText_ = nullptr;
  QLabel* projectedError_ = nullptr;
  QPushButton* confirm_ = nullptr;
};

// A yes-or-no question over a tank dialog; answers true for the second action.
class TankQuestionDialog : public TankDialogFrame {
  Q_OBJECT
 public:
  using Result = bool;
  TankQuestionDialog(const QString& title, const QString& text, const QString& yes, bool danger,
                     const QString& objectName);
  static QCoro::Task<bool> ask(QWidget* context, const QString& title, const QString& text, const QString& yes,
                               bool danger, const QString& objectName);
};
