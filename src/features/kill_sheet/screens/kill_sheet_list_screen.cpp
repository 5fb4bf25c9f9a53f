/*
 * Builds the sheet chooser in two parts: the constructor lays out the bar and the scroll area
 * once, and rebuild() fills the column inside with the heading and buttons. rebuild() runs again
 * on a change of language or theme, so texts and tints are read afresh there. A button carries
 * either a route, pushed on the navigator found at the click, or a notice that its sheet cannot be
 * opened yet. The widgets the callbacks use are made before those callbacks are registered.
 */
#include "features/kill_sheet/screens/kill_sheet_list_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/retranslate.h"
#include "core/routing/navigator.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/theme/hub_button.h"
#include "core/theme/theme_follow.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/page_bar.h"
#include "features/kill_sheet/widgets/kill_sheet_icons.h"
#include "features/shared/help/screen_help.h"
#include "l10n/classic_sheet_choices_texts.h"
#include "l10n/kill_sheets_texts.h"
#include "l10n/kill_trip_setup_texts.h"
#include "core/l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

KillSheetListScreen::KillSheetListScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("kill_sheet_list"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  auto* bar = new QWidget(this);
  auto* row = appBarRow(bar, QMargins(4, 0, 8, 0));
  auto* back = new QToolButton(bar);
  back->setObjectName(QStringLiteral("kill_sheet_list_back"));
  back->setIconSize(QSize(22, 22));
  back->setFixedSize(40, 40);
  // The navigator is looked up at the click, because the screen need not sit under one while it is
  // being built; with none found the click does nothing.
  connect(back, &QToolButton::clicked, this, [this] {
    if (Navigator* nav = Navigator::of(this)) nav->maybePop();
  });
  title_ = new QLabel(bar);
  title_->setObjectName(QStringLiteral("kill_sheet_list_title"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setProperty("tone", "onBrand");
  title_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
  auto* help = new ScreenHelpButton(ScreenHelpTopic::killSheet, Qt::white, bar);
  help->setObjectName(QStringLiteral("kill_sheet_list_help"));
  row->addWidget(back);
  row->addWidget(title_, 1);
  row->addWidget(help);
  v->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("kill_sheet_list_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // the body always scrolls
  auto* page = new QWidget;
  auto* centred = new QHBoxLayout(page);
  centred->setContentsMargins(16, 24, 16, 24);
  body_ = new QWidget(page);
  body_->setMaximumWidth(720);
  centred->addStretch();
  // The large stretch gives the body nearly the whole width until its maximum stops it: of 1368 px
  // between the margins it takes 720 and leaves 324 on either side.
  centred->addWidget(body_, 100);
  centred->addStretch();
  list_ = new QVBoxLayout(body_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(16);
  // The page has no parent until the scroll area takes it over here, after its layout is in place
  // as QScrollArea requires.
  scroll->setWidget(page);
  v->addWidget(scroll, 1);

  l10n::retranslate(this, [this, back](const AppLocalizations& l) {
    // The arrow points back against the reading direction, so it is chosen again along with the
    // texts.
    back->setIcon(appIcon(layoutDirection() == Qt::RightToLeft ? AppIcon::arrowRight : AppIcon::arrowLeft, Qt::white));
    title_->setText(killSheetsTexts(l).ksListTitle());
    rebuild();
  });
  // The buttons take their tints from the scheme: a change of theme makes them again.
  theme::follow(this, [this] { rebuild(); });
}

void KillSheetListScreen::rebuild() {
  // The old heading and buttons go first, or each run would add another set below the last.
  clearLayout(list_);
  const AppLocalizations& l = l10n::stringsFor(this);
  const ColorScheme& cs = schemeInForce();
  auto* heading = new QLabel(killTripSetupTexts(l).ksSelectType(), body_);
  heading->setObjectName(QStringLiteral("kill_sheet_list_heading"));
  heading->setAlignment(Qt::AlignCenter);
  heading->setWordWrap(true);
  heading->setStyleSheet(QStringLiteral("font-size: 22pt; font-weight: 700;"));
  setStyleColour(heading, "tone", cs.onSurface, 100);
  list_->addWidget(heading);
  list_->addSpacing(8);

  // The click handlers hold the screen through a QPointer, which turns null if the screen is
  // destroyed before they run.
  QPointer<KillSheetListScreen> self(this);
  auto go = [self](const char* route) {
    // Only the route pointer is copied; it points at a string constant, so it outlives the local
    // table of entries.
    return [self, route] {
      if (!self) return;
      if (Navigator* nav = Navigator::of(self))
        startDetached(nav->pushNamed(QString::fromLatin1(route)), QStringLiteral("Navigation"));
    };
  };
  // A scheme without a tertiary colour draws the third button like the second.
  const QColor third = ColorScheme::or_(cs.tertiary, cs.secondary);
  struct Entry {
    const char* name;
    QColor color;
    KillIcon icon;
    QString title, subtitle;
    const char* route;
  } entries[] = {
      {"kill_sheet_list_advanced",
       cs.primary,
       KillIcon::engineering,
       killSheetsTexts(l).ksAdvancedKill(),
       {},
       kAdvancedRoute},
      {"kill_sheet_list_lite", cs.secondary, KillIcon::lightning, killSheetsTexts(l).ksLiteTitle(), {}, kLiteRoute},
      // The classic surface sheet under its own name: a newcomer finds it without tapping a
      // "Coming Soon" entry.
      {"kill_sheet_list_classic",
       third,
       KillIcon::clipboard,
       classicSheetChoicesTexts(l).ksClassicTitle(),
       {},
       kSurfaceRoute},
      {"kill_sheet_list_subsea", third, KillIcon::water, killSheetsTexts(l).ksSubsea(),
       killSheetsTexts(l).ksComingSoon(), nullptr},
  };
  // The sheet still to come opens nothing and says why a surface sheet will not do.
  const auto notYet = [self] {
    if (self) AppFeedback::showInfo(self.data(), killSheetsTexts(l10n::stringsFor(self)).ksSubseaNotReady());
  };
  for (const Entry& e : entries) {
    // A null route picks the notice. Both branches are wrapped in std::function because two
    // different lambda types give the conditional no common type.
    HubButton* b =
        themedHubButton(cs, e.color, killIcon(e.icon, e.color, 28), e.title,
                        e.route ? std::function<void()>(go(e.route)) : std::function<void()>(notYet), e.subtitle);
    b->setParent(body_);
    b->setObjectName(QString::fromLatin1(e.name));
    // An entry still to come leads nowhere: no forward arrow.
    b->setArrow(e.route != nullptr);
    list_->addWidget(b);
  }
  // Takes the spare height, so the buttons stay together at the top of a tall window.
  list_->addStretch();
}
