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
  // The third button, labelled as the subsea sheet still to come, opens the classic
  // surface sheet: there is no subsea screen.
  static constexpr const char* kSurfaceRoute = "/kill_sheet/surface";

 private:
  void rebuild();

  QLabel* title_;
  QWidget* body_;
  QVBoxLayout* list_;
};
