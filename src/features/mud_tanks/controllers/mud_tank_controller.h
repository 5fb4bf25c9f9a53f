#pragma once

#include "core/models/general_info.h"
#include "core/runtime/change_notifier.h"
#include "core/runtime/serial_queue.h"
#include "features/mud_tanks/models/mud_tank_system.h"
#include "features/mud_tanks/services/tank_mirror.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// What a log entry takes besides the tank after the operation.
struct TankHistory {
  std::optional<QString> note;
  std::optional<MudTank> targetTankAfter;
  std::optional<QString> targetTankId;
  std::optional<QString> targetTankName;
  double volumeDeltaBbl = 0;
};

// The current data owner's tank systems: loaded from the owner's store (the cloud
// collection "mud_tanks" when signed in, the guest's records otherwise), loaded again on
// every sign-in event and change of owner, changed in memory and saved as whole documents
// one after another, mirrored into the user's file store, with combine groups kept at one
// level, the operations log, drafts for the full-screen board and the assistant's
// "create_mud_tank_system". It shows nothing itself.
//
// Every change replaces the system by a new record stamped with the time. The operations
// that change something complete once the change is saved: true when the store kept it (or
// the system is in draft, or nothing needed writing), false when the write failed; a
// failure is also signalled with saveProblem, and the change stays in memory to be written
// with the next save. Ids that name nothing change nothing and write nothing.
class AgentAction;

class MudTankController : public ChangeNotifier {
  Q_OBJECT
 public:
  static inline const QString kCollection = QStringLiteral("mud_tanks");
  // A system's log keeps its newest entries up to this many: the whole document is written
  // on every change and must stay well inside the cloud store's limit of one MiB per document.
  static constexpr int kMaxLogEntries = 1500;
  // The assistant makes at most this many tanks in one system.
  static constexpr int kMaxAssistantTanks = 100;

  explicit MudTankController(QObject* parent = nullptr, std::unique_ptr<TankMirror> mirror = nullptr);
  ~MudTankController() override;

  QList<MudTankSystem> systems() const { return systems_; }
  const MudTankSystem* systemById(const QString& id) const;
  bool isLoading() const { return isLoading_; }
  std::optional<MudTank> tankById(const QString& systemId, const QString& tankId) const;
  QList<MudTank> getGroupTanks(const QString& systemId, const QString& groupId) const;
  bool isDraftDirty(const QString& systemId) const;
  bool isInDraft(const QString& systemId) const { return drafts_.contains(systemId); }
  const std::optional<QString>& lastCreatedSystemId() const { return lastCreatedSystemId_; }
  // Whether the last write of the system failed (and its changes live only in memory).
  bool hasUnsavedChanges(const QString& systemId) const { return failed_.contains(systemId); }

  // Systems.
  QCoro::Task<bool> addSystem(QString name);
  QCoro::Task<bool> updateSystemName(QString systemId, QString name);
  QCoro::Task<bool> updateSystemGeneralInfo(QString systemId, GeneralInfo info);
  // Removes the system at once; completes when its document and mirror are removed.
  QCoro::Task<bool> deleteSystem(QString systemId);

  // Tanks.
  // Appends the tank; one without a board place gets the first free slot of the board.
  QCoro::Task<bool> addTankToSystem(QString systemId, MudTank tank);
  // Replaces the tank of the same id and levels the combine group it was in.
  QCoro::Task<bool> updateTank(QString systemId, MudTank tank);
  QCoro::Task<bool> removeTank(QString systemId, QString tankId);
  // Indices as a reorderable list reports them: the tank at `from` goes before the one
  // that was at `to`.
  QCoro::Task<bool> reorderTanks(QString systemId, int from, int to);

  // Combine groups.
  QCoro::Task<bool> combineTanks(QString systemId, QStringList tankIds, qint64 colorInt, QString name);
  QCoro::Task<bool> updateGroup(QString systemId, QString groupId, QString name, qint64 colorInt, QStringList tankIds);
  QCoro::Task<bool> deleteGroup(QString systemId, QString groupId);
  QCoro::Task<bool> uncombineTank(QString systemId, QString tankId);

  // The operations log.
  using History = TankHistory;
  QCoro::Task<bool> recordTankHistory(QString systemId, MudTank tankAfter, TankOpType type, History history = {});
  QCoro::Task<bool> recordOperation(QString systemId, MudTankOperationEntry entry);
  QCoro::Task<bool> deleteOperation(QString systemId, QString entryId);
  QCoro::Task<bool> clearOperations(QString systemId);

  // The tank board.
  QCoro::Task<bool> ensureBoardLayouts(QString systemId);
  QCoro::Task<bool> resetBoardLayouts(QString systemId);
  QCoro::Task<bool> updateTankBoardLayout(QString systemId, QString tankId, double x, double y, double width,
                                          double height);

  // Drafts of the full-screen board: changes stay in memory until committed.
  void startDraft(const QString& systemId);
  QCoro::Task<bool> commitDraft(QString systemId);
  void rollbackDraft(const QString& systemId);

  // Completes when the load under way and every save asked for so far have finished.
  QCoro::Task<void> idle();

 signals:
  // A write of the system did not reach the store.
  void saveProblem(const QString& systemId);

 private:
  void _reload();
  QCoro::Task<void> _load(quint64 epoch);
  QCoro::Task<bool> _save(QString systemId);
  QCoro::Task<bool> _write(QString systemId, quint64 epoch, quint64 wanted);
  // Applies `edit` to a copy of the system; when it reports a change the copy, stamped with
  // the time, takes the system's place and is saved.
  QCoro::Task<bool> _change(QString systemId, std::function<bool(MudTankSystem&)> edit, bool notifyFirst = false);
  void _put(const MudTankSystem& system);
  int _indexOf(const QString& systemId) const;
  void _onAgentAction();
  QCoro::Task<void> _createSystemWithTanks(QString name, Json tanks, std::shared_ptr<AgentAction> action);

  QList<MudTankSystem> systems_;
  bool isLoading_ = true;
  QHash<QString, MudTankSystem> snapshots_;
  QSet<QString> drafts_;
  std::optional<QString> lastCreatedSystemId_;
  std::unique_ptr<TankMirror> mirror_;
  SerialQueue saves_;
  std::shared_ptr<OneShot> loading_;
  // Which load owns the list: a load started before the latest reload is dropped.
  quint64 epoch_ = 0;
  QHash<QString, quint64> revisions_;  // per system: bumped by every change
  QHash<QString, quint64> written_;    // per system: the revision the store has
  QHash<QString, bool> writeOk_;
  QSet<QString> failed_;
  int busListener_ = -1;
};

// Tanks from the assistant's map: the keys of "create_mud_tank_system" (exposed for tests).
namespace assistanttanks {
MudTank tankFrom(const Json& entry);
std::optional<double> parseDouble(const Json* value);
std::optional<bool> parseFlag(const Json* value);
QString textOf(const Json& value);
}  // namespace assistanttanks
