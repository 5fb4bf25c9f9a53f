#include "engine.h"

#include "load_pages.h"
#include "root/app_entry.h"

#include <QDir>
#include <chrono>
#include <QFileInfo>
#include <QWidget>
#include <vector>

long long steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

EngineProject EngineProject::forProgramDir(const QString& programDir) {
  const QDir data(QDir(programDir).filePath("data"));
  EngineProject p;
  p.assetDir = data.filePath("assets");
  p.icuDataPath = data.filePath("icudtl.dat");
  // Without prefix and suffix: the loader adds the system's ("libapp.so", "app.dll").
  p.appLibraryPath = data.filePath("app");
  p.cloudModulePath = data.filePath("cloud");
  return p;
}

EngineController::EngineController(EngineProject project) : project_(std::move(project)) {}

EngineController::~EngineController() { delete view_; }

QWidget* EngineController::takeView() {
  QWidget* v = view_;
  view_ = nullptr;
  return v;
}

bool EngineController::start(const std::function<void(PluginRegistry*)>& beforeEntry, QWidget* host) {
  library_.setFileName(project_.appLibraryPath);
  const QByteArray name = project_.entryPoint.isEmpty() ? QByteArray("kestroveAppMain") : project_.entryPoint;
  auto entry = reinterpret_cast<KestroveAppMainFn>(library_.resolve(name.constData()));
  const long long loadedNs = project_.startedNs ? steadyNanoseconds() : 0;
  if (!entry) {
    error_ = library_.errorString();
    return false;
  }
  releaseLoadOnlyPages(reinterpret_cast<const void*>(entry));
  if (auto reg = reinterpret_cast<KestrovePluginRegistryFn>(library_.resolve("kestrovePluginRegistry")))
    registry_ = reg();
  if (beforeEntry) beforeEntry(registry_);

  std::vector<const char*> argv;
  for (const auto& a : project_.arguments) argv.push_back(a.constData());
  const QByteArray dataDir = QFileInfo(project_.appLibraryPath).absolutePath().toUtf8();
  const KestroveLaunch launch{
      static_cast<int>(argv.size()), argv.data(), dataDir.constData(), project_.startedNs, loadedNs, host};
  view_ = entry(&launch);
  if (!view_) {
    error_ = QStringLiteral("the app did not create its view");
    return false;
  }
  return true;
}
