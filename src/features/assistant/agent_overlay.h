#pragma once

// The assistant above every page: for a signed-in user a scrim, the sliding, resizable chat
// panel and the floating button; for a guest the button alone, whose tap asks for sign-up.
// The panel is built right after the first frame (or when first needed) and stays built
// while it is slid away, so its draft survives closing.

#include "features/assistant/agent_panel_port.h"
#include "features/assistant/floating_agent_button.h"
#include "features/assistant/overlay_geometry.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AgentChatPanel;
class ButtonClearance;
class ChangeNotifier;
class FloatingAgentButton;
class QVariantAnimation;

struct OverlayHooks {
  std::function<bool()> signedIn;               // a cloud user is signed in
  std::function<void()> askGuestToSignUp;       // the guest's button (unset: the app's sign-up sheet for the assistant)
  std::function<void()> resumeAfterSignIn;      // a guest signed in (unset: the app's kept request resumes)
  std::function<void()> onOpened;               // the memory preload
  std::function<void()> onClosed;               // prompt caches dropped, chat summary, promotion
  std::function<bool()> authScreenOpen;         // the login or sign-up screen is on top
  ChangeNotifier* authScreenChanged = nullptr;  // announces a change of authScreenOpen
  std::function<ButtonPlaceStore()> buttonPlace;  // where the button's place is kept (unset: nowhere)
};

class KestroveAgentOverlay : public QWidget {
  Q_OBJECT
 public:
  KestroveAgentOverlay(AgentPanelPort* service, QWidget* child, OverlayHooks hooks, QWidget* parent = nullptr);
  ~KestroveAgentOverlay() override;

  // The system back action: closes an open panel and answers true.
  bool closeOnBack();
  // The open fraction of the slide (0 closed, 1 open).
  double openFraction() const { return fraction_; }
  // The chat panel, built now if it was not yet.
  AgentChatPanel* panel();
  FloatingAgentButton* button() const { return button_; }
  ButtonClearance* clearance() const { return clearance_; }
  QWidget* panelArea() const { return area_; }
  PanelMetrics metrics() const;
  void dragHeight(double dy);
  void dragWidth(double dx);
  // Rebuilds from the service (the root calls it when the signed-in user changes).
  void refresh();

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* e) override;

 private:
  void syncPanelState(bool open);
  void makePanel();
  void ensurePanel();
  void place();
  AgentPanelPort* service_;
  QWidget* child_;
  std::optional<bool> wasSignedIn_;
  OverlayHooks hooks_;
  QWidget* scrim_ = nullptr;
  QWidget* area_ = nullptr;
  QWidget* sideHandle_ = nullptr;
  AgentChatPanel* panel_ = nullptr;
  FloatingAgentButton* button_ = nullptr;
  ButtonClearance* clearance_ = nullptr;
  QVariantAnimation* slide_ = nullptr;
  double fraction_ = 0;
  bool lastOpen_ = false;
  double handleFrom_ = 0;
  bool handleDrag_ = false;
  QColor builtFor_;  // the theme's surface the panel was built in
  bool restyling_ = false;
};
