#pragma once

#include "core/runtime/clock.h"
#include "features/academy/academy_catalog.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class Model3D;
class Model3DView;
struct Part3D;
class QSlider;
class QToolButton;
class QVBoxLayout;

// What a 3-D panel shows and whom it tells.
struct Academy3DPanelConfig {
  QString model;                                    // asset path of the model
  std::map<QString, AcademyNamedJob> names;         // what the part card shows for a part key
  double height = 340;                              // the stage's height in a page
  std::function<void(const QString& item)> onOpen;  // the card's open button (the rig panel only)
  std::optional<QString> selected;                  // a part key selected from outside
  std::function<void(const std::optional<QString>&)> onSelect;
  std::optional<QString> scene;
  std::optional<AcademyRig3dText> rig;  // the rig scene's texts
  std::optional<QString> item;
  bool fullScreen = false;
};

// «.25×», «.5×», «1×», «2×», «3×».
QString academySpeedText(double speed);
// 0.25 → 0.5 → 1 → 2 → 3 → 0.25; a speed not in the list becomes 0.25.
double academyNextSpeed(double speed);

// A model on a stage inside a page: drag, zoom and tap it; buttons for full screen and reset;
// under it a card about the selected part. In full screen it adds play, speed, cut-away and
// pull apart with its slider.
class Academy3DPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr unsigned kStage = 0xFFEFF3F7;
  explicit Academy3DPanel(Academy3DPanelConfig config, QWidget* parent = nullptr);
  ~Academy3DPanel() override;

  // A selection from outside (the item page's highlighted component); the value the panel
  // was made with is not applied.
  void setSelected(const std::optional<QString>& key);
  // What a tap on the model reports: a part, or none for empty space.
  void tapPart(const Part3D* part);
  void resetView();
  void nextSpeed();
  void togglePlaying();
  void toggleCut();
  void toggleExplodeControl();
  void setExplode(double amount);
  void openFullScreen();

  bool playing() const { return playing_; }
  double speed() const { return speed_; }
  bool cut() const { return cut_; }
  double explode() const { return explode_; }
  int resetCount() const { return resetCount_; }
  const std::optional<QString>& selected() const { return selected_; }
  const std::optional<QString>& selectedItem() const { return item_; }
  std::optional<AcademyNamedJob> info() const;
  bool modelFailed() const { return failed_; }

 private:
  void load();
  void rebuild();
  void rebuildStage();
  void rebuildOverlay();
  QWidget* partCard(bool floating);
  QToolButton* smallButton(const QString& icon, const QString& label, const QString& tip, bool selected, bool flat,
                           const char* name);

  Academy3DPanelConfig c_;
  std::optional<QString> lastSelected_;
  std::shared_ptr<const Model3D> model_;
  bool failed_ = false;
  bool playing_ = true;
  double speed_ = 1;
  bool cut_ = false;
  double explode_ = 0;
  int resetCount_ = 0;
  std::optional<QString> selected_, item_, infoKey_;
  bool explodeOn_ = false;

  QWidget* stage_ = nullptr;
  QWidget* stageContent_ = nullptr;
  Model3DView* view_ = nullptr;
  QWidget* overlay_ = nullptr;  // buttons and hint over the stage
  QWidget* below_ = nullptr;    // the part card (in a page) or the bottom column (full screen)
  QVBoxLayout* root_ = nullptr;
};

// The full-screen page of a panel: the main window goes full screen while it is open.
class Academy3DFullScreen : public QWidget {
  Q_OBJECT
 public:
  explicit Academy3DFullScreen(Academy3DPanelConfig config, QWidget* parent = nullptr);
  ~Academy3DFullScreen() override;
  Academy3DPanel* panel() const { return panel_; }
  void close();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  Academy3DPanel* panel_ = nullptr;
  QPointer<QWidget> window_;
  bool wasFullScreen_ = false;
  bool immersive_ = false;
};

// The hook for a native 3-D renderer drawn in a layer above the pages. No renderer exists in
// this system: the host offers none and its calls do nothing; it releases what it would hold
// once the app has stayed in the background for a minute.
class AcademyGlHost {
 public:
  enum class Lifecycle { resumed, inactive, paused, hidden, detached };
  static AcademyGlHost& instance();
  bool hasRenderer() const { return false; }
  void didChangeAppLifecycleState(Lifecycle state);
  void drop();
  void call(const QString& message, const QVariantList& arguments);
  int drops() const { return drops_; }

 private:
  TimerId release_ = 0;
  int drops_ = 0;
};

// Around the app's pages: shows them unchanged (a native renderer would draw above them).
class AcademyGlLayer : public QWidget {
  Q_OBJECT
 public:
  explicit AcademyGlLayer(QWidget* child, QWidget* parent = nullptr);
};
