#include "features/placeholders/placeholder_screens.h"

#include "core/l10n/retranslate.h"
#include "core/routing/app_routes.h"
#include "core/widgets/frameless_scroll.h"
#include "core/widgets/general_info_widget.h"
#include "core/widgets/page_bar.h"
#include "l10n/placeholders_texts.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(Text title, Text text, QWidget* parent) : QWidget(parent) {
  build();
  l10n::retranslate(this, [this, title, text](const AppLocalizations& l) {
    bar_->setTitle(title(l));
    note_->setText(text(l));
  });
}

PlaceholderScreen::PlaceholderScreen(QString title, QString text, QWidget* parent) : QWidget(parent) {
  build();
  bar_->setTitle(title);
  note_->setText(text);
}

void PlaceholderScreen::build() {
  setObjectName("placeholderScreen");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  bar_ = new PageBar(this);
  v->addWidget(bar_);
  auto* scroll = framelessScrollArea();
  auto* page = new QWidget;
  auto* p = new QVBoxLayout(page);
  p->setContentsMargins(16, 16, 16, 16);
  card_ = new GeneralInfoWidget(info_, [this](const GeneralInfo& changed) {
    info_ = changed;
    card_->setInfo(info_);
  });
  p->addWidget(card_);
  p->addSpacing(24);
  note_ = new QLabel;
  note_->setObjectName("placeholderText");
  note_->setAlignment(Qt::AlignCenter);
  note_->setWordWrap(true);
  p->addWidget(note_);
  p->addStretch();
  scroll->setWidget(page);
  v->addWidget(scroll, 1);
}

void registerPlaceholderScreens() {
  struct S {
    const char* route;
    PlaceholderScreen::Text title;
    PlaceholderScreen::Text text;
  };
  static const S screens[] = {
      {"/handover", l10n::text<&PlaceholdersTexts::placeholderHandoverTitle>,
       l10n::text<&PlaceholdersTexts::placeholderHandoverText>},
      {"/jsa", l10n::text<&PlaceholdersTexts::placeholderJsaTitle>, l10n::text<&PlaceholdersTexts::placeholderJsaText>},
      {"/need_to_do", l10n::text<&PlaceholdersTexts::placeholderNeedToDoTitle>,
       l10n::text<&PlaceholdersTexts::placeholderNeedToDoText>},
      {"/next_operation_prep", l10n::text<&PlaceholdersTexts::placeholderNextOperationTitle>,
       l10n::text<&PlaceholdersTexts::placeholderNextOperationText>},
  };
  for (const S& s : screens) {
    const PlaceholderScreen::Text title = s.title, text = s.text;
    AppRoutes::registerScreen(s.route,
                              [title, text](const RouteSettings&) { return new PlaceholderScreen(title, text); });
  }
}
