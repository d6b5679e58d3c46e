#include "game/main.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/display/assets.h"
#include "engine/io/paths.h"
#include "engine/runtime/engine.h"
#include "game/adsapi.h"
#include "game/bobsreward.h"
#include "game/buddy/bubblebuddy.h"
#include "game/buddy/controlbuddy.h"
#include "game/buddy/spawnbuddy.h"
#include "game/buddy/touchbuddy.h"
#include "game/buddy/walkbuddy.h"
#include "game/buddy/wishbuddy.h"
#include "game/config.h"
#include "game/constdata.h"
#include "game/controlblocker.h"
#include "game/controlbooster.h"
#include "game/controlegg.h"
#include "game/controlminiblocker.h"
#include "game/controlmoney.h"
#include "game/controlquest.h"
#include "game/controlshdrum.h"
#include "game/controlslots.h"
#include "game/controltutorial.h"
#include "game/drag_control.h"
#include "game/effects.h"
#include "game/facebookapi.h"
#include "game/freetimebox.h"
#include "game/gamecenterapi.h"
#include "game/gdpr/network_check.h"
#include "game/globals.h"
#include "game/helper/helphand.h"
#include "game/imghelper.h"
#include "game/interface.h"
#include "game/load_full_plugin.h"
#include "game/loaderscreen.h"
#include "game/modules.h"
#include "game/object_reward.h"
#include "game/prestigegame.h"
#include "game/pushcontrol.h"
#include "game/pushevent.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/removal.h"
#include "game/scrollmenu.h"
#include "game/seedling.h"
#include "game/sfx.h"
#include "game/skelview.h"
#include "game/smart_finger.h"
#include "game/spawner.h"
#include "game/specifical/social.h"
#include "game/spinner.h"
#include "game/src/achievement.h"
#include "game/src/forest_mining.h"
#include "game/src/missions.h"
#include "game/src/reload_texture.h"
#include "game/stategrid.h"
#include "game/statepanel.h"
#include "game/texthelper.h"
#include "game/timercontrol.h"
#include "game/treebeets.h"
#include "game/views/fieldscroll.h"
#include "game/views/firststart.h"
#include "game/views/wiring_creatures.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"
#include "game/widgets/controlwidget.h"
#include "game/widgets/wgt_shop.h"

// Modules of other subsystems that the start-up calls, when they are part of the build.
#include "game/controlfiles.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/src/update_game.h"
#include "game/startup_online.h"

namespace ql {

namespace {

std::vector<std::string> gSteps;
bool gSessionStarted = false;

// False, after one log line, when a stop was asked for: the start-up ends before step `n`.
bool step(int n, const char* what) {
    if (eng::stopRequested()) {
        eng::log("start-up: stopped by a signal before step " + std::to_string(n));
        return false;
    }
    gSteps.push_back(std::to_string(n));
    eng::log("start-up: " + std::to_string(n) + " " + what);
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Platforms with a back key. The Linux desktop stands where the Windows desktop does.
bool hasBackKey(const std::string& platform) {
    const std::string p = lower(platform);
    return p == "android" || p == "winphone" || p == "win" || p == "linux";
}

void onUnhandledError(const std::string& message, const std::string& where) {
    eng::log("ERROR: unhandled error in " + where + ": " + message);
    if (auto* server = reach(R().nw)) server->errorMessage(message, where);
}

bool settingsFlag(const char* key) {
    if (R().GD) return eng::getBool(R().GD->settings, key).value_or(false);
    return false;
}

double residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024.0);
}

double textureMegabytes() {
    auto& t = eng::Textures::instance();
    double bytes = 0;
    for (size_t i = 0; i < t.count(); ++i) {
        const auto& info = t.info(static_cast<int>(i));
        bytes += 4.0 * info.pixelWidth * info.pixelHeight;
    }
    return bytes / (1024.0 * 1024.0);
}

std::string fixed3(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// The debug option's log of memory, listeners, timers, frame rate and textures, every second.
void startMemoryLog(eng::Engine& e) {
    auto lastFrameMs = std::make_shared<double>(e.frameMs());
    e.addFrameListener([lastFrameMs](const eng::FrameEvent& f) { *lastFrameMs = f.frameMs; });
    e.timers().performWithDelay(
        1000,
        [lastFrameMs](eng::TimerEvent&) {
            const double fps = *lastFrameMs > 0 ? 1000.0 / *lastFrameMs : 0;
            pr("MEMORY = " + fixed3(residentKilobytes()) + " KB", R().enterframe_listeners.size(),
               R().timers.size(), "FPS: " + fixed3(fps), "TEXTURE = " + fixed3(textureMegabytes()));
        },
        0);
}

void toConsentOrLoading() {
    if (auto* server = reach(R().nw)) {
        server->check_show_gdpr();
        return;
    }
    // Without the consent check the player has no consent question: straight to the loading scene.
    auto* scenes = R().sceneManager;
    if (scenes && scenes->has("load_full_plugin")) {
        scenes->gotoScene("load_full_plugin");
        return;
    }
    eng::log("start-up: no consent check and no loading scene in this build; staying here");
}

}  // namespace

const std::vector<std::string>& startupSteps() { return gSteps; }

bool sessionStarted() { return gSessionStarted; }
void markSessionStarted() { gSessionStarted = true; }

std::string savedThisRun() {
    if (!hasRegistry() || !R().GD) return {};
    std::string out;
    for (const auto& name : R().GD->writtenThisRun()) out += (out.empty() ? "" : " and ") + name;
    return out;
}

void saveInMemory() {
    if (!hasRegistry()) return;
    if (auto* inv = reach(R().inventory)) inv->saveItems();
    if (auto* gd = reach(R().GD)) gd->save();
}

int saveStatus() {
    if (!hasRegistry()) return 0;
    const QL& r = R();
    const std::string folder = "\"" + eng::printable(saveFolder().string()) + "\"";
    if ((r.GD && r.GD->blocked()) || (r.inventory && r.inventory->blocked())) {
        eng::log("ERROR: a save file in " + folder +
                 " could not be read or kept aside; the game ran without saving and left it as "
                 "it was");
        return 1;
    }
    if ((r.GD && r.GD->lastSaveFailed()) || (r.inventory && r.inventory->lastSaveFailed())) {
        std::error_code ec;
        const bool notFolder = std::filesystem::exists(saveFolder(), ec) &&
                               !std::filesystem::is_directory(saveFolder(), ec);
        eng::log("ERROR: the game could not be saved in " + folder +
                 (notFolder ? " (it is a file, not a folder)" : "") +
                 "; the progress of this run is not on disk");
        return 1;
    }
    return 0;
}

bool onKeyEvent(const eng::KeyEvent& k) {
    if (k.down || k.keyName != "back") return false;
    auto& e = eng::Engine::current();
    if (!hasBackKey(e.device().info.platform)) return false;
    if (R().onKeyBack) {
        // A copy: the handler may clear or replace itself.
        auto handler = R().onKeyBack;
        handler();
        return true;
    }
    clean_scene();
    // The exit event that follows saves what is in memory (see the system listener).
    e.requestExit();
    return true;
}

void winphone_unzip(const eng::Json& event) {
    if (!eng::Engine::exists()) return;
    eng::Engine::current().timers().performWithDelay(100, [event](eng::TimerEvent&) {
        auto& cb = R().winphone_unzip_callback;
        if (!cb) return;
        if (auto status = eng::getString(event, "status")) {
            auto call = std::move(cb);
            cb = nullptr;
            call(*status == "ok" ? eng::Json::object() : eng::Json{{"isError", true}});
        } else if (auto progress = eng::getNumber(event, "progress")) {
            auto call = cb;
            call(eng::Json{{"progress", *progress}});
        }
    });
}

namespace {

// Step 1: seed, status bar, sensors, anchors.
bool seedAndAnchors(eng::Engine& e) {
    rng().seed(static_cast<std::mt19937::result_type>(e.clock().now()));
    // No status bar and no motion sensors on the desktop; nothing reads either sensor.
    eng::DisplayObject::defaultAnchorX = 0;
    eng::DisplayObject::defaultAnchorY = 0;
    return true;
}

// Step 2: registry and list helpers.
bool createRegistry(eng::Engine& e) {
    R() = QL{};
    QL& r = R();
    r.audio = &e.audio();
    r.device = &e.device();
    return true;
}

// Step 3: per-platform settings.
bool platformSettings(eng::Engine& e) {
    QL& r = R();
    const Config& cfg = config();
    r.appID = cfg.appID;
    const PlatformColumn col =
        cfg.column(platformOf(e.device().info.platform, e.device().info.environment));
    r.os = col.os;
    r.haptics.kind = col.haptics;
    r.rateID = col.rateID;
    r.adsAppKey = col.adsAppKey;
    r.designKey = col.designKey;
    r.designSecret = col.designSecret;
    r.metricsKey = col.metricsKey;
    r.leaderboardKey = col.leaderboardKey;
    return true;
}

// Step 4: save-file check and restore.
bool restoreDamagedSaves(eng::Engine& /*e*/) {
    QL& r = R();
    // Before any module reads a save file.
    r.control = controlfiles::open();
    if (r.control && r.control->restoreIfDamaged())
        eng::log("start-up: save files restored from their backups");
    return true;
}

// Step 5: modules.
bool loadModules(eng::Engine& e) {
    QL& r = R();
    // In this order; a module that is not part of the build yet keeps its place empty:
    // inventory, controlslots, GD, sfx, eh, ih, skelview, th, constdata, scrollmenu, stategrid,
    // statepanel, social, facebookapi, modules, gamecenterapi, spinner, watchdog, adsapi, effects,
    // treebeets, bobsreward, object_reward, controlbuddy, interface, controlwidget, controlmoney,
    // controlshdrum, controlblocker, controlegg, controlfood, timercontrol, controlquest,
    // controlminiblocker, controlbooster, controltutorial, helphand, dc, pushcontrol, missions,
    // forest_mining, seedling, nw, freetimebox, achievement, reload_texture.
    r.inventory = inventory::open();
    r.controlslots = std::make_shared<controlslots>();
    // Loading the settings writes them back: not when the run is already over.
    if (eng::stopRequested()) {
        eng::log("start-up: stopped by a signal before the settings load");
        return false;
    }
    if (r.inventory) r.GD = globdata::open(*r.inventory);
    r.sfx = std::make_shared<sfx>(e.audio(), e.device().info.platform);
    // eh: the easing functions are the engine's own (engine/core/easing.h).
    r.ih = std::make_shared<ImgHelper>();
    joinImageHelper(*r.ih);
    r.skelview = std::make_shared<skelview>();
    r.th = std::make_shared<texthelper>();
    {
        const auto& s = e.screen();
        r.constdata = std::make_shared<constdata>(
            ScreenMetrics{s.visibleWidth, s.visibleHeight, getYOffset(), 0});
        r.constdata->set_difficulty_level();
    }
    r.scrollmenu = std::make_shared<scrollmenu>();
    r.stategrid = std::make_shared<stategrid>();  // the main scene sets its geometry
    // The main scene builds the houses (init).
    r.statepanel = std::make_shared<statepanel>();
    r.social = std::make_shared<social>(config().promoLinks);
    r.facebookapi = std::make_shared<facebookapi>();  // connected at the social client's step
    r.modules = std::make_shared<modules>();
    {
        double score = 0;
        if (r.GD) score = eng::getNumber(r.GD->settings, "score").value_or(0);
        r.gamecenterapi =
            std::make_shared<gamecenterapi>(&e.device().gamesService(), r.leaderboardKey, score);
    }
    r.spinner = std::make_shared<spinner>();
    r.watchdog = watchdog::load();
    r.adsapi = std::make_shared<adsapi>();    // the loading scene starts it
    r.effects = std::make_shared<effects>();  // picks the chain of the saved background kind
    r.controlbuddy = std::make_shared<controlbuddy>();  // the main scene starts it (init)
    r.controlbuddy->walks = std::make_shared<walkbuddy>();
    r.controlbuddy->wishes = std::make_shared<wishbuddy>(*r.controlbuddy);
    r.controlbuddy->bubblebuddy = std::make_shared<bubblebuddy>();
    r.controlbuddy->touchbuddy = std::make_shared<touchbuddy>();
    r.interface = std::make_shared<interface>();  // the main scene builds the HUD (init)
    // The links are served by the registry. The main scene binds the record (init).
    r.controlquest = std::make_shared<controlquest>();
    r.controlwidget = std::make_shared<controlwidget>();  // the main scene loads the windows
    // The flights: the main scene links them to the HUD's counters and its layers.
    r.bobsreward = std::make_shared<bobsreward>();
    r.object_reward = std::make_shared<object_reward>();
    r.controlmoney = std::make_shared<controlmoney>();      // redraws the HUD and the shop
    r.controlshdrum = std::make_shared<controlshdrum>();    // the main scene builds its drum (init)
    r.controlblocker = std::make_shared<controlblocker>();  // the main scene binds and builds it
    r.controlminiblocker = std::make_shared<controlminiblocker>();  // the main scene builds them
    r.forest_mining = std::make_shared<forest_mining>();
    installFieldItems();  // eggs and food piles, linked with the flights to the buddies and HUD
    r.timercontrol = std::make_shared<timercontrol>();
    r.helphand = std::make_shared<helphand>();  // the main scene builds it (init)
    r.dc = std::make_shared<drag_control>();
    {
        auto push = std::make_shared<pushcontrol>();
        r.pushcontrol = push;
        push->load();  // the push-registration listener
    }
    r.treebeets = std::make_shared<treebeets>();  // the main scene links and starts it
    r.seedling = std::make_shared<seedling>();    // the main scene binds it (init)
    loadNetworkCheck(e);
    r.controlbooster = makeBoosterController(*r.controlslots);  // the main scene starts it (init)
    joinBoosterField();
    r.freetimebox = std::make_shared<freetimebox>();
    // The missions count from their init (the main scene or the tutorial); the achievements
    // take their saved progress as they load.
    r.missions = std::make_shared<missions>();
    r.achievement = std::make_shared<achievement>();
    if (r.GD) r.achievement->init();
    r.reload_texture = std::make_shared<reload_texture>();
    *r.globalData = eng::Json::object();
    return true;
}

// Step 6: unhandled-error listener.
bool reportUnhandledErrors(eng::Engine& e) {
    e.setUnhandledErrorHandler(onUnhandledError);
    return true;
}

// Step 7: analytics sinks, social client, player data.
bool startAnalyticsAndSocial(eng::Engine& e) {
    QL& r = R();
    r.analyticsLog = AnalyticsLog{};
    startOnlineClients(e, {"user_friends"}, 360000);
    r.designAnalytics = DesignAnalytics{};
    return true;
}

// Step 8: first-run inventory.
bool seedFirstRunInventory(eng::Engine& /*e*/) {
    QL& r = R();
    if (r.inventory && r.GD) giveStartingInventory(*r.inventory, *r.GD);
    return true;
}

// Step 9: event hub.
bool startEventHub(eng::Engine& /*e*/) {
    QL& r = R();
    r.tupsToDrum = 0;
    pushEventPlayer("game: loading");
    return true;
}

// Step 10: settings version.
bool migrateSettings(eng::Engine& /*e*/) {
    QL& r = R();
    if (r.GD && r.inventory) {
        update_game::Catalogue cat;
        cat.fonesAfter = [](int kind) {
            const auto& fones = R().constdata->data_fones;
            auto it = fones.find(kind);
            return it == fones.end() ? std::vector<int>{} : it->second;
        };
        cat.getRandomOpenBuddy = []() -> std::optional<std::string> {
            return R().constdata->getRandomOpenBuddy();
        };
        cat.setDataMap = [](int number, std::optional<std::string> buddy) {
            MapRequest req;
            req.number = number;
            req.buddy = std::move(buddy);
            R().constdata->setDataMap(req);
        };
        cat.colorOf = [](const std::string& pipType) -> std::optional<std::string> {
            if (const auto* t = R().constdata->findPokType(pipType)) return t->color;
            return std::nullopt;
        };
        cat.eggs = [] {
            std::vector<std::pair<std::string, std::string>> out;
            for (const auto& row : R().constdata->eggs) out.emplace_back(row.name, row.type);
            return out;
        };
        cat.random = [](int n) { return randomBetween(1, n); };
        update_game migration(r.GD->settings, *r.inventory, std::move(cat));
        r.GD->settings["versus_game"] =
            migration.checkVersions(eng::getString(r.GD->settings, "versus_game"));
    }
    return true;
}

// Step 11: frame dispatcher and fade cover.
bool startFrameDispatch(eng::Engine& e) {
    e.addFrameListener(enterframe_dispatch);
    createFadeCover();
    return true;
}

// Step 12: loading picture, removal notice, clone pools, scene manager.
bool loadScenes(eng::Engine& e) {
    QL& r = R();
    r.loaderscreen = std::make_shared<loaderscreen>();
    r.removal = std::make_shared<removal>();
    r.spawner = std::make_shared<Spawner>(*r.ih, r.loadsheets ? *r.loadsheets : sheetList{});
    r.sceneManager = &e.scenes();
    r.sceneManager->recycleOnSceneChange = true;
    registerLoadingScenes(*r.sceneManager);
    registerMainScene(*r.sceneManager);
    registerIntroScenes(*r.sceneManager);
    registerPrestigeScene(*r.sceneManager);
    r.load_plugins = LoadPlugins{};
    return true;
}

// Step 13: show the loading picture.
bool showLoadingPicture(eng::Engine& /*e*/) {
    QL& r = R();
    r.loaderscreen->show();
    return true;
}

// Step 14: consent check in 3000 ms.
bool scheduleConsentCheck(eng::Engine& /*e*/) {
    timer_add(3000, toConsentOrLoading);
    return true;
}

// Step 15: debug options.
bool applyDebugOptions(eng::Engine& e) {
    if (settingsFlag("debug_memory_usage_console")) startMemoryLog(e);
    return true;
}

// Step 16: key and native-bridge listeners.
bool listenToKeys(eng::Engine& e) {
    e.addKeyListener(onKeyEvent);
    // An exit before the main scene exists (back key, window closed) must not lose what is in
    // memory; the main scene saves on its own exit.
    e.addSystemListener([](const eng::SystemEvent& s) {
        if (s.type != eng::SystemEventType::ApplicationExit) return;
        auto* scenes = R().sceneManager;
        if (scenes && scenes->currentName() == "views.yasli") return;
        saveInMemory();
    });
    // No native bridge raises "winphone_unzip" here; winphone_unzip() is its handler.
    return true;
}

// The start-up's steps, in their order.
struct StartupStep {
    int number;
    const char* what;
    bool (*run)(eng::Engine&);  // false: the start-up ends here
};
constexpr StartupStep kStartupSteps[] = {
    {1, "seed, status bar, sensors, anchors", seedAndAnchors},
    {2, "registry and list helpers", createRegistry},
    {3, "per-platform settings", platformSettings},
    {4, "save-file check and restore", restoreDamagedSaves},
    {5, "modules", loadModules},
    {6, "unhandled-error listener", reportUnhandledErrors},
    {7, "analytics sinks, social client, player data", startAnalyticsAndSocial},
    {8, "first-run inventory", seedFirstRunInventory},
    {9, "event hub", startEventHub},
    {10, "settings version", migrateSettings},
    {11, "frame dispatcher and fade cover", startFrameDispatch},
    {12, "loading picture, removal notice, clone pools, scene manager", loadScenes},
    {13, "show the loading picture", showLoadingPicture},
    {14, "consent check in 3000 ms", scheduleConsentCheck},
    {15, "debug options", applyDebugOptions},
    {16, "key and native-bridge listeners", listenToKeys},
};

}  // namespace

void start(eng::Engine& e) {
    gSteps.clear();
    gSessionStarted = false;
    setConfig(loadConfig(e.paths()));
    // The save files are checked with the config's digest salt: without it they stay untouched.
    if (!config().unreadable.empty()) {
        eng::log("start-up: " + config().unreadable + "; the game does not start");
        R() = QL{};
        e.requestExit();
        return;
    }
    const auto& launch = launchSettings();
    eng::Textures::instance().setImageSuffix(launch.imageSuffix, launch.imageSuffixFromScale);

    for (const auto& s : kStartupSteps)
        if (!step(s.number, s.what) || !s.run(e)) return;
}

}  // namespace ql
