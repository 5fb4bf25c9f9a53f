/*
 * Shows what each AI provider has left and has spent, and lets staff enter a balance. load posts
 * to a server function, wraps the objects of the answer's list as AiProviderUsage values and calls
 * rebuild, which draws the whole tab again from providers_, error_ and loading_. The "Set balance"
 * button starts setBalance, which asks for an amount, checks it with readBalance and hands it to
 * saveBalance; a successful save ends in another load, so the new figures come from the server.
 * The coroutines may still be waiting when the tab is destroyed, so they test a QPointer before
 * touching it again.
 */
#include "features/admin/views/admin_ai_usage_tab.h"

#include "core/config/app_http.h"
#include "core/diagnostics/detached_task.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/utils/json.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/card_frame.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/heading_label.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/admin/services/admin_api.h"
#include "features/admin/views/admin_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Gives 0 when json::real finds no value. Fractions are cut toward zero, so 3.9 counts as 3. The
// clamp has to come before the cast because converting a double outside the range of long long is
// undefined; 9.0e18 lies inside the limit of about 9.22e18.
long long wholeOf(const Json& j, const char* key) {
  const auto v = json::real(j, key);
  if (!v) return 0;
  return static_cast<long long>(std::clamp(std::trunc(*v), -9.0e18, 9.0e18));
}

// Prefers the message found in the reply body; without one the text is the bare status, such as
// "HTTP 503".
QString failureText(const AppHttpAnswer& reply) {
  return FirebaseEndpoints::errorMessageFrom(QString::fromUtf8(reply.body))
      .value_or(QStringLiteral("HTTP %1").arg(reply.status));
}

// The balance question: the amount shown in the provider's console, as typed.
class BalanceDialog : public DialogBody {
 public:
  using Result = QString;
  BalanceDialog(const QString& title, const QString& start) {
    setObjectName(QStringLiteral("admin_balance_dialog"));
    setMaxBodyWidth(420);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    auto* t = headingLabel(this, title, 18, QFont::DemiBold);
    v->addWidget(t);
    auto* body =
        new QLabel(QStringLiteral("Enter the balance shown in the provider console now. Spend is counted from this "
                                  "moment and the $10 alert is re-armed."),
                   this);
    body->setWordWrap(true);
    v->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("$ "), this));
    auto* field = new QLineEdit(start, this);
    field->setObjectName(QStringLiteral("admin_balance_field"));
    // The hint only steers on-screen keyboards. Other text can still be typed or pasted, which is
    // why setBalance puts the result through readBalance.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setMinimumHeight(38);
    row->addWidget(field, 1);
    v->addLayout(row);
    admin::addCancelSave(v, this, QStringLiteral("admin_balance"), field);
  }
};

}  // namespace

// The record is held as shared constant data, so copying an AiProviderUsage, as rebuild does for
// the button handlers, copies a pointer and not the JSON. The getters read the record anew on each
// call.
AiProviderUsage::AiProviderUsage(Json record) : record_(std::make_shared<const Json>(std::move(record))) {}
QString AiProviderUsage::provider() const { return json::textOr(*record_, "provider"); }
QString AiProviderUsage::label() const { return json::text(*record_, "label").value_or(provider()); }
QString AiProviderUsage::source() const { return json::text(*record_, "source").value_or(QStringLiteral("unknown")); }
// There is no default here, unlike for the spending figures. An absent balance must stay apart
// from a balance of 0: rebuild shows "Left: unknown" for the first and a low-balance warning for
// the second.
std::optional<double> AiProviderUsage::remainingUsd() const { return json::real(*record_, "remainingUsd"); }
double AiProviderUsage::spentDayUsd() const { return json::realOr(*record_, "spentDayUsd", 0); }
double AiProviderUsage::spentMonthUsd() const { return json::realOr(*record_, "spentMonthUsd", 0); }
long long AiProviderUsage::requestsDay() const { return wholeOf(*record_, "requestsDay"); }
long long AiProviderUsage::requestsMonth() const { return wholeOf(*record_, "requestsMonth"); }
long long AiProviderUsage::searchesMonth() const { return wholeOf(*record_, "searchesMonth"); }
// An unknown balance is not low. For a known one the limit itself counts: 10.00 is low, 10.01 is
// not, and a negative balance is.
bool AiProviderUsage::isLow() const {
  const auto left = remainingUsd();
  return left && *left <= 10.0;
}

QString AiProviderUsage::sourceLine() const {
  const QString s = source();
  if (s == QLatin1String("provider_api")) return QStringLiteral("Live from the provider");
  if (s == QLatin1String("admin_balance")) return QStringLiteral("Entered balance minus tracked spend");
  // Reached for any other source, including the "unknown" that source() supplies when the record
  // names none.
  return QString::fromUtf8("Balance not set — tap Set balance");
}

QString AiProviderUsage::usageLine() const {
  QString out = QStringLiteral("Today %1 (%2 requests) · Month %3 (%4 requests)")
                    .arg(formatUsd(spentDayUsd()))
                    .arg(requestsDay())
                    .arg(formatUsd(spentMonthUsd()))
                    .arg(requestsMonth());
  // The searches part is left out at zero, and so also when the record carries no count.
  if (searchesMonth() >= 1) out += QStringLiteral(" · %1 web searches (5,000 free/month)").arg(searchesMonth());
  return out;
}

QString formatUsd(double amount) {
  // Amounts under a dollar get four decimals so that small costs stay visible: 0.0123 gives
  // "$0.0123", where two decimals would give "$0.01". The absolute value decides, before rounding,
  // so -3.5 gets two decimals and 0.99999 comes out as "$1.0000".
  return QStringLiteral("$") + QString::number(amount, 'f', std::fabs(amount) >= 1.0 ? 2 : 4);
}

std::optional<double> readBalance(const QString& text) {
  static const QRegularExpression plain(QStringLiteral("^\\d+(\\.\\d+)?$|^\\.\\d+$"));
  const QString t = text.trimmed();
  if (!plain.match(t).hasMatch()) return std::nullopt;
  bool ok = false;
  // The pattern sets no limit on length, so a text of several hundred digits gets this far. The
  // conversion then overflows, and the test below turns that into no balance.
  const double v = t.toDouble(&ok);
  // A balance is money on an account: never negative, never beyond what a number carries.
  if (!ok || !std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

AdminAiUsageTab::AdminAiUsageTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("admin_ai_usage_tab"));
  // The column must exist before the first rebuild, which clears and fills it. The load is started
  // detached because a constructor cannot wait for a coroutine.
  list_ = admin::tabColumn(this, 820, 16, 12);
  rebuild();
  startDetached(load(), QStringLiteral("Admin"));
}

QCoro::Task<void> AdminAiUsageTab::load() {
  // Becomes null if the tab is destroyed while a request is out. Between the waits only locals are
  // used, so one test on each path, just before members are written, is enough; a new member
  // access between the waits would need its own test.
  QPointer<AdminAiUsageTab> self(this);
  loading_ = true;
  error_.clear();
  // Drawn before the request goes out, so that an error from an earlier load disappears at once.
  rebuild();
  try {
    auto headers = adminSignedInHeaders();
    const FirebaseEndpoints::Headers h = co_await headers;
    auto sending =
        AppHttp::postFunction(QStringLiteral("adminAiUsage"), h, QByteArray(), std::chrono::seconds(kLoadSeconds));
    const AppHttpAnswer reply = co_await sending;
    if (reply.status != 200) throw AdminApiError(failureText(reply));
    const auto answer = json::parse(std::string_view(reply.body.constData(), size_t(reply.body.size())));
    if (!answer || !answer->is_object()) throw AdminApiError(QStringLiteral("the answer is not a JSON object"));
    const Json* statuses = json::list(*answer, "statuses");
    if (!statuses) throw AdminApiError(QStringLiteral("the answer has no \"statuses\" list"));
    std::vector<AiProviderUsage> out;
    // Entries that are not objects are skipped instead of failing the whole load. The list is
    // built in a local, so an error on the way leaves the previous providers_ in place.
    for (const Json& s : *statuses)
      if (s.is_object()) out.emplace_back(s);
    if (!self) co_return;
    providers_ = std::move(out);
  } catch (const std::exception& e) {
    if (!self) co_return;
    // Only the error is set, so after a failed reload rebuild shows it above the cards that were
    // already loaded.
    error_ = QStringLiteral("Could not load usage: ") + QString::fromUtf8(e.what());
  }
  loading_ = false;
  rebuild();
}

// The provider is taken by value because the coroutine keeps its own copy of it across the waits;
// a reference could outlive the string it refers to.
QCoro::Task<void> AdminAiUsageTab::saveBalance(QString provider, double amount) {
  QPointer<AdminAiUsageTab> self(this);
  try {
    auto headers = adminSignedInHeaders();
    const FirebaseEndpoints::Headers h = co_await headers;
    Json body = {{"provider", provider.toStdString()}, {"balanceUsd", amount}};
    auto sending = AppHttp::postFunction(QStringLiteral("adminSetAiBalance"), h, QByteArray::fromStdString(body.dump()),
                                         std::chrono::seconds(kSaveSeconds));
    const AppHttpAnswer reply = co_await sending;
    if (reply.status != 200) throw AdminApiError(failureText(reply));
  } catch (const std::exception& e) {
    // A failed save ends here without a reload: the figures on the tab stay as they were and the
    // message is the only sign.
    if (self) AppFeedback::showInfo(self.data(), QStringLiteral("Not saved: ") + QString::fromUtf8(e.what()));
    co_return;
  }
  if (!self) co_return;
  co_await self->load();
}

// The usage is a copy because a load may replace providers_ while the dialog is open.
QCoro::Task<void> AdminAiUsageTab::setBalance(AiProviderUsage usage) {
  QPointer<AdminAiUsageTab> self(this);
  const auto left = usage.remainingUsd();
  // QString::number writes a decimal point whatever the locale, which is the form readBalance
  // expects: 7.5 is offered as "7.50". An unknown balance leaves the field empty.
  const QString start = left ? QString::number(*left, 'f', 2) : QString();
  auto asking = showDialog<BalanceDialog>(this, usage.label() + QStringLiteral(" balance"), start);
  const std::optional<QString> typed = co_await asking;
  // Both tests are needed: the dialog can end without an answer, and the tab can be gone by the
  // time it closes.
  if (!typed || !self) co_return;
  const auto amount = readBalance(*typed);
  if (!amount) co_return;  // not a balance: nothing is sent
  co_await self->saveBalance(usage.provider(), *amount);
}

void AdminAiUsageTab::rebuild() {
  clearLayout(list_);
  QWidget* col = list_->parentWidget();
  const ColorScheme& s = schemeInForce();
  // The ring appears only while there are no providers to show; during a reload the existing cards
  // stay in view.
  if (loading_ && !providers_) list_->addWidget(new ProgressRing(col), 0, Qt::AlignHCenter);
  if (!error_.isEmpty()) {
    auto* e = new QLabel(error_, col);
    e->setObjectName(QStringLiteral("admin_ai_error"));
    e->setProperty("tone", "error");
    e->setWordWrap(true);
    list_->addWidget(e);
  }
  if (providers_) {
    // The raw amounts are summed and rounded once, so a total can differ from the sum of the
    // printed figures: two providers at 1.004 each show "$1.00", while the total shows "$2.01".
    double day = 0, month = 0;
    for (const auto& p : *providers_) {
      day += p.spentDayUsd();
      month += p.spentMonthUsd();
    }
    auto* title = headingLabel(col, QStringLiteral("Today %1 · this month %2").arg(formatUsd(day), formatUsd(month)),
                               18, QFont::DemiBold, "admin_ai_totals");
    list_->addWidget(title);
    auto* note =
        new QLabel(QStringLiteral("A report is emailed every day at 06:00 UTC. An urgent alert goes out when any "
                                  "provider has $10 or less left."),
                   col);
    note->setWordWrap(true);
    note->setProperty("tone", "muted");
    list_->addWidget(note);
    for (const auto& p : *providers_) {
      auto [card, v] = cardFrame<QVBoxLayout>(col, QStringLiteral("admin_ai_provider"), {16, 14, 16, 12}, 6);
      card->setProperty("low", p.isLow());
      if (p.isLow()) {
        card->setAttribute(Qt::WA_StyledBackground);
        setStyleProperty(card, "surface", "errorContainer");
      }
      auto* head = new QHBoxLayout;
      auto* name = new QLabel(p.label(), card);
      name->setObjectName(QStringLiteral("admin_ai_label"));
      name->setTextFormat(Qt::PlainText);  // the server's name for the provider
      QFont b = name->font();
      b.setBold(true);
      name->setFont(b);
      head->addWidget(name, 1);
      if (p.isLow()) {
        auto* warn = new QLabel(card);
        warn->setObjectName(QStringLiteral("admin_ai_low"));
        warn->setPixmap(material::pixmap(QStringLiteral("warning"), s.error, 20));
        head->addWidget(warn);
      }
      v->addLayout(head);
      const auto left = p.remainingUsd();
      auto* big =
          headingLabel(card, left ? QStringLiteral("Left: ") + formatUsd(*left) : QStringLiteral("Left: unknown"), 24,
                       QFont::Bold, "admin_ai_left");
      v->addWidget(big);
      auto* source = new QLabel(p.sourceLine(), card);
      source->setProperty("tone", "muted");
      v->addWidget(source);
      auto* usage = new QLabel(p.usageLine(), card);
      usage->setObjectName(QStringLiteral("admin_ai_usage_line"));
      usage->setWordWrap(true);
      v->addWidget(usage);
      // A balance reported live leaves nothing to enter. Any other source, an unknown one
      // included, gets the button.
      if (p.source() != QLatin1String("provider_api")) {
        auto* set =
            new QPushButton(material::icon(QStringLiteral("edit"), s.primary, 18), QStringLiteral("Set balance"), card);
        set->setObjectName(QStringLiteral("admin_ai_set_balance"));
        set->setProperty("flat", true);
        // The handler captures p by value, since p refers to an element of providers_ and the next
        // load replaces that list.
        connect(set, &QPushButton::clicked, this, [this, p] { startDetached(setBalance(p), QStringLiteral("Admin")); });
        v->addWidget(set, 0, Qt::AlignTrailing);
      }
      list_->addWidget(card);
    }
  }
  // Takes up the spare height, so the cards keep to the top.
  list_->addStretch(1);
}
