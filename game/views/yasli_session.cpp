// The main scene's session: the session start with the time spent away, the autosave every
// 30 s with the refresh of the backups, and suspend, resume and exit.
#include <cstdint>
#include <ctime>
#include <utility>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/constdata.h"
#include "game/controlfiles.h"
#include "game/controlmoney.h"
#include "game/globals.h"
#include "game/globdata.h"
#include "game/inventory.h"
#include "game/main.h"
#include "game/modules.h"
#include "game/pushevent.h"
#include "game/sfx.h"
#include "game/views/yasli.h"
#include "game/watchdog.h"

namespace ql {

namespace {

eng::Json& settings() {
    static eng::Json none = eng::Json::object();
    return R().GD ? R().GD->settings : none;
}

double tutorialStep() {
    const eng::Json* training = eng::getObject(settings(), "training");
    return training ? eng::getNumber(*training, "numberTrain").value_or(0) : 0;
}

bool tutorialComplete() {
    const eng::Json* training = eng::getObject(settings(), "training");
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
    const std::int64_t away = R().modules ? R().modules->getSecond() : 0;
    eng::log("yasli: session start, " + std::to_string(away) + " s away");
    std::weak_ptr<bool> alive = alive_;
    timer_add(alive, 1000, [this] {
        if (tutorialComplete() && links_.showDailyButton) links_.showDailyButton();
    });
    if (!promotionTimer_) {
        promotionTimer_ = timer_add(alive, kPromotionMs, [this] {
            promotionTimer_.reset();
            if (links_.inst_show) links_.inst_show();
        });
    }
    if (auto g = settings().find("gdpr"); g != settings().end() && !g->is_null()) {
        if (links_.isReachable && links_.isReachable() && links_.get_user_state)
            links_.get_user_state();
    }
    if (R().modules) R().modules->getSunGenerate();
    if (links_.timespec) links_.timespec(away);
    const auto pool = tolerant::amount(tolerant::member(&settings(), "candy_for_lack_of"));
    if (pool && *pool != "0" && links_.checkADS) links_.checkADS();
    if (eng::getBool(settings(), "notification").value_or(false) && links_.pushcontrolSettings)
        links_.pushcontrolSettings();
    if (links_.tree.growing && links_.tree.upInTimePause) {
        if (auto params = links_.tree.growing(); params && params->contains("growtree"))
            links_.tree.upInTimePause(away);
    }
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
            if (links_.advertOnScreen && links_.advertOnScreen()) return;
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

eng::AsyncWriter::Ticket yasli::savePoks(bool reSave) {
    auto& r = R();
    std::vector<eng::AsyncWriter::File> files;
    bool withInventory = false, withSettings = false;

    if (r.inventory) {
        auto& inv = *r.inventory;
        if (r.controlmoney) {
            inv.setItemValue("candys", r.controlmoney->candybobs.full);
            inv.setItemValue("rubies", r.controlmoney->rubies);
        }
        // While a session start waits, the time away is not paid yet: the record keeps the moment
        // it began, so that a kill meanwhile loses nothing.
        if (!sessionDeferred_) inv.setItemValue("day", dayRecord());
        if (auto job = inv.saveJob()) {
            files.push_back(std::move(*job));
            withInventory = true;
        }
    }
    if (r.GD) {
        eng::Json& s = r.GD->settings;
        eng::Json& layer = tolerant::objectAt(s, "layer");
        // A module that is not in the build leaves its record as it was stored.
        if (links_.tree.saveRecord) {
            if (auto record = links_.tree.saveRecord())
                layer["tree_cur"] = std::move(*record);
            else
                layer.erase("tree_cur");
        }
        if (links_.getSaveListBuddy) s["buddys"] = links_.getSaveListBuddy();
        if (links_.listeggs) s["eggs"] = links_.listeggs();
        if (links_.listneweggs) {
            eng::Json more = links_.listneweggs();
            if (more.is_array() && !more.empty())
                s["neweggs"] = std::move(more);
            else
                s.erase("neweggs");
        }
        if (auto job = r.GD->saveJob()) {
            files.push_back(std::move(*job));
            withSettings = true;
        }
    }

    eng::AsyncWriter::After after;
    if (reSave && withInventory && withSettings) {
        // The check reads both files only after both were written; a file that could not be
        // written never reaches the backups.
        after = [control = r.control](const std::vector<bool>& written) {
            if (!control) return false;
            if (!(written.size() == 2 && written[0] && written[1])) {
                eng::log("yasli: a save file could not be written; the backups stay as they were");
                return false;
            }
            return control->refresh();
        };
    }
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<inventory> invRef = r.inventory;
    std::weak_ptr<globdata> gdRef = r.GD;
    auto ticket = eng::AsyncWriter::shared().submit(
        std::move(files), std::move(after),
        [this, alive, invRef, gdRef, reSave, withInventory,
         withSettings](const eng::AsyncWriter::Result& res) {
            // The stores learn what became of their files, so the end of the run can say it.
            size_t n = 0;
            if (withInventory)
                if (auto inv = invRef.lock()) inv->saveWritten(res.written[n]);
            n += withInventory ? 1 : 0;
            if (withSettings)
                if (auto gd = gdRef.lock()) gd->saveWritten(res.written[n]);
            if (!ownerAlive(alive)) return;
            saveState_.made += res.allWritten() ? 1 : 0;
            saveState_.failed += res.allWritten() ? 0 : 1;
            saveState_.lastOk = res.allWritten();
            size_t i = 0;
            if (withInventory && !res.written[i++])
                eng::log("yasli: the inventory could not be saved; the next save tries again");
            if (withSettings) {
                if (!res.written[i]) {
                    saveState_.settingsPending = true;
                    eng::log("yasli: the settings could not be saved; the next save tries again");
                } else {
                    saveState_.settingsPending = false;
                }
            }
            if (reSave && res.after) ++saveState_.backupsRefreshed;
        });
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
        if (R().sfx) R().sfx->destroy();
        clean_scene();
    } else {
        pushEventPlayer("game: suspend");
    }
}

void yasli::resume() {
    if (exited_) return;
    pushEventPlayer("game: resume");
    if (R().watchdog) R().watchdog->check_last();
    const bool advert = links_.advertOnScreen && links_.advertOnScreen();
    if (R().inventory && R().inventory->getItemValue("day")) {
        if (R().modules) R().modules->time_off_game();
        // The time away pays offline candies and the tree's catch-up: never over an advert, and
        // never lost to one.
        if (advert || sessionDeferred_)
            deferSessionStart();
        else
            runSessionStart();
        if (links_.seedlingResume) links_.seedlingResume();
        if (links_.forestMiningCreate) links_.forestMiningCreate();
    }
    if (tutorialStep() > 8) {
        if (links_.adsState && links_.adsState() == "noinit") {
            if (links_.adsInit) links_.adsInit();
        } else if (!advert && links_.adsResumeAudio) {
            links_.adsResumeAudio();
        }
    }
}

}  // namespace ql
