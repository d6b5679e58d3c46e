#pragma once
// The registry: every module of the game reaches every other through one live `QL`, filled by
// the start-up in a fixed order. Module fields are shared pointers to the module classes, or to
// the small interface a module implements where tests record the calls other modules make into it
// (`missionsApi`); a field stays null until its module exists, so callers test it before use.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/timers.h"
#include "engine/io/json_fwd.h"

namespace eng {
class Audio;
class Device;
class SceneManager;
}  // namespace eng

namespace ql {

// Module classes, one instance each, defined by their own files. A module whose class has
// another name changes its line here.
class controlfiles;
class inventory;
class controlslots;
class globdata;
class sfx;
class easing;     // `eh`, the easing-function library
class ImgHelper;  // `ih`, module imghelper
class skelview;
class texthelper;
class constdata;
class scrollmenu;
class stategrid;
class statepanel;
class social;
class facebookapi;
class modules;
class gamecenterapi;
class spinner;
class watchdog;
class adsapi;
class effects;
class treebeets;
class bobsreward;
class object_reward;
class controlbuddy;
class interface;
class controlwidget;
class controlmoney;
class controlshdrum;
class controlblocker;
class controlegg;
class controlfood;
class timercontrol;
class controlquest;
class controlquestApi;
class controlminiblocker;
class controlbooster;
class controltutorial;
class controltutorialApi;
class helphand;
class drag_control;
class pushcontrolApi;
class missions;
class missionsApi;
class forest_mining;
class seedling;
class network_checkApi;
class freetimebox;
class achievement;
class achievementApi;
class reload_texture;
class loaderscreen;
class removal;
class Spawner;  // module spawner
class artifacts;
class smart_finger;
class smart_fingerApi;
struct SheetEntry;
using sheetList = std::vector<SheetEntry>;
class MetricsClient;
class AttributionClient;

using Json = nlohmann::json;

// One entry of the per-frame listener list. The list holds the entry; the same entry may stand in
// it more than once and is then called once per occurrence. Identity is the pointer.
struct EnterFrame {
    std::function<void(const eng::FrameEvent&)> fn;
};
using EnterFramePtr = std::shared_ptr<EnterFrame>;

// Vibration. On the desktop a request only leaves a log line.
struct Haptics {
    enum class Kind { None, Device, Log };
    Kind kind = Kind::Log;
    void vibrate(const std::string& strength) const;  // "light", "medium", "heavy"
};

// App-analytics and game-analytics sinks: every call does nothing.
struct AnalyticsLog {
    // Set by a test that reads the events; the game sends them nowhere.
    std::function<void(const std::string& name, const Json& params)> recorder;
    void logEvent(const std::string& name) const;
    void logEvent(const std::string& name, const Json& params) const;
};
struct DesignAnalytics {
    // Set by a test that reads the events; the game sends them nowhere.
    std::function<void(const Json& params)> recorder;
    void logDesign(const Json& params) const;
    void logBusiness(const Json& /*params*/) const {}
};

// The loading scene's progress flags.
struct LoadPlugins {
    bool standart = false;
    bool ads = false;
};

// A fresh empty JSON object.
std::shared_ptr<Json> newJsonObject();

struct QL {
    // Global helpers' state (globals.h).
    std::vector<eng::TimerPtr> timers;
    std::vector<EnterFramePtr> enterframe_listeners;
    std::vector<std::string> atlases;
    // Bumped by every clean_scene, so a dispatch in progress knows its list was emptied.
    unsigned long enterframe_generation = 0;
    // While a frame's listeners run: the "debug_boxes" setting as the first animation of the
    // frame read it (every animation asks it each frame; the settings are a deep record).
    std::optional<bool> frame_debug_boxes;
    bool enterframe_running = false;

    eng::Audio* audio = nullptr;
    // The device services (alerts, browser, notifications, adverts, social network, games
    // service, rate pop-up, identifiers), engine/services/device.h.
    eng::Device* device = nullptr;

    // Per-platform settings.
    std::string appID;
    std::string os = "ios";
    Haptics haptics;
    std::string rateID;
    std::string adsAppKey;
    std::optional<std::string> designKey, designSecret;
    std::optional<std::string> metricsKey;
    std::string leaderboardKey;

    // Modules, in load order.
    std::shared_ptr<::ql::controlfiles> control;
    std::shared_ptr<::ql::inventory> inventory;
    std::shared_ptr<::ql::controlslots> controlslots;
    std::shared_ptr<::ql::globdata> GD;
    std::shared_ptr<::ql::sfx> sfx;
    std::shared_ptr<::ql::easing> eh;
    std::shared_ptr<::ql::ImgHelper> ih;
    std::shared_ptr<::ql::skelview> skelview;
    std::shared_ptr<::ql::texthelper> th;
    std::shared_ptr<::ql::constdata> constdata;
    std::shared_ptr<::ql::scrollmenu> scrollmenu;
    std::shared_ptr<::ql::stategrid> stategrid;
    std::shared_ptr<::ql::statepanel> statepanel;
    std::shared_ptr<::ql::social> social;
    std::shared_ptr<::ql::facebookapi> facebookapi;
    std::shared_ptr<::ql::modules> modules;
    std::shared_ptr<::ql::gamecenterapi> gamecenterapi;
    std::shared_ptr<::ql::spinner> spinner;
    std::shared_ptr<::ql::watchdog> watchdog;
    std::shared_ptr<::ql::adsapi> adsapi;
    std::shared_ptr<::ql::effects> effects;
    std::shared_ptr<::ql::treebeets> treebeets;
    std::shared_ptr<::ql::bobsreward> bobsreward;
    std::shared_ptr<::ql::object_reward> object_reward;
    std::shared_ptr<::ql::controlbuddy> controlbuddy;
    std::shared_ptr<::ql::interface> interface;
    std::shared_ptr<::ql::controlwidget> controlwidget;
    std::shared_ptr<::ql::controlmoney> controlmoney;
    std::shared_ptr<::ql::controlshdrum> controlshdrum;
    std::shared_ptr<::ql::controlblocker> controlblocker;
    std::shared_ptr<::ql::controlegg> controlegg;
    std::shared_ptr<::ql::controlfood> controlfood;
    std::shared_ptr<::ql::timercontrol> timercontrol;
    std::shared_ptr<::ql::controlquestApi> controlquest;
    std::shared_ptr<::ql::controlminiblocker> controlminiblocker;
    std::shared_ptr<::ql::controlbooster> controlbooster;
    std::shared_ptr<::ql::controltutorialApi> controltutorial;
    std::shared_ptr<::ql::helphand> helphand;
    std::shared_ptr<::ql::drag_control> dc;
    std::shared_ptr<::ql::pushcontrolApi> pushcontrol;
    std::shared_ptr<::ql::missionsApi> missions;
    std::shared_ptr<::ql::forest_mining> forest_mining;
    std::shared_ptr<::ql::seedling> seedling;
    std::shared_ptr<::ql::network_checkApi> nw;
    std::shared_ptr<::ql::freetimebox> freetimebox;
    std::shared_ptr<::ql::achievementApi> achievement;
    std::shared_ptr<::ql::reload_texture> reload_texture;

    // Read by no module. Behind a pointer, so that this header needs only Json's declaration.
    std::shared_ptr<Json> globalData = newJsonObject();
    AnalyticsLog analyticsLog;
    DesignAnalytics designAnalytics;
    int tupsToDrum = 0;  // drum taps not yet reported

    std::shared_ptr<::ql::loaderscreen> loaderscreen;
    std::shared_ptr<::ql::removal> removal;
    std::shared_ptr<::ql::Spawner> spawner;
    eng::SceneManager* sceneManager = nullptr;
    LoadPlugins load_plugins;
    std::shared_ptr<::ql::sheetList> loadsheets;

    // The current back-key handler, or empty.
    std::function<void()> onKeyBack;

    // Set by the main scene.
    std::shared_ptr<::ql::artifacts> artifacts;
    std::shared_ptr<::ql::smart_fingerApi> smart_finger;
    double timeStartSession = 0;
    double lastGameTimeSpeak = 0;

    // Never set; every use is skipped.
    std::shared_ptr<::ql::MetricsClient> metricsClient;
    std::shared_ptr<::ql::AttributionClient> attribution;
    std::function<void(const Json&)> winphone_unzip_callback;

    // Kept by game/reach.h: the slots already logged absent, and what a module reads when the
    // registry has no game data or catalogue (a module tested alone); nothing saves them.
    std::set<std::string> absentLogged;
    // Scripted draws of the random source (tests); empty in the game.
    std::function<int(int lo, int hi)> randomDraw;
    std::shared_ptr<Json> unsavedSettings = newJsonObject();
    std::shared_ptr<::ql::constdata> emptyCatalogue;
};

// The live registry. Made on first use when none exists.
QL& R();
bool hasRegistry();

// Replaces the live registry with a fresh empty one for its lifetime and puts the previous one
// back afterwards (tests, and the start-up's own fresh registry).
class RegistryScope {
public:
    RegistryScope();
    ~RegistryScope();
    RegistryScope(const RegistryScope&) = delete;
    RegistryScope& operator=(const RegistryScope&) = delete;
    QL& registry() { return *mine_; }

private:
    std::unique_ptr<QL> mine_;
    QL* previous_;
};

}  // namespace ql
