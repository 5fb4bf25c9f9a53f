#pragma once

#include "core/cloud/firebase_ready.h"

#include <QWidget>
#include <memory>
#include <optional>

class AppThemeController;
class AdvancedSurfaceSheetController;
class LiteKillSheetController;
class TripController;
class MudTankController;
class MudTankSettingsProvider;
class MudTypeProvider;
class Navigator;
class SnackBarMessenger;
class SnackBarRouteObserver;
class AuthScreenObserver;
class DatasheetController;
class MudPumpController;

// The root view: holds the long-lived controllers and builds the shell: themes,
// language and direction, the overlay navigator laid over every page, and inside
// it the main navigator with the route table, its observers and the first route.
class GatewayAiRouter;
class AgentService;
class AgentPanelLink;
class AgentAppHost;
class KestroveAgentOverlay;

class KestroveApp : public QWidget {
  Q_OBJECT
 public:
  explicit KestroveApp(QWidget* parent = nullptr);
  ~KestroveApp() override;

  AppThemeController& theme() { return *theme_; }
  Navigator* mainNavigator() const { return main_; }
  Navigator* overlayNavigator() const { return overlay_; }
  SnackBarMessenger* messenger() const { return messenger_; }

  // Long-lived controllers many screens share, each made when first read and kept
  // for the life of the root view.
  LiteKillSheetController& liteKillSheet();
  AdvancedSurfaceSheetController& advancedSurfaceSheet();
  MudPumpController& mudPumps();
  DatasheetController& dataSheets();
  TripController& trip();
  // The owner's tank systems, the mud types and the tank screens' display settings.
  MudTankController& mudTanks();
  MudTypeProvider& mudTypes();
  MudTankSettingsProvider& mudTankSettings();
  // The signed-in cloud user, following the sign-in stream; none before readiness.
  const std::optional<CloudUser>& signedInUser() const { return user_; }
  // The assistant: its service, the panel's view of it and the overlay above every page.
  AgentService& agent() { return *agent_; }
  KestroveAgentOverlay* agentOverlay() const { return agentOverlay_; }
  // The root view that holds `w`, or nullptr.
  static KestroveApp* of(const QWidget* w);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  // The system's back request: the Back key, Alt+Left and the mouse's back button.
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void applyTheme();
  void registerControllerScreens();
  // Makes the assistant's service with its tools, and the overlay that holds `page`.
  QWidget* buildAssistant(QWidget* page);

  AppThemeController* theme_ = nullptr;
  Navigator* overlay_ = nullptr;
  Navigator* main_ = nullptr;
  SnackBarMessenger* messenger_ = nullptr;
  GatewayAiRouter* aiRouter_ = nullptr;
  std::unique_ptr<SnackBarRouteObserver> snackObserver_;
  std::unique_ptr<AuthScreenObserver> authObserver_;
  LiteKillSheetController* liteKillSheet_ = nullptr;
  AdvancedSurfaceSheetController* advancedSurfaceSheet_ = nullptr;
  MudPumpController* mudPumps_ = nullptr;
  DatasheetController* dataSheets_ = nullptr;
  TripController* trip_ = nullptr;
  MudTankController* mudTanks_ = nullptr;
  MudTypeProvider* mudTypes_ = nullptr;
  MudTankSettingsProvider* mudTankSettings_ = nullptr;
  std::optional<CloudUser> user_;
  AgentService* agent_ = nullptr;
  AgentPanelLink* agentLink_ = nullptr;
  std::unique_ptr<AgentAppHost> agentHost_;
  KestroveAgentOverlay* agentOverlay_ = nullptr;
};
