// The main scene's session: the session start with the time spent away, the autosave every
// 30 s with the refresh of the backups, and suspend, resume and exit.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <utility>

#include "engine/core/log.h"
#include "engine/io/commit.h"
#include "engine/runtime/engine.h"
#include "game/adsapi.h"
#include "game/bobsreward.h"
#include "game/buddy/controlbuddy.h"
#include "game/constdata.h"
#include "game/controlegg.h"
#include "game/controlfiles.h"
#include "game/controlmoney.h"
#include "game/currencyconvertor.h"
#include "game/gdpr/network_check.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/interface.h"
#include "game/inventory.h"
#include "game/main.h"
#include "game/modules.h"
#include "game/pushcontrol.h"
#include "game/pushevent.h"
#include "game/reach.h"
#include "game/seedling.h"
#include "game/sfx.h"
#include "game/specifical/social.h"
#include "game/src/forest_mining.h"
#include "game/treebeets.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"

namespace ql {

namespace {

double tutorialStep() {
    const eng::Json* training = eng::getObject(gameSettings(), "training");
    return training ? eng::getNumber(*training, "numberTrain").value_or(0) : 0;
}

// An advert covers the game (the advertising service's `flag_show`).
bool advertOnScreen() {
    auto* ads = reach(R().adsapi);
    return ads && ads->flag_show;
}

bool tutorialComplete() {
    const eng::Json* training = eng::getObject(gameSettings(), "training");
    return training && eng::getBool(*training, "trainComplete").value_or(false);
}

}  // namespace

eng::Json yasli::dayRecord() {
    // The economy's own form, which counts the time away from it.
    auto& clock = eng::Engine::current().clock();
    return modules::dayRecord(clock.now(), clock.localTime());
}

// ---------------------------------------------------------------- session start

void yasli::method_to_session_start() {
    markSessionStarted();
    auto* economy = reach(R().modules);
    const std::int64_t away = economy ? economy->getSecond() : 0;
    eng::log("yasli: session start, " + std::to_string(away) + " s away");
    std::weak_ptr<bool> alive = alive_;
    timer_add(alive, 1000, [this] {
        if (!tutorialComplete()) return;
        if (auto* hud = reach(R().interface)) hud->showDailyButton();
    });
    if (!promotionTimer_) {
        promotionTimer_ = timer_add(alive, kPromotionMs, [this] {
            promotionTimer_.reset();
            if (auto* pacing = reach(R().social)) pacing->inst_show();
        });
    }
    if (auto g = gameSettings().find("gdpr"); g != gameSettings().end() && !g->is_null()) {
        if (auto* nw = reach(R().nw); nw && nw->isReachable()) nw->get_user_state();
    }
    if (auto* economy = reach(R().modules)) economy->getSunGenerate();
    if (links_.timespec) links_.timespec(away);
    const auto pool = tolerant::amount(tolerant::member(&gameSettings(), "candy_for_lack_of"));
    if (pool && *pool != "0")
        if (auto* flights = reach(R().bobsreward)) flights->checkADS();
    if (eng::getBool(gameSettings(), "notification").value_or(false))
        if (auto* push = reach(R().pushcontrol)) push->settings();
    if (auto* tree = reach(R().treebeets); tree && tree->treeImg) {
        if (tree->treeImg->params.contains("growtree")) tree->upInTimePause(*tree->treeImg, away);
    }
    // The time away is paid in memory; the save that follows puts it on disk.
    eng::killPoint("session:start");
}

void yasli::runSessionStart() {
    method_to_session_start();
    // The time away is paid: say so on disk at once (see step 45).
    savePoks(false);
}

void yasli::deferSessionStart() {
    sessionDeferred_ = true;
    if (deferTimer_) return;
    eng::log("yasli: an advert is on screen; the session start waits until it closes");
    std::weak_ptr<bool> alive = alive_;
    deferTimer_ = timer_add(
        alive, 250,
        [this] {
            if (advertOnScreen()) return;
            timer_remove(deferTimer_);
            deferTimer_.reset();
            sessionDeferred_ = false;
            runSessionStart();
        },
        0);
}

// ---------------------------------------------------------------- saves

void yasli::armAutosave() {
    if (autosaveTimer_) timer_remove(autosaveTimer_);
    std::weak_ptr<bool> alive = alive_;
    autosaveTimer_ = timer_add(alive, kAutosaveMs, [this] {
        autosaveTimer_.reset();
        savePoks(true);
    });
}

void yasli::fillSaveRecords() {
    auto& r = R();
    if (r.inventory) {
        auto& inv = *r.inventory;
        if (r.controlmoney) {
            const auto& m = *r.controlmoney;
            inv.setItemValue("candys", m.candiesInFlight == "0"
                                           ? m.candybobs.full
                                           : std::string(currencyconvertor::amount_str_str(
                                                 m.candybobs.full, m.candiesInFlight)));
            // Rubies and candies on their way to the counter are the player's already: a save
            // between the claim and the landing keeps them.
            inv.setItemValue("rubies", m.rubies + m.rubiesInFlight);
        }
        // While a session start waits, the time away is not paid yet: the record keeps the moment
        // it began, so that a kill meanwhile loses nothing.
        if (!sessionDeferred_) inv.setItemValue("day", dayRecord());
    }
    if (r.GD) {
        eng::Json& s = r.GD->settings;
        eng::Json& layer = tolerant::objectAt(s, "layer");
        // A module that is not in the build leaves its record as it was stored.
        if (auto* tree = built(BuildStep::tree) ? reach(R().treebeets) : nullptr) {
            if (auto record = tree->saveRecord())
                layer["tree_cur"] = std::move(*record);
            else
                layer.erase("tree_cur");
        }
        if (auto* buddies = built(BuildStep::buddyManager) ? reach(R().controlbuddy) : nullptr)
            s["buddys"] = buddies->getSaveListBuddy();
        if (auto* eggs = built(BuildStep::eggs) ? reach(R().controlegg) : nullptr) {
            s["eggs"] = eggs->records();
            eng::Json more = eggs->newRecords();
            if (more.is_array() && !more.empty())
                s["neweggs"] = std::move(more);
            else
                s.erase("neweggs");
        }
    }
}

void yasli::startSaving() {
    auto& e = eng::Engine::current();
    writerPoller_ = e.addPoller([] { eng::AsyncWriter::shared().poll(); });
    // Every "save now" of a module saves the game as this scene would.
    if (auto* gd = reach(R().GD)) {
        std::weak_ptr<bool> alive = alive_;
        gd->beforeSave = [this, alive] {
            if (ownerAlive(alive)) fillSaveRecords();
        };
    }
    // Tests that kill the game a few frames after a claim may save first, as an autosave,
    // suspend or exit in that frame would.
    eng::setKillPointSave([] {
        if (auto* gd = reach(R().GD)) gd->save();
    });
    armAutosave();
}

void yasli::stopSaving() {
    if (auto* gd = reach(R().GD)) gd->beforeSave = nullptr;
    eng::setKillPointSave(nullptr);
}

eng::AsyncWriter::Ticket yasli::savePoks(bool reSave) {
    auto& r = R();
    fillSaveRecords();
    // Both files are one saved game: written as one commit, or not at all.
    std::vector<eng::AsyncWriter::File> files;
    eng::AsyncWriter::After after;
    std::filesystem::path mark;
    if (r.GD && r.inventory) {
        if (auto jobs = r.GD->saveJobs()) {
            files = std::move(*jobs);
            mark = r.GD->commitMark();
        }
    }
    const bool written = !files.empty();
    if (reSave && written) {
        // The check reads both files only after the commit; a pair that could not be written
        // never reaches the backups.
        after = [control = r.control](const std::vector<bool>& done) {
            if (!control) return false;
            for (bool w : done) {
                if (!w) {
                    eng::log(
                        "yasli: the save files could not be written; the backups stay as they "
                        "were");
                    return false;
                }
            }
            return control->refresh();
        };
    }
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<globdata> gdRef = r.GD;
    auto ticket = eng::AsyncWriter::shared().submit(
        std::move(files), std::move(after),
        [this, alive, gdRef, reSave, written](const eng::AsyncWriter::Result& res) {
            if (!written) return;
            const bool ok = res.allWritten();
            // The stores learn what became of their files, so the end of the run can say it.
            if (auto gd = gdRef.lock()) gd->saveWritten(ok);
            if (!ownerAlive(alive)) return;
            saveState_.made += ok ? 1 : 0;
            saveState_.failed += ok ? 0 : 1;
            saveState_.lastOk = ok;
            saveState_.settingsPending = !ok;
            if (!ok) eng::log("yasli: the game could not be saved; the next save tries again");
            if (reSave && res.after) ++saveState_.backupsRefreshed;
        },
        std::move(mark));
    // Whatever the check will say, the chain goes on.
    if (reSave) armAutosave();
    return ticket;
}

// ---------------------------------------------------------------- system events

void yasli::onSystemEvent(const eng::SystemEvent& e) {
    switch (e.type) {
        case eng::SystemEventType::ApplicationSuspend:
            suspendOrExit(false);
            break;
        case eng::SystemEventType::ApplicationExit:
            suspendOrExit(true);
            break;
        case eng::SystemEventType::ApplicationResume:
            resume();
            break;
        default:
            break;
    }
}

void yasli::suspendOrExit(bool exiting) {
    if (exited_) return;
    // The "day" record, the candies and the rubies, then the settings; both files are on disk
    // before the handler returns. One inventory write carries what the two of the suspend did.
    eng::AsyncWriter::shared().wait(savePoks(false));
    if (exiting) {
        exited_ = true;
        pushEventPlayer("game: exit");
        if (auto* sounds = reach(R().sfx)) sounds->destroy();
        clean_scene();
    } else {
        pushEventPlayer("game: suspend");
    }
}

void yasli::resume() {
    if (exited_) return;
    pushEventPlayer("game: resume");
    if (auto* queue = reach(R().watchdog)) queue->check_last();
    const bool advert = advertOnScreen();
    if (R().inventory && R().inventory->getItemValue("day")) {
        if (auto* economy = reach(R().modules)) economy->time_off_game();
        // The time away pays offline candies and the tree's catch-up: never over an advert, and
        // never lost to one.
        if (advert || sessionDeferred_)
            deferSessionStart();
        else
            runSessionStart();
        if (auto* seeds = reach(R().seedling)) seeds->resume_game();
        if (auto* finds = reach(R().forest_mining)) finds->create();
    }
    if (tutorialStep() > 8) {
        if (auto* ads = reach(R().adsapi)) {
            if (ads->state == "noinit")
                ads->init();
            else if (!advert)
                ads->setVolume();
        }
    }
}

}  // namespace ql
