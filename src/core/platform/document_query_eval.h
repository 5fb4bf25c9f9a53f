/*
 * Filters, sorts, cuts and compares sets of documents in memory. run is the main path: it drops
 * documents that fail a filter or lack an ordered field, sorts the rest by effectiveOrder, applies
 * the cursors and then the limit. Filters, sorting and cursors rest on the same typeRank and
 * compare pair, so they agree on what equal and smaller mean. field feeds them values by path.
 * changes stands apart and works out the difference between two results. Nothing here keeps state
 * between calls.
 */
#pragma once

// Evaluates a document-store Query on documents held locally (the client's cache,
// the in-memory store of the tests), in the store's own value order:
// null < booleans < numbers < timestamps < texts < bytes < references < geo points
// < lists < maps. Header-only: the runner's client and the tests both use it.

#include "core/platform/document_store.h"

#include <algorithm>
#include <cmath>

namespace document_query {

// A map counts as a typed value just when the reserved key is its single member: {"$timestamp":
// ...} ranks 3, but with a second member beside it the map ranks 9 like a plain one. Integers and
// doubles share rank 2, so they compare by value.
inline int typeRank(const Json& v) {
  if (v.is_null()) return 0;
  if (v.is_boolean()) return 1;
  if (v.is_number()) return 2;
  if (v.is_object() && v.size() == 1) {
    if (v.contains("$timestamp")) return 3;
    if (v.contains("$bytes")) return 5;
    if (v.contains("$reference")) return 6;
    if (v.contains("$geoPoint")) return 7;
  }
  if (v.is_string()) return 4;
  if (v.is_array()) return 8;
  return 9;
}

inline int compare(const Json& a, const Json& b, int depth = 0);

inline int compareNumbers(const Json& a, const Json& b) {
  // Two integers are compared without a detour through double, which cannot tell 9007199254740993
  // from 9007199254740992. A mixed pair does go through double.
  if (a.is_number_integer() && b.is_number_integer()) {
    const auto x = a.get<long long>(), y = b.get<long long>();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  const double x = a.get<double>(), y = b.get<double>();
  // NaN needs its own place, since < and > are both false for it and the sort would lose a
  // consistent order. It goes before the other numbers and equals itself.
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) ? (std::isnan(y) ? 0 : -1) : 1;
  return x < y ? -1 : (x > y ? 1 : 0);
}

inline int compare(const Json& a, const Json& b, int depth) {
  const int ra = typeRank(a), rb = typeRank(b);
  // Different types are settled by rank alone, so the text "1" sorts after the number 99. Below
  // this line both values have the same rank.
  if (ra != rb) return ra < rb ? -1 : 1;
  // Limits the recursion on deeply nested lists and maps: past 64 levels, values of one rank count
  // as equal.
  if (depth > 64) return 0;
  switch (ra) {
    case 0: return 0;
    case 1: return a.get<bool>() == b.get<bool>() ? 0 : (a.get<bool>() ? 1 : -1);
    case 2: return compareNumbers(a, b);
    case 3: {
      // RFC 3339 texts of one form compare as their times once made UTC.
      const QDateTime x = DocumentStore::timestampOf(a), y = DocumentStore::timestampOf(b);
      return x < y ? -1 : (y < x ? 1 : 0);
    }
    case 4:
    case 5:
    case 6: {
      // Text is its own payload; bytes and references hold theirs in the map's single member. A
      // payload that is not text compares as equal instead of making get_ref throw.
      const Json& x = ra == 4 ? a : a.begin().value();
      const Json& y = ra == 4 ? b : b.begin().value();
      if (!x.is_string() || !y.is_string()) return 0;
      const auto& s = x.get_ref<const std::string&>();
      const auto& t = y.get_ref<const std::string&>();
      // std::string compares byte by byte, so the result does not depend on locale: "Z" sorts
      // before "a".
      return s < t ? -1 : (s > t ? 1 : 0);
    }
    case 7:
    case 8: {
      const Json& x = ra == 8 ? a : a.begin().value();
      const Json& y = ra == 8 ? b : b.begin().value();
      if (!x.is_array() || !y.is_array()) return 0;
      // The first differing element decides, and length counts just when the shared part is equal:
      // [1,3] sorts after [1,2,9], and [1,2] before [1,2,0]. For a geo point this means latitude
      // first, then longitude.
      for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        if (int c = compare(x[i], y[i], depth + 1)) return c;
      return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    default: {
      auto i = a.begin(), j = b.begin();
      for (; i != a.end() && j != b.end(); ++i, ++j) {
        // Members are paired in iteration order and a key outranks its value: {"a":5} sorts before
        // {"b":1}. If one map runs out first, the smaller one sorts first.
        if (i.key() != j.key()) return i.key() < j.key() ? -1 : 1;
        if (int c = compare(i.value(), j.value(), depth + 1)) return c;
      }
      return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    }
  }
}

// Follows the store's order, so integer 1 equals 1.0 and two timestamps of the same instant are
// equal even if written differently.
inline bool equal(const Json& a, const Json& b) { return typeRank(a) == typeRank(b) && compare(a, b) == 0; }

// The value at a dotted field path, or nullptr; "__name__" is the document id.
inline const Json* field(const StoredDocument& doc, const QString& path, Json& scratch) {
  // The id is not part of the document's data, so it is copied into scratch. The result points
  // into either doc or scratch, and both must outlive its use.
  if (path == QStringLiteral("__name__")) {
    scratch = doc.id.toStdString();
    return &scratch;
  }
  const Json* cur = &doc.data;
  for (const QString& part : path.split(u'.')) {
    // Only maps can be stepped into: "a.b" on {"a":[1]} finds nothing. A field that holds null is
    // found, and gives a pointer to null rather than nullptr.
    if (!cur->is_object()) return nullptr;
    auto it = cur->find(part.toStdString());
    if (it == cur->end()) return nullptr;
    cur = &*it;
  }
  return cur;
}

inline bool contains(const Json& list, const Json& v) {
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(), [&](const Json& x) { return equal(x, v); });
}

inline bool matches(const StoredDocument& doc, const QueryFilter& f) {
  Json scratch;
  const Json* v = field(doc, f.field, scratch);
  using Op = QueryFilter::Op;
  if (!v) return false;  // a missing field matches no filter, "!=" and "not-in" included
  switch (f.op) {
    case Op::equal: return equal(*v, f.value);
    case Op::notEqual: return !v->is_null() && !equal(*v, f.value);
    // A range filter matches values of its own type alone. Without the rank test, null or a
    // boolean would pass "less than 5" because their ranks are lower.
    case Op::less: return typeRank(*v) == typeRank(f.value) && compare(*v, f.value) < 0;
    case Op::lessOrEqual: return typeRank(*v) == typeRank(f.value) && compare(*v, f.value) <= 0;
    case Op::greater: return typeRank(*v) == typeRank(f.value) && compare(*v, f.value) > 0;
    case Op::greaterOrEqual: return typeRank(*v) == typeRank(f.value) && compare(*v, f.value) >= 0;
    case Op::arrayContains: return contains(*v, f.value);
    case Op::arrayContainsAny:
      // The field must be a list that holds at least one of the asked values; contains answers
      // false for a field that is not a list.
      return f.value.is_array() &&
             std::any_of(f.value.begin(), f.value.end(), [&](const Json& x) { return contains(*v, x); });
    case Op::in: return contains(f.value, *v);
    case Op::notIn: return !v->is_null() && !contains(f.value, *v);
  }
  return false;
}

// The query's effective order: its orderBy, the fields of inequality filters not
// already ordered, then the document id (ascending unless the last order is descending).
inline std::vector<QueryOrder> effectiveOrder(const Query& q) {
  std::vector<QueryOrder> order = q.orderBy;
  using Op = QueryFilter::Op;
  for (const auto& f : q.filters) {
    const bool inequality = f.op == Op::less || f.op == Op::lessOrEqual || f.op == Op::greater ||
                            f.op == Op::greaterOrEqual || f.op == Op::notEqual || f.op == Op::notIn;
    if (!inequality) continue;
    // Two bounds on one field, such as age > 3 and age < 9, add it once, and a field already in
    // orderBy keeps its direction.
    if (std::none_of(order.begin(), order.end(), [&](const QueryOrder& o) { return o.field == f.field; }))
      order.push_back({f.field, false});
  }
  // The id settles ties. Ordering by score descending gives score, then id, both descending; with
  // a filter age > 3 added, age ascending comes last, so the id ascends too.
  if (std::none_of(order.begin(), order.end(), [](const QueryOrder& o) { return o.field == "__name__"; }))
    order.push_back({QStringLiteral("__name__"), !order.empty() && order.back().descending});
  return order;
}

// Negative when `a` sorts before `b`.
inline int compareDocs(const StoredDocument& a, const StoredDocument& b, const std::vector<QueryOrder>& order) {
  for (const auto& o : order) {
    // Each side needs its own scratch: with a shared one, the second id would overwrite the first
    // and two documents would compare equal by id.
    Json sa, sb;
    const Json* x = field(a, o.field, sa);
    const Json* y = field(b, o.field, sb);
    // A missing field sorts as null. Documents that come through run have every field of the
    // order, so this matters to direct callers.
    static const Json none;
    int c = compare(x ? *x : none, y ? *y : none);
    if (c) return o.descending ? -c : c;
  }
  return 0;
}

// Where a document stands against a cursor's values: negative before it.
inline int compareToCursor(const StoredDocument& doc, const std::vector<Json>& cursor,
                           const std::vector<QueryOrder>& order) {
  // A cursor may be shorter than the order; the rest is then not compared. With score descending
  // and cursor [10], score 12 gives -1, score 7 gives 1, and every document with score 10 gives 0,
  // so startAt keeps them all and startAfter drops them all.
  for (size_t i = 0; i < cursor.size() && i < order.size(); ++i) {
    Json scratch;
    const Json* v = field(doc, order[i].field, scratch);
    static const Json none;
    int c = compare(v ? *v : none, cursor[i]);
    if (c) return order[i].descending ? -c : c;
  }
  return 0;
}

// Runs the query on `docs` (the collection's documents).
inline std::vector<StoredDocument> run(const Query& q, std::vector<StoredDocument> docs) {
  const auto order = effectiveOrder(q);
  std::vector<StoredDocument> out;
  for (auto& d : docs) {
    bool ok = true;
    for (const auto& f : q.filters) ok = ok && matches(d, f);
    // An ordered field must exist for the document to take part.
    for (const auto& o : q.orderBy) {
      Json scratch;
      ok = ok && field(d, o.field, scratch) != nullptr;
    }
    if (ok) out.push_back(std::move(d));
  }
  std::stable_sort(out.begin(), out.end(),
                   [&](const StoredDocument& a, const StoredDocument& b) { return compareDocs(a, b, order) < 0; });
  // The cursor is applied before the limit. Scores 9, 8, 7, 6 descending with startAfter 8 and
  // limit 2 give 7 and 6; limiting first would leave nothing.
  if (!q.startAt.empty())
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const StoredDocument& d) { return compareToCursor(d, q.startAt, order) < 0; }),
              out.end());
  if (!q.startAfter.empty())
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const StoredDocument& d) { return compareToCursor(d, q.startAfter, order) <= 0; }),
              out.end());
  // A negative limit is ignored, while 0 gives an empty result.
  if (q.limit && *q.limit >= 0 && out.size() > static_cast<size_t>(*q.limit)) out.resize(*q.limit);
  return out;
}

// The document changes from `before` to `after` (both keyed by path or id).
inline std::vector<DocumentChange> changes(const std::vector<StoredDocument>& before,
                                           const std::vector<StoredDocument>& after) {
  std::vector<DocumentChange> out;
  // Both lists must be keyed alike: a document with a path on one side and just an id on the other
  // shows up as added and removed.
  auto key = [](const StoredDocument& d) { return d.path.isEmpty() ? d.id : d.path; };
  for (const auto& a : after) {
    auto it = std::find_if(before.begin(), before.end(), [&](const StoredDocument& b) { return key(b) == key(a); });
    // An empty update time on the new side means unknown, so data alone decides then. A document
    // that merely moved within the list gives no change.
    if (it == before.end()) out.push_back({DocumentChange::Type::added, a});
    else if (it->data != a.data || (!a.updateTime.isEmpty() && it->updateTime != a.updateTime))
      out.push_back({DocumentChange::Type::modified, a});
  }
  for (const auto& b : before)
    if (std::none_of(after.begin(), after.end(), [&](const StoredDocument& a) { return key(a) == key(b); }))
      out.push_back({DocumentChange::Type::removed, b});
  return out;
}

}  // namespace document_query
