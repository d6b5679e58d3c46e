/*
 * Does the one-time start work, waits for adverts within a bound and then picks the next scene.
 * show runs step, which calls firstPass while the standart flag is unset and re-arms itself by
 * timer until the ads flag is set or the wait runs out; proceed then changes the scene. The flags
 * in load_plugins sit outside the scene object, while left_ and waitStart_ belong to it.
 */
#include "game/load_full_plugin.h"

#include <string>

#include "engine/core/log.h"
#include "engine/io/json.h"
#include "engine/runtime/engine.h"
#include "game/adsapi.h"
#include "game/config.h"
#include "game/controlfiles.h"
#include "game/gdpr/network_check.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/loaderscreen.h"
#include "game/modules.h"
#include "game/ql.h"
#include "game/reach.h"
#include "game/removal.h"
#include "game/transitionscreen.h"

namespace ql {

namespace {

double tutorialStep() {
    const eng::Json* training = eng::getObject(gameSettings(), "training");
    return training ? eng::getNumber(*training, "numberTrain").value_or(0) : 0;
}

// The scene stays when the scene it should open is not part of this build yet.
void go(const char* name) {
    auto& scenes = eng::Engine::current().scenes();
    if (!scenes.has(name)) {
        eng::log(std::string("load_full_plugin: no scene \"") + name +
                 "\" in this build yet, staying on the loading scene");
        return;
    }
    scenes.gotoScene(name);
}

}  // namespace

void load_full_plugin::create(eng::SceneEvent&) {
    if (auto* loader = reach(R().loaderscreen)) loader->show();
}

void load_full_plugin::show(eng::SceneEvent& e) {
    if (e.phase != eng::ScenePhase::Did) return;
    left_ = false;
    screenFadeOut();
    step();
}

void load_full_plugin::hide(eng::SceneEvent& e) {
    if (e.phase != eng::ScenePhase::Will) return;
    // Set before the cleanup, so a step that still fires from a timer after this returns at once.
    left_ = true;
    eng::Engine::current().transitions().cancelAll();
    clean_scene();
}

void load_full_plugin::firstPass() {
    auto& lp = R().load_plugins;
    lp.standart = true;
    // The copies are rewritten only when checkValid passes, so a failed check does not replace
    // them.
    if (R().control && R().control->checkValid()) R().control->rewriteCopy();
    if (auto* economy = reach(R().modules)) economy->time_off_game();
    // A numberTrain of 9 starts the adverts and may wait for them; at 8 or below, or with no
    // training record, the ads flag is set at once.
    if (tutorialStep() > 8) {
        if (auto* ads = R().adsapi.get()) {
            ads->init();
            auto* server = reach(R().nw);
            if (!server || !server->isReachable()) lp.ads = true;
        } else {
            eng::log(
                "load_full_plugin: no advertising service in this build, not waiting for adverts");
            lp.ads = true;
        }
    } else {
        lp.ads = true;
    }
}

void load_full_plugin::step() {
    if (left_) return;
    auto& lp = R().load_plugins;
    if (!lp.standart) firstPass();
    auto& e = eng::Engine::current();
    // Set on the first pass only, so the retries share one start time; restarting it on each pass
    // would keep the wait from ever running out.
    if (!waitStart_) waitStart_ = e.millis();
    if (!lp.ads) {
        // The advertising service may never answer; the game goes on without adverts then.
        double bound = config().adsWaitSeconds * 1000;
        // With adsWaitSeconds at 5, a pass at 4900 ms re-arms the timer and one at 5000 ms goes
        // on.
        if (e.millis() - *waitStart_ < bound) {
            timer_add(kRetryMs, [this] { step(); });
            return;
        }
        eng::log("load_full_plugin: the advertising service was not ready after " +
                 std::to_string(static_cast<int>(config().adsWaitSeconds)) +
                 " s, going on without adverts");
    }
    proceed();
}

void load_full_plugin::proceed() {
    if (eng::getString(gameSettings(), "gdpr") == "error") {
        if (auto* notice = reach(R().removal)) notice->show();
        return;
    }
    // Nothing of this scene may be touched after the change: leaving it destroys it.
    const bool first = eng::getNumber(gameSettings(), "start_count") == 1.0;
    // Only a start_count of exactly 1 asks for the intro; a missing one compares unequal and leads
    // to the main scene.
    if (first && !eng::Engine::current().scenes().has(kIntro)) {
        eng::log(std::string("load_full_plugin: no scene \"") + kIntro +
                 "\" (the first-start intro) in this build yet, going to the main scene");
        go(kMain);
        return;
    }
    go(first ? kIntro : kMain);
}

void registerLoadingScenes(eng::SceneManager& scenes) {
    scenes.registerScene(load_full_plugin::kName,
                         [] { return std::make_unique<load_full_plugin>(); });
    scenes.registerScene(transitionscreen::kName,
                         [] { return std::make_unique<transitionscreen>(); });
}

}  // namespace ql
