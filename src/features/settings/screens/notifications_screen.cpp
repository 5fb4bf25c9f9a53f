/*
 * Builds the inbox page and keeps it in step with the shared NotificationInbox. Nearly all the
 * drawing sits in rebuild(), which empties the list and makes it again from the inbox's items; a
 * change in the inbox, in the language or in the palette leads there. The first rebuild records
 * which items are unread, so it has to run before markSeen() tells the inbox that everything was
 * seen. A click on a card goes through open(), which asks opensRoute() before it reaches the
 * navigator.
 */
#include "features/settings/screens/notifications_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/date_skeleton.h"
#include "core/l10n/retranslate.h"
#include "core/routing/app_routes.h"
#include "core/routing/navigator.h"
#include "core/runtime/clock.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/frameless_scroll.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/page_bar.h"
#include "core/widgets/tap_frame.h"
#include "core/widgets/text_label.h"
#include "l10n/account_help_texts.h"
#include "l10n/settings_shared_texts.h"
#include "core/l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kBrandOrange(0xF0, 0x64, 0x22);

// Qt style sheets read an eight-digit colour with the alpha first, so kBrandOrange becomes
// #fff06422. A plain name() would drop the alpha and turn the translucent background of a tag
// solid.
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

// A label in one of the style sheet's tones ("onSurface", "muted").
QLabel* label(QWidget* parent, const QString& text, qreal px, int weight, const char* tone, const char* name) {
  QLabel* l = wrappedLabel(parent, text, px, weight, name);
  l->setProperty("tone", tone);
  l->setStyleSheet(QStringLiteral("background: transparent;"));
  return l;
}

// A pill that stays on one line. The style sheet set here replaces the transparent one from
// label(), so the given colour, not the "tone" property, decides how the text looks.
QLabel* tag(QWidget* parent, const QString& text, const QColor& color, const char* name) {
  auto* l = label(parent, text, 11.5, QFont::Bold, "onSurface", name);
  l->setWordWrap(false);
  l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 8px;")
                       .arg(css(color), css(withOpacity(color, 14))));
  return l;
}

// Tabs and carriage returns go too: "a\r\nb" comes out as "a\nb".
QString cleaned(const QString& text) {
  // Server texts are shown as plain text; control characters other than line breaks go.
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (c == QLatin1Char('\n') || c.category() != QChar::Other_Control) out += c;
  return out;
}

}  // namespace

NotificationsScreen::NotificationsScreen(QWidget* parent) : QWidget(parent), inbox_(NotificationInbox::instance()) {
  setObjectName(QStringLiteral("notificationsScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new PageBar(this);
  outer->addWidget(bar);
  auto* scroll = framelessScrollArea(this);
  auto* page = new QWidget(scroll);
  page->setObjectName(QStringLiteral("notificationsList"));
  list_ = new QVBoxLayout(page);
  list_->setContentsMargins(16, 8, 16, 24);
  list_->setSpacing(0);
  scroll->setWidget(page);
  outer->addWidget(scroll, 1);

  // The order matters: the first rebuild() compares each sentAt with the seen time, which marking
  // may move. Marking on each change also counts items that arrive while the page is open as seen.
  connect(&inbox_, &ChangeNotifier::changed, this, [this] {
    rebuild();
    markSeen();
  });
  l10n::retranslate(this, [this, bar](const AppLocalizations& l) {
    bar->setTitle(settingsSharedTexts(l).latestNotifications());
    rebuild();
  });
  // Waits for the event loop, so marking starts after the constructor has returned. With the page
  // as context object, the call is dropped if the page is destroyed first.
  QTimer::singleShot(0, this, [this] { markSeen(); });
}

bool NotificationsScreen::opensRoute(const QString& route) {
  // The prefix alone is 7 characters long, so "/brain/" is turned down and "/brain/x" (8) is let
  // through. What follows the prefix is not examined here.
  if (route.startsWith(QStringLiteral("/brain/"))) return route.size() > 7;
  return AppRoutes::names().contains(route);
}

QString NotificationsScreen::dayLabel(const QDateTime& time, const QDateTime& now, const AppLocalizations& l) {
  const QString localeTag = localeNameOf(l);
  // Both times are turned into local time before their dates are taken, so a time stored in UTC
  // falls on the reader's calendar day.
  const QDate today = now.toLocalTime().date();
  const QDate day = time.toLocalTime().date();
  // Whole days between the two local midnights.
  const qint64 days = QDateTime(day, QTime(0, 0)).msecsTo(QDateTime(today, QTime(0, 0))) / 86'400'000;
  if (days == 0) return accountHelpTexts(l).today();
  if (days == 1) return accountHelpTexts(l).yesterday();
  // Times ahead of now end up here as well: an item dated tomorrow gives -1, which matches neither
  // case above. The year test compares calendar years, so an item from last December read in
  // January shows its year though it is only weeks old.
  return formatDateSkeleton(time, day.year() == today.year() ? QStringLiteral("MMMMEEEEd") : QStringLiteral("yMMMMd"),
                            localeTag);
}

void NotificationsScreen::markSeen() {
  // Without the count check, each change signal would start another task, even with nothing left
  // to mark.
  if (inbox_.unreadCount() > 0) startDetached(inbox_.markAllSeen(), QStringLiteral("Notifications"));
}

void NotificationsScreen::open(const InboxNotification& item) {
  const QString route = item.target.value(QStringLiteral("route"));
  // The document comes from the server: only a page of the app opens, through its guard.
  if (!opensRoute(route)) return;
  Navigator* nav = Navigator::of(this);
  if (!nav) return;
  // Only this route is handed data from the notification's target; the others are pushed with an
  // empty QVariant.
  const QVariant argument = route == QStringLiteral("/admin_dashboard")
                                ? QVariant(PushNotificationService::adminArgument(item.target))
                                : QVariant();
  startDetached(nav->pushNamed(route, argument), QStringLiteral("Navigation"));
}

void NotificationsScreen::rebuild() {
  const std::vector<InboxNotification> items = inbox_.items();
  if (first_) {
    // What was unread on opening stays "new" while the page is open.
    first_ = false;
    // With no seen time at all, each item counts as new. An item sent exactly at the seen time
    // does not, since the comparison is strict.
    const std::optional<QDateTime> seen = inbox_.seenAt();
    for (const auto& n : items)
      if (!seen || n.sentAt > *seen) newOnOpen_.insert(n.id);
  }
  clearLayout(list_);
  QWidget* page = list_->parentWidget();
  const ColorScheme& cs = schemeInForce();
  const QColor muted = ColorScheme::or_(cs.onSurfaceVariant, cs.onSurface);
  const AppLocalizations& l = l10n::stringsFor(this);
  const QString tagName = localeNameOf(l);
  if (items.empty()) {
    auto* empty = new QWidget(page);
    empty->setObjectName(QStringLiteral("notificationsEmpty"));
    auto* v = new QVBoxLayout(empty);
    v->setContentsMargins(32, 32, 32, 32);
    v->setSpacing(10);
    auto* bell = new QLabel(empty);
    bell->setPixmap(material::pixmap(QStringLiteral("notifications_none"), muted, 64));
    v->addWidget(bell, 0, Qt::AlignHCenter);
    auto* title =
        label(empty, accountHelpTexts(l).noNotifications(), 18, QFont::Bold, "onSurface", "notificationsEmptyTitle");
    title->setAlignment(Qt::AlignCenter);
    auto* body =
        label(empty, accountHelpTexts(l).noNotificationsBody(), 14, QFont::Normal, "muted", "notificationsEmptyBody");
    body->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    v->addWidget(body);
    // The stretches share the spare height 1 to 2: with 300 pixels to spare, 100 go above the
    // message and 200 below it.
    list_->addStretch(1);
    list_->addWidget(empty);
    list_->addStretch(2);
    return;
  }
  const QDateTime now = Clock::instance().now();
  QString previous;
  for (const InboxNotification& n : items) {
    const QString day = dayLabel(n.sentAt, now, l);
    // A heading is added wherever the label differs from the one before, so items of one day must
    // be adjacent or the day would be headed twice. The empty start value gives the first item its
    // heading.
    if (day != previous) {
      auto* h = label(page, day, 13, QFont::Bold, "muted", "notificationsDay");
      if (!day.isRightToLeft()) {  // spaced letters would tear Arabic apart
        QFont f = h->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
        h->setFont(f);
      }
      h->setContentsMargins(0, 16, 0, 8);
      list_->addWidget(h);
      previous = day;
    }
    // Taken from the set filled on the first run, not from the inbox, because by now the inbox may
    // have everything marked as seen.
    const bool fresh = newOnOpen_.contains(n.id);
    const bool tappable = n.target.contains(QStringLiteral("route"));
    auto* card = new TapFrame(page);
    card->setObjectName(QStringLiteral("notification-") + n.id);
    card->setTappable(tappable);
    card->setProperty("fresh", fresh);
    // The selector names this one card, so that the border and background do not spread to the
    // labels inside it.
    card->setStyleSheet(QStringLiteral("TapFrame#%1 { background: %2; border: %3px solid %4; border-radius: 16px; }")
                            .arg(card->objectName(), css(ColorScheme::or_(cs.surfaceContainerLow, cs.surface)),
                                 fresh ? QStringLiteral("1.5") : QStringLiteral("1"),
                                 css(fresh ? kBrandOrange : ColorScheme::or_(cs.outlineVariant, cs.outline))));
    if (tappable) {
      card->setCursor(Qt::PointingHandCursor);
      // The lambda holds its own copy of the item: `items` is gone once rebuild() returns, while
      // the click comes later.
      connect(card, &TapFrame::clicked, this, [this, n] { open(n); });
    }
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto* badge = new QLabel(card);
    const QColor disc = fresh ? kBrandOrange : cs.primaryContainer;
    const QColor glyph = fresh ? QColor(Qt::white) : cs.onPrimaryContainer;
    badge->setFixedSize(38, 38);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(material::pixmap(n.personal ? QStringLiteral("person") : QStringLiteral("campaign"), glyph, 20));
    // The radius is half of the fixed 38 pixel side, which makes the square label a disc.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 19px;").arg(css(disc)));
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->addWidget(label(card, cleaned(n.title), 15.5, QFont::Bold, "onSurface", "notificationTitle"), 1);
    auto* time = label(card, formatDateSkeleton(n.sentAt, QStringLiteral("Hm"), tagName), 12, QFont::Normal, "muted",
                       "notificationTime");
    time->setWordWrap(false);
    head->addWidget(time, 0, Qt::AlignTop);
    v->addLayout(head);
    auto* body = label(card, cleaned(n.body), 14, QFont::Normal, "onSurface", "notificationBody");
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(body);
    // The row is made only when it will hold a tag; an empty one would still add the layout's
    // spacing under the body.
    if (fresh || n.personal) {
      auto* tags = new QHBoxLayout;
      tags->setSpacing(6);
      if (fresh) tags->addWidget(tag(card, accountHelpTexts(l).newTag(), kBrandOrange, "notificationNewTag"));
      if (n.personal)
        tags->addWidget(tag(card, accountHelpTexts(l).justForYou(), cs.primary, "notificationPersonalTag"));
      tags->addStretch(1);
      v->addLayout(tags);
    }
    row->addLayout(v, 1);
    list_->addWidget(card);
    list_->addSpacing(10);
  }
  // Takes up the spare height, so that a few cards stay at the top instead of spreading over the
  // page.
  list_->addStretch(1);
}

void NotificationsScreen::changeEvent(QEvent* e) {
  // Colours are written into each card's style sheet and icon pixmaps when it is built, so a new
  // palette shows only after the cards are made again.
  if (e->type() == QEvent::PaletteChange) rebuild();
  QWidget::changeEvent(e);
}

void registerNotificationsScreen() {
  // Each visit gets a new page, and with it a new record of what was unread on opening.
  AppRoutes::registerScreen(QStringLiteral("/notifications"),
                            [](const RouteSettings&) { return new NotificationsScreen; });
}
