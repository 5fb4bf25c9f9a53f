#pragma once

#include "core/runtime/change_notifier.h"
#include "features/datasheets/controllers/datasheet_query.h"
#include "features/datasheets/models/tubular_data.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class BrainMirror;

// Ids in the order they were added, each once.
class OrderedIds {
 public:
  OrderedIds() = default;
  explicit OrderedIds(const QStringList& ids) { assign(ids); }
  bool contains(const QString& id) const { return index_.contains(id); }
  void add(const QString& id);
  void remove(const QString& id);
  void assign(const QStringList& ids);
  void clear() { assign({}); }
  const QStringList& list() const { return order_; }
  const QSet<QString>& set() const { return index_; }
  bool isEmpty() const { return order_.isEmpty(); }

 private:
  QStringList order_;
  QSet<QString> index_;
};

// The tubular catalogue of the whole app: the built-in rows joined with the current owner's
// own and edited rows, the owner's favourites ("My Defaults") and the built-in rows the owner
// hid, searched, filtered and sorted for the data-sheet screen. Every change shows at once
// and is then written through the owner's document store ("datasheets", and "favorites" and
// "datasheets" of "user_settings"); a signed-in owner's own data are also mirrored as the
// sheet "My data sheets". The assistant searches and adds rows through the action bus.
class DatasheetController : public ChangeNotifier {
  Q_OBJECT
 public:
  // A read of the store that takes longer than this counts as empty (or, for the
  // favourites and the hidden rows, as not read).
  static constexpr std::chrono::seconds kReadLimit{12};

  explicit DatasheetController(QObject* parent = nullptr);
  ~DatasheetController() override;

  const QList<TubularData>& filteredTubulars() const { return filtered_; }
  bool isLoading() const { return loading_; }
  const QString& query() const { return query_; }
  const std::optional<QString>& selectedType() const { return selectedType_; }
  const QString& sortBy() const { return sortBy_; }
  // Every row in catalogue order, the hidden built-ins left out.
  QList<TubularData> allTubulars() const { return tubulars_; }
  QStringList favoriteIds() const { return favorites_.ids.list(); }
  bool isFavorite(const QString& id) const { return favorites_.ids.contains(id); }
  // The built-in row with this id (shown, edited or hidden alike), none for any other id.
  std::optional<TubularData> defaultFor(const QString& id) const;
  bool isBuiltInId(const QString& id) const;
  QStringList hiddenDefaultIds() const { return hidden_.ids.list(); }

  void search(const QString& text);
  void filterByType(const std::optional<QString>& type);
  void setSortBy(const QString& key);
  // The assistant's search: a blank type searches all types.
  void applyAssistantSearch(const QString& query, const std::optional<QString>& type);

  // A row the next load would throw away (no id, type or size, or a damaged one) is not
  // stored: it is refused with a log line.
  QCoro::Task<void> add(TubularData row);
  QCoro::Task<void> update(TubularData row);
  // Hides a built-in row, deletes the owner's own; either way it stops being a favourite.
  QCoro::Task<void> remove(QString id);
  QCoro::Task<void> restoreItemToDefault(QString id);
  // Every built-in row back in its place (edits and hidings undone), the owner's own rows kept.
  QCoro::Task<void> resetToDefaults();
  QCoro::Task<void> toggleFavorite(QString id);
  QCoro::Task<void> setFavorites(QStringList ids);

  // The mirror sheet's document: the owner's own and edited rows, favourites, hidden ids.
  Json brainCopy() const;

  // The catalogue from the built-in rows and the stored records: a stored edit in its
  // built-in row's place, the owner's rows after them, hidden built-ins left out. Records that
  // do not read, damaged records and stale copies of built-in rows are left out and their
  // ids (when they have one) given in `toDelete`.
  static QList<TubularData> merge(const std::vector<Json>& stored, const QSet<QString>& hidden, QStringList* toDelete);
  // The rows of `type` (none: all; "My Defaults": the favourites) that the query finds,
  // best first, then by the sort key.
  static QList<TubularData> filter(const QList<TubularData>& rows, const DatasheetQuery& query,
                                   const std::optional<QString>& type, const QString& sortBy,
                                   const QSet<QString>& favorites);
  // What the load keeps: a size without "$", remarks without "$type".
  static bool isDamaged(const TubularData& row);

 private:
  // A favourites or hidden-id set with the changes made to it while it was not known (its
  // read failed, timed out or is still running). Such a set is never written before the
  // stored one has been read and the changes made again on it.
  struct StoredSet {
    enum class Op { add, remove, replace };
    OrderedIds ids;
    bool known = false;
    std::vector<std::pair<Op, QStringList>> pending;
    void change(Op op, const QStringList& ids);
    void settle(const QStringList& stored);  // the read set with the pending changes made again
  };

  void reload();
  QCoro::Task<void> init(int generation);
  void applyFilters();
  void toBrain();
  QCoro::Task<void> saveFavorites();
  QCoro::Task<void> saveHiddenDefaults();
  void onAgentAction();
  // Changes the rows now and, while a load runs, again on the rows the load brings.
  void changeRows(std::function<void(QList<TubularData>&)> change);
  static bool isStorable(const TubularData& row);

  QList<TubularData> tubulars_;
  QList<TubularData> filtered_;
  QString query_;
  std::optional<QString> selectedType_;
  QString sortBy_ = QStringLiteral("size_asc");
  bool loading_ = false;
  StoredSet favorites_;
  StoredSet hidden_;
  int generation_ = 0;
  std::vector<std::function<void(QList<TubularData>&)>> rowChangesDuringLoad_;
  std::unique_ptr<BrainMirror> mirror_;
  int busListener_ = -1;
};
