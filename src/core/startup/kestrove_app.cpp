#include "core/startup/kestrove_app.h"

#include "core/ai/gateway_ai_router.h"

#include "core/widgets/wheel_guard.h"
#include "core/diagnostics/detached_task.h"

#include "core/l10n/app_strings.h"
#include "core/l10n/catalogue_texts.h"
#include "core/l10n/framework_strings.h"
#include "core/l10n/locale_controller.h"
#include "core/routing/app_navigators.h"
#include "core/routing/app_routes.h"
#include "core/routing/navigator.h"
#include "core/routing/route_texts.h"
#include "core/routing/route_tracker.h"
#include "core/startup/brand_views.h"
#include "core/startup/cloud_user_streams.h"
#include "features/kill_sheet/controllers/advanced_surface_sheet_controller.h"
#include "features/kill_sheet/controllers/general_kill_sheet_controller.h"
#include "features/kill_sheet_advanced/screens/advanced_surface_sheet_screen.h"
#include "features/kill_sheet/screens/kill_sheet_list_screen.h"
#include "features/kill_sheet/screens/lite_surface_sheet_screen.h"
#include "features/kill_sheet/screens/surface_kill_sheet_screen.h"
#include "features/datasheets/controllers/datasheet_controller.h"
#include "features/datasheets/screens/datasheet_screen.h"
#include "features/tallies/inventory/inventory_screen.h"
#include "core/routing/deferred_screens.h"
#include "features/mud_pumps/controllers/mud_pump_controller.h"
#include "features/mud_pumps/screens/mud_pump_detail_screen.h"
#include "features/mud_pumps/screens/mud_pump_list_screen.h"
#include "features/volumes/screens/volume_screen.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/trip_sheet/screens/trip_screens.h"
#include "features/mud_tanks/controllers/mud_tank_controller.h"
#include "features/mud_tanks/controllers/mud_type_provider.h"
#include "features/mud_tanks/screens/mud_tank_list_screen.h"
#include "features/mud_tanks/screens/mud_tank_system_screen.h"
#include "features/mud_tanks/widgets/mud_tank_settings_provider.h"
#include "core/theme/app_theme_controller.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/screens/auth_gate.h"
#include "features/custom_tabs/screens/custom_tabs_screen.h"
#include "features/files/screens/my_files_screen.h"
#include "features/tallies/string_builder/string_builder_screen.h"
#include "features/files/screens/shared_brain_screen.h"
#include "features/formulas/screens/formula_screens.h"
#include "features/home/screens/dashboard_screen.h"
#include "features/home/screens/kestrove_ai_screen.h"
#include "features/placeholders/placeholder_screens.h"
#include "features/tallies/screens/tally_routes.h"
#include "features/tallies/home/tallies_home_route.h"
#include "core/routing/deferred_screens.h"
#include "features/auth/screens/login_screen.h"
#include "features/conversions/screens/unit_converter_screen.h"
#include "features/settings/screens/app_menu_screen.h"
#include "features/settings/screens/notifications_screen.h"
#include "features/units/screens/units_screen.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
void registerBuiltScreens() {
  static bool done = false;
  if (done) return;
  done = true;
  AppRoutes::registerScreen("/", [](const RouteSettings&) { return new AuthGate; });
  AppRoutes::registerScreen("/auth_gate", [](const RouteSettings&) { return new AuthGate; });
  AppRoutes::registerScreen("/dashboard", [](const RouteSettings&) { return new DashboardScreen; });
  AppRoutes::registerScreen("/my_files", [](const RouteSettings&) { return new MyFilesScreen; });
  // "/brain/<token>": the route's arguments carry the token.
  AppRoutes::registerScreen("/brain/", [](const RouteSettings& s) { return new SharedBrainScreen(s.arguments.toString()); });
  registerPlaceholderScreens();
  registerFormulaScreens();
  registerCustomTabScreens();
  registerKestroveAiScreen();
  TallyScreens::registerRoutes();
  for (const char* route : {"/bha", "/tallies"})
    DeferredScreens::setPageBuilder(route, [] { return makeTalliesHome(); });
  registerStringBuilderScreen();
  registerUnitsScreens();
  registerAuthScreens();
  registerConverterScreens();
  registerNotificationsScreen();
  registerMenuScreen();
}
}  // namespace

KestroveApp::KestroveApp(QWidget* parent) : QWidget(parent) {
  setObjectName("kestroveApp");
  registerBuiltScreens();
  registerControllerScreens();
  theme_ = new AppThemeController(nullptr, this);
  installCatalogueTexts();

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  overlay_ = new Navigator;
  overlay_->setObjectName("overlayNavigator");
  v->addWidget(overlay_);
  main_ = new Navigator;
  main_->setObjectName("mainNavigator");
  main_->setRoutes(AppRoutes::table());
  main_->setGenerator(&AppRoutes::generate);
  AppNavigators::setMain(main_);
  AppNavigators::setOverlay(overlay_);

  messenger_ = new SnackBarMessenger(this);
  AppFeedback::setMessenger(messenger_);
  // The simple AI chat and the settings menu read the router; it lives as long as this view.
  aiRouter_ = new GatewayAiRouter(this);
  AiRouter::setRegistered(aiRouter_);
  AppFeedback::setSchemeSource([this](const QWidget*) -> std::optional<ColorScheme> {
    return theme_->current(platformPrefersDark()).scheme;
  });

  authObserver_ = std::make_unique<AuthScreenObserver>();
  snackObserver_ = std::make_unique<SnackBarRouteObserver>([this] { return messenger_; });
  main_->addObserver(authObserver_.get());
  main_->addObserver(&RouteTracker::instance());
  main_->addObserver(snackObserver_.get());

  // The overlay navigator's base page holds the main navigator; the assistant's
  // overlay and the academy's 3-D layer sit between them when they are built.
  startDetached(overlay_->push(std::make_unique<Route>(RouteSettings{"/", {}}, main_)), QStringLiteral("Navigation"));
  startDetached(main_->pushNamed("/"), QStringLiteral("Navigation"));

  qApp->installEventFilter(this);
  wheel_guard::install(qApp);
  CloudUserStreams::authStateChanges(this, [this](const std::optional<CloudUser>& u) { user_ = u; });

  connect(theme_, &ChangeNotifier::changed, this, &KestroveApp::applyTheme);
  // Catalogue, Qt's own texts and the reading direction follow the chosen language.
  new l10n::LanguageBinding(this);
  applyTheme();
}

KestroveApp::~KestroveApp() {
  if (AiRouter::registered() == aiRouter_) AiRouter::setRegistered(nullptr);
  if (AppNavigators::main() == main_) AppNavigators::setMain(nullptr);
  if (AppNavigators::overlay() == overlay_) AppNavigators::setOverlay(nullptr);
  // The navigators go first, telling their observers (the route tracker among them)
  // about every route they drop.
  delete overlay_;
  overlay_ = nullptr;
  main_ = nullptr;
  if (AppFeedback::messenger() == messenger_) {
    AppFeedback::setMessenger(nullptr);
    AppFeedback::setSchemeSource(nullptr);
  }
}

void KestroveApp::registerControllerScreens() {
  // The pages of the app-wide controllers: each root view serves its own (a later root view
  // takes the routes over).
  QPointer<KestroveApp> self(this);
  AppRoutes::registerScreen("/mud_pumps", [self](const RouteSettings&) -> QWidget* {
    return new MudPumpListScreen(self ? &self->mudPumps() : nullptr);
  });
  // Pushed by name only, with the pump to show (the assistant's computed pump is new).
  AppRoutes::registerScreen("/mud_pumps/detail", [self](const RouteSettings& s) -> QWidget* {
    const MudPumpDetailArgs args = s.arguments.canConvert<MudPumpDetailArgs>()
                                       ? s.arguments.value<MudPumpDetailArgs>()
                                       : MudPumpDetailArgs{MudPumpConfig::empty(MudPumpType::triplex), true};
    return new MudPumpDetailScreen(self ? &self->mudPumps() : nullptr, args.pump, args.isNew);
  });
  AppRoutes::registerScreen("/kill_sheet", [](const RouteSettings&) -> QWidget* { return new KillSheetListScreen; });
  AppRoutes::registerScreen("/kill_sheet/general", [self](const RouteSettings&) -> QWidget* {
    return new LiteSurfaceSheetScreen(self ? &self->generalKillSheet() : nullptr);
  });
  AppRoutes::registerScreen("/kill_sheet/advanced", [self](const RouteSettings&) -> QWidget* {
    return new AdvancedSurfaceSheetScreen(self ? &self->advancedSurfaceSheet() : nullptr, nullptr,
                                          self ? &self->dataSheets() : nullptr);
  });
  // Opened with a saved classic document, or as a new sheet.
  AppRoutes::registerScreen("/kill_sheet/surface", [self](const RouteSettings& s) -> QWidget* {
    std::optional<KillSheetData> data;
    if (s.arguments.canConvert<KillSheetData>()) data = s.arguments.value<KillSheetData>();
    return new SurfaceKillSheetScreen(data, self ? &self->mudPumps() : nullptr, self ? &self->dataSheets() : nullptr);
  });
  AppRoutes::registerScreen("/mud_tanks", [self](const RouteSettings&) -> QWidget* {
    if (!self) return new QWidget;
    return new MudTankListScreen(MudTankScope{self->mudTanks(), self->mudTypes(), self->mudTankSettings()});
  });
  // Pushed by name with a system identifier (the assistant shows a system this way).
  AppRoutes::registerScreen("/mud_tanks/system", [self](const RouteSettings& s) -> QWidget* {
    if (!self) return new QWidget;
    return new MudTankSystemScreen(MudTankScope{self->mudTanks(), self->mudTypes(), self->mudTankSettings()},
                                   s.arguments.toString());
  });
  AppRoutes::registerScreen("/datasheets", [self](const RouteSettings&) -> QWidget* {
    return new DatasheetScreen(self ? &self->dataSheets() : nullptr);
  });
  DeferredScreens::setPageBuilder("/tallies/inventory", [] { return new InventoryScreen; });
  // The hole-volume page makes its own sheet controller; the catalogue is the app's.
  AppRoutes::registerScreen("/volumes", [self](const RouteSettings&) -> QWidget* {
    return new AdvancedVolumeScreen(self ? &self->dataSheets() : nullptr);
  });
  // The tallies pick their pipe from the same catalogue, the user's own rows included.
  TallyScreens::setCatalogue([self]() -> QList<TubularData> {
    return self ? self->dataSheets().allTubulars() : TallyScreens::builtInCatalogue();
  });
  TripScreens::setController([self]() -> TripController* { return self ? &self->trip() : nullptr; });
  TripScreens::setTubulars([self]() -> QList<TubularData> { return self ? self->dataSheets().allTubulars() : QList<TubularData>{}; });
  TripScreens::registerRoutes();
}

GeneralKillSheetController& KestroveApp::generalKillSheet() {
  if (!generalKillSheet_) generalKillSheet_ = new AutoSaved<GeneralKillSheetController>(this);
  return *generalKillSheet_;
}

AdvancedSurfaceSheetController& KestroveApp::advancedSurfaceSheet() {
  if (!advancedSurfaceSheet_) advancedSurfaceSheet_ = new AutoSaved<AdvancedSurfaceSheetController>(this);
  return *advancedSurfaceSheet_;
}

MudPumpController& KestroveApp::mudPumps() {
  if (!mudPumps_) mudPumps_ = new MudPumpController(this);
  return *mudPumps_;
}

DatasheetController& KestroveApp::dataSheets() {
  if (!dataSheets_) dataSheets_ = new DatasheetController(this);
  return *dataSheets_;
}

TripController& KestroveApp::trip() {
  if (!trip_) trip_ = new AutoSaved<TripController>(this);
  return *trip_;
}

MudTankController& KestroveApp::mudTanks() {
  if (!mudTanks_) mudTanks_ = new MudTankController(this);
  return *mudTanks_;
}

MudTypeProvider& KestroveApp::mudTypes() {
  if (!mudTypes_) mudTypes_ = new MudTypeProvider(this);
  return *mudTypes_;
}

MudTankSettingsProvider& KestroveApp::mudTankSettings() {
  if (!mudTankSettings_) mudTankSettings_ = new MudTankSettingsProvider(this);
  return *mudTankSettings_;
}

KestroveApp* KestroveApp::of(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (auto* app = qobject_cast<KestroveApp*>(const_cast<QWidget*>(p))) return app;
  return nullptr;
}

void KestroveApp::applyTheme() {
  const AppTheme t = theme_->current(platformPrefersDark());
  setSchemeInForce(t.scheme);
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    app->setPalette(t.palette);
    app->setStyleSheet(t.styleSheet);
    applyMenuLook(t);
    // Text the default font cannot show (Arabic) falls back to Noto Sans Arabic.
    QFont font = QApplication::font();
    QStringList families = font.families();
    if (families.isEmpty()) families << font.family();
    if (!families.contains(t.fontFallback)) {
      families << t.fontFallback;
      font.setFamilies(families);
      QApplication::setFont(font);
    }
  }
}

void KestroveApp::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Back || (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier)) {
    if (AppBackHandler::handleBack()) return;
  }
  QWidget::keyPressEvent(e);
}

bool KestroveApp::eventFilter(QObject* watched, QEvent* e) {
  bool back = false;
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    back = k->key() == Qt::Key_Back || (k->key() == Qt::Key_Left && k->modifiers() == Qt::AltModifier);
  } else if (e->type() == QEvent::MouseButtonRelease) {
    back = static_cast<QMouseEvent*>(e)->button() == Qt::BackButton;
  }
  // Only for this window's own widgets, once per request.
  auto* w = qobject_cast<QWidget*>(watched);
  if (back && w && w->window() == window() && w->isWindow() == false && AppBackHandler::handleBack()) return true;
  return QWidget::eventFilter(watched, e);
}

void KestroveApp::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }
