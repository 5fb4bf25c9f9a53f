#include "agent/tasks/own_cases.h"

#include "core/auth/app_owner.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"

#include <QRegularExpression>

QString OwnCaseBook::key() const { return QStringLiteral("vessio_own_cases_") + AppOwner::keyOf(owner_); }
QString OwnCaseBook::lastKey() const { return key() + QStringLiteral("_last"); }

QList<TaskCase> OwnCaseBook::load() const {
  const auto stored = Preferences::instance().value(key());
  if (!stored) return {};
  Json list = *stored;
  // A book kept as text is read as its JSON.
  if (list.is_string()) {
    auto parsed = json::parse(QString::fromStdString(list.get_ref<const std::string&>()));
    if (!parsed) return {};
    list = std::move(*parsed);
  }
  if (!list.is_array()) return {};
  QList<TaskCase> out;
  for (const Json& item : list) {
    if (!item.is_object()) continue;
    auto c = TaskCase::fromJson(item);
    if (!c) return {};
    out << std::move(*c);
  }
  return out;
}

void OwnCaseBook::save(const QList<TaskCase>& cases) const {
  Json list = Json::array();
  for (const TaskCase& c : cases) list.push_back(c.toJson());
  Preferences::instance().setValue(key(), list);
}

void OwnCaseBook::learn(const TaskCase& c) const {
  QList<TaskCase> cases = load();
  cases.removeIf([&](const TaskCase& x) { return x.id == c.id; });
  cases.prepend(c);
  if (cases.size() > kMaxCases) cases.resize(kMaxCases);
  save(cases);
  Preferences::instance().setString(lastKey(), c.id);
}

void OwnCaseBook::clearLast() const { Preferences::instance().remove(lastKey()); }

void OwnCaseBook::dropLast() const {
  const auto id = Preferences::instance().getString(lastKey());
  if (!id) return;
  Preferences::instance().remove(lastKey());
  QList<TaskCase> cases = load();
  cases.removeIf([&](const TaskCase& x) { return x.id == *id; });
  save(cases);
}

void OwnCaseBook::removeOldRecipes(const QString& account) {
  Preferences::instance().remove(QStringLiteral("task_recipes_") + account);
}

TaskCase OwnCaseBook::caseOf(const CaseCause& cause, const Met& met, const QString& callShape,
                             const QString& screenTool) {
  static const QRegularExpression digits(QStringLiteral(R"(\d+)"));
  QStringList names;
  for (const auto& [name, ok] : met) names << name;
  TaskCase c;
  c.id = QStringLiteral("own_") + screenTool + u'_' + cause.mode().value_or(QStringLiteral("any"));
  c.cause = CaseCause(cause.kind(), cause.tool(), cause.mode(), cause.given(), cause.wants());
  c.why = QStringLiteral("your own earlier turn of this kind met everything it set out to do");
  c.call = QString(callShape).replace(digits, QStringLiteral("n"));
  c.leaveOut = QStringLiteral("every value of that turn; only its shape");
  c.proof = QStringLiteral("met: ") + names.join(QStringLiteral(", "));
  c.source = CaseSource::own;
  return c;
}

bool OwnCaseBook::learnable(const QStringList& followUps, const QStringList& guards, const Met& met) {
  if (met.isEmpty() || !followUps.isEmpty() || !guards.isEmpty()) return false;
  return std::all_of(met.begin(), met.end(), [](const auto& m) { return m.second; });
}

void OwnCaseMemory::follow() {
  const QString owner = AppOwner::current();
  const std::int64_t revision = AppOwner::notifier().revision();
  if (loaded_ && owner == owner_ && revision == revision_) return;
  owner_ = owner;
  revision_ = revision;
  cases_ = OwnCaseBook(owner_).load();
  loaded_ = true;
}

const QList<TaskCase>& OwnCaseMemory::cases() {
  follow();
  return cases_;
}

void OwnCaseMemory::learn(const TaskCase& c) {
  follow();
  cases_.removeIf([&](const TaskCase& x) { return x.id == c.id; });
  cases_.prepend(c);
  if (cases_.size() > OwnCaseBook::kMaxCases) cases_.resize(OwnCaseBook::kMaxCases);
  OwnCaseBook(owner_).learn(c);
}

void OwnCaseMemory::dropLast() {
  follow();
  const OwnCaseBook book(owner_);
  book.dropLast();
  cases_ = book.load();
}

void OwnCaseMemory::clearLast() {
  follow();
  OwnCaseBook(owner_).clearLast();
}
