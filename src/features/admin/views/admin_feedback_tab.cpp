#include "features/admin/views/admin_feedback_tab.h"

#include "core/diagnostics/detached_task.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/url_launcher.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/utils/json.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/card_frame.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"

#include "features/admin/views/admin_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

const Json& objectOr(const Json& j, const char* key) {
  static const Json empty = Json::object();
  const Json* o = json::object(j, key);
  return o ? *o : empty;
}

QLabel* chipLabel(const QString& text, const QString& icon, QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setText(text);
  if (!icon.isEmpty()) l->setToolTip(text);
  setStyleProperty(l, "pill", true);
  return l;
}

}  // namespace

FeedbackView feedbackViewOf(const Json& d) {
  FeedbackView v;
  const Json& sender = objectOr(d, "sender");
  if (const auto name = json::text(sender, "displayName")) v.senderName = *name;
  else if (const auto email = json::text(sender, "email")) v.senderName = *email;
  else v.senderName = QStringLiteral("User ") + json::text(d, "userId").value_or(QStringLiteral("unknown"));
  v.avatar = v.senderName.isEmpty() ? QLatin1Char('?') : v.senderName.front().toUpper();
  v.isNew = json::textOr(d, "status") == QLatin1String("new");
  v.isContact = json::textOr(d, "category") == QLatin1String("contact");
  const Json* priority = json::find(d, "priority");
  v.priority = priority && priority->is_boolean() && priority->get<bool>();
  v.text = json::textOr(d, "text");
  v.replyEmail = json::textOr(sender, "email");
  auto add = [&v](const char* label, const QString& value) {
    if (!value.isEmpty()) v.details.emplace_back(QString::fromLatin1(label), value);
  };
  if (const Json* contact = json::object(d, "contact")) {
    const QString method = json::textOr(*contact, "method");
    const QString how = method == QLatin1String("phone")      ? QStringLiteral("Phone")
                        : method == QLatin1String("whatsapp") ? QStringLiteral("WhatsApp")
                                                              : QStringLiteral("Email");
    add("Reach them by", how + QStringLiteral(": ") + json::textOr(*contact, "value"));
  }
  add("Email", json::textOr(sender, "email"));
  if (const Json* verified = json::find(sender, "emailVerified"); verified && verified->is_boolean())
    add("Verified", verified->get<bool>() ? QStringLiteral("yes") : QStringLiteral("no"));
  add("User ID", json::text(sender, "uid").value_or(json::textOr(d, "userId")));
  add("Sign-in", json::texts(sender, "providers").join(QStringLiteral(", ")));
  add("Joined", json::textOr(sender, "createdAt"));
  add("Last sign-in", json::textOr(sender, "lastSignIn"));
  add("Platform", json::textOr(d, "platform"));
  add("App version", json::textOr(d, "appVersion"));
  add("Email alert", json::textOr(d, "emailStatus"));
  return v;
}

QUrl feedbackReplyAddress(const QString& email, bool contact) {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(email);
  const QString subject =
      contact ? QStringLiteral("Re: your message to Kestrove") : QStringLiteral("Re: your Kestrove suggestion");
  url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)), QUrl::StrictMode);
  return url;
}

AdminFeedbackTab::AdminFeedbackTab(QWidget* parent) : AdminLivePage(parent) {
  setObjectName(QStringLiteral("admin_feedback_tab"));
  list_ = admin::tabColumn(this, 820, 16, 12);
  Query q;
  q.collectionPath = QStringLiteral("suggestions");
  q.order(QStringLiteral("createdAt"), /*descending=*/true);
  q.limit = kShown;
  follow(std::move(q), [this](const QuerySnapshot& s) { documents_ = s.documents; });
  rebuild();
}

void AdminFeedbackTab::rebuild() {
  clearLayout(list_);
  QWidget* column = list_->parentWidget();
  auto centred = [&](QWidget* w) {
    list_->addStretch(1);
    list_->addWidget(w, 0, Qt::AlignHCenter);
    list_->addStretch(2);
  };
  if (!answered_) {
    centred(new ProgressRing(column));
    return;
  }
  if (!error_.isEmpty()) {
    auto* l = new QLabel(QStringLiteral("Error loading feedback: ") + error_, column);
    l->setObjectName(QStringLiteral("admin_feedback_error"));
    l->setProperty("tone", "error");
    l->setWordWrap(true);
    centred(l);
    return;
  }
  if (documents_.empty()) {
    auto* l = new QLabel(QStringLiteral("No feedback yet."), column);
    l->setObjectName(QStringLiteral("admin_feedback_empty"));
    l->setProperty("tone", "muted");
    centred(l);
    return;
  }
  for (const StoredDocument& d : documents_) list_->addWidget(cardFor(d));
  list_->addStretch(1);
}

QWidget* AdminFeedbackTab::cardFor(const StoredDocument& doc) {
  const FeedbackView v = feedbackViewOf(doc.data);
  const ColorScheme& s = schemeInForce();
  auto [card, cv] =
      cardFrame<QVBoxLayout>(list_->parentWidget(), QStringLiteral("admin_feedback_card"), {16, 14, 16, 12}, 10);
  card->setProperty("documentId", doc.id);
  // A new message stands out by its primary-coloured edge.
  setStyleProperty(card, "edge", v.isNew ? "primary" : "outline");

  auto* head = new QHBoxLayout;
  // A round avatar with the sender's first letter.
  auto* avatar = new QLabel(card);
  avatar->setObjectName(QStringLiteral("admin_feedback_avatar"));
  avatar->setAccessibleName(QString(v.avatar));
  avatar->setFixedSize(36, 36);
  {
    const qreal dpr = card->devicePixelRatioF();
    QPixmap disc(QSize(36, 36) * dpr);
    disc.setDevicePixelRatio(dpr);
    disc.fill(Qt::transparent);
    QPainter p(&disc);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ColorScheme::or_(s.primaryContainer, s.primary));
    p.drawEllipse(QRectF(0, 0, 36, 36));
    QFont f = avatar->font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(ColorScheme::or_(s.onPrimaryContainer, s.onPrimary));
    p.drawText(QRectF(0, 0, 36, 36), Qt::AlignCenter, QString(v.avatar));
    p.end();
    avatar->setPixmap(disc);
  }
  head->addWidget(avatar);
  auto* who = new QVBoxLayout;
  who->setSpacing(0);
  auto* name = new QLabel(card);
  name->setObjectName(QStringLiteral("admin_feedback_sender"));
  name->setTextFormat(Qt::PlainText);  // the sender's own name
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  name->setText(name->fontMetrics().elidedText(v.senderName, Qt::ElideRight, 360));
  who->addWidget(name);
  const QDateTime at = DocumentStore::timestampOf(doc.data.value("createdAt", Json()));
  if (at.isValid()) {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    auto* when = new QLabel(english.toString(at.toLocalTime(), QString::fromUtf8("MMM dd, yyyy – HH:mm")), card);
    when->setProperty("tone", "muted");
    QFont small = when->font();
    small.setPixelSize(12);
    when->setFont(small);
    who->addWidget(when);
  }
  head->addLayout(who, 1);
  head->addWidget(chipLabel(v.isContact ? QStringLiteral("Contact") : QStringLiteral("Idea"), QString(), card,
                            "admin_feedback_kind"),
                  0, Qt::AlignVCenter);
  if (v.priority)
    head->addWidget(chipLabel(QStringLiteral("Priority"), QString(), card, "admin_feedback_priority"), 0,
                    Qt::AlignVCenter);
  if (v.isNew)
    head->addWidget(chipLabel(QStringLiteral("New"), QString(), card, "admin_feedback_new"), 0, Qt::AlignVCenter);
  cv->addLayout(head);

  auto* text = new QLabel(v.text, card);
  text->setObjectName(QStringLiteral("admin_feedback_text"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setContentsMargins(12, 10, 12, 10);
  text->setAttribute(Qt::WA_StyledBackground);
  setStyleProperty(text, "surface", "low");
  cv->addWidget(text);

  if (!v.details.empty()) {
    auto* toggle =
        admin::detailsToggle(QStringLiteral("Sender details"), QStringLiteral("admin_feedback_details_toggle"), card);
    auto* details = new QWidget(card);
    details->setObjectName(QStringLiteral("admin_feedback_details"));
    auto* dv = new QVBoxLayout(details);
    dv->setContentsMargins(4, 0, 0, 0);
    dv->setSpacing(2);
    for (const auto& [label, value] : v.details) {
      auto* r = new QHBoxLayout;
      auto* l = new QLabel(label, details);
      l->setProperty("tone", "muted");
      l->setFixedWidth(100);
      QFont small = l->font();
      small.setPixelSize(12);
      l->setFont(small);
      auto* val = new QLabel(value, details);
      val->setObjectName(QStringLiteral("admin_feedback_detail_value"));
      val->setTextFormat(Qt::PlainText);
      val->setWordWrap(true);
      val->setTextInteractionFlags(Qt::TextSelectableByMouse);
      r->addWidget(l, 0, Qt::AlignTop);
      r->addWidget(val, 1, Qt::AlignTop);
      dv->addLayout(r);
    }
    admin::reveal(toggle, details);
    cv->addWidget(toggle, 0, Qt::AlignLeading);
    cv->addWidget(details);
  }

  auto* actions = new QWidget(card);
  auto* flow = new QHBoxLayout(actions);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setSpacing(8);
  flow->addStretch(1);  // the buttons stand at the end of the card
  auto* del = new QPushButton(material::icon(QStringLiteral("delete"), s.error, 18), QStringLiteral("Delete"), actions);
  del->setObjectName(QStringLiteral("admin_feedback_delete"));
  del->setProperty("flat", true);
  del->setProperty("danger", true);
  const QString path = QStringLiteral("suggestions/") + doc.id;
  connect(del, &QPushButton::clicked, this, [this, path] { startDetached(remove(path), QStringLiteral("Admin")); });
  flow->addWidget(del);
  auto* read =
      new QPushButton(material::icon(v.isNew ? QStringLiteral("drafts") : QStringLiteral("mail"), s.primary, 18),
                      v.isNew ? QStringLiteral("Mark read") : QStringLiteral("Mark unread"), actions);
  read->setObjectName(QStringLiteral("admin_feedback_read"));
  read->setProperty("outlined", true);
  const bool toRead = v.isNew;
  connect(read, &QPushButton::clicked, this, [this, path, toRead] { setRead(path, toRead); });
  flow->addWidget(read);
  if (!v.replyEmail.isEmpty()) {
    auto* replyButton =
        new QPushButton(material::icon(QStringLiteral("reply"), Qt::white, 18), QStringLiteral("Reply"), actions);
    replyButton->setObjectName(QStringLiteral("admin_feedback_reply"));
    const StoredDocument copy = doc;
    connect(replyButton, &QPushButton::clicked, this, [this, copy] { reply(copy); });
    flow->addWidget(replyButton);
  }
  cv->addWidget(actions);
  return card;
}

void AdminFeedbackTab::setRead(const QString& path, bool read) {
  DocumentStore* store = DocumentStore::registered();
  if (!store) return;
  Json change = Json::object();
  change["status"] = read ? "read" : "new";
  // Not reported on failure: the live list keeps showing the stored state.
  startDetached(store->updateDocument(path, std::move(change)), QStringLiteral("Admin"));
}

QCoro::Task<void> AdminFeedbackTab::remove(QString path) {
  ConfirmQuestion q;
  q.name = QStringLiteral("admin_feedback_delete_dialog");
  q.title = QStringLiteral("Delete feedback?");
  q.body = QStringLiteral("This cannot be undone.");
  q.confirmText = QStringLiteral("Delete");
  q.cancelText = QStringLiteral("Cancel");
  auto asking = confirmQuestion(this, q);
  if (!co_await asking) co_return;
  if (DocumentStore* store = DocumentStore::registered()) co_await store->deleteDocument(path);
}

void AdminFeedbackTab::reply(const StoredDocument& doc) {
  const FeedbackView v = feedbackViewOf(doc.data);
  if (v.replyEmail.isEmpty()) return;
  const QUrl url = feedbackReplyAddress(v.replyEmail, v.isContact);
  UrlLauncher* launcher = PluginRegistry::instance().get<UrlLauncher>();
  const bool opened = launcher && UrlLauncher::allows(url, false) && launcher->open(url);
  if (opened) {
    if (v.isNew) setRead(QStringLiteral("suggestions/") + doc.id, true);
    return;
  }
  QApplication::clipboard()->setText(v.replyEmail);
  AppFeedback::showInfo(this, QStringLiteral("No email app found. Copied ") + v.replyEmail);
}
