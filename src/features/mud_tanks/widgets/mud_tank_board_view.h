#pragma once

#include "core/runtime/clock.h"
#include "features/mud_tanks/models/board_layout.h"
#include "features/mud_tanks/models/mud_tank_system.h"
#include "features/mud_tanks/widgets/board_transform.h"
#include "features/mud_tanks/widgets/mud_tank_board_card.h"
#include "features/mud_tanks/widgets/mud_tank_scope.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class BoardCanvas;

// The free-form plan of one tank system: every tank a card on endless graph paper, at a
// rectangle the user drags and resizes (edit mode) and that snaps to the board's 24-pixel
// grid when the gesture ends. The canvas is 10,000,000 pixels square with the board's
// origin in its middle, so tanks may stand at negative fractions; the board itself is 2.5
// times the view's size. While a gesture runs only the view's own copy of the rectangle
// changes; the controller hears the finished place once.
class MudTankBoardView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kCanvas = 10'000'000;
  static constexpr double kOrigin = 5'000'000;
  static constexpr double kGrid = 24;
  static constexpr double kMinScale = 0.1;
  static constexpr double kMaxScale = 10.0;
  static constexpr double kHandle = 22;
  static constexpr int kEdgeBand = 40;
  static constexpr double kScrollStep = 15;

  using TankAction = std::function<void(const MudTank&)>;
  struct Options {
    bool showToolbar = false;
    bool panEnabled = false;
    bool scaleEnabled = false;
    BoardInteractionMode mode = BoardInteractionMode::operations;
  };
  struct Actions {
    TankAction onViewTank;
    TankAction onOperations;
    TankAction onEditTank;
    TankAction onDeleteTank;
    TankAction onEditSpecs;  // optional: onEditTank takes its place
  };

  MudTankBoardView(QString systemId, MudTankSystem system, MudTankScope scope, Options options, Actions actions,
                   BoardTransform* transform = nullptr, QWidget* parent = nullptr);
  ~MudTankBoardView() override;

  // New inputs from the caller, who rebuilds the view whenever the controller changes.
  void setSystem(const MudTankSystem& system);
  void setTransform(BoardTransform* transform);

  BoardTransform* transform() const { return transform_; }
  const Options& options() const { return options_; }
  double boardWidth() const { return W_; }
  double boardHeight() const { return H_; }
  std::optional<BoardRect> rectOf(const QString& tankId) const;
  // The tank's card on the canvas widget, in its pixels.
  QRectF cardOnCanvas(const QString& tankId) const;
  // The scale at which a card's contents are drawn. A board the user zooms scales them with
  // the board; the preview, which only fits itself to its tanks, draws each card at the
  // size it has on the screen, so that several tanks side by side stay readable.
  double cardScale() const;
  QWidget* canvas() const;
  const std::optional<QString>& activeTank() const { return active_; }
  // Tank ids from bottom to top.
  QStringList drawingOrder() const;
  bool isAutoScrolling() const { return timer_ != 0; }

  // The default place of slot i (the board's own rule, in double precision).
  static BoardRect defaultRect(int i);
  // Paints the graph paper for the visible canvas rectangle; exposed for the benchmark.
  static void paintGraphPaper(QPainter& p, const BoardTransform& t, const QRectF& viewRect);
  // Paints the whole board (paper and tanks) into `p` over `size`; used by the canvas.
  void paintBoard(QPainter& p, const QSize& size) const;

  // Steps of the view, public for the canvas and the editor.
  void autoFitTanks(double viewportWidth, double viewportHeight);
  void applyDrag(const QString& tankId, double dx, double dy, const QPoint& globalPos);
  void applyResize(const QString& tankId, double dx, double dy);

 signals:
  void layoutPersisted(const QString& tankId);

 private:
  friend class BoardCanvas;
  struct LocalRect {
    double x = 0, y = 0, width = 0, height = 0;
  };
  // A card as last painted, with everything it was painted from.
  struct CardImage {
    MudTank tank;
    QSizeF size;
    QPointF frac;
    bool selected = false;
    QColor mud;
    BoardInteractionMode mode = BoardInteractionMode::operations;
    ColorScheme scheme;
    bool rtl = false;
    QString units;
    QImage image;
  };
  void _paintCard(QPainter& p, const QRectF& local, const MudTank& tank, bool selected,
                  const MudTankBoardCard::Look& look) const;
  void _syncFromTanks(const QList<MudTank>& tanks);
  void _bringToFront(const QString& tankId);
  void _persist(const QString& tankId);
  void _checkAutoScroll(const QPoint& globalPos);
  void _stopAutoScroll();
  void _tick(double sx, double sy);
  void _ensureLayoutsOnce();
  void _canvasResized(const QSize& size);
  void _onTap(const QString& tankId, const QPointF& canvasPos);
  void _showEditMenu(const MudTank& tank);
  void _showOperationsMenu(const MudTank& tank);
  void _resetLayout();
  void _buildToolbar();
  void _refreshBody();
  const MudTank* _tank(const QString& id) const;
  QRectF _canvasRect(const LocalRect& r) const;
  // The top-most tank at a canvas-widget point.
  std::optional<QString> _tankAt(const QPointF& viewPos) const;

  QString systemId_;
  MudTankSystem system_;
  MudTankScope scope_;
  Options options_;
  Actions actions_;
  QPointer<BoardTransform> transform_;
  bool ownsTransform_ = false;
  QHash<QString, LocalRect> rects_;
  mutable QHash<QString, CardImage> cardImages_;
  QStringList zOrder_;
  // The tank last pressed: outlined, and the one the auto-scroll carries.
  std::optional<QString> active_;
  // The tank under the pointer while a button is held on it: a change of the model leaves
  // its rectangle alone meanwhile. Only then: a tank that stays selected after a tap or a
  // resize follows every later change, such as a layout saved in the full-screen editor.
  std::optional<QString> held_;
  double W_ = 4800;
  double H_ = 3600;
  bool layoutChecked_ = false;
  bool fitted_ = false;
  // What the last fit set: while the view still shows it, the user has not moved the board,
  // and a new size fits it again (the board is 2.5 times the view, so its tanks move).
  std::optional<BoardTransform::Matrix> fit_;
  TimerId timer_ = 0;
  QWidget* toolbar_ = nullptr;
  QLabel* empty_ = nullptr;
  BoardCanvas* canvas_ = nullptr;
  QStackedLayout* stack_ = nullptr;
};
