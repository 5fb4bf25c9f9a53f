#pragma once

#include "core/runtime/change_notifier.h"
#include "features/mud_pumps/models/mud_pump_config.h"

#include <QList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

class BrainMirror;

// The current owner's pump library: read from the owner's "mud_pumps" records (the cloud for
// a signed-in owner, the device for a guest), written back on every change, mirrored as one
// saved sheet per pump for a signed-in owner, loaded again on every sign-in event and change
// of owner, and extended by the assistant's "create_mud_pump". Lists change (and notify)
// before the store is written; the store's outcome is not reported.
class MudPumpController : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit MudPumpController(QObject* parent = nullptr);
  ~MudPumpController() override;

  // In the order the store listed them at the last load; added pumps at the end.
  QList<MudPumpConfig> pumps() const { return pumps_; }
  // True from construction until the first load has finished, and during every reload.
  bool isLoading() const { return loading_; }

  QCoro::Task<void> addPump(MudPumpConfig pump);
  // Replaces the first pump with the same id; nothing for an unknown id.
  QCoro::Task<void> updatePump(MudPumpConfig pump);
  // Removes every pump with the id.
  QCoro::Task<void> deletePump(QString id);

  // The pump the assistant's "create_mud_pump" data describe (inches, psi, percent), or none
  // when the data are not a map.
  static MudPumpConfig pumpFromAssistant(const Json& data);

 private:
  void reload();
  QCoro::Task<void> load(int generation);
  void onAgentAction();
  // A change made while a load runs is made again on the list the load brings.
  void remember(std::function<void(QList<MudPumpConfig>&)> change);
  // Writes the pump to the cloud and, while the controller lives, to the account's files.
  QCoro::Task<void> _store(MudPumpConfig pump);

  QList<MudPumpConfig> pumps_;
  bool loading_ = true;
  int generation_ = 0;
  std::vector<std::function<void(QList<MudPumpConfig>&)>> duringLoad_;
  std::unique_ptr<BrainMirror> mirror_;
  int busListener_ = -1;
};
