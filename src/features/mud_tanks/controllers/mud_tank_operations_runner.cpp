/*
 * Carries one tank operation from the dialog to the stored data. run waits for the dialog's result
 * and passes it to apply, which saves the source tank, then a transfer's target, then a history
 * entry built from tanks read back from the controller. Each step starts after the one before has
 * finished, and a failed save does not stop the later ones.
 */
#include "features/mud_tanks/controllers/mud_tank_operations_runner.h"

#include "core/l10n/app_strings.h"
#include "core/widgets/app_feedback.h"
#include "features/mud_tanks/controllers/mud_tank_controller.h"
#include "l10n/mud_tanks_texts.h"
#include "core/l10n/localization_scope.h"

#include <cmath>

QCoro::Task<void> MudTankOperationsRunner::run(QWidget* context, QList<MudTank> tanks, MudTankController& controller,
                                               QString systemId, MudTank tank, MudTankSettingsProvider& settings) {
  // The dialog can outlive the widget or the controller, so both are held through QPointer, which
  // turns null when its object is destroyed.
  QPointer<QWidget> where(context);
  QPointer<MudTankController> keep(&controller);
  auto shown = MudTankOperationDialog::show(context, tanks, tank, settings);
  const std::optional<TankOperationResult> result = co_await shown;
  if (!result || !keep) co_return;
  auto applied = apply(controller, systemId, tank, *result);
  const bool saved = co_await applied;
  if (!saved)
    AppFeedback::showError(where,
                           mudTanksTexts((where ? l10n::stringsFor(where) : AppStrings::current())).mudTankNotSaved());
}

QCoro::Task<bool> MudTankOperationsRunner::apply(MudTankController& controller, QString systemId, MudTank tank,
                                                 TankOperationResult r) {
  const double v = r.volume;
  // Written as !(v > 0) so that NaN is refused along with zero and negative volumes. The result is
  // true because nothing failed, so run shows no error.
  if (!(v > 0) || !std::isfinite(v)) co_return true;
  const double before = tank.currentVolume;
  auto withProperties = [&r](MudTank t) {
    if (r.weight) t.weight = *r.weight;
    if (r.viscosity) t.viscosity = *r.viscosity;
    return t;
  };
  bool saved = true;
  std::optional<QString> targetName;
  const bool in = r.type == TankOpType::fill || r.type == TankOpType::received;
  // Left before the first save, so a transfer without a target takes nothing from the source.
  if (r.type == TankOpType::transfer && !r.targetId) co_return true;

  MudTank source = withProperties(tank);
  // From 100, a fill of 20 stores 120 and a pump of 20 stores 80.
  source.currentVolume = in ? before + v : before - v;
  source.currentLevel = source.levelAtVolume(source.currentVolume);
  auto stored = controller.updateTank(systemId, source);
  saved = co_await stored;

  if (r.type == TankOpType::transfer) {
    // The target as it stands after the source's update: in the same combine group that
    // update has already levelled it, so the group keeps its total.
    std::optional<MudTank> target = controller.tankById(systemId, *r.targetId);
    if (target) {
      target->currentVolume += v;
      target->currentLevel = target->levelAtVolume(target->currentVolume);
      targetName = target->name;
      auto storedTarget = controller.updateTank(systemId, *target);
      // The await stands before && so that the target is saved even when the source's save failed.
      saved = co_await storedTarget && saved;
    }
  }

  // Read back because levelling a combine group may have changed the figures computed above.
  const std::optional<MudTank> after = controller.tankById(systemId, tank.id);
  const std::optional<MudTank> targetAfter = r.targetId ? controller.tankById(systemId, *r.targetId) : std::nullopt;
  if (after) {
    TankHistory h;
    h.targetTankAfter = targetAfter;
    h.targetTankId = r.targetId;
    h.targetTankName = targetName;
    h.volumeDeltaBbl = v;
    auto logged = controller.recordTankHistory(systemId, *after, r.type, h);
    saved = co_await logged && saved;
  }
  co_return saved;
}
