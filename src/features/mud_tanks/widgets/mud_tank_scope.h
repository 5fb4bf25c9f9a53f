#pragma once

class MudTankController;
class MudTypeProvider;
class MudTankSettingsProvider;

// The app-wide tank objects the tank screens read and change: the systems, the mud types
// and the display settings. The root view owns them; screens hold this for their life.
struct MudTankScope {
  MudTankController& tanks;
  MudTypeProvider& types;
  MudTankSettingsProvider& settings;
};
