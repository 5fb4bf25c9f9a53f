#include "features/admin/stats/stats_text.h"

#include "core/utils/json.h"

#include <QDebug>
#include <QTimeZone>
#include <cmath>
#include <set>
#include <unordered_map>

namespace admin {

QString noBase() { return QString(QChar(0x2013)); }

QString seconds(double ms) {
  if (!std::isfinite(ms)) ms = 0;
  return QString::number(ms / 1000.0, 'f', 1) + QStringLiteral(" s");
}

QString percent(double part, double whole) {
  if (!(whole > 0) || !std::isfinite(part) || !std::isfinite(whole)) return noBase();
  return plain(std::round(part * 100.0 / whole)) + u'%';
}

QString plain(double v) {
  if (!std::isfinite(v)) return QStringLiteral("0");
  if (v == std::trunc(v) && std::fabs(v) < 9.0e15) return QString::number(static_cast<long long>(v));
  return QString::number(v, 'g', 12);
}

QString dayKey(const QDateTime& t) { return t.toUTC().toString(Qt::ISODate).left(10); }

QString periodStartKey(const QDateTime& now, int days) {
  return dayKey(now.toUTC().addSecs(-qint64(std::max(days, 1) - 1) * 24 * 3600));
}

namespace {

// Parts of a path inside a document; model names hold dots, so a dot cannot part them.
constexpr char kSep = '\x1f';

// A total being built: a number or a map with its keys in order of first appearance and
// an index, so that adding thousands of counters stays linear.
struct Node {
  bool isMap = false;
  double number = 0;
  // Keys and their members side by side: a pair holding the struct itself inside the struct
  // cannot be instantiated by clang (its constructors' checks need the struct complete).
  std::vector<std::string> keys;
  std::vector<Node> members;
  std::unordered_map<std::string, size_t> index;

  Node& child(const std::string& k, bool& fresh) {
    auto [it, inserted] = index.try_emplace(k, members.size());
    fresh = inserted;
    if (inserted) {
      keys.push_back(k);
      members.emplace_back();
    }
    return members[it->second];
  }
  Json toJson() const {
    if (!isMap) return Json(number);
    Json out = Json::object();
    auto& object = out.get_ref<Json::object_t&>();
    object.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i) object.emplace_back(keys[i], members[i].toJson());  // keys are unique
    return out;
  }
};

struct Adder {
  std::set<std::string> clashes;  // paths where a map met a number

  void add(Node& total, const Json& m, const std::string& path) {
    for (auto it = m.begin(); it != m.end(); ++it) {
      const Json& v = it.value();
      if (!v.is_number() && !v.is_object()) continue;
      bool fresh = false;
      Node& n = total.child(it.key(), fresh);
      if (v.is_number()) {
        if (fresh) n.number = v.get<double>();
        else if (!n.isMap) n.number += v.get<double>();
        else clashes.insert(path + it.key());  // a map stands here: the number is left out
      } else {
        if (!fresh && !n.isMap) {
          clashes.insert(path + it.key());  // numbers of earlier days give way to the map
          n.number = 0;
        }
        n.isMap = true;
        add(n, v, path + it.key() + kSep);
      }
    }
  }
};

const Json* at(const Json& doc, const std::string& dotted) {
  const Json* cur = &doc;
  size_t from = 0;
  while (true) {
    const size_t dot = dotted.find(kSep, from);
    const std::string part = dotted.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    if (!cur->is_object()) return nullptr;
    auto it = cur->find(part);
    if (it == cur->end()) return nullptr;
    cur = &*it;
    if (dot == std::string::npos) return cur;
    from = dot + 1;
  }
}

}  // namespace

Json sumDocs(const std::vector<DayDocument>& documents, QStringList* leftOut) {
  Node total;
  total.isMap = true;
  Adder adder;
  for (const auto& d : documents)
    if (d.second.is_object()) adder.add(total, d.second, {});
  // Rare: find the days whose number gave way, and name them.
  for (const std::string& path : adder.clashes)
    for (const auto& d : documents) {
      const Json* v = at(d.second, path);
      if (!v || !v->is_number()) continue;
      const QString line = d.first + QStringLiteral(": \"") + QString::fromStdString(path).replace(QChar(kSep), u'.') +
                           QStringLiteral("\" is a number on this day and a map on others; left out");
      qWarning().noquote() << "Admin statistics:" << line;
      if (leftOut) leftOut->append(line);
    }
  return total.toJson();
}

}  // namespace admin
