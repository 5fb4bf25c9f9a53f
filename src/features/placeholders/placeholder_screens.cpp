#include "features/placeholders/placeholder_screens.h"

#include "core/routing/app_routes.h"
#include "core/widgets/general_info_widget.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(QString title, QString text, QWidget* parent) : QWidget(parent) {
  setObjectName("placeholderScreen");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* bar = new QWidget;
  bar->setObjectName("appBar");
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setFixedHeight(56);
  auto* row = new QHBoxLayout(bar);
  auto* t = new QLabel(title);
  t->setAlignment(Qt::AlignCenter);
  row->addWidget(t);
  v->addWidget(bar);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget;
  auto* p = new QVBoxLayout(page);
  p->setContentsMargins(16, 16, 16, 16);
  card_ = new GeneralInfoWidget(info_, [this](const GeneralInfo& changed) {
    info_ = changed;
    card_->setInfo(info_);
  });
  p->addWidget(card_);
  p->addSpacing(24);
  auto* note = new QLabel(text);
  note->setObjectName("placeholderText");
  note->setAlignment(Qt::AlignCenter);
  p->addWidget(note);
  p->addStretch();
  scroll->setWidget(page);
  v->addWidget(scroll, 1);
}

void registerPlaceholderScreens() {
  struct S { const char* route; const char* title; const char* text; };
  static const S screens[] = {
      {"/handover", "Handover", "Handover Content Coming Soon"},
      {"/jsa", "JSA", "JSA Content Coming Soon"},
      {"/need_to_do", "Need to do", "Need to do Content Coming Soon"},
      {"/next_operation_prep", "Next Operation Preparation", "Next Operation Preparation Content Coming Soon"},
  };
  for (const S& s : screens) {
    const QString title = s.title, text = s.text;
    AppRoutes::registerScreen(s.route, [title, text](const RouteSettings&) { return new PlaceholderScreen(title, text); });
  }
}
