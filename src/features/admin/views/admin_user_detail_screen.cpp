#include "features/admin/views/admin_user_detail_screen.h"

#include "core/config/app_http.h"
#include "core/config/app_settings.h"
#include "core/diagnostics/detached_task.h"
#include "core/routing/navigator.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/utils/json.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/card_frame.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/heading_label.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/page_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/admin/services/admin_api.h"
#include "features/admin/views/admin_parts.h"
#include "features/admin/views/admin_confirm.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

bool flag(const Json& j, const char* key) {
  const Json* v = json::find(j, key);
  return v && v->is_boolean() && v->get<bool>();
}

// One staff call of the page: the answer, or the HTTP layer's own failure.
QCoro::Task<AppHttpAnswer> call(QString name, Json body) {
  auto headers = adminSignedInHeaders();
  const FirebaseEndpoints::Headers h = co_await headers;
  auto sending = AppHttp::postFunction(name, h, QByteArray::fromStdString(body.dump()),
                                       std::chrono::seconds(AdminUserDetailScreen::kCallSeconds));
  co_return co_await sending;
}

QToolButton* copyButton(const QString& tip, QWidget* parent, const char* name) {
  return admin::toolButton(QStringLiteral("content_copy"), 18, tip, parent, name);
}

QLabel* detailSelectable(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->setWordWrap(true);
  return l;
}

QLabel* detailHeading(const QString& text, QWidget* parent) {
  auto* l = headingLabel(parent, text, 16, QFont::DemiBold);
  l->setContentsMargins(0, 12, 0, 0);
  return l;
}

}  // namespace

AdminUserRecord::AdminUserRecord(Json object) : object_(std::make_shared<const Json>(std::move(object))) {}
QString AdminUserRecord::uid() const { return json::textOr(*object_, "uid"); }
QString AdminUserRecord::email() const { return json::textOr(*object_, "email"); }
bool AdminUserRecord::isAdmin() const { return flag(*object_, "isAdmin"); }
bool AdminUserRecord::suspended() const { return flag(*object_, "suspended"); }
std::optional<QString> AdminUserRecord::createdAt() const { return json::text(*object_, "createdAt"); }
std::optional<QString> AdminUserRecord::lastSignIn() const { return json::text(*object_, "lastSignIn"); }
double AdminUserRecord::monthToDateUsd() const { return json::realOr(*object_, "monthToDateUsd", 0.0); }
long long AdminUserRecord::monthToDateRequests() const {
  // Truncated to a whole number; a value past the integer range is clamped, never cast blind.
  const auto v = json::real(*object_, "monthToDateRequests");
  if (!v) return 0;
  return static_cast<long long>(std::clamp(std::trunc(*v), -9.0e18, 9.0e18));
}

std::vector<std::pair<QString, QString>> AdminUserRecord::details() const {
  std::vector<std::pair<QString, QString>> rows;
  rows.emplace_back(QStringLiteral("Cost to you, month to date"),
                    QStringLiteral("$%1 over %2 requests").arg(monthToDateUsd(), 0, 'f', 4).arg(monthToDateRequests()));
  rows.emplace_back(QStringLiteral("AI access"), suspended() ? QStringLiteral("Suspended") : QStringLiteral("Active"));
  if (const auto c = createdAt()) rows.emplace_back(QStringLiteral("Joined"), *c);
  if (const auto s = lastSignIn()) rows.emplace_back(QStringLiteral("Last sign-in"), *s);
  return rows;
}

QString AdminUserRecord::allDetailsText() const {
  QStringList lines;
  lines << QStringLiteral("Email: ") + email() << QStringLiteral("User ID: ") + uid();
  if (isAdmin()) lines << QStringLiteral("Admin: yes");
  for (const auto& [label, value] : details()) lines << label + QStringLiteral(": ") + value;
  return lines.join(QLatin1Char('\n'));
}

AdminUserDetailScreen::AdminUserDetailScreen(QString email, QWidget* parent)
    : QWidget(parent), email_(std::move(email)) {
  setObjectName(QStringLiteral("admin_user_detail"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  bar_ = new PageBar(this);
  bar_->setTitle(bar_->title()->fontMetrics().elidedText(email_, Qt::ElideRight, 520));
  bar_->title()->setToolTip(email_);
  copyAll_ = new QToolButton(bar_);
  copyAll_->setObjectName(QStringLiteral("admin_user_copy_all"));
  copyAll_->setIcon(material::icon(QStringLiteral("content_copy"), Qt::white, 22));
  copyAll_->setToolTip(QStringLiteral("Copy all details"));
  bar_->addAction(copyAll_);
  reload_ = new QToolButton(bar_);
  reload_->setObjectName(QStringLiteral("admin_user_reload"));
  reload_->setIcon(material::icon(QStringLiteral("refresh"), Qt::white, 22));
  reload_->setToolTip(QStringLiteral("Reload"));
  bar_->addAction(reload_);
  v->addWidget(bar_);
  body_ = admin::scrollColumn(v, this, 760, 12, 8);
  connect(copyAll_, &QToolButton::clicked, this, [this] {
    if (record_) copy(record_->allDetailsText(), QStringLiteral("Details"));
  });
  connect(reload_, &QToolButton::clicked, this, [this] { startDetached(lookup(), QStringLiteral("Admin")); });
  rebuild();
}

AdminUserDetailScreen::~AdminUserDetailScreen() = default;

void AdminUserDetailScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (looked_) return;
  looked_ = true;
  // After the first frame.
  QPointer<AdminUserDetailScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) startDetached(self->lookup(), QStringLiteral("Admin"));
  });
}

void AdminUserDetailScreen::copy(const QString& text, const QString& what) {
  QApplication::clipboard()->setText(text);
  AppFeedback::showInfo(this, what + QStringLiteral(" copied."));
}

void AdminUserDetailScreen::rebuild() {
  clearLayout(body_);
  QWidget* column = body_->parentWidget();
  copyAll_->setVisible(record_.has_value());
  reload_->setEnabled(!busy_);
  if (!error_.isEmpty()) {
    auto* e = detailSelectable(error_, column);
    e->setObjectName(QStringLiteral("admin_user_error"));
    e->setProperty("tone", "error");
    body_->addWidget(e);
  }
  if (busy_) {
    auto* ring = new ProgressRing(column);
    ring->setObjectName(QStringLiteral("admin_user_busy"));
    body_->addWidget(ring, 0, Qt::AlignHCenter);
    body_->addStretch(1);
    return;
  }
  if (!record_) {
    body_->addStretch(1);
    return;
  }
  const AdminUserRecord& r = *record_;
  auto [card, cv] = cardFrame<QVBoxLayout>(column, QStringLiteral("admin_user_card"), {16, 14, 16, 14}, 6);
  auto* first = new QHBoxLayout;
  auto* email = detailSelectable(r.email(), card);
  email->setObjectName(QStringLiteral("admin_user_email"));
  QFont bold = email->font();
  bold.setPixelSize(17);
  bold.setBold(true);
  email->setFont(bold);
  first->addWidget(email, 1);
  if (r.isAdmin()) {
    auto* chip = new QLabel(QStringLiteral("Admin"), card);
    chip->setObjectName(QStringLiteral("admin_user_admin_chip"));
    setStyleProperty(chip, "pill", true);
    first->addWidget(chip);
  }
  auto* copyEmail = copyButton(QStringLiteral("Copy email"), card, "admin_user_copy_email");
  connect(copyEmail, &QToolButton::clicked, this,
          [this] { copy(record_ ? record_->email() : QString(), QStringLiteral("Email")); });
  first->addWidget(copyEmail);
  cv->addLayout(first);
  auto* second = new QHBoxLayout;
  auto* uid = detailSelectable(r.uid(), card);
  uid->setObjectName(QStringLiteral("admin_user_uid"));
  uid->setProperty("tone", "muted");
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  uid->setFont(mono);
  second->addWidget(uid, 1);
  auto* copyUid = copyButton(QStringLiteral("Copy user ID"), card, "admin_user_copy_uid");
  connect(copyUid, &QToolButton::clicked, this,
          [this] { copy(record_ ? record_->uid() : QString(), QStringLiteral("User ID")); });
  second->addWidget(copyUid);
  cv->addLayout(second);
  auto* rule = new QWidget(card);
  rule->setFixedHeight(1);
  rule->setAttribute(Qt::WA_StyledBackground);
  setStyleProperty(rule, "surface", "outlineVariant");
  cv->addWidget(rule);
  for (const auto& [label, value] : r.details()) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 3, 0, 3);
    auto* l = detailSelectable(label, card);
    l->setProperty("tone", "muted");
    QFont small = l->font();
    small.setPixelSize(12);
    l->setFont(small);
    l->setFixedWidth(190);
    row->addWidget(l, 0, Qt::AlignTop);
    auto* val = detailSelectable(value, card);
    val->setObjectName(QStringLiteral("admin_user_detail_value"));
    row->addWidget(val, 1, Qt::AlignTop);
    cv->addLayout(row);
  }
  body_->addWidget(card);

  body_->addWidget(detailHeading(QStringLiteral("Overrides"), column));
  const bool suspended = r.suspended();
  auto* ai = new QPushButton(suspended ? QStringLiteral("Restore AI access") : QStringLiteral("Suspend AI"), column);
  ai->setObjectName(QStringLiteral("admin_user_ai_access"));
  ai->setProperty("outlined", true);
  // A destructive button is filled in the error colour, so its icon is white.
  ai->setIcon(material::icon(suspended ? QStringLiteral("play_arrow") : QStringLiteral("block"),
                             suspended ? schemeInForce().primary : ColorScheme::or_(schemeInForce().onError, Qt::white),
                             20));
  if (!suspended) ai->setProperty("danger", true);
  connect(ai, &QPushButton::clicked, this, [this] { startDetached(applyAiAccess(), QStringLiteral("Admin")); });
  body_->addWidget(ai, 0, Qt::AlignLeading);

  body_->addWidget(detailHeading(QStringLiteral("Account"), column));
  auto* actions = new QWidget(column);
  auto* av = new FlowLayout(actions, 8);
  av->setContentsMargins(0, 0, 0, 0);
  static const char* const icons[] = {"person_off",      "person",     "logout",
                                      "mark_email_read", "lock_reset", "delete_forever"};
  for (size_t i = 0; i < kAccountActions.size(); ++i) {
    const AccountAction a = kAccountActions[i];
    auto* b = new QPushButton(labelOf(a), actions);
    b->setObjectName(QStringLiteral("admin_user_action_") + idOf(a));
    b->setProperty("outlined", true);
    b->setIcon(material::icon(
        QString::fromLatin1(icons[i]),
        isDestructive(a) ? ColorScheme::or_(schemeInForce().onError, Qt::white) : schemeInForce().primary, 20));
    if (isDestructive(a)) b->setProperty("danger", true);
    connect(b, &QPushButton::clicked, this, [this, a] { startDetached(runAction(a), QStringLiteral("Admin")); });
    av->addWidget(b);
  }
  body_->addWidget(actions);
  auto* note = new QLabel(
      QStringLiteral("Every change asks you first and is recorded in admin_audit with your account and a timestamp."),
      column);
  note->setWordWrap(true);
  note->setProperty("tone", "muted");
  QFont small = note->font();
  small.setPixelSize(12);
  note->setFont(small);
  body_->addSpacing(8);
  body_->addWidget(note);
  body_->addStretch(1);
}

QCoro::Task<void> AdminUserDetailScreen::lookup() {
  QPointer<AdminUserDetailScreen> self(this);
  const QString address = email_.trimmed();
  if (address.isEmpty()) co_return;
  busy_ = true;
  error_.clear();
  rebuild();
  try {
    Json body = Json::object();
    body["email"] = address.toStdString();
    auto sending = call(QStringLiteral("adminLookupUser"), std::move(body));
    const AppHttpAnswer reply = co_await sending;
    if (!self) co_return;
    if (reply.status == 200) {
      auto parsed = json::parse(std::string_view(reply.body.constData(), size_t(reply.body.size())));
      if (!parsed || !parsed->is_object())
        throw AdminApiError(QStringLiteral("adminLookupUser answered with a body that is not a JSON object."));
      record_ = AdminUserRecord(std::move(*parsed));
    } else if (reply.status == 404) {
      // Only "not found" means there is no such account; a refusal or a server fault says
      // what it was, so staff do not take a broken server for a missing user.
      record_.reset();
      error_ = QStringLiteral("No account found for ") + address + QLatin1Char('.');
    } else {
      const auto message = FirebaseEndpoints::errorMessageFrom(QString::fromUtf8(reply.body));
      error_ = QStringLiteral("Lookup failed: ") +
               message.value_or(QStringLiteral("The server answered %1.").arg(reply.status));
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    error_ = QStringLiteral("Lookup failed: ") + QString::fromUtf8(e.what());
  }
  busy_ = false;
  rebuild();
}

QCoro::Task<void> AdminUserDetailScreen::applyAiAccess() {
  QPointer<AdminUserDetailScreen> self(this);
  if (!record_ || busy_) co_return;
  const bool suspend = !record_->suspended();
  const QString target = record_->email();
  auto asking = confirmAdminAction(this, {target},
                                   QStringLiteral("This change applies right away and is recorded in the audit log."),
                                   suspend ? QStringLiteral("Suspend AI access") : QStringLiteral("Restore AI access"),
                                   QStringLiteral("Confirm"), suspend);
  const bool yes = co_await asking;
  if (!yes || !self) co_return;
  busy_ = true;
  rebuild();
  try {
    Json body = Json::object();
    body["email"] = target.toStdString();
    body["suspended"] = suspend;
    auto sending = call(QStringLiteral("adminSetEntitlement"), std::move(body));
    const AppHttpAnswer reply = co_await sending;
    if (!self) co_return;
    if (reply.status == 200) {
      co_await self->lookup();
      if (!self) co_return;
      AppFeedback::showInfo(self.data(), QStringLiteral("Change applied."));
    } else {
      const auto message = FirebaseEndpoints::errorMessageFrom(QString::fromUtf8(reply.body));
      error_ = message.value_or(QStringLiteral("The change was rejected (%1).").arg(reply.status));
    }
  } catch (const std::exception& e) {
    if (!self) co_return;
    error_ = QStringLiteral("Change failed: ") + QString::fromUtf8(e.what());
  }
  busy_ = false;
  rebuild();
}

QCoro::Task<void> AdminUserDetailScreen::runAction(AccountAction action) {
  QPointer<AdminUserDetailScreen> self(this);
  if (!record_ || busy_) co_return;
  auto asking =
      confirmAdminAction(this, {record_->email()}, explanationOf(action, AppSettings::current().noReplySender),
                         labelOf(action), labelOf(action), isDestructive(action));
  const bool yes = co_await asking;
  if (!yes || !self) co_return;
  const QString language = QLocale().name().section(QLatin1Char('_'), 0, 0);
  busy_ = true;
  rebuild();
  QStringList failures;
  try {
    auto sending = AdminApi::instance().accountAction(action, {record_->uid()}, language);
    failures = co_await sending;
  } catch (const std::exception& e) {
    if (!self) co_return;
    error_ = labelOf(action) + QStringLiteral(" failed: ") + QString::fromUtf8(e.what());
    busy_ = false;
    rebuild();
    co_return;
  }
  if (!self) co_return;
  if (action == AccountAction::deleteAccount && failures.isEmpty()) {
    AppFeedback::showInfo(self.data(), QStringLiteral("Account deleted."));
    if (Navigator* nav = Navigator::of(self)) nav->maybePop();
    co_return;
  }
  AppFeedback::showInfo(
      self.data(), failures.isEmpty() ? labelOf(action) + QStringLiteral(": done.") : failures.join(QLatin1Char('\n')));
  busy_ = false;
  co_await self->lookup();
}
