#pragma once

// The round assistant button above every page: dragged, it settles at the edge of the
// panel's side and keeps its height; it shows a ring while a turn runs and a green tick for
// 4 s after one finished; dropped on the hide target (or long-pressed) it leaves a small
// tab at the edge that brings it back. Beside it stand the status pill and the greetings.

#include "core/runtime/clock.h"
#include "features/assistant/agent_panel_port.h"
#include "features/assistant/overlay_geometry.h"
#include "features/assistant/vessio_greeter.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;

// Whether views jump to their end states instead of animating. Qt gives no such flag on
// every platform: KESTROVE_REDUCE_MOTION=1 (or a test) turns it on.
namespace ReducedMotion {
bool enabled();
void setForTests(std::optional<bool> on);
}  // namespace ReducedMotion

struct ButtonPlaceStore {
  std::optional<double> x, y;  // the saved place, as read at start
  std::function<void(QPointF)> save;
  // The app's: "agent_btn_x" and "agent_btn_y" in the preferences (a place is used only when
  // both are there; a change of the panel's corner removes them).
  static ButtonPlaceStore preferences();
};

// What the greetings read of the app and where their taps lead, injectable for tests.
struct GreetingSource {
  std::function<std::optional<QString>()> currentUid;
  std::function<std::optional<QString>()> greetingName;
  std::function<QStringList()> habits;
  std::function<std::optional<QString>()> topRoute;
  std::function<void(const QString& route)> openRoute;  // pushes a route on the app's pages
  std::function<void()> editProfile;                    // the profile sheet
  // The app's: the signed-in cloud user, the profile's first name, the user's habits, the
  // app's page navigator.
  static GreetingSource app();
};

class FloatingAgentButton : public QWidget {
  Q_OBJECT
 public:
  // A layer over the whole overlay; only the button, its slot and the tab take input.
  FloatingAgentButton(AgentPanelPort* service, std::function<void()> onTap, ButtonPlaceStore store,
                      QWidget* parent = nullptr);
  ~FloatingAgentButton() override;

  void setPanelOpen(bool open);
  // The lowest top at which the button may be seen now, so that it stands above the fixed
  // controls at the foot of the page (none: where the user put it). The place the user chose
  // is kept; the button goes back down to it when the page has nothing there.
  void setLowestTop(std::optional<double> top);
  // Where the button is seen: its place, lifted above the page's foot while it is not dragged.
  QPointF shownPosition() const;
  QRectF shownRect() const { return buttonRect(); }
  // Whether the round button itself is on screen (not hidden to its tab, not under the panel).
  bool buttonShown() const;
  // Whether the button keeps its place over the page: shown, or only out of sight while the
  // panel is open (it comes back there when the panel closes).
  bool keepsItsPlace() const;
  // Where the page shows what a crew reads, in this layer's coordinates: the bubble and the
  // status beside the button take a place clear of all of it, or stay out of sight until
  // there is one.
  void setPageReadables(const QList<QRect>& rects);
  // Whether the slot beside the button has something to show but no place clear of the page.
  bool slotWaitsForRoom() const { return slotWaits_; }
  void setGreetingSource(GreetingSource source) { source_ = std::move(source); }
  QPointF position() const { return position_; }
  bool done() const { return done_; }
  bool hintShown() const { return hint_; }
  bool overTarget() const { return overTarget_; }
  std::optional<Greeting> currentGreeting() const { return greeting_; }
  ButtonMetrics metrics() const;

  // Drags in overlay coordinates (the gesture handlers call these).
  void beginDrag();
  void dragBy(QPointF delta);
  void endDrag();
  void hideButton();
  void showAgain();
  void showNudge();
  // A tap on the bubble beside the button: counted, the bubbles go, and its action runs.
  void tapGreeting();
  // The bubble's close button.
  void closeBubble();
  // The small tab at the window's edge that stands for the hidden button.
  QWidget* edgeTab() const { return tab_; }
  // The snap's end state (tests and reduced motion).
  void finishSnap();

 signals:
  // The button's place, or whether it is seen, may have changed.
  void placeChanged();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  bool event(QEvent* e) override;

 private:
  void onService();
  void applyCornerRule();
  void snapTo(double x);
  void scheduleGreeting();
  void showNextGreeting();
  void hideGreetings();
  void layoutSlot();
  void moveTabBy(double dy);
  void endTabDrag();
  QRectF buttonRect() const { return QRectF(shownPosition(), QSizeF(kButtonSize, kButtonSize)); }
  QRectF tabRect() const;

  AgentPanelPort* service_;
  std::function<void()> onTap_;
  ButtonPlaceStore store_;
  GreetingSource source_;
  QPointF position_;
  std::optional<double> lowestTop_;
  bool positioned_ = false;
  bool panelOpen_ = false;
  bool dragging_ = false, overTarget_ = false, pressed_ = false, moved_ = false;
  QPointF dragStart_, pressAt_;
  bool lastBusy_ = false, done_ = false, hint_ = false;
  TimerId doneTimer_ = 0, hintTimer_ = 0, greetTimer_ = 0, dismissTimer_ = 0, nudgeTimer_ = 0, snapTimer_ = 0;
  TimerId longPressTimer_ = 0;
  bool longPressed_ = false;
  std::optional<double> snapTarget_;
  double snapFrom_ = 0;
  TimerId snapFrameTimer_ = 0;
  std::chrono::milliseconds snapStart_{0};
  QList<Greeting> queue_;
  std::optional<Greeting> greeting_;
  bool greetingIsNudge_ = false;
  int nudges_ = 0;
  QWidget* slot_ = nullptr;
  QWidget* slotRing_ = nullptr;
  QLabel* slotIcon_ = nullptr;
  QLabel* slotText_ = nullptr;
  QLabel* slotChevron_ = nullptr;
  QToolButton* slotClose_ = nullptr;
  QWidget* tab_ = nullptr;
  QRegion mask_;  // the region that takes input and shows the button, as last set
  QList<QRect> readables_;
  bool slotWaits_ = false;
};
