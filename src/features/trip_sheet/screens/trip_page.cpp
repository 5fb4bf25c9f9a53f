#include "features/trip_sheet/screens/trip_page.h"

#include "core/sheets/sheet_app_bar.h"
#include "features/shared/help/screen_help.h"
#include "features/trip_sheet/services/trip_workspace.h"
#include "features/trip_sheet/widgets/trip_dialog.h"

#include <QPushButton>

#include <QScrollArea>
#include <QVBoxLayout>

TripPage tripPage(const QString& scrollName, const std::shared_ptr<TripWorkspace>& workspace, int spacing) {
  auto* page = new QWidget;
  auto* pageBox = new QVBoxLayout(page);
  pageBox->setContentsMargins(0, 0, 0, 0);
  pageBox->setSpacing(0);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(scrollName);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SheetAppBar::Options options;
  options.help = new ScreenHelpButton(ScreenHelpTopic::tripSheet);
  options.scroll = scroll;
  auto* bar = new SheetAppBar(QString(), workspace, options);
  pageBox->addWidget(bar);
  pageBox->addWidget(scroll, 1);

  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(16, 12, 16, 24);
  col->setSpacing(spacing);
  scroll->setWidget(body);
  return {page, pageBox, bar, body, col};
}

QPushButton* tripGenerateButton() {
  QPushButton* generate = tripui::filled(QString());
  generate->setObjectName(QStringLiteral("trip.generate"));
  generate->setMinimumHeight(44);
  return generate;
}

void addTripFoot(QVBoxLayout* pageBox, QWidget* content) {
  auto* foot = new QWidget;
  auto* footBox = new QVBoxLayout(foot);
  footBox->setContentsMargins(16, 8, 16, 12);
  footBox->addWidget(content);
  pageBox->addWidget(foot);
}

void fillTripScreen(QWidget* screen, QWidget* content) {
  auto* box = new QVBoxLayout(screen);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(content);
}
