#include "features/trip_sheet/screens/trip_page.h"

#include "core/sheets/sheet_app_bar.h"
#include "features/shared/help/screen_help.h"
#include "features/trip_sheet/services/trip_workspace.h"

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
