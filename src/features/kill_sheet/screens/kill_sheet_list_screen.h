#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// The chooser behind "/kill_sheet": a title, a heading and one large button per kind of
// kill sheet. It holds no state; each button pushes the route of its sheet.
class KillSheetListScreen : public QWidget {
  Q_OBJECT
 public:
  explicit KillSheetListScreen(QWidget* parent = nullptr);

  static constexpr const char* kAdvancedRoute = "/kill_sheet/advanced";
  static constexpr const char* kLiteRoute = "/kill_sheet/general";
  // The classic surface sheet.
  static constexpr const char* kSurfaceRoute = "/kill_sheet/surface";
  // The subsea entry opens nothing: there is no subsea sheet yet, and a surface sheet leaves
  // out the choke-line friction and the riser margin a subsea well needs. It says so.

 private:
  void rebuild();

  QLabel* title_;
  QWidget* body_;
  QVBoxLayout* list_;
};
